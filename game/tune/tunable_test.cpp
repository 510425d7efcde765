/*
 * Checks that the source tree declares its tuning keys properly, and that reads through a
 * declaration give the expected values. For the first, regex scanners turn source text into
 * Declaration records and line numbers; they are tried on short samples, then scan_tree runs them
 * over the sources under game. For the second, a fixture points the tuning file at a scratch
 * directory and resets the store, which the tests share, around each test.
 */
#include "game/tune/tunable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "base/number.hpp"
#include "game/tune/store.hpp"
#include "testing/scratch_dir.hpp"

namespace tune {
namespace {

// ---- Reading a declaration the way it is written in a tunables header ----

struct Declaration {
  std::string name;
  std::optional<float> default_value, min, max;  // none where the text is not a plain number
  std::string where;                             // "file:line"
};

// Reads a number as a declaration spells it: "-0.5f" loses its sign and suffix, parses as 0.5 and
// is negated to -0.5. An expression such as "Defaults{}.c" gives none, which leaves that value out
// of the range check.
std::optional<float> number_of(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' '; }), text.end());
  bool negative = false;
  // The sign comes off first so that "-tune::kNoLimit" can still match the constant's name.
  if (text.starts_with('-')) {
    negative = true;
    text.erase(0, 1);
  }
  std::optional<float> v;
  if (text == "tune::kNoLimit" || text == "kNoLimit") {
    v = kNoLimit;
  } else {
    if (text.ends_with('f')) text.pop_back();
    if (auto parsed = base::parse_f32(text)) v = *parsed;
  }
  if (v && negative) *v = -*v;
  return v;
}

std::size_t line_at(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::vector<Declaration> declarations_in(std::string_view text, std::string_view file) {
  // Whitespace may include newlines, so a declaration wrapped over several lines still matches.
  // Each of the three numbers runs up to the next comma, so an argument that itself holds a comma
  // would be split in the wrong place.
  static const std::regex decl(R"re(\bTunable\s+\w+\s*\{\s*"([^"]*)"\s*,\s*([^,]+?)\s*,\s*([^,]+?)\s*,\s*([^,]+?)\s*,)re");
  std::vector<Declaration> out;
  // The matches hold iterators into this string, so it must live until the loop ends.
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    out.push_back({m[1].str(), number_of(m[2].str()), number_of(m[3].str()), number_of(m[4].str()),
                   std::string(file) + ":" + std::to_string(line_at(s, static_cast<std::size_t>(m.position(0))))});
  }
  return out;
}

// "name: where, where" for every name declared more than once.
std::vector<std::string> duplicate_names(const std::vector<Declaration>& all) {
  // The map sorts the names while each list keeps the order of the scan, so the same input gives
  // the same report.
  std::map<std::string, std::vector<std::string>> by_name;
  for (const auto& d : all) by_name[d.name].push_back(d.where);
  std::vector<std::string> out;
  for (const auto& [name, places] : by_name) {
    if (places.size() < 2) continue;
    std::string line = name + ":";
    for (const auto& p : places) line += " " + p;
    out.push_back(line);
  }
  return out;
}

// The places of the declarations whose default lies outside their range.
std::vector<std::string> defaults_out_of_range(const std::vector<Declaration>& all) {
  std::vector<std::string> out;
  // All three values must be known before they can be compared. Both bounds are inclusive, so 0 in
  // the range 0 to 0 passes.
  for (const auto& d : all)
    if (d.default_value && d.min && d.max && !(*d.min <= *d.default_value && *d.default_value <= *d.max))
      out.push_back(d.name + " at " + d.where);
  return out;
}

// The lines where tune_get is handed a key written as a string literal.
std::vector<std::size_t> literal_key_calls(std::string_view text) {
  // The first group takes the character before the name, so a longer identifier that ends in
  // tune_get does not match. The optional group also catches a literal that opens a std::string or
  // fmt::format call. Comments are not skipped.
  static const std::regex call(R"re((^|[^A-Za-z0-9_])tune_get\s*\(\s*(std::string\s*\(\s*|fmt::format\s*\(\s*)?")re");
  std::vector<std::size_t> out;
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), call); it != std::sregex_iterator(); ++it)
    out.push_back(line_at(s, static_cast<std::size_t>(it->position(0) + it->length(1))));
  return out;
}

TEST(TunableScan, ReadsDeclarations) {
  // The three samples cover plain numbers, a negative default with open ends, and a default that
  // only the compiler can work out.
  const char* text =
      "inline constexpr tune::Tunable kA{\"a.b\", 0.5f, 0.0f, 1.0f, \"a\"};\n"
      "inline constexpr tune::Tunable kB{\"map.{}\", -1, -tune::kNoLimit, tune::kNoLimit, \"b\"};\n"
      "inline constexpr Tunable kC{\"c\", Defaults{}.c, 0.0f, 2.0f, \"c\"};\n";
  const auto d = declarations_in(text, "x.hpp");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].name, "a.b");
  EXPECT_EQ(d[0].default_value, 0.5f);
  EXPECT_EQ(d[0].where, "x.hpp:1");
  EXPECT_EQ(d[1].name, "map.{}");
  EXPECT_EQ(d[1].min, -kNoLimit);
  EXPECT_EQ(d[1].max, kNoLimit);
  EXPECT_EQ(d[1].default_value, -1.0f);
  EXPECT_FALSE(d[2].default_value.has_value()) << "a default that is not a plain number is checked by the compiler";
  EXPECT_EQ(d[2].where, "x.hpp:3");
}

TEST(TunableScan, FindsSharedNamesAndDefaultsOutOfRange) {
  // Only "a" is repeated and only "b" is out of range, 3 against a maximum of 2. "d" has no
  // readable default and is passed over, and "e" sits on both of its bounds.
  const std::vector<Declaration> decls = {
      {"a", 1.0f, 0.0f, 2.0f, "one.hpp:1"}, {"b", 3.0f, 0.0f, 2.0f, "one.hpp:2"}, {"a", 1.0f, 0.0f, 2.0f, "two.hpp:5"},
      {"c", -1.0f, -kNoLimit, kNoLimit, "two.hpp:6"}, {"d", std::nullopt, 0.0f, 1.0f, "two.hpp:7"},
      {"e", 0.0f, 0.0f, 0.0f, "two.hpp:8"},
  };
  EXPECT_EQ(duplicate_names(decls), std::vector<std::string>{"a: one.hpp:1 two.hpp:5"});
  EXPECT_EQ(defaults_out_of_range(decls), std::vector<std::string>{"b at one.hpp:2"});
}

TEST(TunableScan, FindsLiteralKeys) {
  struct {
    const char* text;
    // The line expected for each call found; an empty list means the text must not match.
    std::vector<std::size_t> lines;
  } const rows[] = {
      {"float a = tune::tune_get(\"a.b\", 1);", {1}},
      {"x\nusing tune::tune_get;\nf(tune_get(\"k\", d));", {3}},
      {"tune::tune_get( \"a.\" + map, 1)", {1}},
      {"tune::tune_get(std::string(\"a.\") + m, 1)", {1}},
      {"tune::tune_get(fmt::format(\"a.{}\", m), 1)", {1}},
      {"tune::tune_get(key, def)", {}},
      {"tune::get(tunable::kA)", {}},
      {"nimbra::nimbra_tune_get(\"water.tint\", 0)", {}},
      {"// tune_get(\"livehands.\" + name, default).", {1}},
  };
  for (const auto& r : rows) EXPECT_EQ(literal_key_calls(r.text), r.lines) << r.text;
}

// ---- The tree ----

// Files allowed to hand tune_get a literal key: the store's own tests and the
// look editor's test of its layer over any key.
const std::set<std::string> kLiteralKeysAllowed = {
    "game/tune/store_test.cpp",
    "game/look_editor/look_test.cpp",
};

struct Tree {
  std::vector<Declaration> declarations;
  std::vector<std::string> literal_calls;  // "file:line" outside the allowed files
};

// Collects declarations and literal calls in one pass, with paths relative to `root`. A file on
// the allowed list is excused only from the literal check; its declarations still count.
Tree scan_tree(const std::filesystem::path& root) {
  Tree t;
  std::vector<std::filesystem::path> files;
  // This throws if `root` has no game directory, so a wrong root cannot pass for an empty tree.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / "game")) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) files.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps the reports stable.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    // The generic form uses forward slashes on each platform, as the paths it is compared with do.
    const std::string rel = std::filesystem::relative(f, root).generic_string();
    if (rel == "game/tune/tunable_test.cpp") continue;  // its own cases
    const auto text = base::read_text_file(f);
    if (!text) continue;
    // The plain search spares files without the word the much slower regex.
    if (text->find("Tunable") != std::string::npos)
      for (auto& d : declarations_in(*text, rel)) t.declarations.push_back(std::move(d));
    if (kLiteralKeysAllowed.contains(rel) || text->find("tune_get") == std::string::npos) continue;
    for (std::size_t line : literal_key_calls(*text)) t.literal_calls.push_back(rel + ":" + std::to_string(line));
  }
  return t;
}

TEST(TunableTree, EveryKeyIsDeclaredOnceWithItsDefaultInRangeAndReadThroughItsDeclaration) {
  const char* source = std::getenv("TW_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "TW_SOURCE_DIR is not set";
  const Tree t = scan_tree(source);
  // Without a lower bound, a scan that matched nothing would pass the checks below, since they
  // only expect empty lists.
  EXPECT_GT(t.declarations.size(), 100u) << "the scan finds the tunables headers";
  auto joined = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += "\n  " + x;
    return s;
  };
  EXPECT_TRUE(duplicate_names(t.declarations).empty()) << "declared twice:" << joined(duplicate_names(t.declarations));
  EXPECT_TRUE(defaults_out_of_range(t.declarations).empty())
      << "default outside the range:" << joined(defaults_out_of_range(t.declarations));
  EXPECT_TRUE(t.literal_calls.empty()) << "tune_get with a literal key (declare it in a tunables.hpp and read it "
                                          "with tune::get):"
                                       << joined(t.literal_calls);
}

// ---- Reading through a declaration ----

class TunableRead : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TARNWICK_TUNING", (dir_.path() / "tuning.txt").c_str(), 1);
    // Values set by one test would otherwise still be there in the next, so the store is reset
    // both here and in TearDown.
    reset_store_for_tests();
    state::quiet_test_run() = false;
    state::stock_look_shown() = false;
  }
  void TearDown() override {
    ::unsetenv("TARNWICK_TUNING");
    reset_store_for_tests();
  }
  ::testing::ScratchDir dir_{"tw_tunable"};
};

constexpr Tunable kPlain{"test.plain", 0.25f, 0.0f, 1.0f, "a plain key"};
constexpr Tunable kPerMap{"test.{}.reach", 2.0f, 0.0f, kNoLimit, "a key per map"};

TEST_F(TunableRead, DeclaredDefaultIsUsedAndListed) {
  EXPECT_EQ(get(kPlain), 0.25f);
  // The fallback of -1 differs from the declared default, so 0.25 can only come from what the read
  // above registered.
  EXPECT_EQ(tune_base_value("test.plain", -1), 0.25f) << "the declared default is the one registered";
  EXPECT_EQ(get(kPerMap, "mp_a"), 2.0f);
  EXPECT_EQ(tune_base_value("test.mp_a.reach", -1), 2.0f);
  EXPECT_EQ(key_of(kPerMap, "mp_b"), "test.mp_b.reach");
  EXPECT_EQ(key_of(kPlain, "mp_b"), "test.plain") << "a name without {} is the key";
  // The reads come first because the lines expected below are for the keys they registered.
  write_check();
  const auto text = base::read_text_file(dir_.path() / "tuning.txt").value_or("");
  EXPECT_NE(text.find("test.plain = 0.25   # default 0.25\n"), std::string::npos) << text;
  EXPECT_NE(text.find("test.mp_a.reach = 2   # default 2\n"), std::string::npos) << text;
}

TEST_F(TunableRead, FileAndLookLayerOverrideWithoutClamping) {
  // 7 lies well above the declared maximum of 1, so a clamp anywhere on the way would show.
  ASSERT_TRUE(base::atomic_write_file(dir_.path() / "tuning.txt", std::string_view("test.plain = 7\n")));
  load_tuning_file();
  EXPECT_EQ(get(kPlain), 7.0f) << "the range is not applied to what the file sets";
  EXPECT_TRUE(has(kPlain));
  EXPECT_FALSE(has(kPerMap, "mp_a"));
  // The look layer is given the filled-in key, so only mp_a changes and mp_b keeps the declared 2.
  look_value_set("test.mp_a.reach", 5.0f);
  EXPECT_EQ(get(kPerMap, "mp_a"), 5.0f);
  EXPECT_EQ(get(kPerMap, "mp_b"), 2.0f);
}

TEST_F(TunableRead, LiveDefaultStandsInForTheDeclaredOne) {
  EXPECT_EQ(get_live(kPlain, 0.75f), 0.75f);
  EXPECT_EQ(get_live(kPerMap, "mp_a", 9.0f), 9.0f);
  ASSERT_TRUE(base::atomic_write_file(dir_.path() / "tuning.txt", std::string_view("test.mp_a.reach = 3\n")));
  load_tuning_file();
  // The live value replaces only the default, so the file's 3 wins over 9.
  EXPECT_EQ(get_live(kPerMap, "mp_a", 9.0f), 3.0f);
}

}  // namespace
}  // namespace tune
