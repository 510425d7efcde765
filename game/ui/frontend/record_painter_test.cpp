// The new-style combat record's painting, checked on its draw commands in a
// 1920 x 1080 window (canvas units are window pixels there): the emblem
// editor's selection and focus frames and its preview, the page a tab
// number chooses, and the background on a wide window.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/record_painter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/combat_record/commands.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/combat_record/record_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::Item;

struct Shape {
  std::string image;  // "next:solid" for the kit's solids
  float x, y, w, h;
  Colour colour;
};

std::vector<Shape> shapes(const std::vector<draw::DrawCommand>& list) {
  std::vector<Shape> out;
  for (const auto& c : list) {
    if (const auto* f = std::get_if<draw::Fill>(&c)) out.push_back({"", f->x, f->y, f->w, f->h, f->colour});
    else if (const auto* i = std::get_if<draw::Image>(&c)) out.push_back({i->image, i->x, i->y, i->w, i->h, i->colour});
    else if (const auto* h = std::get_if<draw::HudImage>(&c)) out.push_back({h->image, h->x, h->y, h->w, h->h, h->colour});
  }
  return out;
}

// Solids are snapped to whole pixels: positions and sizes within a pixel match.
bool has_bar(const std::vector<Shape>& s, float x, float y, float w, float h, const Colour& colour) {
  return std::any_of(s.begin(), s.end(), [&](const Shape& k) {
    return std::fabs(k.x - x) <= 1 && std::fabs(k.y - y) <= 1 && std::fabs(k.w - w) <= 1 &&
           std::fabs(k.h - h) <= 1 && std::fabs(k.colour[0] - colour[0]) < 0.01f && std::fabs(k.colour[3] - colour[3]) < 0.01f;
  });
}

struct Fixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords s;
  Fixture() : s(make()) {}
  UiRecords make() {
    content->string_tables["mp/statstable.csv"] =
        testing::drelk::string_table_csv("mp/statstable.csv", "25,3025,weapon_assault,WEAPON_M16,m16\n");
    combat_record::testing_support::add_challenges_template(*content);
    return ui_records_new(content, {}, {});
  }
  std::vector<Shape> paint(float w = 1920, float h = 1080) {
    std::vector<draw::DrawCommand> list;
    draw_next_combat_record(s.core, s.stats, s.content.content, s.class_editor, s.core.open.back(), w, h, list);
    return shapes(list);
  }
  void focus(std::string_view name) {
    const auto& items = s.core.open.back().menu->items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].window.name == name) {
        s.core.focus_menu = s.core.open.back().name;
        s.core.focus_item = i;
        return;
      }
    ADD_FAILURE() << "no item " << name;
  }
};

TEST(RecordPainter, EmblemEditorFramesAndPreview) {
  Fixture f;
  combat_record::combat_command(f.s, std::vector<std::string>{"combateditemblem"});
  ASSERT_EQ(f.s.core.open.back().menu->window.name, "next_emblem");
  combat_record::combat_command(f.s, std::vector<std::string>{"combatcolor", "5"});
  f.focus("pixel_17");
  const auto s = f.paint();
  // The selected colour's outline around the swatch at (1588, 358).
  EXPECT_TRUE(has_bar(s, 1584, 354, 74, 3, kText));
  EXPECT_TRUE(has_bar(s, 1655, 357, 3, 68, kText));
  // The focused cell 17 (866, 276) framed from outside: bars at x 864 and 905.5, y 274 and 315.5.
  EXPECT_TRUE(has_bar(s, 864, 274, 44, 2.5f, kAccent));
  EXPECT_TRUE(has_bar(s, 864, 315.5f, 44, 2.5f, kAccent));
  EXPECT_TRUE(has_bar(s, 905.5f, 276.5f, 2.5f, 39, kAccent));
  // The preview of the chevrons: 24 painted squares of colour 6 in the 96-pixel flat grid, nothing for empty cells.
  const Colour gold = combat_record::emblem_palette()[6];
  const auto in_preview = std::count_if(s.begin(), s.end(), [&](const Shape& k) {
    return k.image == "next:solid" && k.x >= 1530 && k.y >= 720 && k.x < 1626 && k.y < 816 && std::fabs(k.w - 6) < 0.01f;
  });
  EXPECT_EQ(in_preview, 24);
  EXPECT_TRUE(has_bar(s, 1530 + 2 * 6, 720 + 4 * 6, 6, 6, gold));
  // After clearing, the preview is empty while the editor shows the checkerboard.
  combat_record::combat_command(f.s, std::vector<std::string>{"combatclear"});
  const auto cleared = f.paint();
  EXPECT_EQ(std::count_if(cleared.begin(), cleared.end(),
                          [](const Shape& k) { return k.image == "next:solid" && k.x >= 1530 && k.y >= 720 && std::fabs(k.w - 6) < 0.01f; }),
            0);
  EXPECT_TRUE(has_bar(cleared, 826.5f, 236.5f, 39, 39, {0.164706f, 0.184314f, 0.192157f, 1}));
}

TEST(RecordPainter, TabNumberChoosesThePage) {
  struct Case {
    const char* tab;
    bool cards;
  };
  for (const Case& c : {Case{"7", true}, Case{"4", true}, Case{"x", false}, Case{"0", false}}) {
    Fixture f;
    dvar_set(f.s.core, f.s.stats, "cr_tab", c.tab);
    menu_open(f.s, "combat_record");
    ASSERT_EQ(f.s.core.open.back().menu->window.name, "next_record");
    const auto s = f.paint();
    // The calling-cards page tiles each card's material over its row.
    const bool tiles = std::any_of(s.begin(), s.end(), [](const Shape& k) { return k.image == "ui_camoskin_stagger"; });
    EXPECT_EQ(tiles, c.cards) << c.tab;
  }
}

TEST(RecordPainter, WideWindowKeepsTheCanvasCentred) {
  Fixture f;
  menu_open(f.s, "combat_record");
  const auto s = f.paint(2560, 1080);
  const auto bg = std::find_if(s.begin(), s.end(), [](const Shape& k) { return k.image == "next:bg_barracks"; });
  ASSERT_NE(bg, s.end());
  EXPECT_NEAR(bg->x, 0, 0.5f);
  EXPECT_NEAR(bg->w, 2560, 0.5f);
  // The header rule from canvas x 96 lands 320 pixels in.
  EXPECT_TRUE(has_bar(s, 416, 160, 1728, 1, kRule));
}

// A weapon's thumbnail names the stats table's picture; the draw pass shows
// that picture, fitted and centred in the thumbnail's box.
TEST(RecordPainter, AModelPreviewShowsThePictureItNames) {
  Fixture f;
  std::vector<draw::DrawCommand> list;
  NextCanvas c = next_canvas(f.s.core, f.s.stats, f.s.content.content, list, 960, 540);  // half the canvas
  next_draw_model_preview(c, {100, 200, 224, 44}, "Weapon_M16");
  assets::ImageCache cache;
  cache.by_key["weapon_m16"] = assets::UiImage{{}, 64, 32};
  assets::ImageAdder add = [](textures::CpuImage) { return std::optional<eng::render::ImageId>{}; };
  draw::ImageSource images{*f.content, cache, add};
  draw::DrawList shown;
  draw::draw_list_resolve(images, list, shown);
  ASSERT_EQ(shown.items.size(), 1u);
  // The box is (50, 100, 112, 22) on screen; the 2:1 picture fills its height, centred.
  EXPECT_FLOAT_EQ(shown.items[0].x, 50 + (112 - 44) / 2.0f);
  EXPECT_FLOAT_EQ(shown.items[0].y, 100);
  EXPECT_FLOAT_EQ(shown.items[0].w, 44);
  EXPECT_FLOAT_EQ(shown.items[0].h, 22);
}

}  // namespace
}  // namespace ui::frontend
