/*
 * Builds the table of explosive weapons from the loaded zones and answers small questions about a
 * pawn's weapon. Names from the second zone go through explosive_name_rule, which fixes kind,
 * label and default sound; the numbers and effects then come from the first weapon asset of that
 * name in zone order. The result goes into the ExplosiveDefs resource, which must exist before
 * load_explosive_defs runs.
 */
#include "drelk/generic/access.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/content/content.hpp"
#include "game/explosives/explosives.hpp"
#include "game/explosives/weapon_input.hpp"
#include "game/weapons/state.hpp"

namespace explosives {
namespace {


// Makes ",gl_m16_mp" and "gl_m16_mp" compare equal. The result is a view into the caller's string,
// so that string has to outlive it.
std::string_view drop_commas(std::string_view s) {
  while (!s.empty() && s.front() == ',') s.remove_prefix(1);
  return s;
}

constexpr std::uint32_t kWeaponType = static_cast<std::uint32_t>(drelk::AssetType::Weapon);

// Null for other asset types, and also for a weapon whose value is held as something other than a
// GenericAsset.
const drelk::GenericAsset* weapon_asset(const drelk::ZoneAsset& a) {
  return a.type == kWeaponType ? std::get_if<drelk::GenericAsset>(&a.value) : nullptr;
}

}  // namespace

bool pawn_fire_held(const eng::World& world, eng::Entity pawn) {
  const auto* input = world.get<weapons::WeaponInput>(pawn);
  return input && input->fire;
}
// The view points into the pawn's stats and lasts no longer than they do. It is empty when the
// pawn has no weapon state or no stats.
std::string_view pawn_weapon_name(const eng::World& world, eng::Entity pawn) {
  const auto* state = world.get<weapons::WeaponState>(pawn);
  return state && state->stats ? std::string_view(state->stats->name) : std::string_view();
}

std::string_view kind_name(weapons::ExplosiveKind kind) {
  switch (kind) {
    case weapons::ExplosiveKind::Rocket: return "Rocket";
    case weapons::ExplosiveKind::Launched: return "Launched";
    case weapons::ExplosiveKind::Sticky: return "Sticky";
    case weapons::ExplosiveKind::Claymore: return "Claymore";
  }
  // Reached by a value outside the four enumerators.
  return "Rocket";
}

std::optional<NameRule> explosive_name_rule(std::string_view w) {
  if (w == "rpg_mp") return NameRule{weapons::ExplosiveKind::Rocket, "RPG-7", "rocket_explode_default"};
  if (w == "c4_mp") return NameRule{weapons::ExplosiveKind::Sticky, "C4", "detpack_explo_default"};
  if (w == "claymore_mp") return NameRule{weapons::ExplosiveKind::Claymore, "Claymore", "detpack_explo_main"};
  // Has to stand before the prefix test below, which would also match this name and label it M203.
  if (w == "gl_ak47_mp") return NameRule{weapons::ExplosiveKind::Launched, "GP-25", "grenade_explode_default"};
  if (w.size() >= 3 && w.starts_with("gl_")) return NameRule{weapons::ExplosiveKind::Launched, "M203", "grenade_explode_default"};
  return std::nullopt;
}

bool explosive_candidate(std::string_view w) { return explosive_name_rule(w).has_value(); }

void load_explosive_defs(eng::World& world) {
  auto& defs = world.resource_mut<weapons::ExplosiveDefs>();
  const content::Content* content = world.try_resource<content::Content>();
  // Null without content or zones. The loop over *zones further down still holds, because
  // candidates can be non-empty just when zones is set.
  const std::vector<drelk::Zone>* zones = content && content->zones ? content->zones.get() : nullptr;
  // Candidates come from the second zone; with fewer zones there are none.
  std::vector<std::string> candidates;
  if (zones && zones->size() >= 2)
    for (const drelk::ZoneAsset& a : (*zones)[1].assets)
      if (const auto* w = weapon_asset(a); w && explosive_candidate(drop_commas(w->name)))
        candidates.emplace_back(drop_commas(w->name));
  for (const std::string& name : candidates) {
    const drelk::Zone* zone = nullptr;
    const drelk::GenericStruct* def = nullptr;
    // Searches from the first zone, so an earlier zone's definition wins over the second zone's
    // own.
    for (const drelk::Zone& z : *zones) {
      for (const drelk::ZoneAsset& a : z.assets)
        if (const auto* w = weapon_asset(a); w && drop_commas(w->name) == name) {
          zone = &z;
          def = &w->value;
          break;
        }
      // The inner break leaves just the asset loop; this one stops later zones from replacing the
      // match.
      if (def) break;
    }
    if (!def) continue;
    // Has a value here, since each candidate name already passed explosive_candidate.
    const NameRule rule = *explosive_name_rule(name);
    auto i = [&](std::string_view m) { return static_cast<float>(drelk::generic_get_int(*def, m)); };
    auto ref = [&](std::string_view m) { return drelk::generic_asset_ref_name(*zone, *def, m); };
    weapons::ExplosiveDef d;
    d.kind = rule.kind;
    d.display_name = std::string(rule.display_name);
    d.model = ref("projectileModel").value_or("");
    d.trail_effect = ref("projTrailEffect").value_or("");
    d.explosion_effect = ref("projExplosionEffect").value_or("explosions/grenadeexp_default");
    d.kill_icon = ref("killIcon").value_or("");
    // The name's default stays unless the whole chain projExplosionSound, name, soundName is
    // present.
    d.explosion_sound = std::string(rule.default_sound);
    if (const auto* list = drelk::generic_get_struct(*def, "projExplosionSound"))
      if (const auto* alias = drelk::generic_get_struct(*list, "name"))
        if (auto sound = drelk::generic_get_string(*alias, "soundName")) d.explosion_sound = *sound;
    d.speed = i("iProjectileSpeed");
    d.speed_up = i("iProjectileSpeedUp");
    d.speed_forward = i("iProjectileSpeedForward");
    // Milliseconds to seconds: 250 becomes 0.25.
    d.fire_delay = i("iFireDelay") / 1000.0f;
    d.activate_distance = i("iProjectileActivateDist");
    d.impact_damage = i("damage");
    d.radius = i("iExplosionRadius");
    d.inner_damage = i("iExplosionInnerDamage");
    d.outer_damage = i("iExplosionOuterDamage");
    const float lifetime = drelk::generic_get_float(*def, "projLifetime");
    // Zero or less counts as unset and gives 10 here, and 180 for the cone angle below.
    d.lifetime = lifetime > 0.0f ? lifetime : 10.0f;
    const float cone = drelk::generic_get_float(*def, "damageConeAngle");
    d.cone_angle = cone > 0.0f ? cone : 180.0f;
    eng::log::log_to(eng::log::Level::Debug, "tarnwick::explosives", "explosives: {}: {}, radius {}, {}..{}", name, kind_name(d.kind),
                       d.radius, d.inner_damage, d.outer_damage);
    // Replaces an entry of the same name and leaves the others, so entries from earlier loads or
    // importers remain. It comes after the log line because d is moved from here.
    defs.defs.insert_or_assign(name, std::move(d));
  }
  eng::log::info("explosives: {} weapons", defs.defs.size());
}

}  // namespace explosives
