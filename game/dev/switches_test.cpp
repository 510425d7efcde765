/*
 * Checks the switch table against itself, against the README section generated from it and against
 * the string literals of the source tree, then checks how the simulation switch reaches a world.
 * The tests that read the tree take its root from TW_SOURCE_DIR and skip that part without it. For
 * the tree check a small scanner pulls the literals out of each source file, helpers turn them
 * into table names, and the comparison runs both ways: a name read but not listed fails, and so
 * does a row that nothing reads. One test can also write: with TW_SWITCHES_README set to "write"
 * it replaces the README section instead of comparing it.
 */
#include "game/dev/switches.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "engine/core/world.hpp"
#include "game/dev/dev.hpp"
#include "testing/scoped_env.hpp"

namespace dev {
namespace {

namespace fs = std::filesystem;

// An empty value counts as unset, so callers get either a usable root or nullopt and never walk an
// empty path.
std::optional<fs::path> source_dir() {
  const char* v = std::getenv("TW_SOURCE_DIR");
  if (v == nullptr || *v == '\0') return std::nullopt;
  return fs::path(v);
}

// ---- The table itself ----

bool name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

TEST(switches, TableRowsAreSortedUniqueAndWellFormed) {
  const auto rows = env_switches();
  // The checks below sit in a loop over the rows, so an empty or badly cut table would pass them
  // all without this floor.
  ASSERT_GT(rows.size(), 300u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const EnvSwitch& s = rows[i];
    SCOPED_TRACE(std::string(s.name));
    if (i > 0) {
      // Strictly less, not less or equal: one comparison of neighbours proves both the order and
      // that no name occurs twice.
      EXPECT_LT(rows[i - 1].name, s.name) << "sorted, each name once";
    }
    ASSERT_TRUE(s.name.starts_with("TARNWICK_"));
    // The star is cut off before the character check, which does not allow it: "TARNWICK_FP_*" is
    // checked as "TARNWICK_FP_".
    const std::string_view body = is_prefix_switch(s) ? s.name.substr(0, s.name.size() - 1) : s.name;
    // Refuses a row that is only the common start, "TARNWICK_" or "TARNWICK_*"; the latter would
    // cover every switch.
    EXPECT_GT(body.size(), std::string_view("TARNWICK_").size());
    for (char c : body) EXPECT_TRUE(name_char(c)) << "'" << c << "'";
    if (is_prefix_switch(s)) {
      EXPECT_TRUE(body.ends_with('_')) << "a prefix ends at a word";
    }
    EXPECT_FALSE(s.owner.empty());
    EXPECT_FALSE(s.owner.ends_with('/'));
    EXPECT_FALSE(s.meaning.empty());
    EXPECT_EQ(s.meaning.find('\n'), std::string_view::npos) << "one line";
  }
}

TEST(switches, FindTakesExactNamesThenPrefixes) {
  struct Case {
    std::string_view name;
    // The name of the row expected to answer, or nullopt when the lookup must return null.
    std::optional<std::string_view> row;
  };
  const Case cases[] = {
      {"TARNWICK_SIM", "TARNWICK_SIM"},
      {"TARNWICK_FP_WEIGHT", "TARNWICK_FP_WEIGHT"},  // its own row wins over the prefix
      {"TARNWICK_FP_BODY", "TARNWICK_FP_*"},
      {"TARNWICK_FP_", std::nullopt},  // the bare prefix names nothing
      {"TARNWICK_SIMX", std::nullopt},
      {"TARNWICK_", std::nullopt},
      {"HARNAK_PATH", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const EnvSwitch* s = find_env_switch(c.name);
    if (!c.row) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, *c.row);
  }
}

// ---- The README's section ----

constexpr std::string_view kHeading = "## Environment switches\n";

// The section of the README text: from its heading to the next heading of
// the same or a higher level, or the end. Empty when there is none.
std::string_view readme_section(std::string_view text) {
  // Searching with a newline in front accepts the heading only at the start of a line, and the
  // newline that ends kHeading refuses a longer title such as "## Environment switches (old)".
  const std::size_t at = text.starts_with(kHeading) ? 0 : text.find("\n" + std::string(kHeading));
  if (at == std::string_view::npos) return {};
  // A match inside the text begins at the newline before the heading, so one is added: in "# t\n##
  // Environment switches\n" the match is at 3 and the section starts at 4.
  const std::size_t from = at == 0 ? 0 : at + 1;
  std::size_t end = text.size();
  for (std::size_t p = text.find('\n', from); p != std::string_view::npos && p + 1 < text.size();
       p = text.find('\n', p + 1)) {
    const std::string_view rest = text.substr(p + 1);
    // The space after the marks matters: "### Sub" has a third mark where "## " has its space, so
    // a subsection stays inside the section.
    if (rest.starts_with("# ") || rest.starts_with("## ")) {
      end = p + 1;
      break;
    }
  }
  // The result is a view into the caller's text, not a copy; the README test relies on this to
  // work out where the section lies.
  return text.substr(from, end - from);
}

TEST(switches, ReadmeSectionFindsItsBounds) {
  EXPECT_EQ(readme_section("# t\n\n## Environment switches\n\n- a\n\n## Next\nx\n"), "## Environment switches\n\n- a\n\n");
  EXPECT_EQ(readme_section("# t\n## Environment switches\n- a\n### Sub\n- b\n"), "## Environment switches\n- a\n### Sub\n- b\n");
  EXPECT_EQ(readme_section("# t\nno section\n"), "");
  EXPECT_EQ(readme_section("# t\n## Environment switches (old)\n"), "");
}

TEST(switches, ReadmeSectionIsTheTable) {
  const auto root = source_dir();
  if (!root) GTEST_SKIP() << "TW_SOURCE_DIR is not set";
  const fs::path path = *root / "game" / "README.md";
  auto text = base::read_text_file(path);
  ASSERT_TRUE(text) << text.error().message();
  const std::string want = env_switches_readme_section();
  const std::string_view have = readme_section(*text);

  // scripts/switches-readme.sh: this test writes the section instead of checking it.
  if (const char* mode = std::getenv("TW_SWITCHES_README"); mode != nullptr && std::string_view(mode) == "write") {
    std::string out;
    // With no section yet, the new one goes at the end of the file after a blank line; a last line
    // without a newline is closed first.
    if (have.empty()) {
      out = *text;
      if (!out.empty() && !out.ends_with('\n')) out += '\n';
      out += '\n';
      out += want;
    } else {
      // Both pointers lie in the same string, so their difference is the section's offset. This
      // holds only for a section that was found, which is why the empty case is handled above.
      const std::size_t at = static_cast<std::size_t>(have.data() - text->data());
      out = text->substr(0, at) + want;
      const std::string_view after = std::string_view(*text).substr(at + have.size());
      if (!after.empty()) {
        // The old section included the blank lines before the next heading, so they went with it.
        // One is put back here, and a second run therefore gives the same file.
        out += '\n';
        out += after;
      }
    }
    auto w = base::atomic_write_file(path, out);
    ASSERT_TRUE(w) << w.error().message();
    return;
  }
  // The section may be followed by one blank line before the next heading.
  std::string_view body = have;
  // Takes off one newline only, so "- a\n\n" compares as "- a\n" while a second blank line still
  // fails the test.
  if (body.ends_with("\n\n")) body.remove_suffix(1);
  EXPECT_EQ(body, want) << "game/README.md's section differs from the table in game/dev/switches.cpp; "
                           "run scripts/switches-readme.sh";
}

// ---- The source tree against the table ----

// A string literal of the code, with what stands right around it.
struct Literal {
  // The characters as written in the source: an escape keeps its backslash and is not decoded.
  std::string text;
  // Counted from 1, and taken at the opening quote even when a raw string runs over several lines.
  std::size_t line = 0;
  bool prefix_call = false;  // the argument of starts_with(...)
  bool concatenated = false;  // followed by "+": a name built at run time
};

// The string literals of C++ source, comments and character literals left
// out. Raw strings are taken whole.
std::vector<Literal> string_literals(std::string_view src) {
  std::vector<Literal> out;
  std::size_t line = 1;
  auto is_word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      // The inner loop stopped on the newline; stepping back lets the outer loop visit it and
      // count the line.
      --i;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      const std::size_t end = src.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? src.size() : end + 2;
      // The skipped text is never seen by the outer loop, so its newlines are counted here;
      // without this, later literals would report too small a line. An unclosed comment runs to
      // the end of the source.
      for (std::size_t k = i; k < stop; ++k) line += src[k] == '\n';
      i = stop - 1;
    } else if (c == '\'') {
      // A digit separator (1'000) sits inside a number; U'0' is a character.
      std::size_t run = i;
      while (run > 0 && is_word(src[run - 1])) --run;
      // Looks at the first character of the word before the quote. In 1'000 that is the digit 1,
      // so the quote is a separator and scanning goes on; in U'0' it is the letter U, so a
      // character literal is skipped below.
      if (run < i && src[run] >= '0' && src[run] <= '9') continue;
      for (++i; i < src.size() && src[i] != '\'' && src[i] != '\n'; ++i)
        if (src[i] == '\\') ++i;
    } else if (c == '"') {
      Literal lit;
      lit.line = line;
      const std::size_t open = i;
      if (i > 0 && src[i - 1] == 'R') {
        const std::size_t paren = src.find('(', i);
        // Without an opening parenthesis no closing mark can be formed, so the scan ends and
        // returns what it has found so far.
        if (paren == std::string_view::npos) break;
        // The closing mark repeats the delimiter: for R"x(raw "q" )x" it is )x", so the plain
        // quotes inside the text do not end the literal.
        const std::string close = ")" + std::string(src.substr(i + 1, paren - i - 1)) + "\"";
        const std::size_t end = src.find(close, paren);
        const std::size_t stop = end == std::string_view::npos ? src.size() : end + close.size();
        lit.text = std::string(src.substr(paren + 1, (end == std::string_view::npos ? src.size() : end) - paren - 1));
        for (std::size_t k = i; k < stop; ++k) line += src[k] == '\n';
        i = stop - 1;
      } else {
        for (++i; i < src.size() && src[i] != '"' && src[i] != '\n'; ++i) {
          // Copies the backslash and moves on, so the next line copies the escaped character
          // without the loop testing it. An escaped quote thus stays in the text instead of ending
          // it.
          if (src[i] == '\\' && i + 1 < src.size()) lit.text += src[i++];
          lit.text += src[i];
        }
      }
      // Starts from the opening quote, since i has moved to the closing one by now. Blanks are
      // stepped over so that starts_with( "X") is recognised like starts_with("X").
      std::size_t before = open;
      while (before > 0 && (src[before - 1] == ' ' || src[before - 1] == '\t')) --before;
      lit.prefix_call = src.substr(0, before).ends_with("starts_with(");
      // Both branches leave i on the closing quote, or at the end of an unclosed literal, so the
      // search for "+" begins one further.
      std::size_t after = i + 1;
      while (after < src.size() && (src[after] == ' ' || src[after] == '\t')) ++after;
      lit.concatenated = after < src.size() && src[after] == '+';
      out.push_back(std::move(lit));
    }
  }
  return out;
}

// The sample puts one trap on each line: a quote character that would open a string if misread, a
// digit separator, a block comment that crosses a line, a blank before an argument, and quotes
// inside raw and escaped text.
TEST(switches, LiteralScannerSkipsCommentsAndCharacters) {
  const std::string_view src =
      "// \"TARNWICK_IN_COMMENT\"\n"
      "auto a = env(\"TARNWICK_A\"); char q = '\"'; int n = 1'000; char32_t u = U'0';\n"
      "/* \"TARNWICK_BLOCK\"\n */ auto b = \"TARNWICK_FP_\" + name;\n"
      "if (n.starts_with( \"TARNWICK_PAD\")) {}\n"
      "auto r = R\"x(raw \"q\" )x\"; auto e = \"esc \\\" TARNWICK_NO\";\n";
  const auto lits = string_literals(src);
  ASSERT_EQ(lits.size(), 5u);
  EXPECT_EQ(lits[0].text, "TARNWICK_A");
  EXPECT_EQ(lits[0].line, 2u);
  EXPECT_FALSE(lits[0].concatenated || lits[0].prefix_call);
  EXPECT_EQ(lits[1].text, "TARNWICK_FP_");
  EXPECT_EQ(lits[1].line, 4u);
  EXPECT_TRUE(lits[1].concatenated);
  EXPECT_EQ(lits[2].text, "TARNWICK_PAD");
  EXPECT_TRUE(lits[2].prefix_call);
  EXPECT_EQ(lits[3].text, "raw \"q\" ");
  EXPECT_EQ(lits[4].text, "esc \\\" TARNWICK_NO");
}

// Literals shaped like switch names that are not environment variables: the
// camo rows' localized text keys.
struct NotASwitch {
  // Relative to the tree's root with forward slashes, the form the scan compares it with; the same
  // literal in another file is not excused.
  std::string_view file;
  std::string_view text;
};
constexpr NotASwitch kNotSwitches[] = {
    {"game/ui/camos/camo_rows.hpp", "TARNWICK_CAMO_GOLD"},
    {"game/ui/camos/camo_rows.hpp", "TARNWICK_CAMO_PLATINUM"},
    {"game/ui/camos/camo_rows.hpp", "TARNWICK_CAMO_CUSTOM"},
    {"game/ui/camos/camo_rows.hpp", "TARNWICK_RETICLE"},
};

// The folders whose code reads switches: the game, its tools and every
// library below it.
constexpr std::string_view kScanned[] = {"base", "engine", "drelk", "tosvik", "ulkor",       "peskar", "lsc",
                                         "multiplayer", "net", "reel", "nimbra", "game", "tools"};

// Tests hold made-up names, such as the scanner's samples above, that no table row should have to
// cover.
bool test_only(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.ends_with("_test.cpp") || name.ends_with("_fuzz.cpp") || name.ends_with("_bench.cpp") ||
         name.ends_with("_test_support.hpp");
}

bool whole_name(std::string_view text) {
  if (!text.starts_with("TARNWICK_")) return false;
  for (char c : text)
    if (!name_char(c)) return false;
  // The bare "TARNWICK_" passes too, so the caller has to set it apart.
  return true;
}

// A format string that builds a switch's name at run time ("TARNWICK_FP_{}"):
// the name's fixed start; none for any other text.
std::optional<std::string> formatted_prefix(std::string_view text) {
  if (!text.starts_with("TARNWICK_")) return std::nullopt;
  std::size_t n = 0;
  while (n < text.size() && name_char(text[n])) ++n;
  // Only a placeholder directly after the name characters marks a built name.
  // "TARNWICK_SPAWN={:.1f}" stops at "=" and gives none, and a text made of name characters alone
  // has no placeholder at all.
  if (n == text.size() || (text[n] != '{' && text[n] != '%')) return std::nullopt;
  return std::string(text.substr(0, n));
}

TEST(switches, FormattedNamesCountAsPrefixes) {
  EXPECT_EQ(formatted_prefix("TARNWICK_FP_{}"), "TARNWICK_FP_");
  EXPECT_EQ(formatted_prefix("TARNWICK_PAD%s"), "TARNWICK_PAD");
  EXPECT_EQ(formatted_prefix("TARNWICK_SPAWN={:.1f}"), std::nullopt) << "a log line";
  EXPECT_EQ(formatted_prefix("TARNWICK_LOSEDEVICE: destroying"), std::nullopt);
  EXPECT_EQ(formatted_prefix("TARNWICK_SIM"), std::nullopt);
}

TEST(switches, SourceTreeReadsExactlyTheTable) {
  const auto root = source_dir();
  if (!root) GTEST_SKIP() << "TW_SOURCE_DIR is not set";
  std::map<std::string, std::vector<std::string>> reads;  // table name -> "file:line" of its reads
  std::vector<std::string> unlisted, dead_families;
  std::set<std::pair<std::string, std::string>> exceptions_seen;
  for (std::string_view top : kScanned) {
    const fs::path dir = *root / top;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const fs::path& p = entry.path();
      const std::string ext = p.extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h") || test_only(p)) continue;
      auto text = base::read_text_file(p);
      ASSERT_TRUE(text) << text.error().message();
      const std::string rel = fs::relative(p, *root).generic_string();
      // Every row's name is a literal there, so scanning it would make each switch look as if it
      // were read.
      if (rel == "game/dev/switches.cpp") continue;  // the table itself
      for (Literal lit : string_literals(*text)) {
        if (const auto built = formatted_prefix(lit.text)) {
          // Brings both ways of building a name to one form: "TARNWICK_FP_{}" and "TARNWICK_FP_" +
          // name each look for the row "TARNWICK_FP_*".
          lit.text = *built;
          lit.concatenated = true;
        }
        if (!whole_name(lit.text) || lit.text == "TARNWICK_") continue;  // "TARNWICK_" alone: every switch
        const std::string where = rel + ":" + std::to_string(lit.line);
        bool exception = false;
        for (const NotASwitch& n : kNotSwitches)
          if (rel == n.file && lit.text == n.text) exception = true;
        if (exception) {
          exceptions_seen.insert({rel, lit.text});
          continue;
        }
        if (lit.prefix_call) {
          // A family check: some switch must still begin with it.
          bool covers = false;
          for (const EnvSwitch& s : env_switches()) covers = covers || s.name.starts_with(lit.text);
          if (!covers) dead_families.push_back(where + " " + lit.text);
          // A family check names no single switch, so it does not count as a read of any row.
          continue;
        }
        const std::string row = lit.concatenated ? lit.text + "*" : lit.text;
        const EnvSwitch* s = find_env_switch(row);
        // The lookup falls back on a prefix row, so the found name is compared as well: a literal
        // "TARNWICK_FP_BODY" would be answered by "TARNWICK_FP_*" and must still be reported as
        // having no row of its own.
        if (s == nullptr || s->name != row) {
          unlisted.push_back(where + " " + row);
          continue;
        }
        reads[row].push_back(rel);
      }
    }
  }
  std::string unlisted_text, unread_text, owner_text, stale_text;
  for (const std::string& u : unlisted) unlisted_text += "\n  " + u;
  for (const EnvSwitch& s : env_switches()) {
    const auto it = reads.find(std::string(s.name));
    if (it == reads.end()) {
      unread_text += "\n  " + std::string(s.name);
      continue;
    }
    // The slash keeps the match to whole folder names; without it the owner "game/dev" would also
    // accept files under "game/device_lost".
    const std::string owner = std::string(s.owner) + "/";
    bool owned = false;
    // One reader inside the owner's folder is enough; other folders may read the switch too.
    for (const std::string& file : it->second) owned = owned || file.starts_with(owner);
    if (!owned) owner_text += "\n  " + std::string(s.name) + " (" + std::string(s.owner) + "), read in " + it->second.front();
  }
  for (const NotASwitch& n : kNotSwitches)
    if (!exceptions_seen.contains({std::string(n.file), std::string(n.text)}) || find_env_switch(n.text) != nullptr)
      stale_text += "\n  " + std::string(n.file) + " " + std::string(n.text);
  std::string dead_text;
  for (const std::string& d : dead_families) dead_text += "\n  " + d;
  // The mismatches are gathered into texts first, so one run reports all of them by kind instead
  // of stopping at the first.
  EXPECT_TRUE(unlisted_text.empty()) << "read by the code, missing from game/dev/switches.cpp:" << unlisted_text;
  EXPECT_TRUE(unread_text.empty()) << "listed in game/dev/switches.cpp, read by nothing:" << unread_text;
  EXPECT_TRUE(owner_text.empty()) << "owners that do not read their switch:" << owner_text;
  EXPECT_TRUE(dead_text.empty()) << "prefix checks that no switch begins with:" << dead_text;
  EXPECT_TRUE(stale_text.empty()) << "literals listed as not switches that are gone or listed:" << stale_text;
}

// The simulation run's switch is read once, into the app's SimRun: unset,
// empty and a length all say what they are, and a value that is not text
// still switches it on; a SimRun already in the world
// is kept; and no game source but dev.cpp reads the variable itself.
TEST(SimRun, ReadOnceIntoTheWorld) {
  struct Case {
    const char* value;
    // Kept apart from the text, because an empty value and one that is not text both give an empty
    // text yet still switch the run on.
    bool on;
    std::string text;
  };
  for (const Case& c : {Case{nullptr, false, ""}, Case{"", true, ""}, Case{"66", true, "66"},
                      Case{"\xff", true, ""}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    const ::testing::ScopedEnv env("TARNWICK_SIM", c.value);
    // A new world for each case, since a world keeps the first SimRun it is given.
    eng::World world;
    const SimRun& run = sim_run(world);
    EXPECT_EQ(run.on, c.on);
    EXPECT_EQ(run.text, c.text);
    // Changes the variable after the first read; the same world must still answer with the value
    // it began with.
    const ::testing::ScopedEnv later("TARNWICK_SIM", "5");
    EXPECT_EQ(sim_run(world).text, c.text) << "read once, as the world's";
  }
  const auto root = source_dir();
  if (!root) GTEST_SKIP() << "TW_SOURCE_DIR is not set";
  std::vector<std::string> readers;
  for (const auto& entry : fs::recursive_directory_iterator(*root / "game")) {
    const fs::path& p = entry.path();
    if (p.extension() != ".cpp" || p.filename().string().ends_with("_test.cpp")) continue;
    std::ifstream in(p);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This looks for the exact spelling of the two calls in the raw text, so a read written
    // another way is not noticed.
    if (text.find("env_present(\"TARNWICK_SIM\")") != std::string::npos ||
        text.find("env_text(\"TARNWICK_SIM\")") != std::string::npos)
      readers.push_back(fs::relative(p, *root).generic_string());
  }
  EXPECT_EQ(readers, std::vector<std::string>{"game/dev/dev.cpp"});
}

}  // namespace
}  // namespace dev
