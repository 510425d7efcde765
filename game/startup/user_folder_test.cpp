// The per-user folder's claim at start-up: the first program holds it, a
// second is refused with the text it shows, and the claim goes with its holder.
#include "game/startup/user_folder.hpp"

#include <gtest/gtest.h>

#include "base/fs.hpp"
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

}  // namespace
}  // namespace startup
