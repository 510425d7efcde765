// The in-game UI set-up over small match zones: the pads' D-pad pictures,
// the match zones' menus indexed once, the scoreboard entry, and the match
// zones' materials and fixed aliases at each map change.
#include "drelk/generic/menu.hpp"
#include "drelk/zone/zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/ingame_setup.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "game/content/content.hpp"
#include "game/gamepad/glyphs.hpp"
#include "game/state/current_map.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace ui::hud {
namespace {
namespace tw = testing::drelk;
using gamepad::PadButton;
using gamepad::PadFamily;

// A zone of menus by name and materials (name, image).
drelk::Zone match_zone(const std::vector<std::string>& menus,
                       const std::vector<std::pair<std::string, std::string>>& materials) {
  tw::ZoneWriter w;
  w.script_strings({});
  std::vector<tw::AssetEntry> entries(menus.size(), tw::AssetEntry{21});
  entries.insert(entries.end(), materials.size(), tw::AssetEntry{4});
  w.asset_list(entries);
  for (const auto& name : menus) {
    tw::GenStruct m("menuDef_t");
    m.text("window::name", name);
    tw::write_generic_asset(w, {21, m});
  }
  for (const auto& [name, image] : materials) {
    tw::MaterialSpec m;
    m.name = name;
    tw::ImageSpec img;
    img.name = image;
    m.textures = {tw::texture(2, img)};
    tw::write_material(w, m);
  }
  auto z = drelk::drelk_read_zone(w.image());
  EXPECT_TRUE(z) << z.error().to_string();
  return z ? std::move(*z) : drelk::Zone{};
}

std::shared_ptr<const UiContent> ui_content_with(const std::vector<std::string>& menus) {
  auto c = std::make_shared<UiContent>();
  for (const auto& m : menus) {
    auto menu = std::make_shared<Menu>();
    menu->window.name = m;
    c->menus[m] = std::move(menu);
  }
  return c;
}

struct MatchUi {
  eng::App app;
  MatchUi(std::shared_ptr<const UiContent> content, std::vector<drelk::Zone> zones) {
    app.add_systems(eng::Update, hud_ingame_ui_setup);
    auto& w = app.world();
    ui_records_insert(w, ui_records_new(std::move(content), {}, StatsStore{}));
    w.insert_resource(UiImageCaches{});
    w.insert_resource(HudState{});
    use_zones(std::move(zones));
  }
  void use_zones(std::vector<drelk::Zone> zones) {
    app.world().insert_resource(
        content::new_model_spawn_ctx(std::make_shared<const std::vector<drelk::Zone>>(std::move(zones)), nullptr));
  }
  const UiContent& content() { return *menu_records(app.world()).content.content; }
  assets::ImageCache& cache() { return app.world().resource_mut<UiImageCaches>().cache; }
};

// Whether the menus' content record changed since this system last ran, frame by frame.
struct ContentChanges {
  std::vector<bool> changed;
};
void note_content_change(eng::World& world) {
  const bool changed = world.resource_changed<assets::ContentRecord>();
  world.resource_mut<ContentChanges>().changed.push_back(changed);
}

TEST(InGameUiSetup, PadDpadPicturesRegisteredOnceTheGlyphsExist) {
  state::set_current_map("mp_test");
  MatchUi s(ui_content_with({}), {});
  s.app.update();
  EXPECT_FALSE(assets::ui_image_ready(s.cache(), "tarnwick_pad_xbox_dpad"));
  gamepad::glyphs::ButtonGlyphs glyphs;
  glyphs.glyphs[gamepad::glyphs::glyph_key(PadFamily::Xbox, PadButton::DPad)] = {eng::render::ImageId{7}, 1.5f, {}};
  glyphs.glyphs[gamepad::glyphs::glyph_key(PadFamily::PlayStation, PadButton::DPad)] = {
      eng::render::ImageId{8}, 1.0f, {}};
  s.app.world().insert_resource(std::move(glyphs));
  s.app.update();
  // Names are looked up without case; the size is 96 high without the engine's image.
  for (const char* name : {"tarnwick_pad_xbox_dpad", "TARNWICK_PAD_PS_DPAD"})
    EXPECT_TRUE(assets::ui_image_ready(s.cache(), name)) << name;
  const auto& xbox = s.cache().by_key.at("tarnwick_pad_xbox_dpad");
  ASSERT_TRUE(xbox);
  EXPECT_EQ(xbox->image, eng::render::ImageId{7});
  EXPECT_FLOAT_EQ(xbox->width, 144.0f);
  EXPECT_FLOAT_EQ(xbox->height, 96.0f);
  EXPECT_EQ(s.cache().by_key.at("tarnwick_pad_ps_dpad")->image, eng::render::ImageId{8});
}

TEST(InGameUiSetup, MatchMenusIndexedOnceAndTheScoreboardEntry) {
  state::set_current_map("mp_test");
  MatchUi s(ui_content_with({"main", "quickcommands"}), {});
  s.app.update();
  // No scoreboard loaded yet: the HUD's menus stay empty and the lookup repeats.
  EXPECT_TRUE(s.app.world().resource<HudState>().menus.empty());
  EXPECT_TRUE(s.content().ingame_menus_indexed);

  MatchUi t(ui_content_with({"main", "quickcommands"}),
            {match_zone({"Scoreboard", "QuickCommands", "class"}, {}), match_zone({"team_marinesopfor", "CLASS"}, {})});
  t.app.update();
  const UiContent& c = t.content();
  // Names differing only by case are not added again.
  for (const char* name : {"scoreboard", "class", "team_marinesopfor", "quickcommands", "main"})
    EXPECT_TRUE(c.menus.contains(name)) << name;
  EXPECT_EQ(c.menus.size(), 5u);
  EXPECT_EQ(t.app.world().resource<HudState>().menus, std::vector<std::string>{"scoreboard"});
}

TEST(InGameUiSetup, MaterialsAndAliasesFollowTheMap) {
  state::set_current_map("mp_one");
  MatchUi s(ui_content_with({}),
            {match_zone({}, {{"Map_Artillery_Selector", "own_artillery"}, {"compass_one", "c1"}})});
  s.app.update();
  {
    const UiContent& c = s.content();
    EXPECT_EQ(c.materials.at("map_artillery_selector"), "own_artillery");
    EXPECT_EQ(c.materials.at("compass_one"), "c1");
    // The map's own material keeps its image: no alias is added for it.
    EXPECT_FALSE(c.image_aliases.contains("map_artillery_selector"));
    for (const auto& [material, image] : kMaterialAliases)
      if (material != "map_artillery_selector") {
        EXPECT_EQ(c.image_aliases.at(std::string(material)), image) << material;
      }
  }
  // The same map again indexes nothing; the content is not copied.
  const UiContent* before = &s.content();
  s.app.update();
  EXPECT_EQ(&s.content(), before);

  // Another map: its materials join the index, a name indexed already keeps
  // its first image; the aliases stay.
  s.use_zones({match_zone({}, {{"compass_two", "c2"}, {"COMPASS_ONE", "c1_again"}})});
  state::set_current_map("mp_two");
  s.app.update();
  const UiContent& c = s.content();
  EXPECT_EQ(c.materials.at("compass_two"), "c2");
  EXPECT_EQ(c.materials.at("compass_one"), "c1");
  EXPECT_EQ(c.materials.size(), 3u);
  // The first map's own artillery material is still indexed, so it still gets no alias.
  EXPECT_EQ(c.materials.at("map_artillery_selector"), "own_artillery");
  EXPECT_FALSE(c.image_aliases.contains("map_artillery_selector"));
  EXPECT_EQ(c.image_aliases.size(), kMaterialAliases.size() - 1);
}

// The set-up writes the content through its record: its readers see the
// record changed in the frame a new map's materials go into it, and not in a
// frame that adds nothing.
TEST(InGameUiSetup, TheContentItGrowsReachesItsReadersAsAChange) {
  state::set_current_map("mp_one");
  MatchUi s(ui_content_with({}), {match_zone({}, {{"compass_one", "c1"}})});
  s.app.insert_resource(ContentChanges{});
  s.app.add_systems(eng::Update, note_content_change).after(hud_ingame_ui_setup);
  s.app.update();  // the first map indexed
  s.app.update();  // nothing new
  s.use_zones({match_zone({}, {{"compass_two", "c2"}})});
  state::set_current_map("mp_two");
  s.app.update();  // the second map's materials join
  EXPECT_EQ(s.content().materials.at("compass_two"), "c2");
  EXPECT_EQ(s.app.world().resource<ContentChanges>().changed, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace ui::hud
