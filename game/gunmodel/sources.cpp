/*
 * Turns a weapon name with attachments and a camo id into the model name, hidden tags, variant and
 * finish of a gun. split_weapon_spec cuts the text, weapon_source picks the game from the prefix,
 * resolve_camo turns the id into a variant and finish, and resolve_gun_model joins these with that
 * game's weapon definitions. A missing catalogue, main definition or model name ends in nullopt,
 * not in a partly filled result. The only state kept between calls is the Sorrel catalogue, which
 * installed_catalogs fills and forget_sorrel_catalog clears.
 */
#include "game/gunmodel/sources.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/built_once.hpp"
#include "drelk/weapon_file/weapon_file.hpp"
#include "game/dev/list_filters.hpp"
#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"

namespace gunmodel {

namespace {

constexpr std::array<std::string_view, 28> kCamoWeapons = {
    "g3",       "m4",       "m14",         "m16",          "mp5",           "uzi",
    "p90",      "rpd",      "saw",         "m21",          "usp",           "rpg",
    "ak47",     "mp44",     "g36c",        "ak74u",        "m60e4",         "m1014",
    "m40a3",    "colt45",   "barrett",     "beretta",      "skorpion",      "dragunov",
    "deserteagle", "remington700", "winchester1200", "deserteaglegold"};
constexpr std::array<std::string_view, 6> kOwnGold = {"ak47", "uzi", "m1014", "m60e4", "dragunov", "deserteaglegold"};

// The first zone that holds the name decides: if the asset there is of another type the result is
// null and later zones are not tried. zone_out is written only when a zone holds the name, so read
// it only after a non-null result.
const drelk::XModelAsset* first_model(ZoneList zones, std::string_view name, std::size_t* zone_out = nullptr) {
  for (std::size_t z = 0; z < zones.size(); ++z) {
    auto i = drelk::zone_find_asset(zones[z], name);
    if (!i) continue;
    if (zone_out) *zone_out = z;
    return drelk::asset_if<drelk::XModelAsset>(&zones[z].assets[*i].value);
  }
  return nullptr;
}

// A material link is an index into the assets of its own zone, so zone must be the one the model
// was found in. The run is cut at the end of the material list: first_surf 2 and surf_count 3 with
// four materials reads entries 2 and 3. Empty or out-of-range links are skipped.
std::vector<std::string> surface_material_names(const drelk::Zone& zone, const drelk::XModelAsset& m) {
  std::vector<std::string> out;
  if (m.lods.empty()) return out;
  const std::size_t first = m.lods[0].first_surf, count = m.lods[0].surf_count;
  for (std::size_t k = first; k < first + count && k < m.materials.size(); ++k) {
    const drelk::AssetLink& l = m.materials[k];
    if (l.empty() || *l.index >= zone.assets.size()) continue;
    out.push_back(drelk::asset_name(zone.assets[*l.index]));
  }
  return out;
}

// Both sides of apply_hidden_tag_rule must be lowered, since it compares exact text; a difference
// in case alone would count as one tag shown and another added.
HideTags lower_set(std::span<const std::string_view> tags) {
  HideTags out;
  for (std::string_view t : tags) out.insert(base::to_ascii_lower(t));
  return out;
}

std::string_view without_prefix(std::string_view name, std::string_view prefix) {
  return name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

const drelk::WeaponFile* grenmark_weapon_def_by_name(const grenmark::GrenmarkTables& tables, std::string_view name) {
  auto it = tables.weapon_files.find(base::to_ascii_lower(name));
  return it == tables.weapon_files.end() ? nullptr : &it->second;
}

// For "ulkor_abc" with attachment x this reads abc_mp and abc_x_mp. Without the base definition
// there is no result, while a missing attachment definition is passed over. When two attachments
// name a model, the later one in the list wins.
std::optional<GunModelSource> ostvald_gun_model(const ostvald::OstvaldCatalog& catalog, const WeaponSpec& spec,
                                                bool world) {
  std::string_view rest = without_prefix(spec.weapon, "ulkor_");
  const ulkor::WeaponFile* base_file = ostvald::ostvald_weapon_def_by_name(catalog, std::string(rest) + "_mp");
  if (!base_file) return std::nullopt;
  GunModelSource out;
  out.source = WeaponSource::Ostvald;
  out.model = std::string(world ? drelk::weapon_world_model(*base_file) : drelk::weapon_gun_model(*base_file));
  HideTags base_tags = lower_set(drelk::weapon_hide_tags(*base_file));
  std::vector<HideTags> variants;
  // With a gl_ name the attachments change nothing: variants stays empty and the tag rule hands
  // back the base tags.
  if (!rest.starts_with("gl_")) {
    for (std::string_view a : spec.attachments) {
      const ulkor::WeaponFile* f =
          ostvald::ostvald_weapon_def_by_name(catalog, std::string(rest) + "_" + std::string(a) + "_mp");
      if (!f) continue;
      variants.push_back(lower_set(drelk::weapon_hide_tags(*f)));
      std::string_view m = world ? drelk::weapon_world_model(*f) : drelk::weapon_gun_model(*f);
      if (!m.empty()) out.model = std::string(m);
    }
  }
  out.hidden = apply_hidden_tag_rule(base_tags, variants);
  return out;
}

}  // namespace

// The parts are views into the caller's text, which must outlive the WeaponSpec. Without a colon,
// find gives npos, substr takes the whole text as the weapon and the attachment list stays empty.
WeaponSpec split_weapon_spec(std::string_view spec) {
  WeaponSpec out;
  std::size_t colon = spec.find(':');
  out.weapon = spec.substr(0, colon);
  if (colon != std::string_view::npos) out.attachments = dev::split_attachment_list(spec.substr(colon + 1));
  return out;
}

bool has_attachment(const WeaponSpec& spec, std::string_view name) {
  return std::find(spec.attachments.begin(), spec.attachments.end(), name) != spec.attachments.end();
}

WeaponSource weapon_source(std::string_view weapon) {
  if (weapon.starts_with("peskar_")) return WeaponSource::Grenmark;
  if (weapon.starts_with("tosvik_")) return WeaponSource::Sorrel;
  if (weapon.starts_with("ulkor_")) return WeaponSource::Ostvald;
  return WeaponSource::Harnak;
}

bool is_camo_weapon(std::string_view weapon) {
  return std::find(kCamoWeapons.begin(), kCamoWeapons.end(), weapon) != kCamoWeapons.end();
}

bool has_own_gold_model(std::string_view weapon) {
  return std::find(kOwnGold.begin(), kOwnGold.end(), weapon) != kOwnGold.end();
}

// Camo 6 gives variant 6 and no finish on the ak47, which has its own gold model, but variant 1
// with Gold on the m4; camo 200 gives variant 1 with Platinum on both. A weapon outside
// kCamoWeapons keeps the id as its variant, save that 300 to 308 count as 0. A custom camo
// overrides the id altogether.
CamoChoice resolve_camo(std::string_view weapon, WeaponSource source, std::uint32_t camo_id, bool custom_camo) {
  if (custom_camo) return {source == WeaponSource::Harnak ? 1u : 0u, MasteryFinish::None};
  if (camo_id >= 300 && camo_id <= 308) camo_id = 0;
  if (is_camo_weapon(weapon)) {
    if (camo_id == 6 && has_own_gold_model(weapon)) return {6, MasteryFinish::None};
    if (camo_id == 6) return {1, MasteryFinish::Gold};
    if (camo_id == 200) return {1, MasteryFinish::Platinum};
  }
  return {camo_id, MasteryFinish::None};
}

// With base {a, b, c} and variants {a, b} and {b, c, d}, the first shows c, the second shows a and
// adds d, so the result is {b, d}. One variant is enough to show a base tag or add a new one, and
// no variants leave base as it is.
HideTags apply_hidden_tag_rule(const HideTags& base, std::span<const HideTags> variants) {
  HideTags shown, added;
  for (const HideTags& a : variants) {
    for (const std::string& t : base)
      if (!a.contains(t)) shown.insert(t);
    for (const std::string& t : a)
      if (!base.contains(t)) added.insert(t);
  }
  HideTags out;
  for (const std::string& t : base)
    if (!shown.contains(t)) out.insert(t);
  out.insert(added.begin(), added.end());
  return out;
}

// An empty result means either that a model was not found or that all names are shared;
// base_game_gun_model treats the two alike.
std::vector<std::string> unshared_material_names(ZoneList zones, std::string_view a, std::string_view b) {
  std::size_t za = 0, zb = 0;
  const drelk::XModelAsset* ma = first_model(zones, a, &za);
  const drelk::XModelAsset* mb = first_model(zones, b, &zb);
  if (!ma || !mb) return {};
  std::vector<std::string> names_b = surface_material_names(zones[zb], *mb);
  std::unordered_set<std::string> used(names_b.begin(), names_b.end());
  std::vector<std::string> out;
  for (std::string& n : surface_material_names(zones[za], *ma))
    if (!used.contains(n)) out.push_back(std::move(n));
  return out;
}

bool mentions_suppressor(std::span<const std::string> names) {
  for (const std::string& n : names)
    if (n.find("suppressor") != std::string::npos || n.find("silencer") != std::string::npos) return true;
  return false;
}

namespace {
// The Sorrel catalogue, made once from the Sorrel gun tables when they were built.
base::BuiltOnce<std::optional<SorrelCatalog>>& sorrel_catalog_once() {
  static base::BuiltOnce<std::optional<SorrelCatalog>> once;
  return once;
}
}  // namespace

void forget_sorrel_catalog() { sorrel_catalog_once().forget(); }

SourceCatalogs installed_catalogs() {
  SourceCatalogs c;
  c.ostvald = ostvald::ostvald_catalog();
  c.grenmark = grenmark::grenmark_tables();
  const std::optional<SorrelCatalog>& sorrel = sorrel_catalog_once().get([]() -> std::optional<SorrelCatalog> {
    if (const tosvik::SorrelTables* t = sorrel::sorrel_tables_if_built()) return sorrel_catalog_from_tables(*t);
    return std::nullopt;
  });
  // The pointer leads into the value held by sorrel_catalog_once, so fetch the catalogues again
  // after forget_sorrel_catalog().
  c.sorrel = sorrel ? &*sorrel : nullptr;
  return c;
}

// An m4 with silencer and grip reads m4_mp, m4_silencer_mp and m4_grip_mp; only m4_mp has to
// exist.
std::optional<GunModelSource> base_game_gun_model(ZoneList zones, const WeaponSpec& spec, std::size_t variant,
                                                  std::string_view field) {
  const std::string name(spec.weapon);
  GunModelSource out;
  out.variant = variant;
  out.grenade_launcher = has_attachment(spec, "gl");
  auto main = weapon_model_name(zones, name + (out.grenade_launcher ? "_gl_mp" : "_mp"), variant, field);
  if (!main) return std::nullopt;
  out.model = main->model;
  out.hidden = main->hide_tags;
  // The launcher definition stands alone: other attachments neither swap the model nor alter its
  // hidden tags.
  if (out.grenade_launcher) return out;
  if (has_attachment(spec, "silencer")) {
    auto silenced = weapon_model_name(zones, name + "_silencer_mp", variant, field);
    // The silenced model replaces the plain one only if it is a different model whose extra
    // materials do not name a suppressor; otherwise the plain model stays and unsilenced is empty.
    // The hidden tags still start from the plain definition, and only acog, grip and reflex alter
    // them below.
    if (silenced && silenced->model != main->model &&
        !mentions_suppressor(unshared_material_names(zones, silenced->model, main->model))) {
      out.unsilenced = main->model;
      out.model = silenced->model;
    }
  }
  std::vector<HideTags> variants;
  for (std::string_view a : spec.attachments) {
    if (a != "acog" && a != "grip" && a != "reflex") continue;
    auto v = weapon_model_name(zones, name + "_" + std::string(a) + "_mp", variant, field);
    if (v) variants.push_back(v->hide_tags);
  }
  out.hidden = apply_hidden_tag_rule(main->hide_tags, variants);
  return out;
}

// A field of "worldModel" asks the three outside games for the world model and any other text for
// the gun model; base_game_gun_model gets the text as it is.
std::optional<GunModelSource> resolve_gun_model(const SourceCatalogs& catalogs, ZoneList zones,
                                                const WeaponSpec& spec, std::uint32_t camo_id,
                                                std::string_view field, bool custom_camo) {
  const WeaponSource source = weapon_source(spec.weapon);
  const CamoChoice camo = resolve_camo(spec.weapon, source, camo_id, custom_camo);
  const bool world = field == "worldModel";
  std::optional<GunModelSource> out;
  switch (source) {
    case WeaponSource::Harnak:
      out = base_game_gun_model(zones, spec, camo.variant, field);
      break;
    case WeaponSource::Sorrel: {
      if (!catalogs.sorrel) return std::nullopt;
      // Sorrel's own camo numbers start at 1 here: 201 becomes 1 and 215 becomes 15, while any
      // other id, or a custom camo, becomes 0.
      const std::uint32_t c = camo_id >= 201 && camo_id <= 215 && !custom_camo ? camo_id - 200 : 0;
      auto choice = sorrel_gun_model_name(*catalogs.sorrel, spec.weapon, spec.attachments, world, c);
      if (!choice) return std::nullopt;
      auto canonical = zone_model_name_canonical(zones, choice->model);
      if (!canonical) return std::nullopt;
      out = GunModelSource{};
      out->model = *canonical;
      out->hidden = choice->hide_tags;
      break;
    }
    case WeaponSource::Ostvald: {
      if (!catalogs.ostvald) return std::nullopt;
      out = ostvald_gun_model(*catalogs.ostvald, spec, world);
      if (!out) return std::nullopt;
      auto canonical = zone_model_name_canonical(zones, out->model);
      if (!canonical) return std::nullopt;
      out->model = *canonical;
      break;
    }
    case WeaponSource::Grenmark: {
      if (!catalogs.grenmark) return std::nullopt;
      const grenmark::GrenmarkGun* entry = grenmark::grenmark_prefixed_catalog_entry(*catalogs.grenmark, spec.weapon);
      if (!entry) return std::nullopt;
      const drelk::WeaponFile* def = grenmark_weapon_def_by_name(*catalogs.grenmark, entry->reference_name + "_mp");
      if (!def) return std::nullopt;
      // Here the attachments alter only the hidden tags; the model stays that of the weapon's own
      // definition.
      std::vector<HideTags> variants;
      for (std::string_view a : spec.attachments)
        if (const drelk::WeaponFile* f = grenmark_weapon_def_by_name(
                *catalogs.grenmark, entry->reference_name + "_" + std::string(a) + "_mp"))
          variants.push_back(lower_set(drelk::weapon_hide_tags(*f)));
      out = GunModelSource{};
      out->model = std::string(world ? drelk::weapon_world_model(*def) : drelk::weapon_gun_model(*def));
      out->hidden = apply_hidden_tag_rule(lower_set(drelk::weapon_hide_tags(*def)), variants);
      break;
    }
  }
  if (!out || out->model.empty()) return std::nullopt;
  // Written last for all four games, because a branch may have replaced the whole result with a
  // fresh GunModelSource.
  out->source = source;
  out->variant = camo.variant;
  out->finish = camo.finish;
  return out;
}

}  // namespace gunmodel
