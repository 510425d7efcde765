// The menus' content from the sample install's UI zones and from small
// zones made for the merge rules.
#include "game/ui/assets/content.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/ui.hpp"

namespace ui::assets {
namespace {
namespace tw = testing::drelk;

drelk::Zone zone_of(const std::vector<std::uint8_t>& image) {
  auto z = drelk::drelk_read_zone(image);
  EXPECT_TRUE(z) << z.error().to_string();
  return z ? std::move(*z) : drelk::Zone{};
}

// A zone of menus (name, onOpen) and localized texts.
drelk::Zone small_zone(const std::vector<std::pair<std::string, std::string>>& menus,
                       const std::vector<std::pair<std::string, std::string>>& texts) {
  tw::ZoneWriter w;
  w.script_strings({});
  std::vector<tw::AssetEntry> entries(menus.size(), tw::AssetEntry{21});
  entries.insert(entries.end(), texts.size(), tw::AssetEntry{22});
  w.asset_list(entries);
  for (const auto& [name, on_open] : menus) {
    tw::GenStruct m("menuDef_t");
    m.text("window::name", name).text("onOpen", on_open);
    tw::write_generic_asset(w, {21, m});
  }
  for (const auto& [key, text] : texts) tw::write_localize_entry(w, key, text);
  return zone_of(w.image());
}

TEST(UiContentLoader, ReadsTheSampleInstallsUiZones) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  for (const char* name : {"main", "options", "popmenu_quit", "error_popmenu"}) EXPECT_TRUE(content->menus.contains(name)) << name;
  const Menu& main = *content->menus.at("main");
  EXPECT_TRUE(main.full_screen);
  ASSERT_GE(main.items.size(), 5u);
  EXPECT_EQ(main.items[2].action, "play mouse_click ; uiScript startserver");
  EXPECT_EQ(main.sound_name, sample_install::kUiMusic);
  EXPECT_TRUE(content->sound_aliases.contains("mouse_click"));
  EXPECT_TRUE(content->sound_aliases.contains("music_mainmenu"));
  EXPECT_EQ(main.items[2].window.rect.x, sample_install::kMainStartRect[0]);
  // The options page's choice item keeps its choices.
  const Menu& options = *content->menus.at("options");
  const auto filter = std::find_if(options.items.begin(), options.items.end(),
                                   [](const auto& i) { return i.dvar == "r_texfilter"; });
  ASSERT_NE(filter, options.items.end());
  const auto* multi = std::get_if<drelk::zone::generic::Multi>(&filter->type_data);
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->dvar_str, (std::vector<std::string>{"bilinear", "trilinear", "16"}));

  ASSERT_EQ(content->fonts.size(), 1u);
  EXPECT_EQ(content->fonts[0].name, sample_install::kUiFontName);
  EXPECT_EQ(content->fonts[0].material, sample_install::kUiFontName);
  EXPECT_EQ(content->fonts[0].pixel_height, sample_install::kUiFontPixelHeight);
  EXPECT_GE(content->fonts[0].glyphs.size(), 90u);
  EXPECT_EQ(localize_text(*content, "@menu_start_match"), "Start Match");
  for (const char* m : {"white", "ui_cursor", "loadscreen_mp_drillyard", "fonts/normalfont"})
    EXPECT_TRUE(content->materials.contains(m)) << m;
  EXPECT_EQ(content->zones.size(), 3u);
  EXPECT_TRUE(content->archives);
}

TEST(UiContentLoader, LaterZonesWinAndTheSinglePlayerZoneOnlyAdds) {
  std::vector<drelk::Zone> mp;
  mp.push_back(small_zone({{"Main", "first"}}, {{"menu_a", "A from the first zone"}}));
  mp.push_back(small_zone({{"MAIN", "second"}}, {{"MENU_A", "A from the second zone"}}));
  drelk::Zone sp = small_zone({{"main", "single"}}, {{"MENU_A", "A from single player"}, {"MENU_B", "B"}});
  UiContent c = ui_content_from_zones(std::move(mp), std::move(sp), nullptr);
  ASSERT_TRUE(c.menus.contains("main"));
  EXPECT_EQ(c.menus.at("main")->on_open, "second");
  ASSERT_TRUE(c.menus.contains("sp:main"));
  EXPECT_EQ(c.menus.at("sp:main")->on_open, "single");
  EXPECT_EQ(c.localized.at("MENU_A"), "A from the second zone");
  EXPECT_EQ(c.localized.at("MENU_B"), "B");
  EXPECT_EQ(c.zones.size(), 3u);
}

TEST(UiContentLoader, AMissingInstallIsTheLoadsError) {
  const char* old = std::getenv("HARNAK_PATH");
  const std::string kept = old ? old : "";
  ::setenv("HARNAK_PATH", "/nonexistent/harnak", 1);
  ::setenv("TARNWICK_NOGAME", "harnak", 1);
  auto c = ui_content_load();
  ::unsetenv("TARNWICK_NOGAME");
  if (old) ::setenv("HARNAK_PATH", kept.c_str(), 1);
  else ::unsetenv("HARNAK_PATH");
  EXPECT_FALSE(c);
}

TEST(UiContentLoader, DurationsAsTheLogWritesThem) {
  EXPECT_EQ(duration_text(1.5), "1.5s");
  EXPECT_EQ(duration_text(0.012), "12ms");
  EXPECT_EQ(duration_text(3e-6), "3µs");
  EXPECT_EQ(duration_text(8e-7), "800ns");
}

}  // namespace
}  // namespace ui::assets
