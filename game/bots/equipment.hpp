#pragma once
// The bots' equipment stage: enemy claymores a bot notices become cones its
// routes keep out of; and the inventory item (claymore, C4, rocket
// launcher) is used as a player does: switch to it, aim, fire or place,
// switch back. The output stage of the brain frame turns the order in
// progress into the view and the buttons.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/grenade.hpp"
#include "game/bots/rng.hpp"

namespace bots {

// The inventory item as the equipment logic sees it.
struct InventoryItem {
  std::string_view name;  // "rpg_mp", "claymore_mp", "c4_mp"
  std::size_t slot = 0;
  std::uint32_t ammo = 0;    // magazine plus reserve
  bool current = false;      // the inventory slot is the live one
  bool switch_done = true;   // no weapon switch under way
  bool in_hand = false;      // current, switch done and the item's weapon in the hands
};

struct EquipmentContext {
  glm::vec3 feet{0.0f}, eye{0.0f};
  float now = 0.0f;
  std::optional<glm::vec3> route_point;  // the route's point at the cursor
  float c4_speed = 500.0f, c4_speed_up = 0.0f;  // inches per second
  // The throw arc from the eye to a point (solve_throw_arc over the world).
  std::function<std::optional<ThrowArc>(glm::vec3 from, glm::vec3 target, float speed, float speed_up)> arc;
};

// "Claymore(1.57, -0.44)", "Rocket(12v0)", "RocketHeli", "C4(0.10, 0.35)".
std::string equipment_order_text(const EquipmentOrder& o);

// Whether the bot fires its rocket at its engagement's target: engaged and
// not fired yet, the target recognised in sight 15.24 m to 63.5 m away, and a
// 15 % draw.
bool rocket_at_target_roll(const Bot& bot, glm::vec3 feet, BotRng& rng);
// The nearest enemy out of sight, known in the last 4 s, 7.62 m to 22.86 m away.
std::optional<eng::Entity> nearest_hidden_enemy_for_c4(const Bot& bot, glm::vec3 feet, float now);

// One frame of a bot's inventory item: tracks the order in progress, or
// decides a new one. Returns the slot to switch to, if any; `given` is set
// when a new order was given this frame.
std::optional<std::size_t> equipment_step(Bot& bot, const InventoryItem& item, const EquipmentContext& ctx, BotRng& rng,
                                          bool* given = nullptr);

// The brain frame's equipment override: while an order is in progress, no
// fire or sprint and the aim button as the detonator asks; while using it,
// the view goes to the order's aim and fires once in hand and on target.
// Detonation is a press of the trigger with the detonator in hand, as for
// players.
struct EquipmentAim {
  std::optional<float> yaw, pitch;  // the look, while using
  bool fire = false, ads = false;
};
std::optional<EquipmentAim> equipment_aim(const Bot& bot, glm::vec3 eye, glm::vec2 view, float now);

// An attack helicopter as a bot sees it: who called it, its team, its origin.
struct HeliSighting {
  eng::Entity owner;
  std::uint8_t team = 0;
  glm::vec3 origin{0.0f};
};
// The aim point 2.794 m under the nearest enemy helicopter (not the bot's
// own; in team modes of another team) within 101.6 m of the eye whose line
// from the eye, 3.048 m short, is clear; the first found keeps ties.
// `clear(from, dir, length)` answers whether a ray hits nothing.
std::optional<glm::vec3> nearest_visible_enemy_heli(std::span<const HeliSighting> helis, eng::Entity self,
                                                    std::uint8_t team, bool ffa, glm::vec3 eye,
                                                    const std::function<bool(glm::vec3, glm::vec3, float)>& clear);

// The brain frame's helicopter override: with a helicopter target and no
// grenade or item under way, and no enemy in sight within 38.1 m, the view
// goes to the helicopter and fires in short bursts while on it.
struct HeliAim {
  float yaw = 0.0f, pitch = 0.0f, tolerance = 0.0f;
  bool ads = false, fire = false;
};
std::optional<HeliAim> heli_aim(Bot& bot, glm::vec3 eye, glm::vec2 view, float now, BotRng& rng);

void bot_equipment(eng::World& world);

}  // namespace bots
