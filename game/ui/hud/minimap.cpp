/*
 * Draws the minimap's frame, heading tape, blips and sweep through the HUD painter, and returns a
 * view that describes the map picture itself. World positions become inches on a ground plane,
 * then offsets from the player along the map's east and south axes, turned and scaled so that the
 * edges lie at -1 and 1. Orientation and frame are worked out first, because each later projection
 * and blip depends on them. Marks outside the rounded shape are dropped, not pinned to the rim.
 * Nearly all sizes, colours and times are read from the tuning store on each draw.
 */
#include "game/ui/hud/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "game/modes/objectives.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/modern/sprites.hpp"
#include "game/ui/hud/objectives.hpp"
#include "game/ui/hud/tunables.hpp"

namespace ui::hud {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
float dot(glm::vec2 a, std::array<float, 2> b) { return a.x * b[0] + a.y * b[1]; }
glm::vec2 v2(std::array<float, 2> a) { return {a[0], a[1]}; }
// Unit vector in the plane of harnak_inches, where the second axis is -z: yaw 0 gives (0, 1), and
// a positive yaw turns it towards -x.
glm::vec2 facing_of(float yaw) { return {std::cos(yaw + kPi / 2), std::sin(yaw + kPi / 2)}; }

// A direction (no translation) in compass space, for angles.
glm::vec2 compass_direction(const Minimap& m, const MinimapOrientation& o, glm::vec2 dir) {
  // The same turn as in minimap_project without offset and range, so angles and positions agree.
  // With north up o.d is (0, -1), and the result is simply (east, south), x to the right and y
  // down.
  const float e = dot(dir, m.east), s = -dot(dir, m.north);
  return {-e * o.d.y + s * o.d.x, -e * o.d.x - s * o.d.y};
}

// The size and tint keys of each kind of blip.
struct BlipTunables {
  // Must match the kind names picked in hud_minimap_blips, which dereferences the lookup result
  // without a check.
  std::string_view kind;
  const tune::Tunable *size, *red, *green, *blue;
};
constexpr BlipTunables kBlipTunables[] = {
    {"player", &tunable::kMinimapPlayerSize, &tunable::kMinimapPlayerRed, &tunable::kMinimapPlayerGreen,
     &tunable::kMinimapPlayerBlue},
    {"friendly", &tunable::kMinimapFriendlySize, &tunable::kMinimapFriendlyRed, &tunable::kMinimapFriendlyGreen,
     &tunable::kMinimapFriendlyBlue},
    {"enemy", &tunable::kMinimapEnemySize, &tunable::kMinimapEnemyRed, &tunable::kMinimapEnemyGreen,
     &tunable::kMinimapEnemyBlue},
};
const BlipTunables* blip_tunables(std::string_view kind) {
  for (const BlipTunables& b : kBlipTunables)
    if (b.kind == kind) return &b;
  return nullptr;
}

// Reads the keys so the tuning file lists them, and discards them.
void register_minimap_keys() {
  // Many of these keys are otherwise read only when a matching mark is drawn, such as the enemy
  // colours when an enemy shows.
  for (const BlipTunables& b : kBlipTunables)
    for (const tune::Tunable* t : {b.size, b.red, b.green, b.blue}) tune::get(*t);
  tune::get(tunable::kMinimapFriendlies);
  tune::get(tunable::kMinimapShowEnemies);
  tune::get(tunable::kMinimapEnemyPingTime);
  tune::get(tunable::kMinimapUavPingTime);
  tune::get(tunable::kMinimapGlow);
  tune::get(tunable::kMinimapGlowSize);
  tune::get(tunable::kMinimapHdIcons);
}
}  // namespace

// Drops the height and flips z, so that both map axes are in inches: x 1 and z -1 become about
// (39.37, 39.37).
glm::vec2 harnak_inches(glm::vec3 metres) { return {metres.x / 0.0254f, metres.z / -0.0254f}; }

// The sprite-sheet look has a fixed frame; the other takes size and place from the tuning store.
MinimapFrame minimap_frame(bool modern) {
  MinimapFrame f;
  if (modern) {
    f.x = f.y = 12.054545f;
    f.w = 103.8909f;
    f.h = 101.8909f;
  } else {
    // The lower bound keeps the width above zero, which matters because the outline is later
    // divided by half of it.
    f.w = f.h = std::max(tune::get(tunable::kMinimapSize), 10.0f);
    f.x = tune::get(tunable::kMinimapX);
    f.y = tune::get(tunable::kMinimapY);
  }
  f.centre = {f.x + f.w / 2, f.y + f.h / 2};
  f.half = {f.w / 2, f.h / 2};
  // Scale of the decorations against a frame 102 units high: a size of 204 doubles them.
  f.k = f.h / 102;
  return f;
}

MinimapOrientation minimap_orientation(const Minimap& m, float yaw, bool rotate) {
  MinimapOrientation o;
  const float a = yaw + kPi / 2;
  const glm::vec2 f{std::cos(a), std::sin(a)};
  o.facing = f;
  // Chooses the direction that points up on the map, the player's facing when it rotates and north
  // otherwise. o.d then holds its east and south parts.
  const glm::vec2 map_facing = rotate ? f : v2(m.north);
  o.d = {dot(map_facing, m.east), -dot(map_facing, m.north)};
  // Clockwise turn from north as a fraction of a full circle. With north at (0, 1), a yaw of -pi/2
  // faces east and gives 0.25.
  float h = (std::atan2(m.north[1], m.north[0]) - a) / (2 * kPi);
  h -= std::floor(h);
  // For a tiny negative h, subtracting the floor can round up to exactly 1, which would leave the
  // range from 0 to below 1.
  if (h >= 1) h = 0;
  o.heading = h;
  return o;
}

glm::vec2 minimap_project(const Minimap& m, const MinimapOrientation& o, float range, glm::vec2 point,
                          glm::vec2 player) {
  // Working from the player puts them at (0, 0). With north up and a range of 1000, a point 500
  // inches to the east lands at (0.5, 0).
  const glm::vec2 r = point - player;
  const float e = dot(r, m.east), s = -dot(r, m.north);
  return glm::vec2{-e * o.d.y + s * o.d.x, -e * o.d.x - s * o.d.y} / range;
}

bool minimap_inside(glm::vec2 p, float round) {
  // Signed distance to a square from -1 to 1 whose corners have radius round, where 0 is a plain
  // square and 1 a circle. The point (0.8, 0.8) gives -0.2 and is inside the square, but about
  // 0.13 and outside the circle.
  const glm::vec2 g{std::abs(p.x) - (1 - round), std::abs(p.y) - (1 - round)};
  const glm::vec2 pos{std::max(g.x, 0.0f), std::max(g.y, 0.0f)};
  const float sd = std::sqrt(pos.x * pos.x + pos.y * pos.y) + std::min(std::max(g.x, g.y), 0.0f) - round;
  return sd <= 0;
}

// Angle clockwise from up, with y pointing down: (0, -1) gives 0 and (1, 0) gives pi/2.
float compass_angle(glm::vec2 p) { return std::atan2(p.x, -p.y); }

std::vector<std::array<float, 2>> heading_tape_pieces(float heading) {
  std::vector<std::array<float, 2>> out;
  // The tape shows half a turn centred on the heading. It is cut at whole numbers, where the
  // picture starts over: heading 0.1 gives -0.15 to 0 and 0 to 0.35.
  const float u0 = heading - 0.25f, u1 = u0 + 0.5f;
  // The small margin stops rounding from adding a sliver of a piece at the right end.
  for (float u = u0; u < u1 - 0.00001f;) {
    const float end = std::min(std::floor(u) + 1, u1);
    out.push_back({u, end});
    u = end;
  }
  return out;
}

float uav_reveal_time(float start, float sweep_time, float py) { return start + sweep_time * (py + 1) / 2; }

Rgb hud_minimap_tint(std::string_view kind) {
  const BlipTunables* b = blip_tunables(kind);
  // Names without tuning keys stay untinted.
  if (!b) return {1, 1, 1};
  return {tune::get(*b->red), tune::get(*b->green), tune::get(*b->blue)};
}

void hud_minimap_blips(HudPainter& p, const BlipContext& ctx, std::string_view image, float px, float py, float size,
                       float rotation, float alpha) {
  // Stays empty for other images, such as objective icons, which keep their own name, white colour
  // and the size argument. The three known kinds ignore that argument, so callers pass 0 for them.
  std::string_view kind;
  if (image == "compassping_enemy") kind = "enemy";
  else if (image == "compassping_friendly") kind = "friendly";
  else if (image == "compassping_player") kind = "player";
  const float kk = ctx.width / 102;
  // px and py run from -1 to 1 across the frame, as minimap_project returns them.
  const glm::vec2 at = ctx.centre + glm::vec2(px, py) * ctx.half;
  Colour colour{1, 1, 1, alpha};
  std::string name(image);
  float side = size * kk;
  if (!kind.empty()) {
    const Rgb tint = hud_minimap_tint(kind);
    colour = {tint[0], tint[1], tint[2], alpha};
    // The sprite-sheet look draws the marks from its sheet, at fixed sides.
    if (ctx.modern) {
      const bool enemy = kind == "enemy", friendly = kind == "friendly";
      const std::string_view sprite = enemy ? "enemy_blip" : friendly ? "friendly_arrow" : "player_arrow";
      const float s = enemy ? 6.0f : friendly ? 8.0f : 11.0f;
      ui::hud::modern::hud_draw_sprite(p, sprite, {at.x - s / 2, at.y - s / 2, s, s, 1, 1}, colour, rotation, true);
      return;
    }
    side = kk * tune::get(*blip_tunables(kind)->size);
    if (tune::get(tunable::kMinimapHdIcons) > 0.5f) {
      // Glow values are clamped and cut to hundredths before they enter the name, which bounds how
      // many different icon names tuning can ask for.
      const auto g = static_cast<long long>(100 * std::clamp(tune::get(tunable::kMinimapGlow), 0.0f, 3.0f));
      const auto s = static_cast<long long>(100 * std::clamp(tune::get(tunable::kMinimapGlowSize), 0.0f, 1.2f));
      name = fmt::format("tarnwick_mmicon_{}_{}_{}", kind, g, s);
    }
  }
  hud_draw_image(p, name, {at.x - side / 2, at.y - side / 2, side, side, 1, 1}, colour, std::nullopt, rotation, true);
}

MinimapView hud_minimap_draw(HudPainter& p, const Minimap& m, const MinimapInputs& in) {
  // Comes before the branches below, so the keys are read whatever this frame draws.
  register_minimap_keys();
  const MinimapFrame fr = minimap_frame(in.modern);
  // The lower bound keeps the division by range in minimap_project finite.
  const float range = std::max(tune::get(tunable::kMinimapRange), 50.0f);
  const float round = std::clamp(tune::get(tunable::kMinimapRound), 0.0f, 1.0f);
  const MinimapOrientation o = minimap_orientation(m, in.yaw, in.rotate);
  const glm::vec2 player = harnak_inches(in.player);
  const BlipContext ctx{fr.centre, fr.half, fr.w, in.modern};
  auto project = [&](glm::vec3 at) { return minimap_project(m, o, range, harnak_inches(at), player); };

  if (!in.modern) {
    const float frame = std::clamp(tune::get(tunable::kMinimapFrame), 0.0f, 1.0f);
    if (frame > 0)
      hud_draw_image(p, "minimap_background", {fr.x - 14 * fr.k, fr.y - 6 * fr.k, 125 * fr.k, 125 * fr.k, 1, 1},
                     {1, 1, 1, frame}, std::nullopt, 0, false);
    const float tape = std::clamp(tune::get(tunable::kMinimapHeadingTape), 0.0f, 1.0f);
    if (tape > 0) {
      hud_draw_image(p, "minimap_tickertape_background", {fr.x, fr.y - 15 * fr.k, fr.w, 14 * fr.k, 1, 1},
                     {1, 1, 1, tape}, std::nullopt, 0, true);
      const float u0 = o.heading - 0.25f;
      // Half a turn spans the frame, hence the factor 2. With a width of 100 and heading 0.1 the
      // pieces are 30 and 70 wide.
      for (const auto& [u, end] : heading_tape_pieces(o.heading)) {
        // Moves the piece into the 0 to 1 of the picture: -0.15 to 0 has base -1 and samples 0.85
        // to 1.
        const float base = std::floor(u);
        hud_draw_image(p, "minimap_tickertape_mp",
                       {fr.x + 2 * fr.w * (u - u0), fr.y - 12 * fr.k, 2 * fr.w * (end - u), 9 * fr.k, 1, 1},
                       {1, 1, 1, tape}, SubRect{u - base, 0, end - base, 1}, 0, true);
      }
    }
  }

  const bool show_enemies = in.targets || tune::get(tunable::kMinimapShowEnemies) > 0.5f;
  const bool friendlies = tune::get(tunable::kMinimapFriendlies) > 0.5f;
  for (const MinimapPawn& pawn : in.pawns) {
    // The viewer is skipped because their arrow is drawn separately at the end, at the centre.
    if (pawn.viewer || pawn.dead) continue;
    const glm::vec2 q = project(pawn.position);
    if (!minimap_inside(q, round)) continue;
    if (pawn.enemy) {
      if (show_enemies) hud_minimap_blips(p, ctx, "compassping_enemy", q.x, q.y, 0, 0, 1);
    } else if (friendlies) {
      // The pawn's facing goes through the map's own turn, so the arrow stays right whether or not
      // the map rotates. Enemy marks get no rotation.
      const float angle = compass_angle(compass_direction(m, o, facing_of(pawn.yaw)));
      hud_minimap_blips(p, ctx, "compassping_friendly", q.x, q.y, 0, angle, 1);
    }
  }
  const float enemy_ping_time = tune::get(tunable::kMinimapEnemyPingTime);
  for (const auto& [ping, dead] : in.enemy_pings) {
    if (dead) continue;
    const glm::vec2 q = project(ping.at);
    if (!minimap_inside(q, round)) continue;
    // Fades linearly with age, from 1 at the ping to 0 after the tuned time.
    hud_minimap_blips(p, ctx, "compassping_enemy", q.x, q.y, 0, 0, 1 - (in.now - ping.time) / enemy_ping_time);
  }
  // Also used for the UAV pings further down, so it is worked out even when no sweep is drawn. The
  // lower bound keeps the division by T finite.
  const float T = std::max(tune::get(tunable::kMinimapSweepTime), 0.05f);
  if (in.sweep_active && tune::get(tunable::kMinimapSweep) > 0.5f) {
    const float t = in.now - in.sweep_start;
    if (t >= 0 && t < T) {
      const float yy = t / T;
      // On a mostly round map the line is shortened to the chord of the circle: at yy 0.1 the root
      // of 1 - 0.64 gives 0.6 of the height, and at 0.5 the full height.
      const float e = round > 0.5f ? std::sqrt(std::max(1 - (2 * yy - 1) * (2 * yy - 1), 0.0f)) : 1.0f;
      const float line_x = fr.x + yy * fr.w;
      // The line loses 30 percent of its strength by the end of the sweep.
      const float A = (1 - 0.3f * yy) * tune::get(tunable::kMinimapSweepAlpha);
      const Rgb c{tune::get(tunable::kMinimapSweepRed), tune::get(tunable::kMinimapSweepGreen),
                  tune::get(tunable::kMinimapSweepBlue)};
      const float top = fr.y + (1 - e) * fr.h / 2, height = e * fr.h;
      hud_draw_image(p, "white", {line_x - 0.75f, top, 1.5f, height, 1, 1}, {c[0], c[1], c[2], A}, std::nullopt, 0,
                     true);
      // The trail is never longer than the distance already covered, so it does not stick out past
      // the left edge at the start.
      const float L = std::min(0.12f * fr.w, yy * fr.w);
      // Six strips fade away from the line, the nearest at 0.18 of its alpha and the last at a
      // sixth of that, 0.03.
      for (int j = 1; j <= 6; ++j)
        hud_draw_image(p, "white", {line_x - L * static_cast<float>(j) / 6, top, L / 6, height, 1, 1},
                       {c[0], c[1], c[2], 0.18f * A * static_cast<float>(7 - j) / 6}, std::nullopt, 0, true);
    }
  }
  const float uav_ping_time = tune::get(tunable::kMinimapUavPingTime);
  for (const TimedPoint& ping : in.uav_pings) {
    const glm::vec2 q = project(ping.at);
    if (!minimap_inside(q, round)) continue;
    const float reveal = uav_reveal_time(ping.time, T, q.y);
    if (in.now < reveal) continue;
    // Age counts from the reveal and not from the ping, so a mark starts at full alpha when it
    // first shows.
    hud_minimap_blips(p, ctx, "compassping_enemy", q.x, q.y, 0, 0, 1 - (in.now - reveal) / uav_ping_time);
  }
  if (in.objectives)
    hud_objective_icon_name(
        p, *in.objectives, in.team, project,
        [&ctx](HudPainter& painter, std::string_view name, glm::vec2 uv, float size, float rotation, float alpha) {
          // Routes objective icons through the same blip code, so they share its frame, scaling
          // and centring.
          hud_minimap_blips(painter, ctx, name, uv.x, uv.y, size, rotation, alpha);
        });
  // On a rotating map the facing is up by definition; otherwise the arrow turns to show it.
  const float player_angle = in.rotate ? 0.0f : compass_angle(compass_direction(m, o, o.facing));
  hud_minimap_blips(p, ctx, "compassping_player", 0, 0, 0, player_angle, 1);

  MinimapView view;
  const draw::PlacedRect px = ui_rect_to_screen(p.map, {fr.x, fr.y, fr.w, fr.h, 1, 1});
  view.x = px.x;
  view.y = px.y;
  view.w = px.w;
  view.h = px.h;
  view.material = m.material;
  // Measured from the northwest corner, so that the position below grows to the east and to the
  // south.
  const glm::vec2 rel = player - v2(m.northwest);
  // Position and range as fractions of the map's size: 1000 east and 3000 south on a 4000 by 4000
  // map give 0.25 and 0.75, and a range of 1000 gives 0.25.
  view.center_scale = {dot(rel, m.east) / m.size[0], -dot(rel, m.north) / m.size[1], range / m.size[0],
                       range / m.size[1]};
  view.dir_alpha = {o.d.x, o.d.y, std::clamp(tune::get(tunable::kMinimapOpacity), 0.0f, 1.0f), 0};
  // The outline is given as a share of half the frame's width, the unit in which round is measured
  // too; the last value is that half width in screen units.
  view.shape = {round, std::max(tune::get(tunable::kMinimapOutline), 0.0f) / (fr.w / 2),
                std::clamp(tune::get(tunable::kMinimapFill), 0.0f, 1.0f), px.w / 2};
  view.outline_color = {tune::get(tunable::kMinimapOutlineRed), tune::get(tunable::kMinimapOutlineGreen),
                        tune::get(tunable::kMinimapOutlineBlue), tune::get(tunable::kMinimapOutlineAlpha)};
  return view;
}

}  // namespace ui::hud
