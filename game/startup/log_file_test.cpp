/*
 * Checks how a log is handed from one run to the next, and what is said when a log can't be
 * opened, with real files in the temp folder. The process id in the names keeps test processes
 * running side by side apart.
 */
#include "game/startup/log_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/fs.hpp"
#include "engine/core/log.hpp"

namespace startup {
namespace {

TEST(LogFile, TheLastRunsLogIsKeptOnce) {
  const auto dir = std::filesystem::temp_directory_path() / ("tw_log_keep_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto log = dir / "tarnwick.log";
  const auto old = dir / "tarnwick.old.log";
  EXPECT_EQ(previous_log_path(log), old);
  EXPECT_EQ(previous_log_path("tarnwick.log"), std::filesystem::path("tarnwick.old.log"));

  struct Case {
    const char* what;
    std::optional<std::string> log_before, old_before;
    std::optional<std::string> old_after;
  };
  // In the third row the rename overwrites "older", so the old log ends as "newer". In the fourth
  // there is no log to move, so keep_previous_log returns true before the rename and "older"
  // stays.
  const Case cases[] = {
      {"first run: nothing to keep", std::nullopt, std::nullopt, std::nullopt},
      {"the last log becomes the old one", "crash entry\n", std::nullopt, "crash entry\n"},
      {"an older log is replaced", "newer\n", "older\n", "newer\n"},
      {"no new log leaves the old one", std::nullopt, "older\n", "older\n"},
  };
  for (const Case& c : cases) {
    // Both files go first, or the old log left by one row would turn up in the next.
    std::filesystem::remove(log);
    std::filesystem::remove(old);
    if (c.log_before) {
      ASSERT_TRUE(base::atomic_write_file(log, std::string_view(*c.log_before)));
    }
    if (c.old_before) {
      ASSERT_TRUE(base::atomic_write_file(old, std::string_view(*c.old_before)));
    }
    EXPECT_TRUE(keep_previous_log(log)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(log)) << c.what;
    auto kept = base::read_text_file(old);
    // A failed read becomes nullopt, which is how the first row expects to find no old log.
    EXPECT_EQ(kept ? std::optional<std::string>(*kept) : std::nullopt, c.old_after) << c.what;
  }
  std::filesystem::remove_all(dir);
}

TEST(LogFile, ALogThatCannotBeOpenedIsSaidOnStandardError) {
  // Below a regular file no folder can be made for the log.
  const auto file = std::filesystem::temp_directory_path() / ("tw_log_open_" + std::to_string(::getpid()));
  ASSERT_TRUE(base::atomic_write_file(file, std::string_view("x")));
  const auto log = file / "tarnwick.log";
  ::testing::internal::CaptureStderr();
  open_log_file_layer(log, true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // rfind from position 0 can match only at the start of the text. The reason inside the brackets
  // comes from the system, so only the words around it are pinned.
  EXPECT_EQ(err.rfind("tarnwick: can't open the log file " + log.string() + " (", 0), 0u) << err;
  EXPECT_TRUE(err.ends_with("); logging to the console only\n")) << err;
  eng::log::remove_extra_layers();
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace startup
