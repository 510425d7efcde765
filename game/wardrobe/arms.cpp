/*
 * Chooses the first-person arms model for a character row and names the zones that hold it. Harnak
 * rows get a single model by words in their key, while Grenmark rows get names built from the body
 * model, the key or the campaign level. The returned ArmsChoice also says whether the arms count
 * as present or have to be read from another zone. The rules are tried in sequence and the first
 * match wins, so their order is part of the behaviour.
 */
#include "game/wardrobe/arms.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace wardrobe {
namespace {

// Both members are views, so they must refer to static data such as the arrays below. The zone
// list may not be empty, because choose_arms takes its first entry.
struct ViewHands {
  std::string_view model;
  std::span<const std::string_view> zones;  // the first is read when a read is needed
};
constexpr std::string_view kMarineSniperZones[] = {"mp_grindle", "mp_kestrel", "ironhold"};
constexpr std::string_view kDezWoodlandZones[] = {"mp_kestrel", "hollowmere", "ashgrove", "marrowfield",
                                                  "stoneharrow", "duskwell", "thornbury"};
constexpr std::string_view kBlackKitZones[] = {"mp_saltmarsh", "mp_tarnpit", "cindervale", "ravenrock"};
constexpr std::string_view kUsmcZones[] = {"mp_drillyard"};
constexpr std::string_view kDesertOpforZones[] = {"brackwater"};
constexpr std::string_view kOpForceZones[] = {"mp_saltmarsh", "mp_grindle", "gallowmoor"};
const ViewHands kMarineSniper{"viewhands_marine_sniper", kMarineSniperZones};
const ViewHands kDezWoodland{"viewhands_dez_woodland", kDezWoodlandZones};
const ViewHands kBlackKit{"viewhands_black_kit", kBlackKitZones};
const ViewHands kUsmc{"viewhands_usmc", kUsmcZones};
const ViewHands kDesertOpfor{"viewhands_desert_opfor", kDesertOpforZones};
const ViewHands kOpForce{"viewhands_op_force", kOpForceZones};

// Also the fallback order in arms_candidates, after the preferred variant.
constexpr std::string_view kVariants[] = {"standard", "flak", "armor", "camo", "utility"};

// Grenmark multiplayer maps holding the factions' arms.
constexpr std::string_view kTropasArmsZone = "mp_g_palmetto";
constexpr std::string_view kNvaArmsZone = "mp_g_paddy";
constexpr std::string_view kSpetwinArmsZone = "mp_g_tundra";
constexpr std::string_view kSpetCiaArmsZone = "mp_g_compound";

// Grenmark campaign levels and their arms; a key starting with `prefix`
// (five bytes) wears the urban arms instead.
struct LevelArms {
  std::string_view level, model, prefix;
};
constexpr std::string_view kUrbanArms = "viewmodel_urban_arms";
// grenmark_arms tries entry 0 on its own, ahead of the officers' rule, so the river level must
// stay first. The order of the others is free, as each level is listed once.
constexpr LevelArms kLevelArms[] = {
    {"g_river_patrol", "viewmodel_river_arms", ""},  // looked up before the Soviet officers
    {"g_snow_base", "viewmodel_winter_arms", ""},
    {"g_jungle_camp", "viewmodel_jungle_arms", ""},
    {"g_cargo_ship", "viewmodel_wetsuit_arms", ""},
    {"g_tunnels", "viewmodel_tunnel_arms", "ravel"},
    {"g_airstrip", "viewmodel_flight_arms", "sabin"},
    {"g_mountain", "viewmodel_mountain_arms", ""},
    {"g_bazaar_city", "viewmodel_desert_arms", ""},
    {"g_lab", "viewmodel_lab_arms", ""},
    {"g_prison_yard", "viewmodel_prisoner_arms", ""},
    {"g_docks_night", "viewmodel_dock_arms", ""},
};

// Matches a part anywhere in the key, with case counting, so a short word also hits inside a
// longer one.
bool contains_any(std::string_view key, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return key.find(p) != std::string_view::npos; });
}

// Order decides for keys with several of these words: one containing "dez_woodland" gets the
// woodland hands, because "woodland" is tested before "dez_". A key with none of the words gets
// the op force hands.
const ViewHands& harnak_hands(std::string_view key) {
  if (contains_any(key, {"ghillie"})) return kMarineSniper;
  if (contains_any(key, {"woodland", "loyalist", "halvard", "orrin"})) return kDezWoodland;
  if (contains_any(key, {"dez_", "teska", "brune"})) return kBlackKit;
  if (contains_any(key, {"marine", "pilot", "force_recon", "calder", "mossby"})) return kUsmc;
  if (contains_any(key, {"opfor", "vip", "vask"})) return kDesertOpfor;
  return kOpForce;
}

ZoneSet grenmark_zone(std::string_view zone) { return ZoneSet{std::string(zone), {}, 1}; }

// The zone set names the arms' own map in both cases; a read is asked for unless the row already
// comes from that map.
ArmsChoice grenmark_faction(const CharacterDef& row, std::string_view faction, std::string_view variant,
                            std::string_view zone) {
  return {arms_candidates(faction, variant), grenmark_zone(zone),
          zone == row.zone ? ArmsSource::Present : ArmsSource::ReadGrenmark};
}

std::optional<ArmsChoice> level_arms(const CharacterDef& row, const LevelArms& level) {
  if (row.zone != level.level) return std::nullopt;
  // The empty prefix has to be ruled out first, since starts_with is true for it and would give
  // urban arms on levels without an exception. A key starting with "ravel" gets urban arms in
  // g_tunnels but flight arms in g_airstrip.
  const bool urban = !level.prefix.empty() && row.key.size() >= 5 && row.key.starts_with(level.prefix);
  return ArmsChoice{{std::string(urban ? kUrbanArms : level.model)}, zone_set_of(row), ArmsSource::Present};
}

// Tries the body model's name first, then faction words in the key, then the campaign level, and
// falls back to the CIA arms. A row without models goes straight to the key.
ArmsChoice grenmark_arms(const CharacterDef& row) {
  const std::string_view body = row.models().empty() ? std::string_view() : row.models()[0];
  if (body.size() > 1 && body.starts_with("c_")) {
    const auto mark = body.find("_mp_body_", 2);
    // The search starts after "c_", so the mark is at least 2 and the faction length cannot wrap
    // below zero. For "c_usa_cia_mp_body_flak" the mark is 9, the faction "usa_cia" and the
    // variant, nine characters on, "flak".
    if (mark != std::string_view::npos) {
      const std::string_view faction = body.substr(2, mark - 2);
      const std::string_view variant = body.substr(mark + 9);
      return {arms_candidates(faction, variant), zone_set_of(row), ArmsSource::Present};
    }
  }
  const std::string_view key = row.key;
  if (contains_any(key, {"tropas", "cuban_police", "ortez_caudillo"}))
    return grenmark_faction(row, "cub_tropas", "standard", kTropasArmsZone);
  // The faction words win over the level table: an "nva" key in g_river_patrol gets the NVA arms,
  // not the river ones.
  if (contains_any(key, {"nva", "viet_cong", "vc_bomber"})) return grenmark_faction(row, "vtn_nva", "standard", kNvaArmsZone);
  if (contains_any(key, {"soviet_winter", "spetsnaz_winter", "spetsnaz_snow"}))
    return grenmark_faction(row, "rus_spetwin", "standard", kSpetwinArmsZone);
  // Must come before the officers: a "soviet_heavy" key gets river arms in g_river_patrol, but the
  // flak arms in g_snow_base, whose entry is tried later.
  if (auto hit = level_arms(row, kLevelArms[0])) return *hit;
  if (contains_any(key, {"colonel_brask", "major_tevlin", "soviet_heavy"}))
    return grenmark_faction(row, "rus_spet", "flak", kSpetCiaArmsZone);
  for (const LevelArms& level : std::span(kLevelArms).subspan(1))
    if (auto hit = level_arms(row, level)) return *hit;
  return {arms_candidates("usa_cia", "standard"), grenmark_zone(kSpetCiaArmsZone), ArmsSource::ReadGrenmark};
}

}  // namespace

// Lists the preferred variant first and the rest after it without repeating it. For "rus_spet" and
// "flak" the order is flak, standard, armor, camo, utility; a preferred variant outside kVariants
// makes six names instead of five.
std::vector<std::string> arms_candidates(std::string_view faction, std::string_view preferred) {
  const auto name = [&](std::string_view variant) {
    return "viewmodel_" + std::string(faction) + "_" + std::string(variant) + "_arms";
  };
  std::vector<std::string> out{name(preferred)};
  for (std::string_view v : kVariants)
    if (v != preferred) out.push_back(name(v));
  return out;
}

ArmsChoice choose_arms(const CharacterDef& row, std::string_view map_key) {
  if (row.grenmark()) return grenmark_arms(row);
  const ViewHands& hands = harnak_hands(row.key);
  const auto listed = [&](std::string_view zone) {
    return std::find(hands.zones.begin(), hands.zones.end(), zone) != hands.zones.end();
  };
  // Either the row's zone or the map key being listed is enough to count the hands as present.
  if (listed(row.zone) || listed(map_key)) return {{std::string(hands.model)}, zone_set_of(row), ArmsSource::Present};
  // Otherwise the first listed zone is the one to read, so the order within each zone array
  // matters: the USMC hands come from mp_drillyard.
  return {{std::string(hands.model)}, ZoneSet{std::string(hands.zones.front()), {}, 0}, ArmsSource::ReadHarnak};
}

}  // namespace wardrobe
