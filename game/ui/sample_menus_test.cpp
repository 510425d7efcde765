// Every menu the program opens by name exists in the sample install, in
// either menu style: each name the game's sources open (a script's "open"
// of a name, a menu_open of a name, a menu name constant) is opened over the
// sample's content and none is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "drelk/generic/menu.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/log_capture.hpp"

namespace ui {
namespace {

// The menu names the game's own sources (tests left out) open.
std::set<std::string> opened_menu_names(const std::filesystem::path& game) {
  const std::regex patterns[] = {
      std::regex(R"re(\\"open\\" \\"([A-Za-z0-9_]+)\\")re"),
      std::regex(R"re(menu_open\([^,()]+, *"([A-Za-z0-9_]+)"\))re"),
      std::regex(R"re(\bk[A-Za-z]*Menu = "([A-Za-z0-9_]+)")re"),
  };
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
    const std::string file = entry.path().filename().string();
    if (!entry.is_regular_file() || file.ends_with("_test.cpp") || !(file.ends_with(".cpp") || file.ends_with(".hpp")))
      continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (const std::regex& re : patterns)
      for (auto it = std::sregex_iterator(source.begin(), source.end(), re); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
  }
  return names;
}

TEST(SampleMenus, EveryMenuTheProgramOpensByNameIsThere) {
  const char* root = std::getenv("TW_SOURCE_DIR");
  if (!root) GTEST_SKIP() << "TW_SOURCE_DIR is not set";
  const std::set<std::string> names = opened_menu_names(std::filesystem::path(root) / "game");
  ASSERT_GT(names.size(), 10u) << "the sources' menu names were not found";
  EXPECT_TRUE(names.contains("profile_create_popmenu"));
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  for (const char* style : {"", "classic"}) {
    SCOPED_TRACE(*style ? style : "the default style");
    for (const std::string& name : names) {
      UiRecords state = ui_records_new(content, {}, {});
      dvar_set(state.core, state.stats, "ui_menustyle", style);
      // What the openers set first: the weapon-variant list is of a class slot.
      dvar_set(state.core, state.stats, "ui_supply_slot", "0");
      const ::testing::LogCapture log;
      menu_open(state, name);
      EXPECT_TRUE(log.matching("ui: no menu").empty()) << name << " is not in the sample install";
    }
  }
}

}  // namespace
}  // namespace ui
