// The supply record and its file: what reading accepts and skips, what the
// writer produces, a round trip through a real file, damaged and unwritable
// files; earning by play time; opening drops with fixed draws; the notice's
// fade and the sorted lists of the supply screens.
#include "game/supply/supply.hpp"
#include "game/state/match_random.hpp"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/combat/match_rules.hpp"
#include "game/match/records/match_state.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"
#include "game/world/load_data.hpp"
#include "testing/scratch_dir.hpp"

namespace supply {
namespace {

// Built once and kept for the whole run, so spans and candidate pointers into it stay valid across
// tests.
const std::vector<loadout::WeaponVariant>& variants() {
  static const std::vector<loadout::WeaponVariant> v = [] {
    const std::vector<loadout::VariantWeapon> weapons = {{"m16", {1, 2, 3, 4, 5}}, {"beretta", {}}};
    return loadout::build_weapon_catalog(weapons);
  }();
  return v;
}

// The first row must be the default, since the roster appends it and openings skip it. Tier 3 has
// two characters, so a test can tell a missing one from a duplicate; tiers 1 and 2 have one each,
// and tier 0 has none to win.
const std::vector<CharacterRow> kCharacters = {
    {"default", "Default", 0, false}, {"ranger", "Ranger", 3, false}, {"scout", "Scout", 1, false},
    {"medic", "Medic", 3, false},     {"Ghost", "Ghost", 2, true},
};

// Checks character keys against kCharacters and drops the count of lines not understood; tests
// that care about damaged lines look at keep_old_file instead.
SupplyState parse(std::string_view text) {
  SupplyState s;
  supply_state_parse(s, text, variants(), kCharacters, true);
  return s;
}

TEST(SupplyFile, ReadingRules) {
  struct Case {
    const char* what;
    const char* text;
    std::uint32_t unopened;
    float progress;
  };
  // Both numbers are stated for each text, so a bad line is also shown to leave the other value
  // alone. 4294967296 is 2^32, one more than the count can hold, and gives 0 instead of wrapping
  // or sticking at the maximum. A negative progress is accepted, since only finiteness is checked.
  const std::vector<Case> numbers = {
      {"empty", "", 0, 0},
      {"plain", "unopened 3\nprogress 12.5\n", 3, 12.5f},
      {"plus sign", "unopened +7\n", 7, 0},
      {"negative", "unopened -3\n", 0, 0},
      {"too large", "unopened 4294967296\n", 0, 0},
      {"later wins", "unopened 2\nunopened 5\n", 5, 0},
      {"carriage returns and blanks", "  unopened\t 4 \r\n\r\nprogress   -2\r\n", 4, -2},
      {"unicode space between fields", "unopened\u00a09\n", 9, 0},
      {"extra field skips the line", "unopened 4 5\nprogress 1 2\n", 0, 0},
      {"upper-case keyword is another keyword", "UNOPENED 4\n", 0, 0},
      {"progress not a number", "progress x\n", 0, 0},
      {"progress not finite", "unopened 1\nprogress NaN\n", 1, 0},
      {"progress infinite", "progress -Infinity\n", 0, 0},
      {"no final line feed", "unopened 6", 6, 0},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.what);
    const SupplyState s = parse(c.text);
    EXPECT_EQ(s.unopened_drops, c.unopened);
    // Exact comparison works because the expected values, such as 12.5, have exact float forms.
    EXPECT_EQ(s.progress, c.progress);
  }

  // One text mixes accepted and refused lines, so a refusal that stopped the reading would lose
  // later entries. "own ulkor_m4/x" lacks its count and is skipped, while "equip 4 ulkor_m4/x" has
  // its three fields and passes by its prefix.
  const SupplyState s = parse(
      "own m16/longbow 2\nown M16/REAPER x\nown nosuch/thing 1\nown peskar_ak47/viper 4\nown ulkor_m4/x\n"
      "equip -1 m16/longbow\nequip 2x m16/longbow\nequip 3 nosuch/thing\nequip 4 ulkor_m4/x\n"
      "wear nobody\nwear RANGER\ncharacter scout\ncharacter Scout\ncharacter nobody\n");
  // M16/REAPER is found despite its letter case and stored as written; its count "x" does not
  // read, so it gets 1.
  EXPECT_EQ(s.owned_variants, (std::map<std::string, std::uint32_t>{
                                  {"M16/REAPER", 1}, {"m16/longbow", 2}, {"peskar_ak47/viper", 4}}));
  // Slot -1 is valid because slots are signed, and "2x" is refused as a whole, not read as 2. Slot
  // 4 holds a variant that is not owned: reading does not compare the two maps.
  EXPECT_EQ(s.equip, (std::map<std::int32_t, std::string>{{-1, "m16/longbow"}, {4, "ulkor_m4/x"}}));
  // The refused "wear nobody" leaves nothing behind, and the accepted key keeps its capitals.
  EXPECT_EQ(s.worn_character, "RANGER");
  // The set compares exactly, so two spellings of one character stay two entries, capitals sorting
  // first.
  EXPECT_EQ(s.owned_characters, (std::set<std::string>{"Scout", "scout"}));
}

// A repeated single-valued line is not dropped silently: the later line
// still wins, and each repeat is told with both line numbers.
TEST(SupplyFile, RepeatedSingleLinesAreToldAndTheLaterOneWins) {
  struct Case {
    const char* text;
    std::uint32_t unopened;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"unopened 2\nprogress 4\nunopened 5\n", 5,
       {"supply drops: line 3 repeats \"unopened\" of line 1; the later line is used"}},
      {"unopened 2\n\nunopened 5\nunopened 7\n", 7,
       {"supply drops: line 3 repeats \"unopened\" of line 1; the later line is used",
        "supply drops: line 4 repeats \"unopened\" of line 3; the later line is used"}},
      {"progress 1\nwear ranger\nprogress 2\nwear scout\n", 0,
       {"supply drops: line 3 repeats \"progress\" of line 1; the later line is used",
        "supply drops: line 4 repeats \"wear\" of line 2; the later line is used"}},
      {"unopened 2\nown m16/longbow 1\nown m16/longbow 2\ncharacter scout\ncharacter scout\n", 2, {}},
  };
  for (const Case& c : cases) {
    // Must exist before the parse, since the warnings are logged while it runs.
    eng::log::Capture capture;
    const SupplyState s = parse(c.text);
    EXPECT_EQ(s.unopened_drops, c.unopened) << c.text;
    std::vector<std::string> warnings;
    // Keeps only the repeat warnings, so other log lines cannot upset the comparison.
    for (const std::string& line : capture.lines())
      if (line.find("repeats") != std::string::npos) warnings.push_back(line);
    EXPECT_EQ(warnings, c.warnings) << c.text;
  }
}

TEST(SupplyFile, WriterAndRoundTrip) {
  SupplyState s;
  s.unopened_drops = 2;
  // Chosen to round up, so the text shows 300 and the state read back differs from the saved one
  // in this field alone.
  s.progress = 299.6f;
  s.owned_variants = {{"m16/longbow", 2}, {"beretta/ember", 1}};
  s.equip = {{-1, "m16/longbow"}, {3, "beretta/ember"}};
  s.owned_characters = {"scout", "ranger"};
  s.worn_character = "ranger";
  const std::string text = supply_file_text(s);
  // The whole text is compared, which fixes the order of the sections as well as the order within
  // them: beretta sorts before m16, slot -1 before 3, and ranger before scout although it was
  // inserted second.
  EXPECT_EQ(text,
            "unopened 2\nprogress 300\nown beretta/ember 1\nown m16/longbow 2\nequip -1 m16/longbow\n"
            "equip 3 beretta/ember\ncharacter ranger\ncharacter scout\nwear ranger\n");
  const SupplyState back = parse(text);
  EXPECT_EQ(back.owned_variants, s.owned_variants);
  EXPECT_EQ(back.equip, s.equip);
  EXPECT_EQ(back.owned_characters, s.owned_characters);
  EXPECT_EQ(back.worn_character, s.worn_character);
  EXPECT_EQ(back.progress, 300.0f);
  // Two halves tell rounding to even from rounding up: rounding up would write 1 for 0.5, while
  // 1.5 gives 2 either way.
  for (auto [p, want] : {std::pair{0.5f, "progress 0\n"}, std::pair{1.5f, "progress 2\n"}}) {
    SupplyState t;
    t.progress = p;
    EXPECT_NE(supply_file_text(t).find(want), std::string::npos) << p;
  }
}

TEST(SupplyFile, SavedThroughATemporaryNameAndReadBack) {
  testing::ScratchDir dir;
  // These folders do not exist yet, so the first real save also has to create them.
  const auto base_dir = dir.path() / "data" / "tarnwick";
  const auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  SupplyState s = supply_state_create(no_env, false, base_dir);
  ASSERT_EQ(s.file_path, base_dir / "supply.txt");
  EXPECT_EQ(s.unopened_drops, 0u) << "an absent file gives an empty state";
  // The changed flag is still unset, so the save returns true before it touches the disk.
  EXPECT_TRUE(save_supply_file(s)) << "nothing changed: nothing written";
  EXPECT_FALSE(std::filesystem::exists(*s.file_path));
  s.unopened_drops = 4;
  s.owned_variants["m16/longbow"] = 1;
  // Set by hand because the fields were written directly; without it the save would skip them.
  s.changed = true;
  ASSERT_TRUE(save_supply_file(s));
  EXPECT_FALSE(s.changed);
  // A leftover temporary file would mean that the rename did not take place.
  EXPECT_FALSE(std::filesystem::exists(base_dir / "supply.txt.tmp"));
  // A later run reads it back; damaged lines in it are skipped.
  {
    // Appending keeps the saved lines in front of the damaged ones, so the reading must get past
    // both kinds.
    std::ofstream f(*s.file_path, std::ios::app | std::ios::binary);
    f << "progress 1e999\n\x01\x02 garbage\n";
  }
  const SupplyState again = supply_state_create(no_env, false, base_dir);
  EXPECT_EQ(again.unopened_drops, 4u);
  // 1e999 is beyond the range of a float, so the line sets progress to 0 and not to infinity.
  EXPECT_EQ(again.progress, 0.0f);
  EXPECT_EQ(again.owned_variants.size(), 1u);

  // A folder standing where the file should be: the save fails and says so;
  // the state stays in memory and the next change saves again.
  SupplyState blocked;
  // Only the path is set and keep_old_file stays false, so the save does not move the folder
  // aside: it goes straight to the write, which cannot replace a folder by a file.
  blocked.file_path = dir.path() / "blocked";
  std::filesystem::create_directories(*blocked.file_path / "child");
  blocked.changed = true;
  EXPECT_FALSE(save_supply_file(blocked));
  // The failed save must leave what stood there in place.
  EXPECT_TRUE(std::filesystem::is_directory(*blocked.file_path));
}

TEST(SupplyFile, AFileNotReadWholeIsKeptAsideBeforeTheFirstSave) {
  const auto no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  // What stands where the file should be, when not the text.
  enum class Other { None, Folder, Pipe, Oversize, DevZero };
  struct Case {
    const char* what;
    const char* text;
    Other other;
    std::uint32_t unopened;
    const char* warning;  // empty: read whole, so nothing is kept
  };
  // An unopened count of 7 beside a bad line shows that the good lines still count. In the last
  // text both the infinite progress and the count "x" are reported, hence 2 lines, although the
  // variant itself is kept.
  const Case cases[] = {
      {"read whole", "unopened 7\n\nown m16/longbow 2\n", Other::None, 7, ""},
      {"cannot be read", nullptr, Other::Folder, 0, "supply drops: reading "},
      // None of these may hold the start (a pipe nobody writes) or its memory.
      {"a named pipe", nullptr, Other::Pipe, 0, ": a named pipe, not a regular file; starting with no drops"},
      {"far past the size limit", nullptr, Other::Oversize, 0, ": larger than 4 MiB; starting with no drops"},
      {"a link to /dev/zero", nullptr, Other::DevZero, 0, ": a device, not a regular file; starting with no drops"},
      {"an unknown keyword", "unopened 7\nbonus 3\n", Other::None, 7, "supply drops: 1 lines of "},
      {"a variant no catalogue has", "unopened 7\nown nosuch/thing 2\n", Other::None, 7, "supply drops: 1 lines of "},
      {"values that do not read", "unopened 7\nprogress 1e999\nown m16/longbow x\n", Other::None, 7,
       "supply drops: 2 lines of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    const auto file = dir.path() / "supply.txt";
    switch (c.other) {
      case Other::None:
        ASSERT_TRUE(base::atomic_write_file(file, std::string_view(c.text)));
        break;
      case Other::Folder:
        std::filesystem::create_directories(file);
        ASSERT_TRUE(base::atomic_write_file(file / "inside", std::string_view("x")));
        break;
      case Other::Pipe:
        // Opening a pipe for reading normally blocks until someone writes, so a reader that did
        // not look at the file type first would hang here.
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        break;
      case Other::Oversize:
        std::ofstream(file).close();
        // 3 GiB against a limit of 4 MiB; the size alone must lead to the refusal.
        std::filesystem::resize_file(file, std::uintmax_t{3} << 30);  // sparse: no room taken
        break;
      case Other::DevZero:
        std::filesystem::create_symlink("/dev/zero", file);
        break;
    }
    eng::log::Capture log;
    // Runs while the capture is alive, so the start's warnings can be checked below.
    SupplyState s = supply_state_create(no_env, false, dir.path());
    EXPECT_EQ(s.unopened_drops, c.unopened) << "what could be read is kept";
    // An empty warning marks the one case that is read whole, and the checks on the kept file
    // follow from it.
    const bool kept = *c.warning != 0;
    if (kept) EXPECT_TRUE(log.contains(c.warning));
    else EXPECT_FALSE(log.contains("supply drops")) << "nothing to say about a file read whole";
    EXPECT_EQ(s.keep_old_file, kept);
    // A real change of one, so the file read back later can be told from the old one: 7 becomes 8,
    // and an unreadable file's 0 becomes 1.
    ++s.unopened_drops;
    s.changed = true;
    ASSERT_TRUE(save_supply_file(s));
    const auto aside = dir.path() / "supply.txt.unreadable";
    // The symlink_status call looks at the moved entry itself, so a link is judged without
    // following it to its target.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(aside)), kept);
    // Only the cases with a text can be compared by content; the others are checked by kind or
    // size below.
    if (kept && c.text) {
      EXPECT_EQ(base::read_text_file(aside).value_or(""), c.text) << "the old file as it was";
    }
    if (c.other == Other::Folder) {
      // The folder is moved whole, with what was in it.
      EXPECT_TRUE(std::filesystem::exists(aside / "inside"));
    }
    if (c.other == Other::Pipe) {
      EXPECT_TRUE(std::filesystem::is_fifo(aside));
    }
    if (c.other == Other::Oversize) {
      // The size is enough here, and reading the content back would take 3 GiB of memory.
      EXPECT_EQ(std::filesystem::file_size(aside), std::uintmax_t{3} << 30);
    }
    if (c.other == Other::DevZero) {
      EXPECT_TRUE(std::filesystem::is_symlink(aside));
    }
    if (kept) {
      EXPECT_TRUE(log.contains("supply drops: the old " + file.string() + " was kept as " + aside.string()));
    }
    EXPECT_EQ(supply_state_create(no_env, false, dir.path()).unopened_drops, c.unopened + 1) << "the new file";
    // Only the first save moves a file aside.
    s.changed = true;
    // The first save cleared keep_old_file, so this one replaces the good new file directly.
    // Moving that one too would leave a second file with the suffix .1.
    ASSERT_TRUE(save_supply_file(s));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "supply.txt.unreadable.1"));
  }
}

TEST(SupplyFile, TestModeReadsTheGivenFileAndNeverSaves) {
  testing::ScratchDir dir;
  const auto file = dir.path() / "given.txt";
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("unopened 1\nown m16/longbow 1\n")));
  // Stands in for the process environment, so the test sets no real variables and cannot disturb
  // others.
  const auto env = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "TARNWICK_SUPPLYFILE") return file.string();
    if (std::string_view(name) == "TARNWICK_SUPPLYDROPS") return "+5";
    return std::nullopt;
  };
  // The file says 1 and the variable "+5", and the variable wins because it is applied last. The
  // data folder is passed too, but test mode does not use it.
  SupplyState s = supply_state_create(env, true, dir.path());
  EXPECT_EQ(s.unopened_drops, 5u);
  EXPECT_FALSE(s.file_path);
  const auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  SupplyState empty = supply_state_create(none, true, dir.path());
  EXPECT_EQ(empty.unopened_drops, 0u);
  // A changed state without a path must still save as a success with nothing written, or a test
  // run would log failures.
  empty.changed = true;
  EXPECT_TRUE(save_supply_file(empty));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "supply.txt"));
}

TEST(SupplyEarning, PlayTimeEarnsDrops) {
  struct Case {
    std::vector<float> frames;
    std::uint32_t drops;
    float progress;
  };
  // 300 + 300 meets the interval exactly, which already earns and leaves 0. After a drop at 600,
  // the next 599 stays one second short. A single frame of 1500 earns one drop and not two,
  // keeping 300.
  for (const Case& c : std::vector<Case>{{{300, 300}, 1, 0}, {{600, 599}, 1, 599}, {{1500}, 1, 300}, {{599}, 0, 599}}) {
    SupplyState s;
    float timer = 0;
    for (float dt : c.frames) supply_earn_step(s, timer, dt, 600);
    EXPECT_EQ(s.unopened_drops, c.drops);
    EXPECT_FLOAT_EQ(s.progress, c.progress);
  }
  SupplyState s;
  float timer = 0;
  // The timer stands at 20, below the 30 s limit; the next step of 10 reaches it exactly, and that
  // is enough.
  EXPECT_FALSE(supply_earn_step(s, timer, 20, 600).save_due);
  const EarnStep due = supply_earn_step(s, timer, 10, 600);
  EXPECT_TRUE(due.save_due);
  EXPECT_TRUE(s.changed);
  // Starting again from zero puts the next save a full 30 s away.
  EXPECT_EQ(timer, 0.0f);
  struct Interval {
    std::optional<std::string_view> text;
    float want;
  };
  // Unset and unusable texts alike fall back to 600, so only "90" and "+2.5" come through as
  // given.
  for (const Interval& i : std::vector<Interval>{{std::nullopt, 600}, {"90", 90}, {"+2.5", 2.5f}, {"x", 600},
                                                 {"0", 600}, {"-5", 600}, {"nan", 600}, {"inf", 600}})
    EXPECT_EQ(earning_interval(i.text), i.want) << i.text.value_or("unset");
}

// Draws replayed from a list: unit values, then index values.
struct Script {
  // The two lists are used up separately, each in the order of the calls. Reading with at() throws
  // when an opening asks for more than was listed, so an extra draw fails the test.
  std::vector<double> units;
  std::vector<std::size_t> indices;
  std::size_t u = 0, i = 0;
  Draws draws() {
    // The functions point back to this object, so it must outlive them. The remainder keeps an
    // index below n, which must not be 0.
    return {[this] { return units.at(u++); }, [this](std::size_t n) { return indices.at(i++) % n; }};
  }
};

TEST(SupplyOpening, ThreeRewardsByRarity) {
  SupplyState s;
  s.unopened_drops = 1;
  // A tier-0 weapon (0.9, 0.1), a tier-1 character (0.3), a tier-3 character (0.05, 0.8).
  Script script{{0.9, 0.1, 0.3, 0.05, 0.8}, {0, 2, 0, 0}};
  // Round one takes 0.9 (tier 0) and 0.1 (below 0.7, a weapon), then index 0 for the only game and
  // 2 for the variant. Round two takes just 0.3, because tier 1 has no variant here and the weapon
  // draw is left out. Round three takes 0.05 (tier 3) and 0.8 (a character). That uses all five
  // units and four indices.
  const auto rewards = open_supply_drop(s, variants(), kCharacters, script.draws());
  ASSERT_EQ(rewards.size(), 3u);
  EXPECT_EQ(rewards[0], (SupplyReward{false, "beretta/longbow", true}));  // the third tier-0 variant
  EXPECT_EQ(rewards[1], (SupplyReward{true, "scout", true})) << "no tier-1 variant: always a character";
  EXPECT_TRUE(rewards[2].character);
  EXPECT_EQ(s.owned_variants.at("beretta/longbow"), 1u);
  EXPECT_EQ(s.unopened_drops, 0u);
  EXPECT_TRUE(s.changed);
  // No drop left: nothing changes.
  s.changed = false;
  // The script is used up by now, so this also shows that an opening without a drop draws nothing:
  // a draw would throw.
  EXPECT_TRUE(open_supply_drop(s, variants(), kCharacters, script.draws()).empty());
  // The last rewards stay as they were, since the early return comes before they are cleared.
  EXPECT_EQ(s.last_rewards, rewards);
  EXPECT_FALSE(s.changed);
}

TEST(SupplyOpening, CollectedCharactersComeAgainAsDuplicates) {
  SupplyState s;
  s.unopened_drops = 1;
  // Both tier-3 characters are owned, so none is missing and the draw falls back to the whole
  // tier.
  s.owned_characters = {"ranger", "medic"};
  s.owned_variants = {{"m16/mongoose", 1}};
  // Tier 3 character, tier 3 character, tier 3 weapon.
  Script script{{0.0, 0.9, 0.0, 0.9, 0.0, 0.1}, {0, 0, 0, 0}};
  // Each round starts with 0.0, which is tier 3. The 0.9 after it gives a character twice and the
  // final 0.1 a weapon; index 0 picks ranger both times, since the full tier is listed in
  // catalogue order.
  const auto rewards = open_supply_drop(s, variants(), kCharacters, script.draws());
  ASSERT_EQ(rewards.size(), 3u);
  EXPECT_EQ(rewards[0], (SupplyReward{true, "ranger", false}));
  EXPECT_EQ(rewards[1], (SupplyReward{true, "ranger", false}));
  EXPECT_EQ(rewards[2], (SupplyReward{false, "m16/mongoose", false}));
  // A duplicate variant still adds a copy, from 1 to 2, though the reward is not marked as new.
  EXPECT_EQ(s.owned_variants.at("m16/mongoose"), 2u);
}

// A drop opened in a match draws from the match's random source: two
// matches with one seed open the same rewards, another seed others, and the
// index draws stay below their bound.
TEST(SupplyOpening, AMatchWithOneSeedOpensTheSameRewards) {
  // Each call builds its own state and random source, so nothing but the seed can make two results
  // differ.
  const auto opened = [](std::uint64_t seed) {
    SupplyState s;
    // Six drops give up to eighteen rewards, which makes it unlikely that two seeds agree by
    // chance.
    s.unopened_drops = 6;
    state::MatchRandom random(seed);
    const Draws draws = match_draws(random);
    std::vector<SupplyReward> all;
    for (int i = 0; i < 6; ++i)
      for (const SupplyReward& r : open_supply_drop(s, variants(), kCharacters, draws)) all.push_back(r);
    return all;
  };
  const std::vector<SupplyReward> first = opened(4242);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(opened(4242), first);
  EXPECT_NE(opened(4243), first);
  state::MatchRandom random(7);
  const Draws draws = match_draws(random);
  // The bound 1 is the tightest case, where 0 is the only index allowed.
  for (std::size_t n : {1u, 2u, 3u, 7u}) {
    for (int i = 0; i < 50; ++i) {
      ASSERT_LT(draws.index(n), n);
      const double u = draws.unit();
      ASSERT_TRUE(u >= 0.0 && u < 1.0) << u;
    }
  }
}

// The play-time clock in a running app: it counts only while the match runs
// (no outcome yet) and no campaign mission is on.
TEST(SupplyEarning, TheClockRunsOnlyInARunningMatchOutsideTheCampaign) {
  struct Case {
    const char* what;
    std::uint8_t outcome;
    bool campaign;
    bool counts;
  };
  for (const Case& c : std::vector<Case>{{"a running match", match::kRunning, false, true},
                                         {"a decided match", 0, false, false},
                                         {"a tie", match::kNoTeam, false, false},
                                         {"a campaign mission", match::kRunning, true, false}}) {
    eng::App app;
    // Each update advances the clock by a fixed second, so the result does not depend on how fast
    // the test runs.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::seconds(1)));
    // The app receives a copy that shares the same table, so the progress can be read through this
    // handle afterwards.
    const SupplyRecord record;  // blank: never saved
    // Inserted before the plugin, so that the supply feature finds this record as it is built.
    app.insert_resource(record);
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<SupplyPlugin>();
    // Lets the app start before the match resources are put in place, as none of them exists yet.
    app.update();
    app.world().insert_resource(combat::MatchStart{0.0f});
    match::MatchState match;
    match.outcome = c.outcome;
    app.world().insert_resource(match);
    app.world().insert_resource(world::CampaignLevelRunning{c.campaign});
    // Earning needs a local player, so each case has one and only the outcome and the campaign
    // flag differ.
    app.world().spawn(movement::LocalPlayer{});
    for (int i = 0; i < 5; ++i) app.update();
    const float progress = record.with([](SupplyState& s) { return s.progress; });
    // A running match needs only some time counted, so the check does not depend on which of the
    // five updates was the first to count.
    if (c.counts) {
      EXPECT_GT(progress, 0.5f) << c.what;
    } else {
      // Exactly zero: a single counted frame would already show.
      EXPECT_EQ(progress, 0.0f) << c.what;
    }
  }
}

TEST(SupplyNotice, FadesInAndOut) {
  struct Case {
    float t;
    std::optional<float> alpha;
  };
  // The times are the corners and midpoints of both ramps: 0.15 is half of 0.3, and 5.6 leaves 0.4
  // of the final 0.8. At 6.0 there is still an alpha of 0, and just after it there is none.
  for (const Case& c : std::vector<Case>{{0, 0.0f}, {0.15f, 0.5f}, {0.3f, 1.0f}, {5.2f, 1.0f}, {5.6f, 0.5f}, {6.0f, 0.0f}, {6.01f, std::nullopt}}) {
    const auto a = notice_alpha(c.t);
    // Checked first, so that a hidden notice cannot pass as one with alpha 0.
    ASSERT_EQ(a.has_value(), c.alpha.has_value()) << c.t;
    if (a) {
      EXPECT_NEAR(*a, *c.alpha, 1e-5f) << c.t;
    }
  }
}

TEST(SupplyLists, RosterAndOwnedVariantsInOrder) {
  SupplyState s;
  // Two spellings of ranger are both owned and each finds the same row, so it is listed twice;
  // "nobody" matches no row and is left out.
  s.owned_characters = {"scout", "Ranger", "ranger", "medic", "nobody"};
  std::vector<std::string> keys;
  for (const auto& r : character_roster(s, kCharacters)) keys.push_back(r.key);
  // Medic and ranger share tier 3 and are ordered by display name, then scout of tier 1. The
  // default closes the list although it is not among the owned keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"medic", "ranger", "ranger", "scout", "default"}));
  s.owned_variants = {{"m16/longbow", 1}, {"m16/mongoose", 1}, {"m16/warden", 3}, {"beretta/ember", 1}};
  std::vector<std::string> ids;
  for (const auto& v : supply_owned_variants(s, "m16", variants())) ids.push_back(v.id);
  // The beretta variant belongs to another weapon and is left out. Longbow comes last although its
  // name sorts first, since tier decides before name.
  EXPECT_EQ(ids, (std::vector<std::string>{"m16/mongoose", "m16/warden", "m16/longbow"}));
}

}  // namespace
}  // namespace supply
