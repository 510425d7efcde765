// The menus' content from the sample install's UI zones and from small
// zones made for the merge rules.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/content.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "drelk/zone/zone.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ui/assets/grenmark_rows.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/sorrel_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/record_set.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/scoped_env.hpp"
#include "tools/sample_install/ostvald.hpp"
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

// The classic Lighting row offers Baked and the high ray-traced lighting:
// only the low one is taken out of the rebuilt row.
TEST(UiContentLoader, ClassicLightingRowDropsOnlyTheLowRayTracedChoice) {
  namespace gen = drelk::zone::generic;
  auto menu = std::make_shared<Menu>();
  menu->window.name = "options_graphics";
  gen::Item row;
  row.item_type = 12;
  row.window.rect = {0, 100, 100, 20};
  row.dvar = "old_setting";
  row.mouse_enter = R"("setLocalVarInt" "ui_highlight" "1")";
  menu->items.push_back(row);
  UiContent content;
  content.menus["options_graphics"] = menu;
  ui_patch_options_menus(content);
  const Menu& patched = *content.menus.at("options_graphics");
  const auto lighting = std::find_if(patched.items.begin(), patched.items.end(),
                                     [](const gen::Item& i) { return i.dvar == "r_lighting"; });
  ASSERT_NE(lighting, patched.items.end());
  const auto* multi = std::get_if<gen::Multi>(&lighting->type_data);
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->dvar_list, (std::vector<std::string>{"Baked", "Ray Traced High"}));
  EXPECT_EQ(multi->dvar_str, (std::vector<std::string>{"baked", "rt_high"}));
  EXPECT_EQ(multi->dvar_value, (std::vector<float>{0.0f, 2.0f}));
  // The menu shared with other holders is left as it was.
  EXPECT_EQ(menu->items.size(), 1u);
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
  auto c = ui_content_load(false);
  ::unsetenv("TARNWICK_NOGAME");
  if (old) ::setenv("HARNAK_PATH", kept.c_str(), 1);
  else ::unsetenv("HARNAK_PATH");
  EXPECT_FALSE(c);
}

// The base game's create-a-class tables: one gun, and an attachment table without a silencer.
drelk::Zone cac_tables_zone() {
  tw::ZoneWriter w;
  w.script_strings({});
  w.asset_list(std::vector<tw::AssetEntry>(2, tw::AssetEntry{32}));
  tw::write_string_table(w, "mp/statsTable.csv", 9, {"60", "3060", "weapon_assault", "WEAPON_AK47", "ak47", "", "", "", ""});
  tw::write_string_table(w, "mp/attachmentTable.csv", 11, {"", "", "attachment_acog", "", "acog", "", "", "", "", "1", "2"});
  return zone_of(w.image());
}

std::vector<std::string> last_row(const StringTable& t) {
  std::vector<std::string> out;
  for (std::uint64_t c = 0; c < t.column_count; ++c) out.push_back(t.row_count ? *t.cell(t.row_count - 1, c) : "");
  return out;
}

// The small Ostvald install on OSTVALD_PATH for one test; the process-wide
// catalogue is read from it and forgotten again at the end.
struct OstvaldInstalled {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarnwick-ui-ostvald-" + std::to_string(::getpid()));
  std::optional<testing::ScopedEnv> path;
  OstvaldInstalled() {
    std::filesystem::remove_all(dir);
    auto written = sample_install::write_ostvald_install(dir);
    EXPECT_TRUE(written) << (written ? "" : written.error().to_string());
    path.emplace("OSTVALD_PATH", dir.c_str());
    ostvald::forget_ostvald_catalog();
  }
  ~OstvaldInstalled() {
    path.reset();
    ostvald::forget_ostvald_catalog();
    std::filesystem::remove_all(dir);
  }
};

// With Ostvald installed, its rifle joins the loaded tables as the content is
// made, with its texts; a custom class holding it names it by its Ostvald
// text (the name the class's loadout, and so the HUD, shows); the stats
// defaults and the unlocks then open it in either unlock mode. Without the
// rows its unlock stat stays 0 and the create-a-class lists hide it.
TEST(UiContentLoader, OstvaldGunsJoinTheCreateAClassTables) {
  OstvaldInstalled ostvald_install;
  ASSERT_NE(ostvald::ostvald_catalog(), nullptr);
  std::vector<drelk::Zone> zones;
  zones.push_back(cac_tables_zone());
  const UiContent c = ui_content_from_zones(std::move(zones), std::nullopt, nullptr);
  const StringTable& stats = c.string_tables.at("mp/statstable.csv");
  ASSERT_EQ(stats.row_count, 2u);
  EXPECT_EQ(last_row(stats), (std::vector<std::string>{"610", "3610", "weapon_assault", "ULKOR_WEAPON_SAMPLE_RIFLE",
                                                       "ulkor_sample_rifle", "", "ulkor/hud_sample_rifle",
                                                       "ULKOR_DESC_SAMPLE_RIFLE", "silencer gl"}));
  EXPECT_EQ(localize_text(c, "@ULKOR_WEAPON_SAMPLE_RIFLE"), "Sample Rifle");
  EXPECT_EQ(localize_text(c, "@ULKOR_DESC_SAMPLE_RIFLE"), "A rifle for tests");
  EXPECT_EQ(localize_text(c, "@ULKOR_MPUI_RIFLES"), "MPUI_RIFLES");  // the group title, without an Ostvald text
  EXPECT_EQ(localize_text(c, "@ULKOR_ATTACH_SILENCER"), "Silencer");
  {
    StatsStore held;
    held.stats[201] = 610;  // the first custom class's primary: the rifle's number
    const UiRecords ui = ui_records_new(std::make_shared<const UiContent>(c), {}, std::move(held));
    const auto gun =
        camos::class_slot_gun_record(ui.core, ui.stats, ui.content.content, camos::ClassRef{true, 200}, 1, 0);
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->spec, "ulkor_sample_rifle:");
    EXPECT_EQ(gun->display_name, "Sample Rifle");
  }
  const StringTable& attachments = c.string_tables.at("mp/attachmenttable.csv");
  ASSERT_EQ(attachments.row_count, 2u);
  EXPECT_EQ(last_row(attachments),
            (std::vector<std::string>{"", "", "attachment_silencer", "ULKOR_ATTACH_SILENCER", "silencer", "",
                                      "ulkor/hud_silencer", "ULKOR_PERKS_SILENCER", "", "200", "8"}));

  struct Case {
    const char* mode;
    std::int32_t rifle;
  } cases[] = {{"all", 0xFFEFFFF}, {"harnak", 1}};  // harnak: the only gun of its group opens at level 1
  for (const Case& k : cases) {
    testing::ScopedEnv unlocks("TARNWICK_UNLOCKS", k.mode);
    const StatsStore store = stats_store_load(&c, std::nullopt, std::nullopt, false);
    EXPECT_EQ(stat_get(store, 3610), k.rifle) << k.mode;
  }
}

// The optional games join the tables in the order Grenmark, Ostvald, Sorrel:
// when two bring an attachment of one name, the row of the first stays.
TEST(UiContentLoader, OptionalGamesAttachmentRowsFirstGameWins) {
  GrenmarkCacCatalogue grenmark;
  grenmark.attachments = {{"silencer", "ATTACH_SILENCER", "grenmark_silencer"}};
  OstvaldCatalog ostvald;
  ostvald.attachments = {{"silencer", "ATTACH_SILENCER", "PERKS_SILENCER", "hud_silencer"}};
  SorrelCacCatalog sorrel;
  sorrel.attachments = {{"silencer", "ATTACH_SILENCER", "DESC_SILENCER", "hud_silencer"}};
  struct Case {
    const char* name;
    OptionalCacCatalogues games;
    std::string reference_image, index;  // of the one silencer row
  };
  const Case cases[] = {
      {"all three", {&grenmark, &ostvald, &sorrel}, "grenmark_silencer", "100"},
      {"Ostvald and Sorrel", {nullptr, &ostvald, &sorrel}, "ulkor/hud_silencer", "200"},
      {"Grenmark and Sorrel", {&grenmark, nullptr, &sorrel}, "grenmark_silencer", "100"},
      {"Sorrel alone", {nullptr, nullptr, &sorrel}, "tosvik/hud_silencer", "300"},
  };
  for (const Case& c : cases) {
    std::unordered_map<std::string, std::string> strings;
    std::unordered_map<std::string, StringTable> tables;
    StringTable& att = tables["mp/attachmenttable.csv"];
    att.name = "mp/attachmenttable.csv";
    att.column_count = 11;
    att.values = {"", "", "attachment_acog", "", "acog", "", "", "", "", "1", "2"};
    att.row_count = 1;
    add_optional_games_cac_rows(c.games, strings, tables);
    std::vector<std::vector<std::string>> silencers;
    for (std::uint64_t r = 0; r < att.row_count; ++r)
      if (*att.cell(r, 4) == "silencer") silencers.push_back({*att.cell(r, 6), *att.cell(r, 9)});
    ASSERT_EQ(silencers.size(), 1u) << c.name;
    EXPECT_EQ(silencers[0], (std::vector<std::string>{c.reference_image, c.index})) << c.name;
  }
}

TEST(UiContentLoader, DurationsAsTheLogWritesThem) {
  EXPECT_EQ(duration_text(1.5), "1.5s");
  EXPECT_EQ(duration_text(0.012), "12ms");
  EXPECT_EQ(duration_text(3e-6), "3µs");
  EXPECT_EQ(duration_text(8e-7), "800ns");
  // Exact decimals where a double's product is not (86.693 * 1e-6 * 1e6).
  EXPECT_EQ(duration_text(86.693e-6), "86.693µs");
  EXPECT_EQ(duration_text(0.0032), "3.2ms");
  EXPECT_EQ(duration_text(0), "0ns");
}

}  // namespace
}  // namespace ui::assets
