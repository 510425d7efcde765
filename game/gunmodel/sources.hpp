#pragma once
// Where a gun comes from: the weapon spec split into name and attachments,
// the camo selection, the outside game that supplies the weapon (from the
// name's prefix), the model variant and mastery finish of a camo, the
// hidden-tag rule of attachment variants, and the model and hidden tags
// each game's weapon definitions give.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/gunmodel/lookups.hpp"

namespace ostvald {
struct OstvaldCatalog;
}
namespace grenmark {
struct GrenmarkTables;
}

namespace gunmodel {

struct WeaponSpec {
  std::string_view weapon;
  std::vector<std::string_view> attachments;
};
// The name before the first ':' and the attachments after it.
WeaponSpec split_weapon_spec(std::string_view spec);
bool has_attachment(const WeaponSpec& spec, std::string_view name);

// The 32-bit camo selection: camo id and the reflex reticle's shape, colour and size.
struct GunCamo {
  std::uint32_t bits = 0;
  std::uint32_t camo_id() const { return bits & 0xffff; }
  std::uint8_t reticle_shape() const { return static_cast<std::uint8_t>(std::min<std::uint32_t>((bits >> 16) & 15, 6)); }
  std::uint8_t reticle_colour() const { return static_cast<std::uint8_t>(std::min<std::uint32_t>((bits >> 20) & 15, 7)); }
  std::uint8_t reticle_size() const { return static_cast<std::uint8_t>(std::min<std::uint32_t>((bits >> 24) & 15, 2)); }
};

enum class WeaponSource : std::uint8_t { Harnak, Grenmark, Sorrel, Ostvald };
WeaponSource weapon_source(std::string_view weapon);

enum class MasteryFinish : std::uint8_t { None, Gold, Platinum };
struct CamoChoice {
  std::size_t variant = 0;
  MasteryFinish finish = MasteryFinish::None;
  friend bool operator==(const CamoChoice&, const CamoChoice&) = default;
};
bool is_camo_weapon(std::string_view weapon);
bool has_own_gold_model(std::string_view weapon);
CamoChoice resolve_camo(std::string_view weapon, WeaponSource source, std::uint32_t camo_id, bool custom_camo);

// (B minus every shown tag) joined with every tag an attachment hides beyond B.
HideTags apply_hidden_tag_rule(const HideTags& base, std::span<const HideTags> variants);

// A's surface material names (first level of detail) that B's surfaces do not use.
std::vector<std::string> unshared_material_names(ZoneList zones, std::string_view a, std::string_view b);
bool mentions_suppressor(std::span<const std::string> names);

struct GunModelSource {
  WeaponSource source = WeaponSource::Harnak;
  std::string model;
  HideTags hidden;
  std::size_t variant = 0;
  MasteryFinish finish = MasteryFinish::None;
  bool grenade_launcher = false;
  std::optional<std::string> unsilenced;  // the plain model, when the silenced one became the main model
};

// The optional games' catalogues (null: not installed).
struct SourceCatalogs {
  const ostvald::OstvaldCatalog* ostvald = nullptr;
  const grenmark::GrenmarkTables* grenmark = nullptr;
  const SorrelCatalog* sorrel = nullptr;
};
SourceCatalogs installed_catalogs();
// Forgets the Sorrel catalogue so the next use makes it again from the Sorrel
// tables (for tests, with sorrel::forget_sorrel_tables()).
void forget_sorrel_catalog();

std::optional<GunModelSource> base_game_gun_model(ZoneList zones, const WeaponSpec& spec, std::size_t variant,
                                                  std::string_view field);
std::optional<GunModelSource> resolve_gun_model(const SourceCatalogs& catalogs, ZoneList zones,
                                                const WeaponSpec& spec, std::uint32_t camo_id,
                                                std::string_view field, bool custom_camo);

}  // namespace gunmodel
