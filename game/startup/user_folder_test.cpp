// The per-user folder's claim at start-up: the first program holds it, a
// second is refused with the text it shows, and the claim goes with its holder.
#include "game/startup/user_folder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace startup {
namespace {

TEST(UserFolder, ASecondClaimIsRefusedUntilTheFirstIsGone) {
  testing::ScratchDir dir;
  const auto folder = dir.path() / "data" / "tarnwick";  // not there yet: created by the claim
  {
    UserFolderClaim first = claim_user_folder(folder);
    ASSERT_TRUE(std::holds_alternative<std::optional<base::FolderLock>>(first));
    EXPECT_TRUE(std::get<std::optional<base::FolderLock>>(first).has_value()) << "the first holds the folder";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const UserFolderClaim second = claim_user_folder(folder);
    ASSERT_TRUE(std::holds_alternative<UserFolderRefused>(second));
    EXPECT_EQ(std::get<UserFolderRefused>(second).message, user_folder_in_use_text(folder));
    EXPECT_NE(user_folder_in_use_text(folder).find(folder.string()), std::string::npos);
  }
  const UserFolderClaim again = claim_user_folder(folder);
  ASSERT_TRUE(std::holds_alternative<std::optional<base::FolderLock>>(again)) << "free once the first is gone";
  // No per-user folder, or one that cannot be made: nothing to hold, no refusal.
  const UserFolderClaim none = claim_user_folder(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<std::optional<base::FolderLock>>(none));
  EXPECT_FALSE(std::get<std::optional<base::FolderLock>>(none).has_value());
  ASSERT_TRUE(base::atomic_write_file(dir.path() / "file", std::string_view("x")));
  const UserFolderClaim blocked = claim_user_folder(dir.path() / "file" / "tarnwick");
  ASSERT_TRUE(std::holds_alternative<std::optional<base::FolderLock>>(blocked));
  EXPECT_FALSE(std::get<std::optional<base::FolderLock>>(blocked).has_value());
}

// The environment of one case: every TARNWICK_ variable unset, then the
// case's own set, all put back when it goes.
class CaseEnv {
 public:
  explicit CaseEnv(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& [name, value] : base::env_all())
      if (name.starts_with("TARNWICK_")) set(name, nullptr);
    for (const auto& [name, value] : vars) set(name, value.c_str());
  }

 private:
  void set(const std::string& name, const char* value) {
    names_.push_back(name);
    guards_.push_back(std::make_unique<::testing::ScopedEnv>(names_.back().c_str(), value));
  }
  std::deque<std::string> names_;
  std::vector<std::unique_ptr<::testing::ScopedEnv>> guards_;
};

// A player's settings (the pad, the look, the window, split screen) leave
// the run an ordinary one that saves and holds the folder; a developer's
// test switch makes a test run that saves nothing and says so, except the
// stats in the folder TARNWICK_PROFILEDIR names.
TEST(UserFolder, APlayersSettingsSaveAndHoldTheFolder) {
  testing::ScratchDir dir;
  const std::string profiles = (dir.path() / "profiles").string();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::optional<std::string> test_switch;
    bool stats, user_folder;
  };
  const Case cases[] = {
      {"nothing set", {}, std::nullopt, true, true},
      {"the pad's settings",
       {{"TARNWICK_PAD", "ps"}, {"TARNWICK_PAD_INVERT", "1"}, {"TARNWICK_PAD_SENS", "2"}, {"TARNWICK_PAD_RUMBLE", "0"}},
       std::nullopt, true, true},
      {"the look and the window",
       {{"TARNWICK_AA", "taa"}, {"TARNWICK_AUTOLEAN", "0"}, {"TARNWICK_RES", "960x540"}, {"TARNWICK_BORDERLESS", "1"},
        {"TARNWICK_MAPLIGHTING", "live"}, {"TARNWICK_SPLITSCREEN", "kbm,pad"}, {"TARNWICK_FP_BOB", "0"}},
       std::nullopt, true, true},
      {"a relay of one's own", {{"TARNWICK_RELAY", "127.0.0.1:7777"}, {"TARNWICK_TOD", "12"}}, std::nullopt, true, true},
      {"the unlocks kept in the profile", {{"TARNWICK_UNLOCKS", "all"}}, std::nullopt, true, true},
      {"a profile folder of its own", {{"TARNWICK_PROFILEDIR", profiles}}, "TARNWICK_PROFILEDIR", true, false},
      {"a test switch beside a setting", {{"TARNWICK_PAD_INVERT", "1"}, {"TARNWICK_SIM", "5"}}, "TARNWICK_SIM", false,
       false},
      {"the pad test", {{"TARNWICK_PADTEST", profiles}}, "TARNWICK_PADTEST", false, false},
      {"a name the program does not know", {{"TARNWICK_PADINVERT", "1"}}, "TARNWICK_PADINVERT", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CaseEnv env(c.env);
    const RunSaves saves = run_saves();
    EXPECT_EQ(saves.test_switch, c.test_switch);
    EXPECT_EQ(saves.stats, c.stats);
    EXPECT_EQ(saves.user_folder, c.user_folder);
    const std::string note = run_saves_note(saves);
    if (!c.test_switch) {
      EXPECT_EQ(note, "");
      continue;
    }
    EXPECT_TRUE(note.starts_with("startup: " + *c.test_switch + " is a developer's test switch: ")) << note;
    EXPECT_TRUE(note.ends_with(c.stats ? "this run saves only the stats"
                                       : "this run saves none of the player's progress and leaves the player files "
                                         "to other programs"))
        << note;
  }
}

}  // namespace
}  // namespace startup
