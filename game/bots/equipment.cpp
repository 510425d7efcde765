/*
 * Runs the bots' claymore avoidance, helicopter spotting and inventory item, and works out the aim
 * and buttons that follow from them. bot_equipment gathers explosives and helicopters once, then
 * for each bot refreshes heli_target and the avoidance cones and hands the inventory item to
 * equipment_step. That function is a state machine kept in the Bot: an order moves Idle to Using,
 * a drop in ammunition moves Using to Used, and a timer leads back to Idle. equipment_aim answers
 * while a phase other than Idle lasts and heli_aim only in Idle, so the two never steer the view
 * together. heli_target must be written before equipment_step, which picks a rocket order by it.
 */
#include "game/bots/equipment.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"
#include "game/bots/switches.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/killstreaks/records/helicopter.hpp"
#include "game/bots/aim.hpp"
#include "game/bots/nav.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace bots {


namespace {
constexpr float kClaymoreSpacing = 12.7f;  // 500 in
constexpr float kClaymorePitch = -0.4363f;  // 25 degrees down
// Seconds counted from equip_since, in Using and Used alike.
constexpr float kOrderTimeout = 6.0f;

// Yaw 0 looks along -z and grows towards -x, hence the two negated arguments; pitch is positive
// upwards. A point 5 m along -x gives atan2(5, 0), a quarter turn.
glm::vec3 towards_angles(glm::vec3 from, glm::vec3 to, float& yaw, float& pitch) {
  const glm::vec3 d = to - from;
  yaw = std::atan2(-d.x, -d.z);
  pitch = std::atan2(d.y, std::hypot(d.x, d.z));
  return d;
}
}  // namespace

std::string equipment_order_text(const EquipmentOrder& o) {
  switch (o.kind) {
    case EquipmentOrder::Kind::Claymore: return fmt::format("Claymore({:.2f}, {:.2f})", o.yaw, o.pitch);
    case EquipmentOrder::Kind::Rocket: return fmt::format("Rocket({}v{})", o.target.index, o.target.generation);
    case EquipmentOrder::Kind::RocketHeli: return "RocketHeli";
    case EquipmentOrder::Kind::C4: return fmt::format("C4({:.2f}, {:.2f})", o.yaw, o.pitch);
  }
  return "?";
}

// The draw comes last, so a bot without a fitting target takes nothing from the random sequence
// the bots share.
bool rocket_at_target_roll(const Bot& bot, glm::vec3 feet, BotRng& rng) {
  if (bot.engagement != Engagement::Engaged) return false;
  auto it = bot.threats.find(bot.target);
  if (it == bot.threats.end() || !it->second.visible || !it->second.spotted) return false;
  const float d = glm::distance(feet, it->second.pos);
  // The near end counts and the far end does not: 15.24 passes, 63.5 fails. The negated form also
  // refuses a distance that is not a number.
  if (!(d >= 15.24f && d < 63.5f)) return false;
  return rng.unit() < 0.15f;
}

std::optional<eng::Entity> nearest_hidden_enemy_for_c4(const Bot& bot, glm::vec3 feet, float now) {
  std::optional<eng::Entity> best;
  float best_d = 0.0f;
  for (const auto& [e, t] : bot.threats) {
    // An enemy last known at 9.0 still counts at 12.9 but not at 13.0.
    if (t.visible || !(now - t.known_at < 4.0f)) continue;
    const float d = glm::distance(feet, t.pos);
    if (!(d >= 7.62f && d < 22.86f)) continue;
    if (!best || d < best_d) {
      best = e;
      best_d = d;
    }
  }
  return best;
}

// A returned 0 asks for the way back to slot 0, while an empty result asks for no switch at all.
// The order's whole state lives in the Bot, so this has to run every frame for the timers and the
// in-hand flag to stay current.
std::optional<std::size_t> equipment_step(Bot& bot, const InventoryItem& item, const EquipmentContext& ctx, BotRng& rng,
                                          bool* given) {
  if (given) *given = false;
  const float now = ctx.now;
  if (bot.equip_phase != EquipPhase::Idle) {
    bot.equip_in_hand = item.in_hand;
    bot.equip_detonate = false;
    // Use is recognised by the ammunition falling below the count noted when the order was given:
    // 1 then and 0 now means fired or placed.
    if (bot.equip_phase == EquipPhase::Using && item.ammo < bot.equip_ammo_before) {
      bot.equip_phase = EquipPhase::Used;
      bot.equip_used_at = now;
    }
    bool ends = now - bot.equip_since > kOrderTimeout;
    if (bot.equip_phase == EquipPhase::Used) {
      const float since = now - bot.equip_used_at;
      if (bot.equip_order.kind == EquipmentOrder::Kind::C4) {
        // C4 is detonated between 1.4 s and 1.6 s after the throw, and only with the item in hand.
        // Thrown at 11.0, it is set off at 12.5 and the order ends at 12.7.
        if (since > 1.4f) bot.equip_detonate = item.in_hand;
        ends = ends || since > 1.6f;
      } else {
        ends = ends || since > 0.4f;
      }
    }
    if (ends) {
      // equip_detonate can still be true here, as the last C4 frame sets it before ending.
      // equipment_aim ignores it in Idle, and the next order clears it.
      bot.equip_phase = EquipPhase::Idle;
      return std::size_t{0};
    }
    // Asks again while the item is not the live slot and no switch is running, so a request that
    // had no effect is repeated.
    if (bot.equip_phase == EquipPhase::Using && !item.in_hand && !item.current && item.switch_done) return item.slot;
    return std::nullopt;
  }
  // Without an order the item does not stay out. This stands before the ammunition test, so an
  // emptied launcher is put away too.
  if (item.current && item.switch_done) return std::size_t{0};
  if (item.ammo == 0 || now < bot.next_equip_check) return std::nullopt;
  // Set before anything is decided, so a refusal also costs the half second: after a look at 3.0
  // the next comes at 3.5.
  bot.next_equip_check = now + 0.5f;
  // Holds back claymores and C4 but not rockets, which are meant for enemies in sight.
  bool busy = false;
  for (const auto& [e, t] : bot.threats)
    if (t.visible && t.spotted) busy = true;
  std::optional<EquipmentOrder> order;
  if (item.name == "rpg_mp") {
    if (bot.heli_target) {
      order = EquipmentOrder{.kind = EquipmentOrder::Kind::RocketHeli, .target = {}};
    } else if (rocket_at_target_roll(bot, ctx.feet, rng)) {
      order = EquipmentOrder{.kind = EquipmentOrder::Kind::Rocket, .target = bot.target};
    }
  } else if (item.name == "claymore_mp") {
    const bool holding = bot.behaviour == Behaviour::Hold || bot.behaviour == Behaviour::Post;
    // Without an earlier claymore any place will do. Otherwise 10 m from the last is refused and
    // 13 m accepted.
    const bool spaced = !bot.last_claymore_at || !(glm::distance(*bot.last_claymore_at, ctx.feet) <= kClaymoreSpacing);
    if (holding && !busy && !bot.destination && ctx.route_point && spaced) {
      EquipmentOrder o{.kind = EquipmentOrder::Kind::Claymore, .target = {}};
      // Only the yaw follows the route, so without a route point there is nothing to face and no
      // claymore is ordered.
      o.yaw = std::atan2(-(ctx.route_point->x - ctx.eye.x), -(ctx.route_point->z - ctx.eye.z));
      o.pitch = kClaymorePitch;
      order = o;
    }
  } else if (item.name == "c4_mp" && !busy) {
    if (auto target = nearest_hidden_enemy_for_c4(bot, ctx.feet, now)) {
      // Aggression 0.5 gives a chance of 0.05 + 0.08 = 0.13 at each look. The draw is taken before
      // the arc is solved, so a failed draw spares that work.
      if (rng.unit() < bot.personality.aggression * 0.1f + 0.08f && ctx.arc) {
        const glm::vec3 at = bot.threats.at(*target).pos + glm::vec3(0.0f, 0.2032f, 0.0f);
        if (auto arc = ctx.arc(ctx.eye, at, ctx.c4_speed, ctx.c4_speed_up)) {
          EquipmentOrder o{.kind = EquipmentOrder::Kind::C4, .target = {}};
          o.yaw = arc->yaw;
          o.pitch = arc->pitch;
          order = o;
        }
      }
    }
  }
  if (!order) return std::nullopt;
  // The place is noted as the order is given, before anything has been put down.
  if (order->kind == EquipmentOrder::Kind::Claymore) bot.last_claymore_at = ctx.feet;
  bot.equip_phase = EquipPhase::Using;
  bot.equip_order = *order;
  bot.equip_since = now;
  bot.equip_ammo_before = item.ammo;
  bot.equip_in_hand = false;
  bot.equip_detonate = false;
  if (given) *given = true;
  return item.slot;
}

std::optional<EquipmentAim> equipment_aim(const Bot& bot, glm::vec3 eye, glm::vec2 view, float now) {
  if (bot.equip_phase == EquipPhase::Idle) return std::nullopt;
  EquipmentAim out;
  // The early returns below keep these values, so the buttons stay released unless the detonator
  // is asked for.
  out.ads = bot.equip_detonate;
  out.fire = bot.equip_detonate;
  float yaw = bot.equip_order.yaw, pitch = bot.equip_order.pitch;
  switch (bot.equip_order.kind) {
    case EquipmentOrder::Kind::Rocket: {
      auto it = bot.threats.find(bot.equip_order.target);
      // With the target forgotten there is no look and no shot; the order runs on until
      // equipment_step ends it.
      if (it == bot.threats.end()) return out;
      towards_angles(eye, it->second.predicted(now) + glm::vec3(0.0f, 1.016f, 0.0f), yaw, pitch);
      break;
    }
    case EquipmentOrder::Kind::RocketHeli:
      if (!bot.heli_target) return out;
      towards_angles(eye, *bot.heli_target, yaw, pitch);
      break;
    default: break;
  }
  // Once used, the item no longer steers the view, and only the detonator buttons are passed on.
  if (bot.equip_phase != EquipPhase::Using) return out;
  out.yaw = yaw;
  out.pitch = pitch;
  const float err = std::hypot(wrap_angle(yaw - view.x), pitch - view.y);
  // Both errors count together: 0.03 in yaw and in pitch make 0.042 and fire, 0.04 in each make
  // 0.057 and do not.
  out.fire = bot.equip_in_hand && err < 0.05f;
  return out;
}

std::optional<glm::vec3> nearest_visible_enemy_heli(std::span<const HeliSighting> helis, eng::Entity self,
                                                    std::uint8_t team, bool ffa, glm::vec3 eye,
                                                    const std::function<bool(glm::vec3, glm::vec3, float)>& clear) {
  std::optional<glm::vec3> best;
  float best_d = 0.0f;
  for (const HeliSighting& h : helis) {
    if (h.owner == self || (!ffa && h.team == team)) continue;
    const glm::vec3 aim = h.origin - glm::vec3(0.0f, 2.794f, 0.0f);
    const glm::vec3 d = aim - eye;
    const float len = glm::length(d);
    if (!(len <= 101.6f)) continue;
    // Within 3.048 m no ray length is left, so the helicopter counts untested, and the division is
    // never reached with length 0.
    if (len > 0.0f && len - 3.048f > 0.0f && !clear(eye, d / len, len - 3.048f)) continue;
    if (!best || len < best_d) {
      best = aim;
      best_d = len;
    }
  }
  return best;
}

std::optional<HeliAim> heli_aim(Bot& bot, glm::vec3 eye, glm::vec2 view, float now, BotRng& rng) {
  if (!bot.heli_target || bot.equip_phase != EquipPhase::Idle || bot.throw_phase != ThrowPhase::Idle)
    return std::nullopt;
  for (const auto& [e, t] : bot.threats)
    if (t.visible && t.spotted && glm::distance(t.pos, eye) <= 38.1f) return std::nullopt;
  const glm::vec3 d = *bot.heli_target - eye;
  HeliAim out;
  out.yaw = std::atan2(-d.x, -d.z);
  out.pitch = std::atan2(d.y, std::hypot(d.x, d.z));
  const float dist = glm::length(d);
  // Twice the angle that 3.81 m fills at this distance, about 0.13 rad at 56.6 m. The floor of
  // 2.54 m keeps the divisor above zero when the helicopter is at the eye.
  out.tolerance = 2.0f * std::atan(3.81f / std::max(dist, 2.54f));
  out.ads = dist > 30.48f;
  // A burst lasts 0.3 s to 0.8 s and the pause after it 0.2 s to 0.5 s. The pause is counted from
  // the burst's end, so burst_until must be set first.
  if (now >= bot.burst_until && now >= bot.next_burst_at) {
    bot.burst_until = now + 0.3f + 0.5f * rng.unit();
    bot.next_burst_at = bot.burst_until + 0.2f + 0.3f * rng.unit();
  }
  if (now < bot.burst_until)
    out.fire = std::hypot(wrap_angle(out.yaw - view.x), out.pitch - view.y) < out.tolerance;
  return out;
}

void bot_equipment(eng::World& world) {
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
  const auto* switches = world.try_resource<BotSwitches>();
  const bool sim = switches && switches->sim;
  BotRng& rng = bot_rng(world);
  const auto* graph = world.try_resource<nav::NavGraph>();
  const weapons::ExplosiveDef* c4 = world.resource<weapons::ExplosiveDefs>().find("c4_mp");
  struct Placed {
    eng::Entity e;
    glm::vec3 pos;
    glm::vec3 facing;
    eng::Entity owner;
    bool claymore;
  };
  std::vector<Placed> placed;
  // Holds explosives of every kind, so that cones and sightings whose entity is gone can be
  // dropped below.
  std::unordered_set<eng::Entity> exists;
  for (auto [e, x, tf] : world.query<explosives::Explosive, eng::Transform>()) {
    exists.insert(e);
    placed.push_back({e, tf.translation, tf.rotation * glm::vec3(1, 0, 0), x.owner, x.weapon == "claymore_mp"});
  }
  std::vector<HeliSighting> helis;
  for (auto [e, h, tf] : world.query<killstreaks::helicopter::Helicopter, eng::Transform>())
    helis.push_back({h.owner, h.team, tf.translation});
  const auto clear = [spatial](glm::vec3 from, glm::vec3 dir, float len) {
    return !spatial->ray_blocked(eng::physics::Ray{from, dir, len},
                                 eng::physics::QueryFilter::layers(collision::kMaskWorld));
  };
  std::vector<eng::Entity> bots;
  for (auto [e, bot] : world.query<Bot>()) bots.push_back(e);
  for (eng::Entity e : bots) {
    const auto* pawn = world.get<combat::Pawn>(e);
    const auto* tf = world.get<eng::Transform>(e);
    const auto* mover = world.get<movement::Mover>(e);
    if (!pawn || !tf || !mover) continue;
    Bot& bot = *world.get_mut<Bot>(e);
    const glm::vec3 eye = tf->translation + glm::vec3(0.0f, mover->eye_height, 0.0f);
    bot.heli_target = nearest_visible_enemy_heli(helis, e, static_cast<std::uint8_t>(pawn->team), ffa, eye, clear);
    std::erase_if(bot.avoid_cones, [&](const AvoidCone& c) { return !exists.contains(c.entity); });
    std::erase_if(bot.seen_claymores, [&](eng::Entity c) { return !exists.contains(c); });
    const bool squad = combat::pawn_has_perk(world, e, "specialty_detectexplosive");
    for (const Placed& p : placed) {
      if (!p.claymore) continue;
      if (std::find(bot.seen_claymores.begin(), bot.seen_claymores.end(), p.e) != bot.seen_claymores.end()) continue;
      if (std::any_of(bot.avoid_cones.begin(), bot.avoid_cones.end(), [&](const AvoidCone& c) { return c.entity == p.e; }))
        continue;
      const auto* owner = world.get<combat::Pawn>(p.owner);
      if (!owner) continue;
      const glm::vec3 r = p.pos - eye;
      // The perk needs no line of sight: 13.0048 m across, and from about 4.78 m below the eye to
      // 1.73 m above it.
      const bool perk_notice = squad && std::hypot(r.x, r.z) <= 13.0048f && std::abs(r.y + 1.524f) <= 3.2512f;
      if (ffa ? owner->id == pawn->id : owner->team == pawn->team) continue;
      const float len = glm::length(r);
      if (!perk_notice) {
        if (!(len > 0.0f) || len > 17.78f) continue;
        if (spatial->cast_ray(eng::physics::Ray{eye, r / len, len - 0.1524f},
                              eng::physics::QueryFilter::layers(collision::kMaskWorld)))
          continue;
      }
      // Recorded before the draw, so each claymore gets one chance per bot: a failed draw leaves
      // it unnoticed for good.
      bot.seen_claymores.push_back(p.e);
      // Skill 0.5 notices with a chance of 0.65 and skill 1 with 0.9. With the perk no draw is
      // taken.
      if (!squad && rng.unit() >= 0.5f * bot.skill + 0.4f) continue;
      bot.avoid_cones.push_back({p.e, p.pos, p.facing});
      bot.replan_at = now;
      if (sim) eng::log::info_to("tarnwick::bots", "equipment: {} spots a claymore {:.0f}u away", pawn->name, len / 0.0254f);
    }

    // The inventory item.
    const auto* kit = world.get<loadout::Loadout>(e);
    if (!kit || !world.has<loadout::SwitchInput>(e)) continue;
    // Ends any order when the alternate slot holds no inventory item. The bounds test also makes
    // the index into stats below valid.
    if (kit->alt_kind != loadout::kAltInventory || kit->alt_slot >= kit->stats.size()) {
      bot.equip_phase = EquipPhase::Idle;
      continue;
    }
    const auto* live = world.get<weapons::WeaponState>(e);
    InventoryItem item;
    item.slot = kit->alt_slot;
    const weapons::WeaponRef& stats = kit->stats[item.slot];
    item.name = stats ? std::string_view(stats->name) : std::string_view();
    item.current = kit->live_slot == item.slot;
    item.switch_done = kit->switch_phase == loadout::kPhaseIdle;
    // A live item's ammunition is in the weapon state, any other's in the stored copy. With
    // neither it stays 0, which blocks new orders.
    if (item.current) {
      item.ammo = live ? live->clip + live->reserve : 0;
    } else if (item.slot < kit->stored.size() && kit->stored[item.slot]) {
      item.ammo = kit->stored[item.slot]->clip + kit->stored[item.slot]->reserve;
    }
    item.in_hand = item.current && item.switch_done && live && live->stats == stats;
    EquipmentContext ctx;
    ctx.feet = tf->translation;
    ctx.eye = eye;
    ctx.now = now;
    if (graph && bot.route_cursor < bot.route.size() && bot.route[bot.route_cursor] < graph->nodes.size())
      ctx.route_point = graph->nodes[bot.route[bot.route_cursor]].pos;
    if (c4) {
      ctx.c4_speed = c4->speed;
      ctx.c4_speed_up = c4->speed_up;
    }
    ctx.arc = [&spatial](glm::vec3 from, glm::vec3 target, float speed, float up) {
      return solve_throw_arc(spatial->world(), from, target, speed, up);
    };
    bool given = false;
    const auto to_slot = equipment_step(bot, item, ctx, rng, &given);
    if (given && sim)
      eng::log::info_to("tarnwick::bots", "equipment: {} with {}", equipment_order_text(bot.equip_order), item.name);
    // Written only when there is an answer, so a switch asked for elsewhere is otherwise left as
    // it is.
    if (to_slot) world.get_mut<loadout::SwitchInput>(e)->slot = *to_slot;
  }
}

}  // namespace bots
