#include "drelk/generic/menu.hpp"
#include "game/ui/hud/streak_panel.hpp"

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/panel_steps.hpp"
#include "game/ui/hud/panel_test_support.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;

TEST(StreakPanel, PickedKindFromTheSelection) {
  struct Case {
    std::uint8_t ready;
    std::optional<std::size_t> selection;
    std::optional<std::uint8_t> want;
  };
  const Case cases[] = {{0b10101, 1, 2}, {0b10101, 0, 0}, {0b10101, std::nullopt, std::nullopt},
                        {0b00101, 2, std::nullopt}, {0, 0, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(streak_picked({{0, 2, 4}, c.ready, c.selection, 0, {}}), c.want);
}

TEST(StreakPanel, PipsPerBoxAndWhenTheyFill) {
  struct Case {
    std::uint32_t cost, next, kills;
    std::vector<bool> earned;
  };
  const Case cases[] = {
      {3, 0, 0, {false, false, false}}, {3, 0, 2, {true, true, false}}, {7, 5, 6, {true, false}},
      {5, 3, 9, {true, true}},          {7, 5, 9, {true, true}},
  };
  for (const Case& c : cases) {
    const auto pips = streak_pips(100, 30, c.cost, c.next, c.kills, 1.8f);
    ASSERT_EQ(pips.size(), c.earned.size());
    for (std::size_t j = 0; j < pips.size(); ++j) EXPECT_EQ(pips[j].earned, c.earned[j]) << c.cost << " " << j;
    // The lowest pip sits at the box's bottom, each pitch B / m apart.
    const float pitch = 30.0f / static_cast<float>(pips.size());
    EXPECT_FLOAT_EQ(pips[0].y, 100 + 30 - pitch + 0.9f);
    EXPECT_FLOAT_EQ(pips[0].h, pitch - 1.8f);
  }
}

TEST(StreakPanel, DefaultLayoutBoxesAndStates) {
  PanelFixture f;
  auto p = f.painter();
  // UAV, airstrike and helicopter; UAV and airstrike earned, airstrike selected; 5 kills.
  hud_killstreak_panel(p, {{0, 2, 4}, 0b00101, 1, 5, streak_keys(nullptr, killstreaks::default_streaks())}, 2);
  const auto icons = f.images();
  std::vector<std::string> names;
  for (const auto& i : icons)
    if (i.image.starts_with("ks:")) names.push_back(i.image);
  EXPECT_EQ(names, (std::vector<std::string>{"ks:helicopter", "ks:airstrike", "ks:uav"}));
  // Boxes 30 square, right edges 14.5 from the right edge, the lowest box's bottom 58 above the bottom.
  // The icons (24 square) are centred in their boxes.
  for (const auto& i : icons)
    if (i.image.starts_with("ks:")) {
      EXPECT_FLOAT_EQ(i.x + i.w / 2, 640 - 14.5f - 15) << i.image;
    }
  const auto uav = f.images_named("ks:uav");
  ASSERT_EQ(uav.size(), 1u);
  EXPECT_FLOAT_EQ(uav[0].y + uav[0].h / 2, 480 - 58 - 15);
  // Earned icons at full alpha, the helicopter dimmed.
  EXPECT_FLOAT_EQ(uav[0].colour[3], 1);
  const auto heli = f.images_named("ks:helicopter");
  ASSERT_EQ(heli.size(), 1u);
  EXPECT_FLOAT_EQ(heli[0].colour[3], 0.3f);
  // Key hints of the earned two (keyboard): the default digits of their slots.
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"6", "5"}));
}

TEST(StreakPanel, PadGlyphsAndHiddenStates) {
  PanelFixture f;
  auto p = f.painter();
  hud_killstreak_panel(p, {{0}, 0b1, std::nullopt, 3, {}}, 1);
  const auto pads = f.images_named("tarnwick_pad_ps_dpad");
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_FLOAT_EQ(pads[0].w, 16);
  EXPECT_TRUE(f.texts().empty());

  PanelFixture empty;
  auto q = empty.painter();
  hud_killstreak_panel(q, {{}, 0, std::nullopt, 0, {}}, 2);
  EXPECT_TRUE(empty.items.empty());
  PanelFixture off;
  off.tune("killstreaks.enabled", 0);
  auto r = off.painter();
  hud_killstreak_panel(r, {{0}, 1, std::nullopt, 3, {}}, 2);
  EXPECT_TRUE(off.items.empty());
}

TEST(StreakNotices, TypedOutEarnedLinesAndRefusal) {
  PanelFixture f;
  const auto n = streak_earned_notice(f.state.content.content, 0, 5, "5", 0.35f);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->line1, "5 KI");
  EXPECT_EQ(n->line2, "Pres");
  EXPECT_FLOAT_EQ(n->alpha, 1);
  const auto late = streak_earned_notice(f.state.content.content, 0, 5, "5", 4.5f);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->line1, "5 KILL STREAK!");
  EXPECT_EQ(late->line2, "Press [5] for RADAR.");
  EXPECT_FLOAT_EQ(late->alpha, 0.5f);
  EXPECT_FALSE(streak_earned_notice(f.state.content.content, 0, 5, "5", 5.0f));
  EXPECT_FALSE(streak_earned_notice(f.state.content.content, 9, 5, "5", 1.0f));

  auto p = f.painter();
  hud_streak_notices(p, {std::nullopt, 0, 0, 2, 10, {}}, 12.5f);
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"Airstrike not available."}));
  EXPECT_FLOAT_EQ(f.texts()[0].colour[3], 0.5f);
}

// Split screen: Ann (view 0, the UAV and the airstrike chosen) and Di
// (view 1, the airstrike and the helicopter) have each earned an airstrike.
// Each view's prompt names the key of its own player's choice on its own
// player's device: a keyboard's bound key (its default digit when unbound),
// a pad's d-pad right, whatever the other view uses.
TEST(StreakNotices, EachViewsEarnedPromptIsForItsOwnDevice) {
  using K = killstreaks::StreakKind;
  struct Case {
    const char* what;
    std::array<std::uint8_t, 2> devices;  // 0, 1 pads; 2 keyboard
    bool bound;                           // the streak slots bound to G, H and J
    std::array<const char*, 2> lines;
  };
  const Case cases[] = {
      {"two keyboards, default keys", {2, 2}, false, {"Press [6] for AIRSTRIKE.", "Press [5] for AIRSTRIKE."}},
      {"two keyboards, bound keys", {2, 2}, true, {"Press [H] for AIRSTRIKE.", "Press [G] for AIRSTRIKE."}},
      {"a keyboard and a pad", {2, 0}, true, {"Press [H] for AIRSTRIKE.", "Press [D-PAD RIGHT] for AIRSTRIKE."}},
      {"a PlayStation pad and a keyboard", {1, 2}, true,
       {"Press [D-PAD RIGHT] for AIRSTRIKE.", "Press [G] for AIRSTRIKE."}},
  };
  eng::World world;
  const std::array<std::vector<K>, 2> chosen{std::vector<K>{K::Uav, K::Airstrike},
                                             std::vector<K>{K::Airstrike, K::Helicopter}};
  std::array<eng::Entity, 2> players{};
  for (std::size_t v = 0; v < 2; ++v) {
    killstreaks::Killstreak k;
    k.chosen = chosen[v];
    players[v] = world.spawn(k);
  }
  killstreaks::KeyLabels labels;
  labels.slots = {"G", "H", "J"};
  HudState record;
  record.earned_kind = 2;
  record.earned_kills = 5;
  record.earned_time = 10;  // typed out in full (a character each 0.1 s) before it fades at 14 s
  for (const Case& c : cases) {
    for (std::uint32_t v = 0; v < 2; ++v) {
      PanelFixture f;
      HudInputs in;
      in.slot = v;
      in.view = &record;
      in.world = &world;
      in.key_labels = c.bound ? &labels : nullptr;
      in.now = 13.9f;
      ViewedPlayer player;
      player.entity = players[v];
      player.device = c.devices[v];
      in.player = player;
      auto p = f.painter();
      streak_notices_step(p, in);
      EXPECT_NE(f.text(c.lines[v]), nullptr)
          << c.what << ", view " << v << ": " << ::testing::PrintToString(f.text_strings());
    }
  }
}

TEST(StreakPanel, RecordFromTheStreakComponent) {
  killstreaks::Killstreak k;
  k.chosen = {killstreaks::StreakKind::Uav, killstreaks::StreakKind::Sentry};
  k.held = killstreaks::streak_bit(killstreaks::StreakKind::Sentry);
  k.kills = 6;
  k.selector = killstreaks::SelectorOpen{0, 1.0f};
  killstreaks::KeyLabels labels;
  labels.slots = {"K", "", ""};
  const StreakPanelRecord r = streak_panel_record(k, &labels);
  EXPECT_EQ(r.chosen, (std::vector<std::uint8_t>{0, 3}));
  // The keys follow this player's own choice: the UAV in the first slot, the sentry in the second.
  EXPECT_EQ(r.keys, (std::array<std::string, 5>{"K", "", "", "6", ""}));
  EXPECT_EQ(streak_panel_record(k, nullptr).keys[0], "5");
  EXPECT_EQ(r.ready, 0b1000);
  EXPECT_EQ(r.selection, 0u);
  EXPECT_EQ(r.kills, 6u);
  EXPECT_EQ(streak_picked(r), 3);
}

}  // namespace
}  // namespace ui::hud
