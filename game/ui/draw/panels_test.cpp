// The built-in panels from small fixtures: the lobby's team columns, rows,
// hints and code box; the map preview's card; the camo designer's picker and
// editor; and each panel left out for the new-style screen of its name.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/panels.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/dev/dev.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/frontend/color.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::draw {
namespace {

using drelk::zone::generic::Font;
using drelk::zone::generic::Glyph;

struct PanelFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;
  explicit PanelFixture(std::initializer_list<std::pair<const char*, const char*>> menus) {
    Font font;
    font.name = "fonts/normalFont";
    font.pixel_height = 16;
    for (char32_t c = 32; c < 127; ++c) {
      Glyph g;
      g.letter = c;
      g.dx = 8;
      g.pixel_width = 8;
      g.pixel_height = 12;
      font.glyphs.push_back(g);
    }
    content->fonts.push_back(font);
    for (auto [entry, name] : menus) {
      auto m = std::make_shared<Menu>();
      m->window.name = name;
      content->menus[entry] = m;
    }
    state = ui_records_new(content, {}, {});
  }
  std::vector<DrawCommand> draw(const char* entry) {
    menu_open(state, entry);
    std::vector<DrawCommand> out;
    menu_draw_panels(state, state.core.open.back(), screen_placement(640, 480), out);
    return out;
  }
};

std::vector<std::string> texts(const std::vector<DrawCommand>& out) {
  std::vector<std::string> t;
  for (const auto& c : out)
    if (const auto* text = std::get_if<Text>(&c)) t.push_back(text->text);
  return t;
}
bool has(const std::vector<std::string>& t, std::string_view s) { return std::find(t.begin(), t.end(), s) != t.end(); }
const Text* find_text(const std::vector<DrawCommand>& out, std::string_view s) {
  for (const auto& c : out)
    if (const auto* text = std::get_if<Text>(&c); text && text->text == s) return text;
  return nullptr;
}

TEST(LobbyPanel, TeamsMembersAndTheCodeBox) {
  PanelFixture f({{"private_match", "private_match"}, {"next", "next_lobby"}});
  LobbyState& lobby = f.state.lobby.lobby;
  lobby.local_count = 1;
  lobby.teams = {1, 0, 0, 0};
  lobby.members = {{"Ann", 4, 0, 0b1010, 0, 0}, {"Bo", 9, 1, 0, 3, 0}, {"Me", 0, 0, 0, 5, 1}, {"Cy", 2, 0, 0, 7, 1}};
  f.state.stats.dvars["tarnwick_player_name"] = "Rook";
  auto out = f.draw("private_match");
  auto t = texts(out);
  for (const char* s : {"Marines", "OpFor", "Ann", "Bo", "Me", "Cy", "Rook", "(you)", "(host)", "Grenmark Ostvald",
                        "PLAY WITH FRIENDS", "Click a bot to remove it", "Enter a code"})
    EXPECT_TRUE(has(t, s)) << s;
  EXPECT_TRUE(has(t, "2/9"));
  // Every rank cell shows an icon: without a rank icon row, the first rank's.
  const auto images_named = [&](std::string_view name) {
    return std::count_if(out.begin(), out.end(), [&](const DrawCommand& c) {
      const auto* image = std::get_if<Image>(&c);
      return image && image->image == name;
    });
  };
  EXPECT_EQ(images_named("rank_pvt1"), 5) << "the player and the four members";
  // The map card's backdrop takes in the title line under the picture.
  const auto card = std::find_if(out.begin(), out.end(), [](const DrawCommand& c) {
    const auto* image = std::get_if<Image>(&c);
    return image && image->image.starts_with("loadscreen_");
  });
  ASSERT_NE(card, out.end());
  const Image& picture = std::get<Image>(*card);
  const auto backdrop = std::find_if(out.begin(), out.end(), [&](const DrawCommand& c) {
    const auto* fill = std::get_if<Fill>(&c);
    return fill && fill->colour == Colour{0, 0, 0, 0.5f} && fill->x < picture.x;
  });
  ASSERT_NE(backdrop, out.end());
  EXPECT_FLOAT_EQ(std::get<Fill>(*backdrop).h, picture.h + 26 * (picture.w / 212));
  // Offline, the local player's row is on team 1 first, and its members follow below it.
  EXPECT_LT(find_text(out, "Rook")->y, find_text(out, "Me")->y);
  EXPECT_FLOAT_EQ(find_text(out, "Me")->y - find_text(out, "Rook")->y, 20);
  EXPECT_FLOAT_EQ(find_text(out, "Cy")->y - find_text(out, "Me")->y, 20);
  // The map card shows the selected map.
  lobby.map = 2;
  out = f.draw("private_match");
  EXPECT_TRUE(has(texts(out), dev::multiplayer_maps()[2].title));

  // A guest online: its own member row is left out, the host is named, the code is shown.
  lobby.in_lobby = true;
  lobby.own_peer = 5;
  t = texts(f.draw("private_match"));
  EXPECT_FALSE(has(t, "Me"));
  EXPECT_TRUE(has(t, "The host picks the settings. Join Team asks to switch sides"));
  EXPECT_TRUE(has(t, "In Ann's lobby"));
  EXPECT_EQ(find_text(f.draw("private_match"), "In Ann's lobby")->colour, (Colour{1, 0.85f, 0.45f, 1}));
  lobby.members.erase(lobby.members.begin());
  EXPECT_TRUE(has(texts(f.draw("private_match")), "In the host's lobby"));
  lobby.code_display = "K7Q2";
  t = texts(f.draw("private_match"));
  EXPECT_TRUE(has(t, "Lobby code:") && has(t, "K7Q2"));
  EXPECT_TRUE(has(t, "Give it to friends. It only works for this lobby."));
  lobby.status_text = "Waiting for the host";
  EXPECT_TRUE(has(texts(f.draw("private_match")), "Waiting for the host"));

  // The new-style lobby draws its own panel.
  f.state.core.open.clear();
  menu_open(f.state, "next");
  f.state.core.open.back().name = "private_match";
  std::vector<DrawCommand> none;
  menu_draw_panels(f.state, f.state.core.open.back(), screen_placement(640, 480), none);
  EXPECT_TRUE(none.empty());
}

TEST(MapPreviewPanel, TheHoveredMapOrTheSelectedOne) {
  PanelFixture f({{"private_match_maps", "private_match_maps"}});
  const auto& maps = dev::multiplayer_maps();
  ASSERT_GT(maps.size(), 4u);
  f.state.lobby.lobby.map = 1;
  struct Case {
    const char* hover;
    std::size_t want;
  };
  for (const Case& c : {Case{"+3", 3}, Case{"-3", 1}, Case{"3x", 1}, Case{"", 1}, Case{"99999", maps.size() - 1}}) {
    SCOPED_TRACE(c.hover);
    dvar_set(f.state.core, f.state.stats, "ui_pm_hover", c.hover);
    auto out = f.draw("private_match_maps");
    EXPECT_TRUE(has(texts(out), maps[c.want].title));
    bool card = false;
    for (const auto& cmd : out)
      if (const auto* im = std::get_if<Image>(&cmd)) card = card || im->image == "loadscreen_" + maps[c.want].key;
    EXPECT_TRUE(card);
  }
}

TEST(CamoPanels, PickerAndEditor) {
  PanelFixture f({{"tarnwick_camo_picker", "tarnwick_camo_picker"}, {"tarnwick_camo_editor", "tarnwick_camo_editor"}});
  auto& table = *f.state.core.custom_camos.table;

  dvar_set(f.state.core, f.state.stats, "ccamo_slot", "2");
  auto t = texts(f.draw("tarnwick_camo_picker"));
  EXPECT_TRUE(has(t, "SLOT 3 - EMPTY") && has(t, "Empty slot") && has(t, "Custom camos work on every weapon."));

  camos::CustomCamo camo;
  camo.name = "Marsh";
  camo.pattern = 1;
  camo.count = 9;  // shown limited to 4
  camo.scale = 5;
  camo.finish = 2;
  camo.rotation = 30;
  (*table.write())[2] = std::make_shared<const camos::CustomCamo>(camo);
  auto out = f.draw("tarnwick_camo_picker");
  t = texts(out);
  EXPECT_TRUE(has(t, "Marsh") && has(t, "Desert - Gloss") && has(t, "4 colours, scale 125%, 30 deg"));
  EXPECT_TRUE(has(t, "Select the slot to equip it."));
  bool preview = false, swatch = false;
  for (const auto& c : out) {
    if (const auto* p = std::get_if<Preview>(&c)) preview = p->slot == 2100 && p->camo == 302 && p->spec == "ak47:";
    if (const auto* im = std::get_if<Image>(&c)) swatch = swatch || im->image == "tarnwick_ccamo_302";
  }
  EXPECT_TRUE(preview && swatch);
  // Equipped: the class slot (201 by default) wears camo 302.
  f.state.stats.stats[209] = 302;
  EXPECT_TRUE(has(texts(f.draw("tarnwick_camo_picker")), "Equipped on this weapon."));

  // The editor marks the active colour's palette swatch with a soft white outline.
  const auto palette = camos::camo_palette();
  dvar_set(f.state.core, f.state.stats, "ccamo_active", "9");  // above 4: colour 4
  out = f.draw("tarnwick_camo_editor");
  t = texts(out);
  EXPECT_TRUE(has(t, "DESIGN YOUR CAMO") && has(t, "Swatches set Colour 4"));
  std::size_t swatches = 0, outline = 0;
  for (const auto& c : out)
    if (const auto* fill = std::get_if<Fill>(&c)) {
      if (fill->colour[3] == 1 && fill->colour != Colour{0.69f, 0.69f, 0.69f, 1}) ++swatches;  // not an image's outline
      if (fill->colour == Colour{1, 1, 1, 0.9f}) ++outline;
    }
  EXPECT_EQ(swatches, palette.size());
  const camos::CustomCamo draft = camos::ccamo_draft_from_dvars(f.state.core);
  const bool in_palette = std::find(palette.begin(), palette.end(), draft.colours[3]) != palette.end();
  EXPECT_EQ(outline, in_palette ? 4u : 0u);
}

// The camo screens and the reticle editor of a class slot: both camo panels
// preview the slot's own gun (the AK-47 only when the slot holds none), and
// the reticle editor's texts stand at the panel's text x, like the camo
// screens' texts, with its note telling whether the slot's gun has the sight.
TEST(CamoPanels, TheClassSlotsGunAndTheReticleTexts) {
  PanelFixture f({{"tarnwick_camo_picker", "tarnwick_camo_picker"},
                  {"tarnwick_camo_editor", "tarnwick_camo_editor"},
                  {"tarnwick_reticle", "tarnwick_reticle"}});
  StringTable stats;
  stats.name = "mp/statstable.csv";
  stats.column_count = 5;
  stats.row_count = 1;
  stats.values = {"510", "", "", "M40A3", "m40a3"};
  f.content->string_tables["mp/statstable.csv"] = stats;
  auto preview_spec = [&](const char* entry) {
    std::string spec = "(none)";
    for (const auto& c : f.draw(entry))
      if (const auto* p = std::get_if<Preview>(&c)) spec = p->spec;
    return spec;
  };
  // Class slot 211 (the second class's primary) is empty: the AK-47.
  dvar_set(f.state.core, f.state.stats, "ccamo_stat", "211");
  EXPECT_EQ(preview_spec("tarnwick_camo_picker"), "ak47:");
  EXPECT_EQ(preview_spec("tarnwick_camo_editor"), "ak47:");
  f.state.stats.stats[211] = 510;
  EXPECT_EQ(preview_spec("tarnwick_camo_picker"), "m40a3:");
  EXPECT_EQ(preview_spec("tarnwick_camo_editor"), "m40a3:");

  dvar_set(f.state.core, f.state.stats, "ccamo_ret_stat", "211");
  auto out = f.draw("tarnwick_reticle");
  for (const char* s : {"THROUGH THE SIGHT", "Red Classic - Small", "Shown when this weapon has a Red Dot Sight."}) {
    SCOPED_TRACE(s);
    const Text* t = find_text(out, s);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->x - 640, camo_panel_x(-422), 1e-3);  // -370.3143 from the right edge
  }
  f.state.stats.stats[4211] = *assets::attachment_bit("reflex");
  EXPECT_TRUE(find_text(f.draw("tarnwick_reticle"), "Shown in this weapon's Red Dot Sight."));
  EXPECT_EQ(preview_spec("tarnwick_camo_picker"), "m40a3:reflex");

  // The new style's camo editor and colour picker preview the same gun.
  EXPECT_EQ(camos::ccamo_preview_target(f.state.core, f.state.stats, f.state.content.content).weapon, "m40a3:reflex");
  OpenMenu colour;
  colour.name = "next_camo_color";
  auto colour_menu = std::make_shared<Menu>();
  colour_menu->window.name = "next_camo_color";
  colour.menu = colour_menu;
  std::vector<DrawCommand> picker;
  frontend::draw_next_color_picker(f.state.core, f.state.stats, f.state.content.content, colour, 1920, 1080, picker);
  std::string spec = "(none)";
  for (const auto& c : picker)
    if (const auto* p = std::get_if<Preview>(&c)) spec = p->spec;
  EXPECT_EQ(spec, "m40a3:reflex");
}

TEST(CamoPanels, PanelSpaceOperations) {
  EXPECT_NEAR(camo_panel_x(-440), -386, 1e-4);
  EXPECT_NEAR(camo_panel_x(260), 224, 1e-4);
  // On a 640 x 480 window, right-aligned x counts from the right edge (640).
  const ScreenPlacement screen = screen_placement(640, 480);
  std::vector<DrawCommand> out;
  camo_panel_outline(screen, out, 0, 100, 10, 5, Colour{1, 0, 0, 1});
  ASSERT_EQ(out.size(), 4u);
  struct Edge {
    float x, y, w, h;
  };
  const Edge want[] = {{-2.5714f, 100, 8.7143f, 1}, {-2.5714f, 104, 8.7143f, 1}, {-2.5714f, 100, 0.8714f, 5},
                       {5.2714f, 100, 0.8714f, 5}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& f = std::get<Fill>(out[i]);
    EXPECT_NEAR(f.x - 640, want[i].x, 1e-3) << i;
    EXPECT_NEAR(f.y, want[i].y, 1e-3) << i;
    EXPECT_NEAR(f.w, want[i].w, 1e-3) << i;
    EXPECT_NEAR(f.h, want[i].h, 1e-3) << i;
  }
  out.clear();
  camo_panel_image(screen, out, "swatch", -440, 300, 40);
  ASSERT_EQ(out.size(), 5u) << "the image, then its outline";
  const auto& image = std::get<Image>(out[0]);
  EXPECT_NEAR(image.x - 640, -386, 1e-3);
  EXPECT_NEAR(image.w, 40 * 0.87142855f, 1e-3);
  EXPECT_NEAR(image.h, 40 * 0.87142855f, 1e-3);
  EXPECT_EQ(std::get<Fill>(out[1]).colour, (Colour{0.69f, 0.69f, 0.69f, 1}));
  // The outline lies around the square as drawn: its bottom edge is the image's last row.
  EXPECT_NEAR(std::get<Fill>(out[2]).y, image.y + image.h - 1, 1e-3);
  for (int side : {3, 4}) EXPECT_NEAR(std::get<Fill>(out[static_cast<std::size_t>(side)]).h, image.h, 1e-3) << side;
  out.clear();
  camo_panel_preview_request(screen, out, 2100, "ak47:", 305);
  const auto& preview = std::get<Preview>(out.at(0));
  EXPECT_NEAR(preview.x - 640, -377.2857f, 1e-3);
  EXPECT_NEAR(preview.w, 348.5714f, 1e-3);
  EXPECT_FLOAT_EQ(preview.y, 58);
  EXPECT_FLOAT_EQ(preview.h, 220);
  EXPECT_EQ(preview.slot, 2100);
  EXPECT_EQ(preview.camo, 305u);
}

}  // namespace
}  // namespace ui::draw
