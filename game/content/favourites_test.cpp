#include "game/content/favourites.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace content {
namespace {

TEST(Favourites, LinesTrimmedEmptyOnesDropped) {
  EXPECT_EQ(parse_favourites("  10.0.0.1:28960 \n\n\r\n10.0.0.1:28960\r\nlast"),
            (std::vector<std::string>{"10.0.0.1:28960", "10.0.0.1:28960", "last"}));
  EXPECT_TRUE(parse_favourites("").empty());
}

// Runs with a HOME of its own and the other folder variables unset.
TEST(Favourites, ReadFromTheUserFolderUnlessInATestRun) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("tarnwick-fav-" + std::to_string(::getpid()));
  fs::create_directories(home / ".local/share/tarnwick");
  const char* saved_home = std::getenv("HOME");
  const std::string old_home = saved_home ? saved_home : "";
  // Variables a CI run may carry that would make this a test run.
  std::vector<std::pair<std::string, std::string>> cleared;
  for (const char* v : {"LOCALAPPDATA", "XDG_DATA_HOME"})
    if (const char* x = std::getenv(v)) cleared.emplace_back(v, x), unsetenv(v);
  setenv("HOME", home.c_str(), 1);

  auto none = browser_favourites();
  if (none.path) {  // no stray TARNWICK_ variable in this environment
    EXPECT_EQ(*none.path, home / ".local/share/tarnwick/favorites.txt");
    EXPECT_TRUE(none.entries.empty());
    std::ofstream(*none.path) << " a:1 \nb:2\n";
    EXPECT_EQ(browser_favourites().entries, (std::vector<std::string>{"a:1", "b:2"}));
    setenv("TARNWICK_TOD", "12", 1);  // harmless
    EXPECT_EQ(browser_favourites().entries.size(), 2u);
    unsetenv("TARNWICK_TOD");
    setenv("TARNWICK_NOT_A_SETTING", "1", 1);
    auto test_run = browser_favourites();
    EXPECT_FALSE(test_run.path);
    EXPECT_TRUE(test_run.entries.empty());
    unsetenv("TARNWICK_NOT_A_SETTING");
  }
  if (saved_home) setenv("HOME", old_home.c_str(), 1); else unsetenv("HOME");
  for (const auto& [k, v] : cleared) setenv(k.c_str(), v.c_str(), 1);
  fs::remove_all(home);
}

}  // namespace
}  // namespace content
