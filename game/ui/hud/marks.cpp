/*
 * Turns hit, damage, grenade and explosive state into image rectangles for the HUD painter.
 * Nothing is kept between frames: ages come from comparing stored times with the caller's clock,
 * and positions are taken relative to the player passed in. The look, angle and range decisions
 * sit in functions that draw nothing, and the drawing functions call them first. Explosives go
 * through separate steps, a world scan, a sort with a cap, and one marker per projected pixel.
 * World positions are in metres while the ranges are in inches, so differences are divided by
 * kInch before a range is tested.
 */
#include "game/ui/hud/marks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/combat/match_rules.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/tunables.hpp"

namespace ui::hud {

namespace {
constexpr float kInch = 0.0254f;

// s runs from 0 to 1 and the result from size to 0. A cubic decay is joined by a small negative
// sine term; with size and p both 0.5 and s at 0.5 that is 0.0625 - 0.03 = 0.0325.
float pop_size(float size, float s, float p) {
  const float i = 1 - s;
  return size * i * i * i + size * 0.06f * i * -std::sin(std::numbers::pi_v<float> * s) / p;
}
}  // namespace

std::optional<HitmarkerLook> hitmarker_look(const HitTimes& t, float now) {
  const float dh = now - t.last_hit, dk = now - t.last_kill, dp = now - t.pop_time;
  // A kill counts when it is at least as recent as the last hit; the small slack absorbs float
  // error when both carry the same time. A hit at 10 with a kill at 9 stays white.
  const bool kill = dh + 0.0001f >= dk;
  const float hold = kill ? tune::get(tunable::kHitmarkerKillHold) : tune::get(tunable::kHitmarkerHold);
  const float fade = tune::get(tunable::kHitmarkerFade);
  // Rejects hits still in the future as well as expired ones. Past this test an age beyond hold
  // implies a fade above zero, so the alpha division below is sound.
  if (!(dh >= 0 && dh < hold + fade)) return std::nullopt;
  const float pop = tune::get(tunable::kHitmarkerPop);
  const float pop_time = tune::get(tunable::kHitmarkerPopTime);
  const float repop = tune::get(tunable::kHitmarkerRepop);
  const float length = tune::get(tunable::kHitmarkerLength);
  const float width = tune::get(tunable::kHitmarkerWidth);
  const float gap = tune::get(tunable::kHitmarkerGap);
  const float outline = tune::get(tunable::kHitmarkerOutline);
  const float taper = tune::get(tunable::kHitmarkerTaper);
  // Keeps the division in pop_size finite when the pop is tuned to 0.
  const float p = std::max(pop, 0.001f);
  const float pop1 = pop_size(pop, std::min(dp / pop_time, 1.0f), p);
  // A re-pop exists only when the last hit is later than the start of the pop, as with a pop at 10
  // and a hit at 10.05.
  const float pop2 = dp - dh > 0.0001f ? pop_size(repop, std::min(dh / pop_time, 1.0f), p) : 0.0f;
  // The larger pop wins, so a second hit cannot shrink a marker that is still large. Without a
  // re-pop pop2 is 0, which also cuts off the negative part of pop1.
  const float e = std::max(pop1, pop2);
  HitmarkerLook look;
  look.kill = kill;
  look.half_size = (length + gap + width + outline + 1) * (1 + e);
  look.alpha = dh < hold ? 1.0f : 1 - (dh - hold) / fade;
  // Shape values enter the image name as truncated hundredths, 2.5 as 250. Pop and alpha stay out
  // of it, so the name holds steady through the animation.
  auto whole = [](float v) { return static_cast<long long>(100 * v); };
  look.image = fmt::format("tarnwick_hitmarker_{}_{}_{}_{}_{}", whole(length), whole(width), whole(gap),
                           whole(outline), whole(taper));
  return look;
}

void hud_hitmarker(HudPainter& painter, const HitTimes& times, float ads, float now) {
  const auto look = hitmarker_look(times, now);
  if (!look) return;
  const float a = std::min(1.0f, std::max(ads, 0.0f));
  const float offset = tune::get(tunable::kHitmarkerAdsOffsetY);
  const float S = look->half_size;
  const Colour colour = look->kill ? Colour{1, 0.13f, 0.1f, look->alpha} : Colour{1, 1, 1, look->alpha};
  hud_draw_image(painter, look->image, {-S, a * offset - S, 2 * S, 2 * S, 2, 2}, colour, std::nullopt, 0, true);
}

void hud_damage_directions(HudPainter& painter, std::span<const DamageFrom> list, glm::vec3 player, float yaw,
                           float now) {
  for (const DamageFrom& d : list) {
    const float theta = mark_angle(d.source, player, yaw);
    // Full strength for 1.5 s, then a fade to 0 at 2 s: an age of 1.75 s gives 0.5. Older entries
    // go negative and are still passed to the painter.
    const float alpha = std::min(2 * (d.time + 2 - now), 1.0f);
    hud_draw_image(painter, "hit_direction",
                   {128 * std::sin(theta) - 64, -128 * std::cos(theta) - 32, 128, 64, 2, 2}, {1, 1, 1, alpha},
                   std::nullopt, theta, true);
  }
}

void hud_grenade_indicators(HudPainter& painter, std::span<const GrenadeNear> grenades, glm::vec3 player, float yaw,
                            bool hardcore) {
  for (const GrenadeNear& g : grenades) {
    if (!grenade_indicated(g, player, hardcore)) continue;
    const float theta = mark_angle(g.position, player, yaw);
    const float s = std::sin(theta), c = std::cos(theta);
    // The icon stays upright on a circle of radius 50, while the pointer further out is turned by
    // theta.
    hud_draw_image(painter, g.kind == 0 ? "grenadeicon" : "flashbangicon", {50 * s - 12.5f, -50 * c - 12.5f, 25, 25, 2, 2},
                   {1, 1, 1, 1}, std::nullopt, 0, true);
    hud_draw_image(painter, "grenadepointer", {70.5f * s - 12.5f, -70.5f * c - 6, 25, 12, 2, 2}, {1, 1, 1, 1},
                   std::nullopt, theta, true);
  }
}

void hud_explosive_marker_at(HudPainter& painter, glm::vec2 pixel) {
  const float w = std::max(painter.map.width, 1.0f), h = std::max(painter.map.height, 1.0f);
  // Width in 640-unit space that matches 14 units of height in pixels. At 1280x720 r is 10.5, and
  // both sides come to 21 pixels.
  const float r = 14 * (640 / w) * (h / 480);
  hud_draw_image(painter, "waypoint_bombsquad", {640 * pixel.x / w - r / 2, 480 * pixel.y / h - 7, r, 14, 4, 4},
                 {1, 1, 1, 1}, std::nullopt, 0, true);
}

float mark_angle(glm::vec3 source, glm::vec3 player, float yaw) {
  // Flattens the offset to the ground plane with -z as the second axis; height plays no part.
  const float dx = (source.x - player.x) / kInch, dy = (player.z - source.z) / kInch;
  const float fx = std::cos(yaw + std::numbers::pi_v<float> / 2), fy = std::sin(yaw + std::numbers::pi_v<float> / 2);
  // Cross and dot product with the facing vector. For yaw 0 and a source at +x the dot is about 0
  // and the cross positive, giving pi/2.
  return std::atan2(dx * fy - dy * fx, dx * fx + dy * fy);
}

bool grenade_indicated(const GrenadeNear& g, glm::vec3 player, bool hardcore) {
  if (g.excluded) return false;
  const glm::vec3 d = (g.position - player) / kInch;
  // Height counts here, unlike in the explosives scan, which limits it separately.
  const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (g.kind == 0) return !hardcore && dist <= 250;
  if (g.kind == 1) return dist <= 500;
  return false;
}

std::vector<NearExplosive> hud_explosives_near(const eng::World& world, glm::vec3 viewer, eng::Entity viewer_entity,
                                               match::Team viewer_team) {
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  std::vector<NearExplosive> out;
  for (auto [e, ex, tf] : world.query<explosives::Explosive, eng::GlobalTransform>()) {
    if (ex.weapon != "claymore_mp" && ex.weapon != "c4_mp") continue;
    if (ex.owner == viewer_entity) continue;
    const combat::Pawn* owner = world.get<combat::Pawn>(ex.owner);
    // An owner without a pawn has no team to compare, so the charge is skipped even in
    // free-for-all.
    if (!owner) continue;
    if (!ffa && owner->team == viewer_team) continue;
    const glm::vec3 at = tf.translation();
    const glm::vec3 d = (at - viewer) / kInch;
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (horizontal > 512 || std::abs(d.y) > 128) continue;
    out.push_back({horizontal, at});
  }
  return out;
}

std::vector<NearExplosive> nearest_explosives(std::vector<NearExplosive> found) {
  // Stable, so charges at equal distance keep their query order and the cut at four does not
  // depend on the sort.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
  if (found.size() > 4) found.resize(4);
  return found;
}

}  // namespace ui::hud
