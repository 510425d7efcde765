/*
 * Aims the turret bone of a vehicle the player mans along the camera, and works out which ally the
 * camera looks at. Both systems read the script runner's level state and the main camera, and use
 * the runner's maps to move between level ids and engine entities. The aim system writes the
 * bone's local rotation. The name system casts a ray, turns the hit entity into a level record and
 * stores its name behind a mutex, from which readers get copies.
 */
#include "game/campaign/friends.hpp"

#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/campaign/trace_filter.hpp"
#include "game/campaign/script.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/hitbox.hpp"
#include "game/models/skeleton.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"

namespace campaign {
namespace {

namespace lvl = lsc::level;
// One unit is 0.0254 here: 4096 * 0.0254 = 104.0384.
constexpr float kFriendRange = 104.0384f;  // 4096 game units
constexpr std::uint32_t kFriendMask = collision::kMaskWorldShotClipHitbox;

// Guards g_friend_name. Both accessors take it and it is not recursive, so neither may be called
// while it is held.
std::mutex g_friend_lock;
std::optional<std::string> g_friend_name;

// Key (found anywhere in the class name) and the name shown.
constexpr std::pair<std::string_view, std::string_view> kCharacters[] = {
    {"captain", "Captain"}, {"sergeant", "Sergeant"}, {"medic", "Medic"},
    {"sniper", "Sniper"},   {"pilot", "Pilot"},       {"radioman", "Radioman"},
};

std::optional<eng::GlobalTransform> player_camera(const eng::World& world) {
  for (auto [e, tf] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) return tf;
  return std::nullopt;
}

}  // namespace

// The pitch factor stands on the right, so it tilts +x first and the yaw then swings the tilted
// axis round. For d = (0, 0, -1) the yaw is atan2(1, 0) = 90 degrees, which carries +x to -z. A
// zero, infinite or NaN length leaves both angles 0 and gives the identity.
glm::quat turret_bone_rotation(glm::vec3 d) {
  float yaw = 0, pitch = 0;
  const float len = glm::length(d);
  if (std::isfinite(len) && len > 0) {
    d /= len;
    yaw = std::atan2(-d.z, d.x);
    // Rounding in the division can leave y just past 1, where asin would return NaN.
    pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f));
  }
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(0, 0, 1));
}

// Any missing link returns early, and the bone then keeps the rotation it had.
void campaign_vehicle_turret_aim(eng::World& world) {
  const auto* host = world.try_resource<script::ScriptRunnerState>();
  if (!host || !host->runner) return;
  const script::LevelRunner& r = *host->runner;
  const auto manned = lvl::level_player_vehicle(r.level, r.vm);
  if (!manned) return;
  const std::uint64_t vehicle = manned->first;
  const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, vehicle);
  if (!rec || rec->classname == "misc_turret") return;
  std::optional<eng::Entity> ent;
  if (const auto it = r.ent_by_id.find(vehicle); it != r.ent_by_id.end()) ent = it->second;
  else if (const auto st = r.model_ents.find(vehicle); st != r.model_ents.end()) ent = st->second;
  const auto* skeleton = ent ? world.get<models::Skeleton>(*ent) : nullptr;
  if (!skeleton) return;
  const auto bone = models::skeleton_bone_entity(*skeleton, "tag_turret");
  if (!bone) return;
  const auto camera = player_camera(world);
  if (!camera) return;
  const auto* parent = world.get<eng::ChildOf>(*bone);
  const auto* parent_tf = parent ? world.get<eng::GlobalTransform>(parent->parent) : nullptr;
  if (!parent_tf) return;
  // The bone's Transform is relative to its parent, so the world-space view is brought into the
  // parent's frame. Taking the parent's rotation, not the bone's, keeps the last aim out of the
  // result.
  const glm::vec3 d = glm::inverse(parent_tf->rotation()) * camera->forward();
  if (auto* tf = world.get_mut<eng::Transform>(*bone)) tf->rotation = turret_bone_rotation(d);
}

std::string campaign_friend_default_name(std::string_view classname, std::uint64_t id) {
  // Character keys are tried before the ally prefix, so actor_ally_medic gives Medic.
  for (const auto& [key, name] : kCharacters)
    if (classname.find(key) != std::string_view::npos) return std::string(name);
  if (classname.starts_with("actor_ally")) return fmt::format("DEZ {}", id % 1000);
  static constexpr std::string_view kRanks[] = {"Mercenary", "Sentry", "Gunner", "Rifleman"};
  // For id 100007, 100007 % 4 = 3 picks Rifleman and the number is 7, without leading zeros. Ids
  // 1000 apart share a name, since 1000 is a multiple of 4.
  return fmt::format("{} {}", kRanks[id % 4], id % 1000);
}

std::optional<std::string> friend_name_of(const lvl::LevelEntity& rec, const lsc::vm::Vm& vm) {
  if (!rec.alive || rec.team != "allies") return std::nullopt;
  if (const auto obj = lsc::vm::vm_entity_object(vm, rec.id)) {
    const lsc::ScriptValue v = lsc::vm::vm_get_field(vm, *obj, "name");
    if (!v.is(lsc::ValueTag::Undefined)) {
      std::string text = lsc::vm_value_to_text(v);
      // An empty text or the word undefined counts as no name and falls through to the map key.
      if (!text.empty() && text != "undefined") return text;
    }
  }
  if (auto key = lvl::level_spawn_key_value(rec, "script_friendname")) return *key;
  return campaign_friend_default_name(rec.classname, rec.id);
}

void campaign_friend_name(eng::World& world) {
  const auto* host = world.try_resource<script::ScriptRunnerState>();
  // Stays empty unless the whole lookup succeeds. It is published on every path, so the old name
  // goes away once the view leaves a friend.
  std::optional<std::string> name;
  const auto camera = host && host->runner ? player_camera(world) : std::nullopt;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  if (camera) {
    const script::LevelRunner& r = *host->runner;
    std::optional<eng::Entity> player;
    for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) player = e;
    eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(kFriendMask);
    filter.predicate = excluded_pawn_filter(world, player);  // through the player's own hit boxes
    if (const auto hit = spatial.cast_ray({camera->translation(), camera->forward(), kFriendRange, true}, filter)) {
      std::optional<std::uint64_t> id;
      // model_ents is keyed by level id, so finding the id of an entity takes a scan.
      const auto staged_id = [&](eng::Entity e) -> std::optional<std::uint64_t> {
        for (const auto& [level_id, staged] : r.model_ents)
          if (staged == e) return level_id;
        return std::nullopt;
      };
      // A pawn's hit box, a staged actor's hit box, or a part of a staged model.
      if (const auto* hb = world.get<combat::Hitbox>(hit->entity)) {
        if (const auto it = r.script_ents.find(hb->pawn); it != r.script_ents.end()) id = it->second;
        else id = staged_id(hb->pawn);
      } else if (const auto* parent = world.get<eng::ChildOf>(hit->entity)) {
        id = staged_id(parent->parent);
      }
      if (id)
        if (const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, *id)) name = friend_name_of(*rec, r.vm);
    }
  }
  set_campaign_friend_name_text(std::move(name));
}

std::optional<std::string> campaign_friend_name_text() {
  std::lock_guard lock(g_friend_lock);
  return g_friend_name;
}

void set_campaign_friend_name_text(std::optional<std::string> name) {
  std::lock_guard lock(g_friend_lock);
  if (g_friend_name != name) g_friend_name = std::move(name);
}

}  // namespace campaign
