#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/campaign/campaign.hpp"
#include "game/combat/combat.hpp"
#include "game/hq/hub.hpp"
#include "game/combat/match_rules.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/role.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/world_state.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/hud/ammo.hpp"
#include "game/ui/hud/crosshair.hpp"
#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/events.hpp"
#include "game/ui/hud/kill_feed.hpp"
#include "game/ui/hud/modern/sprites.hpp"
#include "game/ui/hud/notices.hpp"
#include "game/ui/hud/panel_steps.hpp"
#include "game/ui/hud/update.hpp"
#include "game/weapons/shot.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {
namespace {

using draw::DrawCommand;
using draw::HudImage;
using draw::Text;

draw::Font font(std::string name, std::uint32_t h) {
  draw::Font f;
  f.name = std::move(name);
  f.pixel_height = h;
  for (char c : std::string(" 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ:-()"))
    f.glyphs.push_back({0, 0, 1, 1, std::uint16_t(c), 0, 0, 5, 4, 10});
  return f;
}

struct Painted {
  std::vector<DrawCommand> items;
  UiRecords state;
  Painted() {
    auto content = std::make_shared<UiContent>();
    content->fonts = {font("fonts/normalFont", 16), font("fonts/smallFont", 10), font("fonts/objectiveFont", 20),
                      font("fonts/consoleFont", 12), font("fonts/bigFont", 24)};
    state.content.content = content;
  }
  HudPainter painter(float w = 640, float h = 480) {
    return HudPainter{items, state.core, state.stats, state.content.content, screen_map(w, h)};
  }
  std::vector<std::string> images() const {
    std::vector<std::string> out;
    for (const auto& c : items)
      if (const auto* i = std::get_if<HudImage>(&c)) out.push_back(i->image);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& c : items)
      if (const auto* t = std::get_if<Text>(&c)) out.push_back(t->text);
    return out;
  }
  // Position of the first item with that image or text; -1 when absent.
  int index_of(std::string_view what) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (const auto* im = std::get_if<HudImage>(&items[i]); im && im->image.starts_with(what)) return int(i);
      if (const auto* t = std::get_if<Text>(&items[i]); t && t->text.starts_with(what)) return int(i);
    }
    return -1;
  }
  bool has(std::string_view what) const { return index_of(what) >= 0; }
};

weapons::WeaponRef rifle() {
  auto w = std::make_shared<weapons::WeaponStats>();
  w->name = "m16_mp";
  w->reticle_side = "reticle_side_small";
  w->reticle_side_size = 32;
  w->reticle_center = "reticle_center_cross";
  w->reticle_center_size = 8;
  w->kill_icon = "hud_icon_m16";
  w->clip_size = 30;
  w->hip_spread_min = {2, 1.5f, 1};
  w->hip_spread_max = {6, 5, 4};
  w->ads_spread = 0.5f;
  return w;
}

HudInputs alive_inputs(const HudState& view) {
  HudInputs in;
  ViewedPlayer p;
  p.health = 50;
  p.weapon = weapons::weapon_state_for(rifle());
  p.weapon.clip = 27;
  p.weapon.reserve = 90;
  p.grenades = GrenadeCounts{2, 1, 1};
  in.player = p;
  in.view = &view;
  in.shared = &view;
  in.camera = ViewCamera{};
  in.now = 100;
  return in;
}

constexpr const char* kTick = "tarnwick_xhairtick_";

TEST(HudDraw, ShowAndHideConditions) {
  struct Case {
    const char* name;
    void (*change)(HudInputs&);
    bool crosshair, ammo, low_health;
    const char* notice;  // a death notice line, or null for none
  };
  const std::vector<Case> cases = {
      {"alive", [](HudInputs&) {}, true, true, true, nullptr},
      {"dead",
       [](HudInputs& in) {
         in.player->death = DeathRecord{"Ann", 102.2f, std::nullopt};
       },
       false, false, false, "Respawning in 3"},
      {"dead, waiting",
       [](HudInputs& in) {
         in.player->death = DeathRecord{std::nullopt, INFINITY, std::nullopt};
       },
       false, false, false, "Waiting for next round"},
      {"dead in a killcam",
       [](HudInputs& in) {
         in.player->death = DeathRecord{"Ann", 102, std::nullopt};
         in.killcam = true;
       },
       false, false, false, nullptr},
      {"match over",
       [](HudInputs& in) {
         in.match = match::MatchState{};
         in.match->outcome = 1;
       },
       false, false, false, nullptr},
      {"free-for-all winner",
       [](HudInputs& in) {
         in.match = match::MatchState{};
         in.match->winner = "Bo";
       },
       false, false, false, nullptr},
      {"match running", [](HudInputs& in) { in.match = match::MatchState{}; }, true, true, true, nullptr},
      {"waiting for a class", [](HudInputs& in) { in.player->hold = true; }, false, false, false, nullptr},
      {"hardcore",
       [](HudInputs& in) {
         in.switches.hardcore = true;
         in.player->health = 20;
       },
       false, false, true, nullptr},
      {"hardcore, 30 of 30",
       [](HudInputs& in) {
         in.switches.hardcore = true;
         in.player->health = 30;
       },
       false, false, false, nullptr},
      {"sprite-sheet style", [](HudInputs& in) { in.switches.modern = true; }, true, false, true, nullptr},
      {"crosshair setting off", [](HudInputs& in) { in.switches.crosshair = false; }, false, true, true, nullptr},
      {"no camera", [](HudInputs& in) { in.camera.reset(); }, false, true, true, nullptr},
      {"suppressed", [](HudInputs& in) { in.suppress_crosshair = true; }, false, true, true, nullptr},
      {"laptop up, slot 0", [](HudInputs& in) { in.switches.laptop_up = true; }, false, true, true, nullptr},
      {"laptop up, slot 1",
       [](HudInputs& in) {
         in.switches.laptop_up = true;
         in.slot = 1;
       },
       true, true, true, nullptr},
      {"aimed", [](HudInputs& in) { in.player->weapon.ads = 1; }, false, true, true, nullptr},
      {"full health", [](HudInputs& in) { in.player->health = 100; }, true, true, false, nullptr},
      {"campaign", [](HudInputs& in) { in.switches.campaign = true; }, true, false, true, nullptr},
      {"campaign, the mission over",
       [](HudInputs& in) {
         in.switches.campaign = true;
         in.switches.mission_over = true;
       },
       false, false, true, nullptr},
      {"no player", [](HudInputs& in) { in.player.reset(); }, false, false, false, nullptr},
  };
  for (const auto& c : cases) {
    Painted p;
    HudState view;
    HudInputs in = alive_inputs(view);
    c.change(in);
    HudPainter painter = p.painter();
    hud_draw(painter, in);
    EXPECT_EQ(p.has(kTick), c.crosshair) << c.name;
    EXPECT_EQ(p.has("27"), c.ammo) << c.name;  // the modern panel's clip number
    EXPECT_EQ(p.has("overlay_low_health"), c.low_health) << c.name;
    if (c.notice) {
      EXPECT_TRUE(p.has(c.notice)) << c.name;
    }
    EXPECT_EQ(p.has("Respawning in") || p.has("Waiting for next round"), c.notice != nullptr) << c.name;
  }
}

// A networked guest's line on its link to the host shows in its view,
// alive or dead; an empty one shows nothing.
TEST(HudDraw, AGuestsLinkNoticeShowsAliveOrDead) {
  const std::string text = "Connection problem: nothing from the host for 3 s";
  for (const bool dead : {false, true})
    for (const bool shown : {false, true}) {
      Painted p;
      HudState view;
      HudInputs in = alive_inputs(view);
      if (dead) in.player->death = DeathRecord{"Ann", 102.2f, std::nullopt};
      if (shown) in.link_notice = text;
      HudPainter painter = p.painter();
      hud_draw(painter, in);
      EXPECT_EQ(p.has(text), shown) << "dead " << dead;
    }
}

// Split screen: each view draws its own player's streak notices and feed
// lines (the earned notice from its own record, the lines meant for it or
// for every view), not another view's.
TEST(HudDraw, EachViewShowsItsOwnStreakNotices) {
  HudState first, second;
  first.notices = {Notice{{NoticePart{NoticePart::Text{"Airstrike inbound near your position!"}}}, 99, 0},
                   Notice{{NoticePart{NoticePart::Text{"Care Package: UAV"}}}, 99, 1},
                   Notice{{NoticePart{NoticePart::Text{"Bo"}}}, 99, std::nullopt}};
  first.unavailable_kind = 4;
  first.unavailable_time = 99;
  second.earned_kind = 2;
  second.earned_kills = 5;
  second.earned_time = 97;  // typed out in full by now
  struct Case {
    std::uint32_t slot;
    std::vector<const char*> shown, hidden;
  };
  const Case cases[] = {
      {0, {"Airstrike inbound", "Bo", "Helicopter not available"}, {"Care Package", "5 KILL STREAK"}},
      {1, {"Care Package", "Bo", "5 KILL STREAK"}, {"Airstrike inbound", "Helicopter not available"}},
  };
  for (const Case& c : cases) {
    Painted p;
    HudInputs in = alive_inputs(c.slot == 0 ? first : second);
    in.shared = &first;
    in.slot = c.slot;
    in.switches.killfeed = true;
    HudPainter painter = p.painter();
    hud_draw(painter, in);
    for (const char* s : c.shown) EXPECT_TRUE(p.has(s)) << "view " << c.slot << ": " << s;
    for (const char* s : c.hidden) EXPECT_FALSE(p.has(s)) << "view " << c.slot << ": " << s;
  }
}

// The sprite-sheet look draws its five panels in a match frame: the compass
// rail (once, with a minimap or without one, in place of the classic strip),
// the minimap frame with the map picture over its backdrop and under its grid
// and border and the player's mark from the sheet, the ammunition panel with
// the grenades and the inventory item's icon, the score panel with its timer
// and the kill feed's plates.
TEST(HudDraw, TheSpriteSheetLookDrawsItsFivePanels) {
  eng::World world;
  HudState view;
  view.notices = {Notice{{NoticePart{NoticePart::Text{"Ann killed Bo"}}}, 99.5f, std::nullopt}};
  Minimap map;
  map.material = "compass_map_test";
  map.size = {4000, 4000};
  auto launcher = std::make_shared<weapons::WeaponStats>();
  launcher->name = "rpg_mp";
  auto sprites = [](const Painted& p, std::string_view name) {
    const ui::hud::modern::HudSprite& s = ui::hud::modern::hud_sprites().at(std::string(name));
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < p.items.size(); ++i)
      if (const auto* im = std::get_if<HudImage>(&p.items[i]);
          im && im->image == s.image && im->s0 == s.uv[0] && im->t0 == s.uv[1])
        at.push_back(i);
    return at;
  };
  for (const bool with_map : {true, false}) {
    SCOPED_TRACE(with_map ? "with a minimap" : "without a minimap");
    Painted p;
    HudInputs in = alive_inputs(view);
    in.switches.modern = true;
    in.world = &world;
    in.match = match::MatchState{};
    in.minimap = with_map ? &map : nullptr;
    in.player->inventory = launcher.get();
    in.player->inventory_total = 3;
    HudPainter painter = p.painter();
    EXPECT_EQ(hud_draw(painter, in).has_value(), with_map);
    EXPECT_EQ(sprites(p, "compass_rail").size(), 1u);
    EXPECT_EQ(sprites(p, "minimap_frame").size(), with_map ? 1u : 0u);
    EXPECT_EQ(sprites(p, "player_arrow").size(), with_map ? 1u : 0u);
    // The bullet strip twice: its backdrop and the magazine's share over it.
    const std::pair<const char*, std::size_t> panels[] = {
        {"ammo_counter_panel", 1}, {"weapon_name_plate", 1}, {"bullet_tick_strip", 2}, {"frag_grenade", 1},
        {"tactical_grenade", 1},   {"team_score_panel", 1},  {"match_timer_plate", 1}, {"kill_feed_row", 1}};
    for (const auto& [panel, count] : panels) EXPECT_EQ(sprites(p, panel).size(), count) << panel;
    EXPECT_TRUE(p.has("oh:rpg"));
    EXPECT_TRUE(p.has("US") && p.has("THEM"));
    EXPECT_TRUE(p.has("Ann killed Bo"));
    if (!with_map) continue;
    int backdrop = -1, quad = -1, grid = -1;
    for (std::size_t i = 0; i < p.items.size(); ++i) {
      if (std::holds_alternative<draw::MaterialQuad>(p.items[i]) && quad < 0) quad = int(i);
      if (const auto* im = std::get_if<HudImage>(&p.items[i]); im && im->image == "white") {
        if (im->colour == Colour{0.075f, 0.075f, 0.068f, 1.0f} && backdrop < 0) backdrop = int(i);
        if (std::fabs(im->colour[3] - 0.08f) < 1e-6f && grid < 0) grid = int(i);
      }
    }
    ASSERT_GE(backdrop, 0);
    EXPECT_EQ(quad, backdrop + 1);
    EXPECT_EQ(grid, quad + 1);
    EXPECT_LT(grid, int(sprites(p, "minimap_frame")[0]));
    const auto& q = std::get<draw::MaterialQuad>(p.items[quad]);
    EXPECT_NEAR(q.x, 12.0545f, 1e-3f);
    EXPECT_NEAR(q.w, 103.8909f, 1e-3f);
  }
}

// Split screen: a view's compass shows the pings of the record of its own
// side's radar (`radar`), not view 0's when the views are on two sides;
// without one it reads view 0's record, as one player does.
TEST(HudDraw, EachViewsCompassShowsItsSidesPings) {
  eng::World world;
  HudState first, second;
  for (int i = 0; i < 8; ++i) {
    const float a = 0.785f * static_cast<float>(i);
    first.uav_pings.push_back({glm::vec3(10 * std::cos(a), 0, 10 * std::sin(a)), 99.5f});
    first.fire_pings[world.spawn()] = {glm::vec3(-10 * std::cos(a), 0, 10 * std::sin(a)), 99.5f};
  }
  struct Case {
    const char* what;
    const HudState* radar;
    bool pings;
  };
  const Case cases[] = {{"its own side's empty record", &second, false},
                        {"view 0's side's record", &first, true},
                        {"no radar record", nullptr, true}};
  for (const Case& c : cases) {
    Painted p;
    HudInputs in = alive_inputs(second);
    in.slot = 1;
    in.shared = &first;
    in.radar = c.radar;
    in.world = &world;
    HudPainter painter = p.painter();
    compass_step(painter, in);
    const std::vector<std::string> images = p.images();
    EXPECT_EQ(std::count(images.begin(), images.end(), "tarnwick_mmicon_enemy_100_100") > 0, c.pings) << c.what;
  }
}

TEST(HudDraw, TheCampaignFriendNameUnderTheCrosshair) {
  struct Case {
    const char* name;
    void (*change)(HudInputs&);
    bool text;
    std::array<float, 3> tint;
  };
  const Case cases[] = {
      {"a friend", [](HudInputs&) {}, true, {0.2f, 1, 0.2f}},
      {"nobody", [](HudInputs& in) { in.friend_name.reset(); }, false, {1, 1, 1}},
      {"an enemy first", [](HudInputs& in) { const_cast<HudState*>(in.view)->on_enemy = true; }, false, {1, 0, 0}},
      {"another view", [](HudInputs& in) { in.slot = 1; }, false, {1, 1, 1}},
      {"no crosshair", [](HudInputs& in) { in.switches.crosshair = false; }, false, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Painted p;
    HudState view;
    HudInputs in = alive_inputs(view);
    in.switches.campaign = true;
    in.friend_name = "Pvt. Hale";
    c.change(in);
    HudPainter painter = p.painter(1280, 960);
    hud_draw(painter, in);
    const auto name = std::find_if(p.items.begin(), p.items.end(), [](const DrawCommand& d) {
      const auto* t = std::get_if<Text>(&d);
      return t && t->text == "Pvt. Hale";
    });
    ASSERT_EQ(name != p.items.end(), c.text) << c.name;
    if (c.text) {
      const Text& t = std::get<Text>(*name);
      EXPECT_EQ(t.colour, (draw::Colour{0.6f, 1, 0.6f, 1})) << c.name;
      EXPECT_GT(t.y, 480 + 28 * 2 - 18 * 2) << c.name;  // under the middle of the 960-pixel view
      EXPECT_LT(t.y, 480 + 28 * 2 + 18 * 2) << c.name;
      EXPECT_GT(t.shadow, 0) << c.name;
    }
    for (const auto& d : p.items)
      if (const auto* im = std::get_if<HudImage>(&d); im && im->image.starts_with(kTick)) {
        EXPECT_EQ((std::array<float, 3>{im->colour[0], im->colour[1], im->colour[2]}), c.tint) << c.name;
      }
  }
}

TEST(HudDraw, PanelOrderAndTheFrameRateLast) {
  Painted p;
  HudState view;
  view.frame_ms = 16.7f;
  HudInputs in = alive_inputs(view);
  in.switches.drawfps = 2;
  in.night_vision = {99.0f, true};  // switched on 1 s ago: goggles on
  HudPainter painter = p.painter();
  hud_draw(painter, in);
  const int goggles = p.index_of("nightvision_overlay_goggles"), low = p.index_of("overlay_low_health");
  const int ammo = p.index_of("27"), cross = p.index_of(kTick), fps = p.index_of("60 FPS  16.7 ms");
  ASSERT_GE(goggles, 0);
  EXPECT_LT(goggles, low);
  EXPECT_LT(low, ammo);
  EXPECT_LT(ammo, cross);
  EXPECT_LT(cross, fps);
}

TEST(HudDraw, OverlaysAndCounters) {
  // Night vision: the black fade peaks at 0.1 s, the goggles come at 0.1 s (on) and stay 0.1 s (off).
  struct Nv {
    bool on;
    float since;
    int goggles;
    float black;
  };
  for (const Nv& c : std::vector<Nv>{{true, 0.05f, 0, 0.5f}, {true, 0.13f, 2, 0.9f}, {true, 0.25f, 2, 0.5f},
                                     {true, 1, 2, 0}, {false, 0.05f, 2, 0.5f}, {false, 0.15f, 0, 0.5f}}) {
    Painted p;
    HudState view;
    HudInputs in = alive_inputs(view);
    in.player->health = 100;
    in.night_vision = {in.now - c.since, c.on};
    HudPainter painter = p.painter();
    hud_draw(painter, in);
    const auto images = p.images();
    EXPECT_EQ(std::count(images.begin(), images.end(), "nightvision_overlay_goggles"), c.goggles) << c.on << c.since;
    float black = 0;
    for (const auto& item : p.items)
      // The whole-view fade (the XP bar's thin black strips are not it).
      if (const auto* im = std::get_if<HudImage>(&item); im && im->image == "white" && im->colour[0] == 0 && im->h > 100)
        black = im->colour[3];
    EXPECT_NEAR(black, c.black, 1e-4f) << c.on << c.since;
  }
  // Low health pulses twice as fast below a third.
  EXPECT_NEAR(low_health_alpha(20, false, 0), low_health_alpha(20, false, 0.5f), 1e-5f);
  EXPECT_GT(std::fabs(low_health_alpha(20, false, 0) - low_health_alpha(20, false, 0.25f)), 0.1f);
  EXPECT_NEAR(low_health_alpha(40, false, 0), low_health_alpha(40, false, 1.0f), 1e-5f);
  EXPECT_GT(std::fabs(low_health_alpha(40, false, 0) - low_health_alpha(40, false, 0.5f)), 0.1f);
  EXPECT_FLOAT_EQ(low_health_alpha(30, true, 0), 0);  // hardcore counts health out of 30
  EXPECT_GT(low_health_alpha(29, true, 0), 0);
  struct Fps {
    float setting, ms;
    const char* text;
  };
  for (const Fps& c : std::vector<Fps>{{0.9f, 16.7f, ""}, {1.5f, 16.7f, "60 FPS"}, {300, 16.7f, "60 FPS  16.7 ms"},
                                       {2, 0, ""}, {1, 8, "125 FPS"}})
    EXPECT_EQ(hud_fps_text(c.setting, c.ms), c.text) << c.setting;
}

TEST(HudDraw, UavCoverage) {
  struct Case {
    std::uint8_t mode;
    ActiveUav uav;
    bool visible;
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 90, 130}, true},  {0, {0, 1, 90, 130}, false},  // the other team's
      {0, {0, 0, 100.5f, 130}, false}, {0, {0, 0, 90, 100}, false},  // not yet, already over
      {0, {7, 0, 90, 130}, false},  // a player's own UAV does not count in team modes
      {1, {7, 3, 90, 130}, true},  {1, {7, 4, 90, 130}, false}, {1, {0, 0, 90, 130}, false},
  };
  for (const auto& c : cases) {
    HudState view;
    HudInputs in = alive_inputs(view);
    in.player->id = 7;
    in.player->generation = 3;
    in.switches.mode = c.mode;
    in.uavs = {c.uav};
    EXPECT_EQ(hud_flags(in).uav_visible, c.visible) << int(c.mode) << " " << c.uav.owner << " " << c.uav.start;
  }
}

TEST(HudCrosshair, FadeSpreadTintAndObstruction) {
  struct Case {
    const char* name;
    float ads, laser;
    std::array<float, 3> tint;
    bool obstructed;
    int ticks, sides;
    float alpha;  // of the ticks
  };
  const std::vector<Case> cases = {
      {"hip", 0, 0, {1, 1, 1}, false, 4, 0, 0.9f},
      {"quarter aimed", 0.25f, 0, {1, 1, 1}, false, 4, 0, 0.45f},
      {"half aimed", 0.5f, 0, {1, 1, 1}, false, 0, 0, 0},
      {"laser half up", 0, 0.5f, {1, 1, 1}, false, 0, 0, 0},
      {"aimed", 1, 0, {1, 1, 1}, false, 0, 0, 0},
      {"obstructed while aimed", 1, 0, {1, 1, 1}, true, 0, 4, 0},
  };
  for (const auto& c : cases) {
    Painted p;
    auto ws = weapons::weapon_state_for(rifle());
    ws.ads = c.ads;
    ws.laser = c.laser;
    HudPainter painter = p.painter();
    hud_crosshair(painter, ws, 0, 1.0f, c.tint, c.obstructed);
    int ticks = 0, sides = 0;
    for (const auto& item : p.items) {
      const auto& im = std::get<HudImage>(item);
      if (im.image.starts_with(kTick)) {
        ++ticks;
        EXPECT_NEAR(im.colour[3], c.alpha, 1e-5f) << c.name;
      }
      if (im.image == "reticle_side_small") {
        ++sides;
        EXPECT_FLOAT_EQ(im.colour[1], 0.15f) << c.name;
      }
    }
    EXPECT_EQ(ticks, c.ticks) << c.name;
    EXPECT_EQ(sides, c.sides) << c.name;
  }
  // A red tint survives and colours the centre reticle; the ticks sit at gap + minimum offset at zero spread.
  Painted p;
  auto ws = weapons::weapon_state_for(rifle());
  auto flat = std::make_shared<weapons::WeaponStats>(*rifle());
  flat->hip_spread_min = {0, 0, 0};
  flat->hip_spread_max = {0, 0, 0};
  flat->reticle_min_offset = 3;
  ws.stats = flat;
  HudPainter painter = p.painter();
  hud_crosshair(painter, ws, 0, 1.0f, {1, 0, 0}, false);
  ASSERT_EQ(p.items.size(), 5u);
  const auto& top = std::get<HudImage>(p.items[0]);
  EXPECT_EQ(top.image, "tarnwick_xhairtick_350_120_80_100");
  EXPECT_FLOAT_EQ(top.colour[0], 1);
  EXPECT_FLOAT_EQ(top.colour[1], 0);
  // Top tick centre: 240 - (L/2 + 5 + 3) in a 640x480 view.
  EXPECT_NEAR(top.y + top.h / 2, 240 - (1.75f + 8), 1e-3f);
  EXPECT_NEAR(top.x + top.w / 2, 320, 1e-3f);
  const auto& centre = std::get<HudImage>(p.items[4]);
  EXPECT_EQ(centre.image, "reticle_center_cross");
  EXPECT_FLOAT_EQ(centre.colour[1], 0);
  EXPECT_FLOAT_EQ(centre.colour[3], 1);
}

TEST(HudCrosshair, TickNamesAndPictures) {
  EXPECT_EQ(tick_image_name(0.5f, 1.2f, 0.8f, 0), "tarnwick_xhairtick_50_120_80_0");
  EXPECT_EQ(tick_image_name(NAN, 1e30f, -1e30f, 1), "tarnwick_xhairtick_0_2147483647_-2147483648_100");
  struct Name {
    const char* name;
    bool ok;
  };
  for (const Name& c : std::vector<Name>{{"tarnwick_xhairtick_350_120_80_100", true},
                                         {"tarnwick_xhairtick_350_120_80", false},
                                         {"tarnwick_xhairtick_350_120_80_100_1", false},
                                         {"tarnwick_xhairtick_350__80_100", false},
                                         {"tarnwick_xhairtick_a_120_80_100", false}})
    EXPECT_EQ(parse_tick_image_name(c.name).has_value(), c.ok) << c.name;
  const auto def = hud_procedural_image(3.5f, 1.2f, 0.8f, 1);
  EXPECT_EQ(def.width, 39u);
  EXPECT_EQ(def.height, 57u);
  auto at = [](const textures::CpuImage& im, std::uint32_t x, std::uint32_t y) {
    return std::array<int, 2>{im.data[(y * im.width + x) * 4], im.data[(y * im.width + x) * 4 + 3]};
  };
  EXPECT_EQ(at(def, 19, 28), (std::array<int, 2>{255, 255}));  // white inside
  EXPECT_EQ(at(def, 0, 0)[1], 0);                               // clear margin
  EXPECT_EQ(at(def, 19, 9)[0], 0);                              // black outline above the tick
  EXPECT_GT(at(def, 19, 9)[1], 200);
  const auto empty = hud_procedural_image(0, 0, 0, 0);
  EXPECT_EQ(empty.width, 16u);
  EXPECT_EQ(empty.height, 16u);
  EXPECT_TRUE(std::all_of(empty.data.begin(), empty.data.end(), [](std::uint8_t b) { return b == 0; }));
  // A rounded square tick is a disc: its corners are clear.
  const auto disc = hud_procedural_image(4, 4, 0, 1);
  EXPECT_EQ(at(disc, 9, 9)[1], 0);
  EXPECT_EQ(at(disc, 24, 24)[1], 255);
}

TEST(HudAmmo, EntriesByDevice) {
  auto launcher = std::make_shared<weapons::WeaponStats>();
  struct Case {
    const char* item;
    const char* image;
  };
  for (const Case& c : std::vector<Case>{{"Claymore_C4_mp", "oh:claymore"}, {"c4_mp", "oh:c4"},
                                         {"RPG_mp", "oh:rpg"}, {"gl_ak47_mp", "oh:gl"}, {"m16_gl_mp", "oh:gl"},
                                         {"m4_m203_mp", "oh:gl"}, {"stinger_mp", "hud_icon_stinger"}}) {
    launcher->name = c.item;
    launcher->kill_icon = "hud_icon_stinger";
    EXPECT_EQ(inventory_item_image(*launcher), c.image) << c.item;
  }
  launcher->name = "rpg_mp";
  const auto pad = ammo_panel_entries(GrenadeCounts{0, 2, 0}, launcher.get(), 3, 1, nullptr);
  ASSERT_EQ(pad.size(), 3u);
  EXPECT_EQ(pad[0], (AmmoPanelEntry{"oh:rpg", 3, "D-PAD"}));
  EXPECT_EQ(pad[1], (AmmoPanelEntry{"oh:frag", 0, "R1"}));
  EXPECT_EQ(pad[2], (AmmoPanelEntry{"oh:frag", 2, "L1"}));  // kind 0 is a second frag column
  const auto xbox = ammo_panel_entries(GrenadeCounts{1, 1, 3}, nullptr, 0, 0, nullptr);
  ASSERT_EQ(xbox.size(), 2u);
  EXPECT_EQ(xbox[1], (AmmoPanelEntry{"oh:smoke", 1, "LB"}));
  const auto keys = ammo_panel_entries(GrenadeCounts{1, 0, 255}, launcher.get(), 1, 2, nullptr);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, "3");  // the default binding of the third action slot
  EXPECT_EQ(keys[1].key, "G");
  EXPECT_TRUE(ammo_panel_entries(std::nullopt, nullptr, 0, 2, nullptr).empty());
}

TEST(HudAmmo, ModernPanelLowClipAndDimmedColumns) {
  struct Case {
    std::uint32_t clip;
    bool low;
  };
  for (const Case& c : std::vector<Case>{{7, true}, {8, false}, {0, true}, {30, false}}) {
    Painted p;
    auto ws = weapons::weapon_state_for(rifle());
    ws.clip = c.clip;
    HudPainter painter = p.painter();
    hud_ammo_counter(painter, ws, WeaponName{"M16A4", 0}, 1, GrenadeCounts{0, 0, 255}, nullptr, 0, 2, nullptr);
    bool found = false;
    for (const auto& item : p.items)
      if (const auto* t = std::get_if<Text>(&item); t && t->text == std::to_string(c.clip) && t->scale > 0.8f) {
        found = true;
        EXPECT_EQ(t->colour[1] < 0.5f, c.low) << c.clip;
      }
    EXPECT_TRUE(found) << c.clip;
    // The frag column at a count of 0 is dimmed.
    for (const auto& item : p.items)
      if (const auto* im = std::get_if<HudImage>(&item); im && im->image == "oh:frag") {
        EXPECT_FLOAT_EQ(im->colour[3], 0.3f);
      }
    EXPECT_TRUE(p.has("hud_icon_m16"));
    EXPECT_TRUE(p.has("M16A4"));
  }
}

TEST(HudAmmo, ClassicCounterLayouts) {
  struct Case {
    std::int32_t kind;
    std::uint32_t clip_size;
    std::size_t images;
    const char* image;
    float name_y;
  };
  const std::vector<Case> cases = {
      {5, 100, 100, "ammo_counter_beltbullet", -48},
      {0, 7, 7, "ammo_counter_bullet", -17},
      {2, 30, 30, "ammo_counter_riflebullet", -58},  // 3 stacks of 10
      {4, 0, 0, "ammo_counter_rocket", -17},  // an empty stack counts one image high
      {1, 0, 0, "ammo_counter_bullet", -16},
  };
  for (const auto& c : cases) {
    Painted p;
    auto w = std::make_shared<weapons::WeaponStats>(*rifle());
    w->ammo_counter_clip = c.kind;
    w->clip_size = c.clip_size;
    auto ws = weapons::weapon_state_for(w);
    ws.clip = c.clip_size / 2;
    HudPainter painter = p.painter();
    hud_ammo_counter_classic(painter, ws, WeaponName{"Gun", 0}, 1);
    std::size_t n = 0, loaded = 0;
    for (const auto& item : p.items)
      if (const auto* im = std::get_if<HudImage>(&item)) {
        ++n;
        if (c.clip_size > 0) {
          EXPECT_EQ(im->image, c.image);
        }
        if (im->colour[3] > 0.5f) ++loaded;
      }
    EXPECT_EQ(n, c.images) << c.kind;
    EXPECT_EQ(loaded, c.clip_size / 2) << c.kind;
    // The name's baseline: y virtual units up from the bottom edge.
    for (const auto& item : p.items)
      if (const auto* t = std::get_if<Text>(&item); t && t->text == "Gun") {
        EXPECT_FLOAT_EQ(t->y, 480 + c.name_y);
      }
  }
}

// The waiting line names whom the slot's camera follows: the name the player
// camera puts on the local player while it follows a teammate.
TEST(HudNotices, WatchedNameIsThePlayerCamerasFollowedTeammate) {
  Painted p;
  HudPainter painter = p.painter();
  hud_death_notices(painter, {std::nullopt, INFINITY, "Dee"}, 100, 0, false);
  EXPECT_EQ(p.texts(), std::vector<std::string>{"Waiting for next round  -  watching Dee (Fire: next)"});
  Painted none;
  HudPainter none_painter = none.painter();
  hud_death_notices(none_painter, {std::nullopt, INFINITY, std::nullopt}, 100, 0, false);
  EXPECT_EQ(none.texts(), std::vector<std::string>{"Waiting for next round"});
}

TEST(HudNotices, DeathSwapAndSlotPrompts) {
  struct Case {
    DeathRecord death;
    std::uint8_t mode;
    bool networked;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{"Ann", 102.2f, "Cy"}, 0, false, {"Killed by Ann", "Respawning in 3"}},
      {{std::nullopt, 99, std::nullopt}, 0, false, {"Respawning in 0"}},
      {{"Ann", INFINITY, "Cy"}, 0, false, {"Killed by Ann", "Waiting for next round  -  watching Cy (Fire: next)"}},
      {{"Ann", INFINITY, "Cy"}, 1, false, {"Killed by Ann"}},
      {{"Ann", INFINITY, "Cy"}, 0, true, {"Killed by Ann"}},
  };
  for (const auto& c : cases) {
    Painted p;
    HudPainter painter = p.painter();
    hud_death_notices(painter, c.death, 100, c.mode, c.networked);
    EXPECT_EQ(p.texts(), c.lines);
  }
  {
    Painted p;
    HudPainter painter = p.painter();
    hud_swap_prompt(painter, 1, "F", "WEAPON_AK47");
    EXPECT_EQ(p.texts(), std::vector<std::string>{"Press Square to swap for WEAPON_AK47"});
  }
  struct Bar {
    float progress;
    std::size_t fills;  // track interior, four border strips, then the fill
  };
  for (const Bar& c : std::vector<Bar>{{0.5f, 6}, {1.5f, 6}, {-1, 5}}) {
    killstreaks::carepackage::UseHints hints;
    hints.crate[2] = killstreaks::carepackage::UseHint{"Hold to place", true, c.progress};
    const auto entry = published_slot_entry(&hints, 2);
    Painted p;
    HudPainter painter = p.painter();
    hud_slot_prompts(painter, entry, true, false);
    EXPECT_EQ(p.texts(), std::vector<std::string>{"Hold to place"});
    EXPECT_EQ(p.images().size(), c.fills) << c.progress;
    if (c.progress > 1) {
      EXPECT_FLOAT_EQ(std::get<HudImage>(p.items.back()).w, 120);
    }
    Painted dead;
    HudPainter dp = dead.painter();
    hud_slot_prompts(dp, entry, false, false);
    EXPECT_TRUE(dead.items.empty());
  }
}

// One slot of a use-hint table as the HUD reads it: the text, bit 0 of the
// flags while a crate opens, the progress; nothing for an empty slot or a
// slot past the four.
TEST(HudSlotPrompt, ASlotEntryOfAUseHintTable) {
  SlotTable table;
  table[1] = killstreaks::carepackage::UseHint{"Hold to place", false, 0.0f};
  table[3] = killstreaks::carepackage::UseHint{"Opening", true, 0.5f};
  EXPECT_EQ(hud_slot_entry(table, 1), (SlotEntry{"Hold to place", 0, 0.0f}));
  EXPECT_EQ(hud_slot_entry(table, 3), (SlotEntry{"Opening", 1, 0.5f}));
  EXPECT_EQ(hud_slot_entry(table, 0), std::nullopt);
  EXPECT_EQ(hud_slot_entry(table, 4), std::nullopt);
}

// The sentry gun and the care package each keep their own prompt table: a
// slot shows the sentry's prompt first, else the care package's, whichever
// system wrote last; a world without the tables shows none.
TEST(HudNotices, SlotPromptsTakeTheSentrysBeforeTheCarePackages) {
  using killstreaks::carepackage::UseHint;
  struct Case {
    const char* what;
    std::optional<UseHint> sentry, crate;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"both", UseHint{"Place the Sentry Gun"}, UseHint{"Open the crate"}, "Place the Sentry Gun"},
      {"the care package's only", std::nullopt, UseHint{"Open the crate"}, "Open the crate"},
      {"the sentry's only", UseHint{"Place the Sentry Gun"}, std::nullopt, "Place the Sentry Gun"},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    for (bool sentry_last : {false, true}) {
      eng::World world;
      world.init_resource<killstreaks::carepackage::UseHints>();
      if (sentry_last) {
        killstreaks::carepackage::set_use_hint(world, 1, c.crate);
        killstreaks::sentry::set_sentry_hint(world, 1, c.sentry);
      } else {
        killstreaks::sentry::set_sentry_hint(world, 1, c.sentry);
        killstreaks::carepackage::set_use_hint(world, 1, c.crate);
      }
      const auto entry = published_slot_entry(world.try_resource<killstreaks::carepackage::UseHints>(), 1);
      EXPECT_EQ(entry ? std::optional(entry->prompt) : std::nullopt, c.shown) << c.what << sentry_last;
    }
  }
  EXPECT_FALSE(published_slot_entry(nullptr, 1));
}

// The switches the draw reads follow the hub, the level script's hidden HUD
// (no compass) and nothing else; each is put back after its case.
TEST(HudSwitches, HubAndScriptHiddenCompassReachTheDraw) {
  eng::App app;
  const HudSwitches plain = hud_read_switches(app.world());
  EXPECT_FALSE(plain.hub);
  EXPECT_FALSE(plain.hide_compass);
  app.world().insert_resource(hq::HubActive{true});
  const HudSwitches hub = hud_read_switches(app.world());
  app.world().insert_resource(hq::HubActive{false});
  EXPECT_TRUE(hub.hub);
  EXPECT_FALSE(hub.hide_compass);
  app.world().insert_resource(campaign::CampaignFlags{.hud_hidden = true});
  const HudSwitches hidden = hud_read_switches(app.world());
  app.world().insert_resource(campaign::CampaignFlags{});
  EXPECT_TRUE(hidden.hide_compass);
  EXPECT_FALSE(hidden.hub);
}

TEST(HudViews, SplitScreenShares) {
  using S = std::array<float, 4>;
  EXPECT_EQ(hud_view_share(1, 0), (S{0, 0, 1, 1}));
  EXPECT_EQ(hud_view_share(3, 0), (S{0, 0, 1, 0.5f}));
  EXPECT_EQ(hud_view_share(3, 1), (S{0, 0.5f, 0.5f, 1}));
  EXPECT_EQ(hud_view_share(3, 2), (S{0.5f, 0.5f, 1, 1}));
  EXPECT_EQ(hud_view_share(4, 3), (S{0.5f, 0.5f, 1, 1}));
  EXPECT_EQ(hud_view_share(2, 2), std::nullopt);
  HudState first;
  ExtraHuds extra;
  hud_view_state(first, extra, 3).hit_time = 5;
  EXPECT_EQ(extra.views.size(), 3u);
  EXPECT_EQ(hud_view_state(first, extra, 1).hit_time, kNever);
  EXPECT_EQ(&hud_view_state(first, extra, 0), &first);
}

// The intake in a small world: a local pawn, an enemy and a teammate.
struct Intake {
  eng::App app;
  eng::Entity me, enemy, mate;
  explicit Intake(std::uint8_t mode = 0) {
    app.insert_resource(combat::MatchRules{mode, false});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_message<killstreaks::StreakNotice>();
    app.add_message<combat::Damage>();
    app.add_message<combat::Killed>();
    app.add_message<weapons::HitConfirmed>();
    app.add_message<weapons::ShotFired>();
    app.init_resource<HudState>();
    app.add_systems(eng::Update, hud_collect_events);
    auto& w = app.world();
    me = w.spawn(combat::Pawn{"Ann", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{},
                 eng::Transform::from_xyz(0, 0, 0));
    enemy = w.spawn(combat::Pawn{"Bo", 0, 0, 0, 2, combat::Team::Axis}, eng::Transform::from_xyz(5, 0, 0));
    mate = w.spawn(combat::Pawn{"Cy", 0, 0, 0, 3, combat::Team::Allies}, eng::Transform::from_xyz(0, 0, 5));
    app.update();
  }
  HudState& hud() { return app.world().resource_mut<HudState>(); }
  float now() { return app.world().resource<eng::Time>().elapsed_secs(); }
};

// Two apps in one process: a guest whose class the host's games change, and
// another app's HUD. The notice is the guest's: its own HUD shows it (a frame
// later, its intake running before its sender here), the other app's never.
TEST(RecordsPerApp, EachAppsHudShowsOnlyItsOwnMixedContentNotices) {
  Intake guest, other;
  guest.app.add_message<netplay::MixedContentNotice>();
  guest.app.add_systems(eng::Update, netplay::send_class_to_host);
  multiplayer::protocol::Member host;
  host.peer = 0;
  host.profile.games = netplay::game_bit::kBase;
  guest.app.insert_resource(match::NetStart{{host}, 1});
  loadout::PawnClass cls;
  cls.guns.push_back({"tosvik_famas_mp", "TOSVIK_FAMAS_MP", std::nullopt, 0});
  guest.app.world().insert(guest.me, cls);
  guest.app.update();  // the intake finds nothing yet; the sender's notice
  other.app.update();
  guest.app.update();
  EXPECT_TRUE(other.hud().notices.empty());
  ASSERT_EQ(guest.hud().notices.size(), 1u);
  const auto* line = std::get_if<NoticePart::Named>(&guest.hud().notices[0].parts.at(0).value);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->text.starts_with("Class changed: ")) << line->text;
}

// A guest's class fitted for the host: the notice names the guns by the
// localised texts of their display names' keys, a name without a text (a
// gun that does not build here has its bare name) as it is.
TEST(HudDraw, TheClassChangeNoticeNamesTheGunsByTheirTexts) {
  Intake t;
  t.app.add_message<netplay::MixedContentNotice>();
  t.app.world().send(netplay::MixedContentNotice{
      "", {{"WEAPON_FAMAS", "WEAPON_M16", "Sorrel"}, {"MP5K_MP", "WEAPON_MP5", "Grenmark"}}});
  t.app.update();
  Painted p;
  auto content = std::make_shared<UiContent>(*p.state.content.content);
  content->localized["WEAPON_FAMAS"] = "FAMAS";
  content->localized["WEAPON_M16"] = "M16A4";
  p.state.content.content = content;
  HudInputs in = alive_inputs(t.hud());
  in.switches.killfeed = true;
  in.now = t.now() + 1;
  HudPainter painter = p.painter();
  hud_draw(painter, in);
  const char* want = "Class changed: FAMAS -> M16A4 (the host hasn't got Sorrel), "
                     "MP5K_MP -> WEAPON_MP5 (the host hasn't got Grenmark)";
  EXPECT_TRUE(p.has(want)) << ::testing::PrintToString(p.texts());
  EXPECT_FALSE(p.has("Class changed: WEAPON_"));
}

// The log line of a class change names the guns as the HUD shows them:
// a name with a localised text by that text, one without as it is; each
// line once, however often the HUD is updated.
TEST(HudLog, TheClassChangeLineNamesTheGunsByTheirTexts) {
  Intake t;
  t.app.add_message<netplay::MixedContentNotice>();
  t.app.world().send(netplay::MixedContentNotice{
      "", {{"WEAPON_FAMAS", "WEAPON_M16", "Sorrel"}, {"MP5K_MP", "WEAPON_MP5", "Grenmark"}}});
  t.app.update();
  Painted p;
  auto content = std::make_shared<UiContent>(*p.state.content.content);
  content->localized["WEAPON_FAMAS"] = "FAMAS";
  content->localized["WEAPON_M16"] = "M16A4";
  p.state.content.content = content;
  eng::log::Capture log;
  hud_log_class_notices(t.hud(), p.state.content.content);
  hud_log_class_notices(t.hud(), p.state.content.content);
  const std::string want = "online: notice: Class changed: FAMAS -> M16A4 (the host hasn't got Sorrel), "
                           "MP5K_MP -> WEAPON_MP5 (the host hasn't got Grenmark)";
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("online: notice: ") != std::string::npos; }), 1)
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(log.contains(want)) << ::testing::PrintToString(lines);
  EXPECT_EQ(t.hud().notices.size(), 1u);  // the line stays in the feed
}

TEST(HudIntake, StreakNoticesBySide) {
  using SN = killstreaks::StreakNotice;
  using K = killstreaks::StreakKind;
  struct Case {
    std::uint8_t mode;
    SN notice;
    std::string_view key;  // empty: no notice
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {0, SN{SN::CalledIn{"Ann", 0, K::Uav}}, "MP_WAR_RADAR_ACQUIRED", {"Ann", "30"}},
      {0, SN{SN::CalledIn{"Bo", 1, K::Uav}}, "MP_WAR_RADAR_ACQUIRED_ENEMY", {"30"}},
      {0, SN{SN::CalledIn{"Bo", 1, K::Helicopter}}, "", {}},
      {0, SN{SN::CalledIn{"Cy", 0, K::Sentry}}, "MP_SENTRY_INBOUND", {"Cy"}},
      {1, SN{SN::CalledIn{"Ann", 0, K::Airstrike}}, "MP_WAR_AIRSTRIKE_INBOUND", {"Ann"}},
      {1, SN{SN::CalledIn{"Cy", 0, K::Uav}}, "MP_WAR_RADAR_ACQUIRED_ENEMY", {"30"}},
  };
  for (const auto& c : cases) {
    Intake t(c.mode);
    t.app.world().send(c.notice);
    t.app.update();
    if (c.key.empty()) {
      EXPECT_TRUE(t.hud().notices.empty());
      continue;
    }
    ASSERT_EQ(t.hud().notices.size(), 1u) << c.key;
    const auto& loc = std::get<NoticePart::Localized>(t.hud().notices[0].parts.at(0).value);
    EXPECT_EQ(loc.key, c.key);
    EXPECT_EQ(loc.args, c.args) << c.key;
  }
  Intake t;
  t.app.world().send(SN{SN::CrateOpened{killstreaks::CrateAmmo{}}});
  t.app.world().send(SN{SN::Earned{5, K::Airstrike}});
  t.app.update();
  ASSERT_EQ(t.hud().notices.size(), 1u);
  EXPECT_EQ(std::get<NoticePart::Text>(t.hud().notices[0].parts[0].value).text, "Care Package: Ammo");
  EXPECT_EQ(t.hud().earned_kind, 2);
  EXPECT_EQ(t.hud().earned_kills, 5u);
}

// Split screen: Ann (the local player, slot 0, Allies) and Di (slot 1).
// Each local player's own streak notices reach that player's view: the
// earned and not-available records are the view's, the warning and crate
// lines are feed lines of that view only, and a call is one line for every
// view when the views see it alike, else each view's own line.
TEST(HudIntake, SplitScreenStreakNoticesReachTheirPlayersView) {
  using SN = killstreaks::StreakNotice;
  using K = killstreaks::StreakKind;
  using Line = std::pair<std::string, std::optional<std::uint64_t>>;  // the text or the key, and the view
  struct Case {
    const char* what;
    combat::Team second;  // Di's team
    SN notice;
    std::vector<Line> feed;
    std::array<std::uint8_t, 2> earned, refused;  // views 0 and 1; 255: none
  };
  const auto A = combat::Team::Allies, X = combat::Team::Axis;
  const Case cases[] = {
      {"slot 0 earns", A, {SN::Earned{5, K::Airstrike}, 0}, {}, {2, 255}, {255, 255}},
      {"slot 1 earns", A, {SN::Earned{5, K::Airstrike}, 1}, {}, {255, 2}, {255, 255}},
      {"slot 1 is refused", X, {SN::NotAvailable{K::Helicopter}, 1}, {}, {255, 255}, {255, 4}},
      {"slot 1's warning", A, {SN::AirstrikeWarning{}, 1}, {{"Airstrike inbound near your position!", 1}},
       {255, 255}, {255, 255}},
      {"slot 0's warning", A, {SN::AirstrikeWarning{}, 0}, {{"Airstrike inbound near your position!", 0}},
       {255, 255}, {255, 255}},
      {"slot 1's crate", X, {SN::CrateOpened{K::Uav}, 1}, {{"Care Package: UAV", 1}}, {255, 255}, {255, 255}},
      {"an enemy UAV, one team", A, SN{SN::CalledIn{"Bo", 1, K::Uav}}, {{"MP_WAR_RADAR_ACQUIRED_ENEMY", std::nullopt}},
       {255, 255}, {255, 255}},
      {"Bo's UAV, two teams", X, SN{SN::CalledIn{"Bo", 1, K::Uav}},
       {{"MP_WAR_RADAR_ACQUIRED_ENEMY", 0}, {"MP_WAR_RADAR_ACQUIRED", 1}}, {255, 255}, {255, 255}},
      {"Bo's helicopter, two teams", X, SN{SN::CalledIn{"Bo", 1, K::Helicopter}}, {{"MP_HELICOPTER_INBOUND", 1}},
       {255, 255}, {255, 255}},
  };
  for (const Case& c : cases) {
    Intake t;
    t.app.init_resource<ExtraHuds>();
    auto& w = t.app.world();
    w.insert(t.me, splitscreen::LocalSlot{0});
    w.spawn(combat::Pawn{"Di", 0, 0, 0, 4, c.second}, splitscreen::LocalSlot{1}, eng::Transform::from_xyz(9, 0, 0));
    w.send(c.notice);
    t.app.update();
    std::vector<Line> feed;
    for (const Notice& n : t.hud().notices) {
      const auto& part = n.parts.at(0).value;
      if (const auto* text = std::get_if<NoticePart::Text>(&part)) feed.push_back({text->text, n.view});
      if (const auto* loc = std::get_if<NoticePart::Localized>(&part)) feed.push_back({std::string(loc->key), n.view});
    }
    EXPECT_EQ(feed, c.feed) << c.what;
    const HudState& second = hud_view_state(t.hud(), w.resource_mut<ExtraHuds>(), 1);
    EXPECT_EQ(t.hud().earned_kind, c.earned[0]) << c.what;
    EXPECT_EQ(second.earned_kind, c.earned[1]) << c.what;
    EXPECT_EQ(t.hud().unavailable_kind, c.refused[0]) << c.what;
    EXPECT_EQ(second.unavailable_kind, c.refused[1]) << c.what;
    if (c.earned[1] != 255) {
      EXPECT_EQ(second.earned_kills, 5u) << c.what;
    }
  }
}

// The first local player, whose record is the HUD's own, is slot 0's pawn
// even when the engine keeps another local pawn before it.
TEST(HudIntake, TheMainViewerIsSlotZerosPawn) {
  Intake t;
  auto& w = t.app.world();
  const eng::Entity di = w.spawn(combat::Pawn{"Di", 0, 0, 0, 4, combat::Team::Axis}, movement::LocalPlayer{},
                                 splitscreen::LocalSlot{1}, eng::Transform::from_xyz(9, 0, 0));
  // Slot 0's pawn record given anew: the engine now keeps Di's before it.
  const combat::Pawn ann = *w.get<combat::Pawn>(t.me);
  w.remove<combat::Pawn>(t.me);
  w.insert(t.me, ann, splitscreen::LocalSlot{0});
  w.init_resource<FrameViewers>();
  w.run_system(hud_find_viewers);
  const FrameViewers& found = w.resource<FrameViewers>();
  ASSERT_TRUE(found.local);
  EXPECT_EQ(found.local->entity, t.me);
  ASSERT_EQ(found.views.size(), 2u);
  EXPECT_EQ(found.views[0]->entity, t.me);
  EXPECT_EQ(found.views[1]->entity, di);
}

// Split screen: Ann (slot 0, Allies) and Di (slot 1). Each view's radar is
// its own side's: the UAV pings of its side's UAV (the pawns not on its
// side) and the fire pings of its enemies' shots (Bo's, Axis, and Cy's,
// Allies). Views on one side read one record, views on two sides their own.
TEST(HudIntake, EachViewsRadarIsItsSidesOwn) {
  namespace uav = killstreaks::uav;
  using Names = std::set<std::string>;
  struct Case {
    const char* what;
    std::uint8_t mode;
    combat::Team second;   // Di's team
    combat::Team uav_team;  // the UAV's team; in free-for-all Axis is Di's UAV, Allies Ann's
    std::array<Names, 2> uav, fire;  // what views 0 and 1 show
    std::size_t second_reads;        // the view whose record view 1 reads
  };
  const auto A = combat::Team::Allies, X = combat::Team::Axis;
  const Case cases[] = {
      {"one team, its UAV", 0, A, A, {Names{"Bo"}, Names{"Bo"}}, {Names{"Bo"}, Names{"Bo"}}, 0},
      {"one team, the enemy's UAV", 0, A, X, {Names{}, Names{}}, {Names{"Bo"}, Names{"Bo"}}, 0},
      {"two teams, Ann's UAV", 0, X, A, {Names{"Bo", "Di"}, Names{}}, {Names{"Bo"}, Names{"Cy"}}, 1},
      {"two teams, Di's UAV", 0, X, X, {Names{}, Names{"Ann", "Cy"}}, {Names{"Bo"}, Names{"Cy"}}, 1},
      {"free-for-all, Ann's UAV", 1, A, A, {Names{"Bo", "Cy", "Di"}, Names{}},
       {Names{"Bo", "Cy"}, Names{"Bo", "Cy"}}, 1},
      {"free-for-all, Di's UAV", 1, A, X, {Names{}, Names{"Ann", "Bo", "Cy"}},
       {Names{"Bo", "Cy"}, Names{"Bo", "Cy"}}, 1},
  };
  for (const Case& c : cases) {
    Intake t(c.mode);
    t.app.init_resource<ExtraHuds>();
    auto& w = t.app.world();
    w.insert(t.me, splitscreen::LocalSlot{0});
    const eng::Entity di =
        w.spawn(combat::Pawn{"Di", 0, 0, 0, 4, c.second}, splitscreen::LocalSlot{1}, eng::Transform::from_xyz(9, 0, 0));
    t.app.update();
    const std::map<float, std::string> by_x{{0.0f, "Ann"}, {5.0f, "Bo"}, {9.0f, "Di"}};
    const auto name_at = [&](glm::vec3 at) { return at.z == 5 ? std::string("Cy") : by_x.at(at.x); };
    uav::Owner owner = uav::TeamOwner{static_cast<std::uint8_t>(c.uav_team)};
    if (c.mode == 1) owner = uav::PawnOwner{c.uav_team == X ? di : t.me};
    w.insert_resource(uav::Radar{{uav::Sweep{owner, t.now(), t.now() + 30}}});
    w.send(weapons::ShotFired{nullptr, t.enemy});
    w.send(weapons::ShotFired{nullptr, t.mate});
    t.app.update();
    HudState& second = hud_view_state(t.hud(), w.resource_mut<ExtraHuds>(), 1);
    EXPECT_EQ(t.hud().radar_view, 0u) << c.what;
    ASSERT_EQ(second.radar_view, c.second_reads) << c.what;
    const std::array<const HudState*, 2> radars{&t.hud(), c.second_reads == 0 ? &t.hud() : &second};
    for (std::size_t v = 0; v < 2; ++v) {
      Names uav_names, fire_names;
      for (const TimedPoint& p : radars[v]->uav_pings) uav_names.insert(name_at(p.at));
      for (const auto& [e, p] : radars[v]->fire_pings) fire_names.insert(name_at(p.at));
      EXPECT_EQ(radars[v]->sweep_active, !c.uav[v].empty()) << c.what << ", view " << v;
      EXPECT_EQ(uav_names, c.uav[v]) << c.what << ", view " << v;
      EXPECT_EQ(fire_names, c.fire[v]) << c.what << ", view " << v;
    }
    // A view reading another's record keeps no radar of its own.
    if (c.second_reads == 0) {
      EXPECT_TRUE(second.uav_pings.empty() && second.fire_pings.empty() && !second.sweep_active) << c.what;
    }
  }
}

// Split screen: Ann (slot 0, Allies) and Di (slot 1). A kill line's names
// are coloured by each view's own side (in free-for-all only the view's own
// player is a friend): one line for every view when the views colour it
// alike, else each view's own line.
TEST(HudIntake, EachViewColoursTheKillFeedByItsOwnSide) {
  const auto A = combat::Team::Allies, X = combat::Team::Axis;
  const std::array<float, 3> F{0.6f, 0.85f, 1.0f}, E{1.0f, 0.45f, 0.4f};  // the side colours
  using Colours = std::vector<std::array<float, 3>>;  // the line's names, killer first
  struct Case {
    const char* what;
    std::uint8_t mode;
    combat::Team second;          // Di's team
    std::string killer, victim;  // of Ann, Bo (Axis), Cy (Allies) and Di
    std::vector<std::pair<Colours, std::optional<std::uint64_t>>> lines;
  };
  const Case cases[] = {
      {"one team", 0, A, "Ann", "Bo", {{{F, E}, std::nullopt}}},
      {"two teams, Ann kills Bo", 0, X, "Ann", "Bo", {{{F, E}, 0}, {{E, F}, 1}}},
      {"two teams, Di kills Cy", 0, X, "Di", "Cy", {{{E, F}, 0}, {{F, E}, 1}}},
      {"free-for-all, Ann kills Bo", 1, A, "Ann", "Bo", {{{F, E}, 0}, {{E, E}, 1}}},
      {"free-for-all, Di kills Bo", 1, A, "Di", "Bo", {{{E, E}, 0}, {{F, E}, 1}}},
  };
  for (const Case& c : cases) {
    Intake t(c.mode);
    t.app.init_resource<ExtraHuds>();
    auto& w = t.app.world();
    w.insert(t.me, splitscreen::LocalSlot{0});
    const eng::Entity di =
        w.spawn(combat::Pawn{"Di", 0, 0, 0, 4, c.second}, splitscreen::LocalSlot{1}, eng::Transform::from_xyz(9, 0, 0));
    const std::map<std::string, eng::Entity> pawns{{"Ann", t.me}, {"Bo", t.enemy}, {"Cy", t.mate}, {"Di", di}};
    w.send(combat::Killed{pawns.at(c.victim), "ak47_mp", pawns.at(c.killer), combat::HitLocation::Torso});
    t.app.update();
    std::vector<std::pair<Colours, std::optional<std::uint64_t>>> lines;
    for (const Notice& n : t.hud().notices) {
      Colours names;
      for (const NoticePart& part : n.parts)
        if (const auto* text = std::get_if<NoticePart::Text>(&part.value)) names.push_back(text->colour);
      lines.emplace_back(names, n.view);
    }
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

// The intake alone takes every view's events: in one frame the first view's
// and the second view's players each kill, and each view's marker shows that
// frame's kill, beside the feed's line for each.
TEST(HudIntake, OneIntakeMarksEveryViewsKillsInTheirFrame) {
  Intake t;
  t.app.init_resource<ExtraHuds>();
  auto& w = t.app.world();
  w.insert(t.me, splitscreen::LocalSlot{0});
  const eng::Entity di = w.spawn(combat::Pawn{"Di", 0, 0, 0, 4, combat::Team::Allies}, splitscreen::LocalSlot{1},
                                 eng::Transform::from_xyz(9, 0, 0));
  const eng::Entity ed = w.spawn(combat::Pawn{"Ed", 0, 0, 0, 5, combat::Team::Axis}, eng::Transform::from_xyz(7, 0, 0));
  w.send(combat::Killed{t.enemy, "ak47_mp", t.me, combat::HitLocation::Torso});
  w.send(combat::Killed{ed, "ak47_mp", di, combat::HitLocation::Head});
  w.send(weapons::HitConfirmed{di, false});
  t.app.update();
  const float now = t.now();
  EXPECT_EQ(t.hud().kill_time, now) << "view 0";
  const HudState& second = hud_view_state(t.hud(), w.resource_mut<ExtraHuds>(), 1);
  EXPECT_EQ(second.kill_time, now) << "view 1";
  EXPECT_EQ(second.hit_time, now);
  EXPECT_EQ(t.hud().notices.size(), 2u) << "a feed line for each kill";
}

// Views 2-4 alike: four split-screen players (the last on the other side)
// each kill and hit in one frame; every view's marker shows its own kill and
// hit, and every view's feed holds a row of each of the four kills.
TEST(HudIntake, EveryViewsMarkerAndFeedRowsFromOneIntake) {
  Intake t;
  t.app.init_resource<ExtraHuds>();
  auto& w = t.app.world();
  w.insert(t.me, splitscreen::LocalSlot{0});
  std::vector<eng::Entity> players{t.me};
  for (std::uint64_t slot = 1; slot < 4; ++slot)
    players.push_back(w.spawn(combat::Pawn{"P" + std::to_string(slot), 0, 0, 0, std::uint32_t(10 + slot),
                                           slot == 3 ? combat::Team::Axis : combat::Team::Allies},
                              splitscreen::LocalSlot{slot}, eng::Transform::from_xyz(float(slot), 0, 0)));
  for (std::size_t i = 0; i < players.size(); ++i) {
    const eng::Entity victim = w.spawn(combat::Pawn{"V" + std::to_string(i), 0, 0, 0, std::uint32_t(20 + i),
                                                    combat::Team::Axis},
                                       eng::Transform::from_xyz(0, 0, float(i)));
    w.send(combat::Killed{victim, "ak47_mp", players[i], combat::HitLocation::Torso});
    w.send(weapons::HitConfirmed{players[i], false});
  }
  t.app.update();
  const float now = t.now();
  for (std::uint64_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    const HudState& view = hud_view_state(t.hud(), w.resource_mut<ExtraHuds>(), v);
    EXPECT_EQ(view.kill_time, now);
    EXPECT_EQ(view.hit_time, now);
    EXPECT_EQ(view.hit_start_time, now);
    std::size_t rows = 0;
    for (const Notice& n : t.hud().notices) rows += !n.view || *n.view == v;
    EXPECT_EQ(rows, 4u) << "a row of each kill";
  }
}

// The kill feed keeps the newest four rows of each view: one view's own
// lines do not push the other view's rows out.
TEST(HudIntake, EachViewKeepsItsFeedRows) {
  const auto row = [](const char* text, std::optional<std::uint64_t> view) {
    return Notice{{NoticePart{NoticePart::Text{text}}}, 0, view};
  };
  std::vector<Notice> notices = {row("a", std::nullopt), row("b", 0), row("c", std::nullopt), row("d", 1),
                                 row("e", 1),            row("f", 1), row("g", 1),            row("h", 0)};
  hud_notices_trim(notices, 2);
  std::vector<std::string> kept;
  for (const Notice& n : notices) kept.push_back(std::get<NoticePart::Text>(n.parts[0].value).text);
  // View 0 shows a, b, c, h; view 1 shows its four own lines (c, a pushed out of it).
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  notices.push_back(row("i", 1));
  hud_notices_trim(notices, 2);
  kept.clear();
  for (const Notice& n : notices) kept.push_back(std::get<NoticePart::Text>(n.parts[0].value).text);
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "b", "c", "e", "f", "g", "h", "i"}));
  // One view: the newest four.
  hud_notices_trim(notices, 1);
  kept.clear();
  for (const Notice& n : notices) kept.push_back(std::get<NoticePart::Text>(n.parts[0].value).text);
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "b", "c", "h"}));
}

TEST(HudIntake, KillLinesHitsAndDamage) {
  Intake t;
  auto& w = t.app.world();
  w.send(combat::Damage{t.mate, "Frag Grenade", t.me, 200, combat::HitLocation::Head});
  w.send(combat::Killed{t.mate, "Frag Grenade", t.me, combat::HitLocation::Head});
  w.send(combat::Damage{t.me, "ak47_mp", t.enemy, 20, combat::HitLocation::Torso});
  w.send(combat::Damage{t.me, "ak47_mp", t.mate, 20, combat::HitLocation::Torso});  // friendly fire: no indicator
  w.send(weapons::HitConfirmed{t.enemy, false});
  w.send(weapons::HitConfirmed{t.me, false});
  w.send(weapons::HitConfirmed{t.me, true});
  t.app.update();
  ASSERT_EQ(t.hud().notices.size(), 1u);
  const auto& parts = t.hud().notices[0].parts;
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(std::get<NoticePart::Text>(parts[0].value).text, "Ann");
  EXPECT_EQ(std::get<NoticePart::Icon>(parts[1].value).image, "hud_us_grenade");
  EXPECT_EQ(std::get<NoticePart::Icon>(parts[2].value).image, "killiconheadshot");
  EXPECT_EQ(std::get<NoticePart::Text>(parts[3].value).text, "Cy");
  EXPECT_FLOAT_EQ(std::get<NoticePart::Text>(parts[3].value).colour[0], 0.6f);  // a teammate's colour
  ASSERT_EQ(t.hud().damage_directions.size(), 1u);
  EXPECT_FLOAT_EQ(t.hud().damage_directions[0].at.x, 5);
  const float first = t.now();
  EXPECT_FLOAT_EQ(t.hud().kill_time, first);
  EXPECT_FLOAT_EQ(t.hud().hit_start_time, first);
  // Hits 0.5 s apart keep the start; 0.8 s apart start anew. Each frame is 0.1 s.
  for (int i = 0; i < 5; ++i) t.app.update();
  w.send(weapons::HitConfirmed{t.me, false});
  t.app.update();
  EXPECT_FLOAT_EQ(t.hud().hit_start_time, first);
  EXPECT_FLOAT_EQ(t.hud().hit_time, t.now());
  for (int i = 0; i < 8; ++i) t.app.update();
  w.send(weapons::HitConfirmed{t.me, false});
  t.app.update();
  EXPECT_FLOAT_EQ(t.hud().hit_start_time, t.now());
  // A fall and a death without an attacker.
  w.send(combat::Damage{t.enemy, "falling", std::nullopt, 200, combat::HitLocation::Legs});
  w.send(combat::Killed{t.enemy, "falling", std::nullopt, combat::HitLocation::Legs});
  w.send(combat::Killed{t.mate, "ak47_mp", std::nullopt, combat::HitLocation::Legs});
  t.app.update();
  const auto& n = t.hud().notices;
  ASSERT_GE(n.size(), 2u);
  EXPECT_EQ(std::get<NoticePart::Icon>(n[n.size() - 2].parts[0].value).image, "killiconfalling");
  EXPECT_EQ(std::get<NoticePart::Icon>(n.back().parts[0].value).image, "killiconsuicide");
  // Damage directions age out after 2 s; in hardcore a teammate's damage counts too.
  for (int i = 0; i < 25; ++i) t.app.update();
  EXPECT_TRUE(t.hud().damage_directions.empty());
  w.insert_resource(combat::MatchRules{combat::match_mode(w), true});
  w.send(combat::Damage{t.me, "ak47_mp", t.mate, 20, combat::HitLocation::Torso});
  t.app.update();
  EXPECT_EQ(t.hud().damage_directions.size(), 1u);
}

// A kill by a streak weapon shows the streak's cause key with its width
// factor; names the cause table does not know (case matters) fall through
// to the attacker's weapon icon.
TEST(HudIntake, StreakKillsShowTheirCause) {
  struct Case {
    std::string_view weapon;
    std::string_view icon;
    float scale;
  };
  const Case cases[] = {
      {"sentry_minigun_mp", "ks:sentry_gun", 1},   {"care_package", "ks:care_package", 1},
      {"cobra_20mm_mp", "death_helicopter", 4},    {"hind_ffar_mp", "death_helicopter", 4},
      {"artillery_mp", "death_airstrike", 4},      {"Artillery_mp", "hud_icon_ak47", 4},
  };
  for (const Case& c : cases) {
    Intake t;
    auto& w = t.app.world();
    w.send(combat::Damage{t.enemy, std::string(c.weapon), t.me, 200, combat::HitLocation::Torso});
    w.send(combat::Killed{t.enemy, std::string(c.weapon), t.me, combat::HitLocation::Torso});
    t.app.update();
    ASSERT_EQ(t.hud().notices.size(), 1u) << c.weapon;
    const auto& parts = t.hud().notices[0].parts;
    ASSERT_EQ(parts.size(), 3u) << c.weapon;
    const auto& icon = std::get<NoticePart::Icon>(parts[1].value);
    EXPECT_EQ(icon.image, c.icon) << c.weapon;
    EXPECT_FLOAT_EQ(icon.width_scale, c.scale) << c.weapon;
  }
}

// Two apps in one process: a host's match, whose ping table the gatherer
// fills, and a front end beside it. Only the host's HUD is networked (and
// shows the ping column); the front end's stays a local HUD.
TEST(RecordsPerApp, OnlyTheNetworkedAppsHudShowsItsPings) {
  eng::App host;
  host.world().insert_resource(eng::Time{});
  host.world().spawn(netplay::NetIdentity{1, "Hosty"});
  netplay::host_ping_gatherer(host.world());
  eng::App front;
  EXPECT_TRUE(hud_read_switches(host.world()).networked);
  EXPECT_FALSE(hud_read_switches(front.world()).networked);
}

TEST(HudIntake, NoticesExpireAndKeepTheNewestFour) {
  std::vector<Notice> list;
  for (int i = 0; i < 3; ++i) list.push_back(Notice{.parts = {}, .time = float(i)});
  hud_notices_expire(list, 5);  // the first is exactly 5 s old
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FLOAT_EQ(list[0].time, 1);
  Intake t;
  for (int i = 0; i < 5; ++i) t.app.world().send(combat::Killed{t.enemy, "ak47_mp", std::nullopt, combat::HitLocation::Torso});
  t.app.update();
  EXPECT_EQ(t.hud().notices.size(), 4u);
  for (int i = 0; i < 50; ++i) t.app.update();
  EXPECT_TRUE(t.hud().notices.empty());
}

}  // namespace
}  // namespace ui::hud

namespace ui::hud {
namespace {

TEST(HudKeyLabels, ActionKeysAndTheUseButton) {
  EXPECT_EQ(action_key_name(nullptr, 17), "4");
  EXPECT_EQ(action_key_name(nullptr, 23), "F");
  EXPECT_EQ(action_key_name(nullptr, 16), "G");
  EXPECT_EQ(action_key_name(nullptr, 27), "");  // not an action
  EXPECT_EQ(use_button_label(0, "F"), "X");
  EXPECT_EQ(use_button_label(1, "F"), "Square");
  EXPECT_EQ(use_button_label(2, "F"), "F");
}

}  // namespace
}  // namespace ui::hud
