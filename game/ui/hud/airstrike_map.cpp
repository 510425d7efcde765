/*
 * Draws the level map for choosing an airstrike target and turns a click on it into a strike. For
 * drawing, hud_airstrike_map gathers pawns and cursor from the world into a plain view that
 * draw_airstrike_map paints. For clicks, airstrike_map_click turns the cursor into a map fraction
 * and airstrike_call_at writes the target into the pawn's streak input. Both paths need the
 * Selecting resource, which a right click or a successful call removes. World positions are
 * metres, the minimap's corner and size inches; map_fraction and map_spot convert between them.
 */
#include "game/ui/hud/airstrike_map.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/window/window.hpp"
#include "drelk/generic/menu.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/movement/mover.hpp"
#include "game/match/match.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/minimap.hpp"
#include "game/ui/hud/notices.hpp"
#include "game/ui/hud/panel_text.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"

namespace ui::hud {

namespace {

constexpr float kSquare = 175;
constexpr UiRect kMapSquare{-87.5f, -87.5f, kSquare, kSquare, 2, 2};
// Larger than the map on purpose of the clamp in airstrike_click_fraction: a click in the margin
// picks the nearest map edge.
constexpr UiRect kClickSquare{-200, -200, 400, 400, 2, 2};
constexpr float kStrikeRadius = 540;  // inches

// std::clamp would hand a NaN straight back, so it is turned into 0 first.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void icon(HudPainter& p, std::string_view image, glm::vec2 at, float side, float turn) {
  hud_draw_image(p, image, UiRect{at.x - side / 2, at.y - side / 2, side, side, 2, 2}, {1, 1, 1, 1}, std::nullopt,
                 turn, true);
}

// The fraction is not clamped, so a pawn beyond the map's edge is placed outside the square.
glm::vec2 square_point(const Minimap& m, glm::vec3 metres) {
  const glm::vec2 f = map_fraction(m, metres);
  return {-87.5f + kSquare * f.x, -87.5f + kSquare * f.y};
}

}  // namespace

glm::vec2 map_fraction(const Minimap& m, glm::vec3 metres) {
  const glm::vec2 d = harnak_inches(metres) - glm::vec2(m.northwest[0], m.northwest[1]);
  // Projects the offset from the north-west corner onto the map's axes. v is negated because it
  // grows southwards: on an unturned 5400-inch map with its corner at the origin, inches (1350,
  // -4050) give (0.25, 0.75).
  const float u = (m.east[0] * d.x + m.east[1] * d.y) / m.size[0];
  const float v = -(m.north[0] * d.x + m.north[1] * d.y) / m.size[1];
  return {u, v};
}

glm::vec2 map_spot(const Minimap& m, float u, float v) {
  u = unit(u);
  v = unit(v);
  // Walks from the corner along east by u and against north by v. The result's second part is
  // engine z, the negated map y: on that same map (0.5, 0.5) is inches (2700, -2700), or (68.58,
  // 68.58) metres.
  const float x = m.northwest[0] + u * m.size[0] * m.east[0] - v * m.size[1] * m.north[0];
  const float y = m.northwest[1] + u * m.size[0] * m.east[1] - v * m.size[1] * m.north[1];
  return {x * 0.0254f, -y * 0.0254f};
}

float map_angle(const Minimap& m) { return std::atan2(m.north[1], m.north[0]); }

float map_icon_turn(float r, float yaw) {
  const float q = yaw + std::numbers::pi_v<float> / 2;
  // The sine and cosine do the wrapping, so a yaw that has built up several turns gives the same
  // angle. On an unturned map r is a quarter turn, so yaw 0 leaves the icon upright.
  return r - std::atan2(std::sin(q), std::cos(q));
}

void draw_airstrike_map(HudPainter& p, const Minimap& m, const AirstrikeMapView& view) {
  // Above 0.5 the panel look is drawn, otherwise the classic border and prompt. The map image,
  // ring and icon places are shared.
  const bool panel = tune::get(tunable::kAirstrikeMapStyle) > 0.5f;
  const Colour accent{tune::get(tunable::kAirstrikeMapAccentRed), tune::get(tunable::kAirstrikeMapAccentGreen),
                      tune::get(tunable::kAirstrikeMapAccentBlue), 1};
  const auto with_alpha = [](Colour c, float a) {
    c[3] = a;
    return c;
  };
  if (panel) {
    hud_draw_fill(p, UiRect{0, 0, 640, 480, 4, 4}, {0, 0, 0, tune::get(tunable::kAirstrikeMapDim)});
    hud_draw_frame(p, UiRect{-97.5f, -131.5f, 195, 251, 2, 2}, {0.02f, 0.03f, 0.035f, 0.88f}, 0.6f, with_alpha(accent, 0.5f));
    // Two thin bars for each corner of the frame above, worked out from its edges: 97.5 - 14 =
    // 83.5 and 119.5 - 1.6 = 117.9. A change to the frame's size has to be carried over here.
    constexpr UiRect kCorners[] = {{-97.5f, -131.5f, 14, 1.6f, 2, 2}, {-97.5f, -131.5f, 1.6f, 14, 2, 2},
                                   {83.5f, -131.5f, 14, 1.6f, 2, 2},  {95.9f, -131.5f, 1.6f, 14, 2, 2},
                                   {-97.5f, 117.9f, 14, 1.6f, 2, 2},  {-97.5f, 105.5f, 1.6f, 14, 2, 2},
                                   {83.5f, 117.9f, 14, 1.6f, 2, 2},   {95.9f, 105.5f, 1.6f, 14, 2, 2}};
    for (const UiRect& r : kCorners) hud_draw_fill(p, r, accent);
    hud_draw_label(p, "AIRSTRIKE", -87.5f, -114.5f, 2, 2, 20, 2, {1, 1, 1, 1}, 0, true);
    hud_draw_label(p, "SELECT LOCATION", 87.5f, -114.5f, 2, 2, 9, 1, accent, 1, true);
    hud_draw_label(p, "CLICK  call in      RIGHT CLICK  cancel", 0, 108.5f, 2, 2, 8.5f, 1, {0.8f, 0.8f, 0.8f, 0.9f},
                   0.5f, true);
  }
  hud_draw_image(p, m.material, kMapSquare, {1, 1, 1, 1}, std::nullopt, 0, true);
  if (panel) hud_draw_frame(p, kMapSquare, {0, 0, 0, 0}, 0.6f, with_alpha(accent, 0.7f));
  // The strike's ring under the cursor, drawn to the map's scale.
  const draw::PlacedRect sq = ui_rect_to_screen(p.map, kMapSquare);
  if (view.cursor && view.cursor->x >= sq.x && view.cursor->x <= sq.x + sq.w && view.cursor->y >= sq.y &&
      view.cursor->y <= sq.y + sq.h) {
    // The cursor and square are already in view pixels, so the radius is scaled into them as well:
    // 540 of 5400 inches on a 175-pixel square is 17.5.
    const float r = sq.w * kStrikeRadius / m.size[0];
    hud_draw_image(p, "map_artillery_selector", UiRect{view.cursor->x - r, view.cursor->y - r, 2 * r, 2 * r, 5, 5},
                   {1, 1, 1, 1}, std::nullopt, 0, true);
  }
  const float r = map_angle(m);
  // In free-for-all a shared side does not make a team-mate, so no other pawn is shown.
  if (!view.free_for_all)
    for (const AirstrikeMapPawn& pw : view.pawns) {
      // The viewer is in the list too and is recognised by standing within a centimetre of the
      // view's player; his own icon follows below.
      if (pw.side != view.side || pw.dead || glm::distance(pw.position, view.player) <= 0.01f) continue;
      icon(p, panel ? "tarnwick_mmicon_friendly_100_100" : "compassping_friendly", square_point(m, pw.position), 16,
           map_icon_turn(r, pw.yaw));
    }
  icon(p, panel ? "tarnwick_mmicon_player_100_100" : "compassping_player", square_point(m, view.player), 18,
       map_icon_turn(r, view.yaw));
  if (!panel) {
    hud_draw_image(p, "map_border", UiRect{-200, -200, 400, 400, 2, 2}, {1, 1, 1, 1}, std::nullopt, 0, true);
    hud_draw_text(
        p, panel_localized(p.content, "PLATFORM_PRESS_TO_SET_AIRSTRIKE", "Press Fire to set Air Strike location"), 0,
        -160, 2, 2, 19.2f, 0, {1, 1, 1, 1}, 0.5f, true);
  }
}

void hud_airstrike_map(HudPainter& p, const HudInputs& in) {
  if (in.slot != 0 || in.switches.campaign || !in.minimap || !in.player || in.switches.laptop_up || !in.world) return;
  const eng::World& world = *in.world;
  if (!world.try_resource<killstreaks::airstrike::Selecting>()) return;
  AirstrikeMapView view;
  view.player = in.player->position;
  view.yaw = in.player->yaw;
  view.side = in.player->team;
  view.free_for_all = in.switches.mode == match::kFreeForAll;
  for (auto [e, pawn, tf, angles] : world.query<const combat::Pawn, const eng::Transform, const movement::ViewAngles>())
    view.pawns.push_back({static_cast<std::uint8_t>(pawn.team), world.has<movement::Dead>(e), tf.translation, angles.yaw});
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    const auto at = w.cursor_position();
    // Leaving the loop here only drops the cursor: the map is still drawn, without its ring.
    if (!at || at->x < 0 || at->y < 0 || at->x >= static_cast<float>(w.size.x) || at->y >= static_cast<float>(w.size.y))
      break;
    // Window size and cursor are compared before scaling; then a factor of 2 turns 800 into 400. A
    // factor of zero or less counts as 1, which avoids dividing by zero.
    const float k = w.scale_factor > 0 ? w.scale_factor : 1.0f;
    view.cursor = *at / k;
    break;
  }
  draw_airstrike_map(p, *in.minimap, view);
  if (in.airstrike_map_drawn) *in.airstrike_map_drawn = true;
}

std::optional<glm::vec2> airstrike_click_fraction(const ScreenMap& map, glm::vec2 cursor) {
  const draw::PlacedRect click = ui_rect_to_screen(map, kClickSquare);
  // The right and bottom borders count as outside, and the negated test also turns away a NaN
  // cursor.
  if (!(cursor.x >= click.x && cursor.x < click.x + click.w && cursor.y >= click.y && cursor.y < click.y + click.h))
    return std::nullopt;
  const draw::PlacedRect sq = ui_rect_to_screen(map, kMapSquare);
  return glm::vec2(unit((cursor.x - sq.x) / sq.w), unit((cursor.y - sq.y) / sq.h));
}

void airstrike_map_click(eng::World& world) {
  if (player::laptop_screen::laptop_screen_on(world)) return;
  const auto* selecting = world.try_resource<killstreaks::airstrike::Selecting>();
  const auto* minimap = world.try_resource<Minimap>();
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  if (!selecting || !minimap || !mouse) return;
  const eng::Entity pawn = selecting->pawn;
  // Tested before the left button, so pressing both in one frame cancels.
  if (mouse->just_pressed(eng::MouseButton::right())) {
    world.commands().remove_resource<killstreaks::airstrike::Selecting>();
    return;
  }
  if (!mouse->just_pressed(eng::MouseButton::left())) return;
  std::optional<glm::vec2> cursor;
  // A placeholder layout: whenever a cursor is found below, the window's real one replaces it.
  ScreenMap map = screen_map(640, 480);
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    const auto at = w.cursor_position();
    if (!at || at->x < 0 || at->y < 0 || at->x >= static_cast<float>(w.size.x) || at->y >= static_cast<float>(w.size.y))
      break;
    const float k = w.scale_factor > 0 ? w.scale_factor : 1.0f;
    cursor = *at / k;
    map = screen_map(static_cast<float>(w.size.x) / k, static_cast<float>(w.size.y) / k);
    break;
  }
  if (!cursor) return;
  const auto f = airstrike_click_fraction(map, *cursor);
  // A click outside the square, or a pawn that can't take the call, leaves the selection open for
  // another try.
  if (!f || !airstrike_call_at(world, pawn, *minimap, *f)) return;
  world.commands().remove_resource<killstreaks::airstrike::Selecting>();
}

bool airstrike_call_at(eng::World& world, eng::Entity pawn, const Minimap& minimap, glm::vec2 fraction) {
  const auto* tf = world.get<eng::Transform>(pawn);
  // Checked before anything is written, so a false result leaves the pawn's input untouched.
  if (!tf || !world.has<killstreaks::HardpointInput>(pawn)) return false;
  const glm::vec2 spot = map_spot(minimap, fraction.x, fraction.y);
  const glm::vec3 target = killstreaks::ground_point_below(world, spot.x, spot.y, tf->translation.y);
  auto* input = world.get_mut<killstreaks::HardpointInput>(pawn);
  // Target, press and kind together form the request; nothing is launched here.
  input->target = target;
  input->pressed = true;
  input->kind = killstreaks::StreakKind::Airstrike;
  return true;
}

}  // namespace ui::hud
