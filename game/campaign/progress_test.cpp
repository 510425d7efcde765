/*
 * Exercises the campaign progress settings from text to disk: parsing, writing back as text,
 * reading, replacing a file, and choosing which path is used. The parsing and text cases work on
 * strings alone. The disk cases each build their own scratch folder, and those that depend on the
 * environment set their variables through scoped objects, so one case's files and settings do not
 * reach the next. Within a case the steps build on each other, since later checks count on what
 * earlier writes left in the folder.
 */
#include "game/campaign/progress.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace campaign {
namespace {

using ScopedVar = testing::ScopedEnv;

// The fallback text makes a file that cannot be read show up as a plain mismatch in the
// comparison.
std::string read_back(const std::filesystem::path& p) { return base::read_text_file(p).value_or("<missing>"); }

TEST(CampaignProgress, ParseRules) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  };
  // Where a line is skipped, the expected value is the default: "MIS_01=9" leaves mis_01 at "0"
  // because keys are compared with their case. "mis_01=2=3" keeps everything after the first '='.
  const Case cases[] = {
      {"", "mis_01", "0"},
      {"", "mis_difficulty", "0000000000000000000000000000000000000000"},
      {"", "g_gameskill", "1"},
      {"  mis_01 =  3  \n", "mis_01", "3"},
      {"mis_01=2=3\n", "mis_01", "2=3"},
      {"mis_01=4\r\nmis_cheat=1\r\n", "mis_cheat", "1"},
      {"mis_01=1\nmis_01=5", "mis_01", "5"},
      {"mis_01 5\n", "mis_01", "0"},
      {"other=7\n", "mis_01", "0"},
      {"MIS_01=9\n", "mis_01", "0"},
  };
  for (const Case& c : cases) {
    const Settings s = campaign_progress_parse(c.text);
    EXPECT_EQ(s.at(c.key), c.value) << c.text;
    // The map holds the four known keys whatever the text says, so "other=7" adds no fifth entry.
    EXPECT_EQ(s.size(), 4u) << c.text;
  }
}

TEST(CampaignProgress, TextHasTheKeysTheMapHoldsInOrder) {
  EXPECT_EQ(campaign_progress_text({{"g_gameskill", "2"}}), "g_gameskill=2\n");
  EXPECT_EQ(campaign_progress_text({}), "");
  EXPECT_EQ(campaign_progress_text({{"g_gameskill", "2"}, {"extra", "x"}, {"mis_01", "3"}, {"mis_cheat", "0"},
                                    {"mis_difficulty", "12"}}),
            "mis_01=3\nmis_difficulty=12\nmis_cheat=0\ng_gameskill=2\n");
  EXPECT_EQ(progress_kv_line({{"mis_01", ""}}, "mis_01"), "mis_01=\n");
}

TEST(CampaignProgress, ReadGivesDefaultsForAMissingFileAndErrorsForABadOne) {
  testing::ScratchDir dir;
  EXPECT_EQ(campaign_progress_read(dir.path() / "none.txt").value(), campaign_progress_defaults());
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so the read must fail on content and not
  // on access.
  ASSERT_TRUE(base::atomic_write_file(dir.path() / "bad.txt", std::string("mis_01=\xff\xfe\n")));
  const auto bad = campaign_progress_read(dir.path() / "bad.txt");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "the campaign progress " + (dir.path() / "bad.txt").string() + " is not UTF-8 text");
  // A folder where the file should be cannot be read.
  std::filesystem::create_directory(dir.path() / "folder.txt");
  EXPECT_FALSE(campaign_progress_read(dir.path() / "folder.txt"));
}

TEST(CampaignProgress, WriteRoundTripsAndKeepsABadFileAside) {
  testing::ScratchDir dir;
  // The folder "sub" does not exist yet, so the first write also has to create it.
  const auto path = dir.path() / "sub" / "campaign.txt";
  Settings s = campaign_progress_defaults();
  s["mis_01"] = "4";
  ASSERT_TRUE(campaign_progress_write(path, s));
  EXPECT_EQ(campaign_progress_read(path).value(), s);
  EXPECT_EQ(read_back(path), "mis_01=4\nmis_difficulty=" + std::string(40, '0') + "\nmis_cheat=0\ng_gameskill=1\n");

  // 0xc3 opens a two-byte UTF-8 sequence and 0x28 cannot continue one, which makes the present
  // file unreadable as progress.
  const std::string junk = "mis_01=\xc3\x28 precious\n";
  ASSERT_TRUE(base::atomic_write_file(path, junk));
  s["mis_01"] = "5";
  ASSERT_TRUE(campaign_progress_write(path, s));
  EXPECT_EQ(campaign_progress_read(path)->at("mis_01"), "5");
  auto kept = path;
  kept += ".unreadable";
  EXPECT_EQ(read_back(kept), junk);
  // Nothing but the file and the kept copy is left in the folder (no temporary files).
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);

  // Lines that are not understood are kept too; the first kept file stays.
  const std::string partly = "mis_01=6\nmis_02 = 1\n";
  // This text is valid UTF-8 and mis_01 parses, yet the unknown key mis_02 is enough to have the
  // file kept.
  ASSERT_TRUE(base::atomic_write_file(path, partly));
  ASSERT_TRUE(campaign_progress_write(path, s));
  auto second = path;
  second += ".unreadable.1";
  EXPECT_EQ(read_back(second), partly);
  EXPECT_EQ(read_back(kept), junk);
  // The file now holds what the previous write produced, four known keys, so no third copy may
  // appear.
  ASSERT_TRUE(campaign_progress_write(path, s));
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".unreadable.2")) << "a file read whole is simply replaced";
}

TEST(CampaignProgress, WriteFailsWhenTheFileCannotBeReplaced) {
  testing::ScratchDir dir;
  const auto path = dir.path() / "campaign.txt";
  // A folder that is not empty stands at the target path, so a rename cannot replace it.
  std::filesystem::create_directories(path / "inner");
  // Every name a file is kept aside as is taken.
  std::filesystem::create_directories(dir.path() / "campaign.txt.unreadable");
  for (int n = 1; n <= 1000; ++n)
    std::filesystem::create_directories(dir.path() / ("campaign.txt.unreadable." + std::to_string(n)));
  EXPECT_FALSE(campaign_progress_write(path, campaign_progress_defaults()));
  EXPECT_TRUE(std::filesystem::is_directory(path / "inner")) << "what stood there is untouched";
}

TEST(CampaignProgress, SaveWritesOnlyAFileItIsToldOfUnderADeveloperSwitch) {
  testing::ScratchDir dir;
  // The per-user folder points into the scratch folder, so a save that should not happen would
  // land where the checks look.
  ScopedVar data("LOCALAPPDATA", dir.path().c_str());
  ScopedVar campaign_switch("TARNWICK_CAMPAIGN", "sp_a");
  {
    ScopedVar named("TARNWICK_CAMPAIGN_PROGRESS", nullptr);
    campaign_progress_save({{"mis_01", "3"}});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tarnwick" / "campaign.txt"));
  }
  const auto named_path = dir.path() / "run" / "progress.txt";
  ScopedVar named("TARNWICK_CAMPAIGN_PROGRESS", named_path.c_str());
  EXPECT_EQ(campaign_progress_path(), named_path);
  // Setting one key loads the rest first, which is why g_gameskill still reads "1" below.
  campaign_progress_set("mis_01", "7");
  EXPECT_EQ(campaign_progress_dvars().at("mis_01"), "7");
  EXPECT_EQ(campaign_progress_dvars().at("g_gameskill"), "1");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tarnwick" / "campaign.txt"));
}

TEST(CampaignProgress, PathFollowsThePerUserFolder) {
  testing::ScratchDir dir;
  ScopedVar named("TARNWICK_CAMPAIGN_PROGRESS", nullptr);
  ScopedVar local("LOCALAPPDATA", nullptr);
  ScopedVar xdg("XDG_DATA_HOME", dir.path().c_str());
  EXPECT_EQ(campaign_progress_path(), dir.path() / "tarnwick" / "campaign.txt");
}

}  // namespace
}  // namespace campaign
