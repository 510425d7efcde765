/*
 * Turns a map's entities into the helicopter's route table and reads its rocket definitions from
 * the loaded zones. load_heli_paths drives both: build_heli_paths first makes a node of each
 * named, placed entity, then links nodes by index, and last picks start, loop, crash and leave
 * entries that refer to those nodes. The node list must not be reordered afterwards, since every
 * link and entry except the leave points is an index into it. heli_rocket_def works apart from the
 * routes and fills the shared explosive table.
 */
#include "game/killstreaks/heli_paths.hpp"

#include <unordered_map>

#include <fmt/format.h>

#include "base/number.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/content/content.hpp"
#include "game/explosives/defs.hpp"
#include "game/models/units.hpp"
#include "game/world/brush_models.hpp"

namespace killstreaks::helicopter {
namespace {

// Node links can form a ring, so a walk that never meets the destination needs this bound to end.
// A destination more than 255 links past the first node is not found.
constexpr std::size_t kWalkLimit = 256;

std::optional<float> number_of(const drelk::MapEntity& e, std::string_view key) {
  const auto v = drelk::ent_get(e, key);
  return v ? base::parse_f32(*v) : std::nullopt;
}

// Nodes targeted by the entities named `name` that have an origin and a
// target naming a node, in map order.
std::vector<std::size_t> targeted_by(std::span<const drelk::MapEntity> entities, std::string_view name,
                                     const std::unordered_map<std::string, std::size_t>& index) {
  std::vector<std::size_t> out;
  for (const auto& e : entities) {
    if (drelk::ent_get(e, "targetname") != name || !drelk::ent_origin(e)) continue;
    const auto target = drelk::ent_get(e, "target");
    if (!target) continue;
    // The index of the targeted node is stored, not the entity's own place. Two entities aiming at
    // one node list it twice.
    if (auto it = index.find(*target); it != index.end()) out.push_back(it->second);
  }
  return out;
}

constexpr std::uint32_t kWeaponType = static_cast<std::uint32_t>(drelk::AssetType::Weapon);

// Lets an asset named ",x" match a search for "x"; a name of commas alone becomes empty.
std::string_view drop_commas(std::string_view s) {
  while (!s.empty() && s.front() == ',') s.remove_prefix(1);
  return s;
}

}  // namespace

// Links are resolved in a second pass because an entity may target one that comes later in the
// map.
HeliPaths build_heli_paths(std::span<const drelk::MapEntity> entities) {
  HeliPaths paths;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::optional<std::string>> targets;
  for (const auto& e : entities) {
    const auto name = drelk::ent_get(e, "targetname");
    const auto origin = drelk::ent_origin(e);
    if (!name || !origin) continue;
    HeliNode node;
    node.position = models::game_pos_to_engine(*origin);
    node.yaw = drelk::ent_angles(e)[1] * 0.017453292f;
    node.delay = number_of(e, "script_delay");
    const auto speed = number_of(e, "script_airspeed");
    const auto accel = number_of(e, "script_accel");
    // Speed and acceleration are kept only as a pair; a node with just one of them has neither.
    if (speed && accel) node.speed = std::pair{*speed, *accel};
    index.try_emplace(*name, paths.nodes.size());  // the first of a shared name keeps it
    // Pushed only for entities that become nodes, so targets[i] always belongs to nodes[i].
    targets.push_back(drelk::ent_get(e, "target"));
    paths.nodes.push_back(node);
  }
  // A target that names no node leaves next empty, which ends the route there.
  for (std::size_t i = 0; i < paths.nodes.size(); ++i)
    if (targets[i])
      if (auto it = index.find(*targets[i]); it != index.end()) paths.nodes[i].next = it->second;

  // The destination is the position of the node that the first usable heli_dest targets, not of
  // heli_dest itself.
  std::optional<glm::vec3> destination;
  for (const auto& e : entities) {
    if (drelk::ent_get(e, "targetname") != "heli_dest" || !drelk::ent_origin(e)) continue;
    const auto target = drelk::ent_get(e, "target");
    if (!target) continue;
    if (auto it = index.find(*target); it != index.end()) {
      destination = paths.nodes[it->second].position;
      break;
    }
  }

  for (const auto& e : entities) {
    if (drelk::ent_get(e, "targetname") != "heli_start") continue;
    const auto target = drelk::ent_get(e, "target");
    if (!target) continue;
    const auto it = index.find(*target);
    if (it == index.end()) continue;
    // With no destination to check against, each start whose target resolves is accepted.
    if (!destination) {
      paths.starts.push_back(it->second);
      continue;
    }
    std::optional<std::size_t> at = it->second;
    for (std::size_t walked = 0; at && walked < kWalkLimit; ++walked) {
      // Exact comparison works because the destination was copied from a node in this same list.
      if (paths.nodes[*at].position == *destination) {
        // The route's first node is recorded, not the one that matched. With start node 4 linked
        // to 7 and 7 at the destination, 4 is pushed.
        paths.starts.push_back(it->second);
        break;
      }
      at = paths.nodes[*at].next;
    }
  }

  paths.loop_starts = targeted_by(entities, "heli_loop_start", index);
  paths.crash_starts = targeted_by(entities, "heli_crash_start", index);
  for (const auto& e : entities)
    if (drelk::ent_get(e, "targetname") == "heli_leave")
      if (const auto origin = drelk::ent_origin(e)) paths.leave_points.push_back(models::game_pos_to_engine(*origin));
  return paths;
}

std::string heli_paths_line(const HeliPaths& p) {
  return fmt::format("helicopter: {} paths in, {} loop, {} crash, {} leave points", p.starts.size(),
                     p.loop_starts.size(), p.crash_starts.size(), p.leave_points.size());
}

// The first match in zone order wins, so an earlier zone's weapon hides a later one of the same
// name. Damage, radius and projectile speed come from the asset; the other numbers are fixed here.
std::optional<weapons::ExplosiveDef> heli_rocket_def(std::span<const drelk::Zone> zones, std::string_view weapon) {
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& a : zone.assets) {
      if (a.type != kWeaponType) continue;
      const auto* w = std::get_if<drelk::GenericAsset>(&a.value);
      if (!w || drop_commas(w->name) != weapon) continue;
      const drelk::GenericStruct& def = w->value;
      auto i = [&](std::string_view m) { return static_cast<float>(drelk::generic_get_int(def, m)); };
      // Model and effects are asset references in the schema; a plain string
      // member of the name is taken when there is no reference.
      auto text = [&](std::string_view m) {
        if (auto r = drelk::generic_asset_ref_name(zone, def, m)) return r;
        return drelk::generic_get_string(def, m);
      };
      weapons::ExplosiveDef d;
      d.kind = weapons::ExplosiveKind::Rocket;
      d.display_name = std::string(weapon);
      d.speed = i("iProjectileSpeed");
      d.speed_up = 0;
      d.speed_forward = 0;
      d.fire_delay = 0;
      d.activate_distance = 0;
      d.impact_damage = i("damage");
      d.radius = i("iExplosionRadius");
      d.inner_damage = i("iExplosionInnerDamage");
      d.outer_damage = i("iExplosionOuterDamage");
      d.lifetime = 10;
      d.cone_angle = 180;
      d.model = text("projectileModel").value_or("");
      d.trail_effect = text("projTrailEffect").value_or("");
      d.explosion_effect = text("projExplosionEffect").value_or("explosions/aerial_explosion");
      d.explosion_sound = "rocket_explode_default";
      d.kill_icon = "death_helicopter";
      return d;
    }
  return std::nullopt;
}

void load_heli_paths(eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  // Without zones neither resource is inserted, so readers of HeliPaths must cope with its
  // absence.
  if (!content || !content->zones || content->zones->empty()) return;
  const std::vector<drelk::Zone>& zones = *content->zones;
  // Routes come from the first zone alone, while rocket weapons are searched for in all of them.
  const std::vector<drelk::MapEntity> entities = world::map_entities(zones[0]);
  HeliPaths paths = build_heli_paths(entities);
  // Logged before the insert below, which moves the paths away.
  eng::log::info_to("tarnwick::killstreaks::helicopter", "{}", heli_paths_line(paths));
  world.insert_resource(std::move(paths));
  world.init_resource<weapons::ExplosiveDefs>();
  auto& defs = world.resource_mut<weapons::ExplosiveDefs>();
  // A weapon found in no zone leaves the table untouched; a found one replaces any entry of that
  // name.
  for (const char* weapon : kRocketWeapons)
    if (auto d = heli_rocket_def(zones, weapon)) defs.defs.insert_or_assign(weapon, std::move(*d));
}

}  // namespace killstreaks::helicopter
