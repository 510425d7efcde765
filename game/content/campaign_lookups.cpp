/*
 * Answers small lookups for the campaign: a weapon name to a gun spec, a spec to an actor's guns,
 * and a level's assets to its player start and shock texts. Each function works from its arguments
 * and fixed tables alone and keeps no state.
 */
#include "game/content/campaign_lookups.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "drelk/entity/entity.hpp"
#include "game/content/content.hpp"

namespace content {
namespace {

// The first row whose text occurs anywhere in the name wins, so order matters: "weapon_ak74u_ak47"
// gives "ak74u:". Case counts, so "AK47" matches no row and gets the fallback.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kWeaponKeys = {{
    {"ak74u", "ak74u:"}, {"ak47", "ak47:"}, {"miniuzi", "uzi:"}, {"uzi", "uzi:"},
    {"deserteagle", "deserteagle:"}, {"rpd", "rpd:"}, {"saw", "saw:"}, {"g3", "g3:"},
    {"dragunov", "dragunov:"}, {"m4", "m4:"}, {"mp5", "mp5:"}, {"winchester", "winchester1200:"},
    {"rpg", "ak47:"}, {"skorpion", "skorpion:"},
}};

}  // namespace

std::string_view campaign_weapon_key(std::string_view weapon) {
  for (const auto& [needle, spec] : kWeaponKeys)
    if (weapon.find(needle) != std::string_view::npos) return spec;
  return "ak47:";
}

ClassGun class_gun_entry(std::string spec, std::string display) { return {std::move(spec), std::move(display), {}, 0}; }

ActorClass campaign_actor_loadout(std::string_view spec) {
  std::string_view display = spec;
  while (!display.empty() && display.back() == ':') display.remove_suffix(1);
  // Only the display name loses its trailing colons: "g3::" keeps its spec and shows as "g3".
  return {"actor", {class_gun_entry(std::string(spec), std::string(display)), class_gun_entry("beretta:", "M9")}};
}

std::optional<std::pair<std::array<float, 3>, float>> find_player_start(const Content* content) {
  if (content == nullptr || content->zone_count() == 0) return std::nullopt;
  const drelk::MapEntsAsset* ents = nullptr;
  // get_if sets the pointer to null for each asset of another type, so it is null after the loop
  // unless a match ended it.
  for (const auto& a : content->zone(0).assets)
    if ((ents = std::get_if<drelk::MapEntsAsset>(&a.value))) break;
  if (ents == nullptr) return std::nullopt;
  for (const auto& e : drelk::parse_entity_string(ents->entity_string)) {
    if (drelk::ent_classname(e) != "info_player_start") continue;
    const auto origin = drelk::ent_origin(e);
    // The first start decides: when it has no origin the search ends, even if a later one has.
    if (!origin) return std::nullopt;
    return std::make_pair(*origin, drelk::ent_angles(e)[1]);
  }
  return std::nullopt;
}

std::map<std::string, std::string> collect_shock_files(std::span<const drelk::ZoneAsset> assets) {
  std::map<std::string, std::string> out;
  for (const auto& a : assets) {
    const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value);
    if (raw == nullptr || !raw->name.ends_with(".shock")) continue;
    std::string_view name = raw->name;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // The suffix test above ensures that ".shock" is found. The cut is at its first occurrence, so
    // "a.shock.shock" becomes "a".
    name = name.substr(0, name.find(".shock"));
    out.insert_or_assign(base::to_ascii_lower(name), base::utf8_lossy(raw->bytes));
  }
  return out;
}

}  // namespace content
