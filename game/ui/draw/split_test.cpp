// Split-screen menus: each slot's part of the window by the number of
// players, and a slot's own menus drawn in its part with its cursor and tag
// while the whole window's stack stays as it was.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/split.hpp"

#include <set>

#include <gtest/gtest.h>

#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::draw {
namespace {

TEST(SplitScreen, SlotViewportsByPlayerCount) {
  using V = std::optional<ViewportFraction>;
  struct Case {
    std::uint32_t players, slot;
    V want;
  };
  const Case cases[] = {
      {2, 0, ViewportFraction{0, 0, 1, 0.5f}},        {2, 1, ViewportFraction{0, 0.5f, 1, 1}},
      {2, 2, std::nullopt},                           {3, 1, ViewportFraction{0, 0.5f, 0.5f, 1}},
      {3, 2, ViewportFraction{0.5f, 0.5f, 1, 1}},     {4, 0, ViewportFraction{0, 0, 0.5f, 0.5f}},
      {4, 1, ViewportFraction{0.5f, 0, 1, 0.5f}},     {4, 2, ViewportFraction{0, 0.5f, 0.5f, 1}},
      {4, 3, ViewportFraction{0.5f, 0.5f, 1, 1}},     {5, 4, ViewportFraction{0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, slot " << c.slot);
    EXPECT_EQ(split_viewport(c.players, c.slot), c.want);
  }
}

struct SplitFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;
  frontend::ScreenMemory memory;
  const frontend::MatchSummaryRecord summary;
  const frontend::ScreenRecords records{memory, summary};
  SplitFixture() {
    for (const char* name : {"whole", "slot"}) {
      auto menu = std::make_shared<Menu>();
      menu->window.name = name;
      menu->window.rect = {0, 0, 640, 480, 0, 0};
      menu->window.style = 1;
      menu->window.back_color = {0.2f, 0.3f, 0.4f, 1};
      content->menus[name] = menu;
    }
    state = ui_records_new(content, {}, {});
    menu_open(state, "whole");
    // Slot 2's own stack.
    ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, 2);
    menu_open(state, "slot");
    ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, 2);
  }
};

TEST(SplitScreen, ASlotsMenusAreDrawnInItsQuarter) {
  SplitFixture f;
  ASSERT_EQ(f.state.core.open.size(), 1u);
  WindowView window;
  window.physical_width = 1280;
  window.physical_height = 960;
  window.cursor = std::pair{100.0f, 700.0f};  // in the lower-left quarter
  auto out = split_slot_commands(f.state, f.records, window, 4, 2, false);
  ASSERT_FALSE(out.empty());
  // The slot's menu background covers the lower-left quarter.
  const auto& back = std::get<Fill>(out[0]);
  EXPECT_EQ((std::array<float, 4>{back.x, back.y, back.w, back.h}), (std::array<float, 4>{0, 480, 640, 480}));
  // Its cursor sits at the pointer; the player's plate lies at the quarter's
  // top right corner: the HUD's plate (104 x 22 virtual units, 112 in from
  // the right edge and 4 down, in the quarter's 640 x 480) with its green
  // strip on the left.
  bool cursor = false, plate = false, strip = false;
  constexpr float k = 1.0f / 255;
  for (const DrawCommand& c : out)
    if (const auto* im = std::get_if<Image>(&c); im && im->image == "next:cursors/arrow") {
      cursor = true;
      EXPECT_NEAR(im->x, 100, 2);
      EXPECT_NEAR(im->y, 700, 2);
    } else if (const auto* fill = std::get_if<HudImage>(&c); fill && fill->image == "white") {
      const std::array<float, 4> at{fill->x, fill->y, fill->w, fill->h};
      if (fill->colour == std::array<float, 4>{14 * k, 18 * k, 19 * k, 0.78f}) {
        plate = true;
        EXPECT_EQ(at, (std::array<float, 4>{640 - 112, 480 + 4, 104, 22}));
      } else if (fill->colour == std::array<float, 4>{115 * k, 217 * k, 89 * k, 1}) {
        strip = true;
        EXPECT_EQ(at, (std::array<float, 4>{640 - 112, 480 + 4, 2, 22}));
      }
    }
  EXPECT_TRUE(cursor);
  EXPECT_TRUE(plate);
  EXPECT_TRUE(strip);
  // The whole window's stack is back, and the slot keeps its own.
  ASSERT_EQ(f.state.core.open.size(), 1u);
  EXPECT_EQ(f.state.core.open[0].name, "whole");
  EXPECT_EQ(f.state.local.local_player_uis[2].open.size(), 1u);

  // A pad drives the slot: no mouse cursor. The pointer in another quarter: none either.
  for (bool pad : {true, false}) {
    if (!pad) window.cursor = std::pair{1000.0f, 100.0f};
    for (const DrawCommand& c : split_slot_commands(f.state, f.records, window, 4, 2, pad))
      if (const auto* im = std::get_if<Image>(&c)) {
        EXPECT_NE(im->image, "next:cursors/arrow");
      }
  }
  // Slots without a stack of their own, or past the players, draw nothing.
  EXPECT_TRUE(split_slot_commands(f.state, f.records, window, 4, 1, false).empty());
  EXPECT_TRUE(split_slot_commands(f.state, f.records, window, 2, 2, false).empty());
}

// Two players on the character page: each player's preview asks for a render
// slot of its own, the first player's under the painter's own id.
TEST(SplitScreen, EachPlayersPreviewsHaveIdsOfTheirOwn) {
  SplitFixture f;
  auto page = std::make_shared<Menu>();
  page->window.name = "next_character";
  page->window.rect = {0, 0, 640, 480, 0, 0};
  f.content->menus["next_character"] = page;
  for (std::uint32_t slot : {0u, 1u, 2u}) {
    ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local,
                           slot);
    menu_open(f.state, "next_character");
    ensure_local_player_ui(f.state.core, f.state.stats, f.state.content.content, f.state.lobby.lobby, f.state.local,
                           slot);
  }
  WindowView window;
  window.physical_width = 1280;
  window.physical_height = 960;
  std::vector<std::set<std::int32_t>> ids(3);
  for (std::uint32_t slot : {0u, 1u, 2u})
    for (const DrawCommand& c : split_slot_commands(f.state, f.records, window, 3, slot, true))
      if (const auto* p = std::get_if<Preview>(&c); p && p->slot) ids[slot].insert(*p->slot);
  ASSERT_EQ(ids[0].size(), 1u) << "the page draws one preview";
  ASSERT_EQ(ids[1].size(), 1u);
  ASSERT_EQ(ids[2].size(), 1u);
  EXPECT_EQ(*ids[1].begin(), *ids[0].begin() + kSplitPreviewIds);
  EXPECT_EQ(*ids[2].begin(), *ids[0].begin() + 2 * kSplitPreviewIds);
}

}  // namespace
}  // namespace ui::draw
