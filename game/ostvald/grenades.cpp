/*
 * Adds a launched explosive to the world's definitions for each catalogue gun that has a rifle
 * grenade. The match-start function fetches the catalogue and the definitions, and
 * add_rifle_grenades then derives one definition per gun from the template. The catalogue is only
 * read; the definitions must already be in the world and hold the template, or nothing is added.
 */
#include "game/ostvald/grenades.hpp"

#include <vector>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace ostvald {
namespace {

// A missing or unreadable number counts as 0, not as the template's value.
float number(const ulkor::WeaponFile& f, std::string_view key) {
  return base::parse_f32(base::trim_unicode(ulkor::ulkor_weapon_file_value(f, key))).value_or(0.0f);
}
// A blank value and "none" both mean no asset and give an empty string; "abc" gives "ulkor/abc".
std::string prefixed(const ulkor::WeaponFile& f, std::string_view key) {
  std::string_view v = base::trim_unicode(ulkor::ulkor_weapon_file_value(f, key));
  if (v.empty() || v == "none") return {};
  return "ulkor/" + std::string(v);
}

}  // namespace

std::optional<std::string> ostvald_rifle_grenade_weapon(const OstvaldCatalog& catalog, std::string_view gun) {
  const ulkor::WeaponFile* variant = ostvald_weapon_def_by_name(catalog, std::string(gun) + "_gl_mp");
  if (!variant) return std::nullopt;
  std::string alt(base::trim_unicode(ulkor::ulkor_weapon_file_value(*variant, "altWeapon")));
  if (alt.empty() || !ostvald_weapon_def_by_name(catalog, alt)) return std::nullopt;
  return alt;
}

std::optional<std::pair<std::string, weapons::ExplosiveDef>> ostvald_rifle_grenade_def(
    const OstvaldCatalog& catalog, const weapons::ExplosiveDef& templ, std::string_view gun) {
  const std::optional<std::string> alt = ostvald_rifle_grenade_weapon(catalog, gun);
  if (!alt) return std::nullopt;
  // Not null: the grenade's name was returned only after this same lookup succeeded.
  const ulkor::WeaponFile* g = ostvald_weapon_def_by_name(catalog, *alt);
  weapons::ExplosiveDef d = templ;
  d.model = prefixed(*g, "projectileModel");
  // Without an icon of its own the grenade keeps the template's; the model above is replaced even
  // by an empty name.
  if (std::string icon = prefixed(*g, "killIcon"); !icon.empty()) d.kill_icon = std::move(icon);
  d.display_name = "Rifle Grenade";
  d.speed = number(*g, "projectileSpeed");
  d.speed_up = number(*g, "projectileSpeedUp");
  d.speed_forward = number(*g, "projectileSpeedForward");
  d.fire_delay = number(*g, "fireDelay");
  d.activate_distance = number(*g, "projectileActivateDist");
  d.impact_damage = number(*g, "damage");
  d.radius = number(*g, "explosionRadius");
  d.inner_damage = number(*g, "explosionInnerDamage");
  d.outer_damage = number(*g, "explosionOuterDamage");
  // From here on the values are fixed and not read from the weapon file.
  d.lifetime = 10.0f;
  d.cone_angle = 180.0f;
  d.kind = weapons::ExplosiveKind::Launched;
  return std::pair("ulkor_" + *alt, std::move(d));
}

std::optional<std::size_t> add_rifle_grenades(const OstvaldCatalog* catalog, weapons::ExplosiveDefs& defs) {
  if (defs.defs.empty()) return std::nullopt;
  auto it = defs.defs.find("gl_m16_mp");
  if (it == defs.defs.end()) return std::nullopt;
  // A copy, so that later writes to the map cannot change the template.
  const weapons::ExplosiveDef templ = it->second;
  if (!catalog) return std::nullopt;
  std::vector<std::pair<std::string, weapons::ExplosiveDef>> kept;
  for (const OstvaldGun& gun : catalog->guns)
    if (auto d = ostvald_rifle_grenade_def(*catalog, templ, gun.name)) kept.push_back(std::move(*d));
  eng::log::info_to("tarnwick::ostvald", "ostvald: {} rifle grenades", kept.size());
  // Guns that share a grenade weapon give the same key: the last one stays, though each is counted
  // in the result.
  for (auto& [key, def] : kept) defs.defs.insert_or_assign(key, def);
  return kept.size();
}

void add_ostvald_rifle_grenades(eng::World& world) {
  const OstvaldCatalog* catalog = ostvald_catalog();
  if (!world.try_resource<weapons::ExplosiveDefs>()) return;
  auto& defs = world.resource_mut<weapons::ExplosiveDefs>();
  (void)add_rifle_grenades(catalog, defs);
}

}  // namespace ostvald
