#pragma once
// The editor's palette: the names it offers, their categories (the panel's
// category buttons), short labels and the search rule; and the names of
// posed figures, "@actor:character/gun/pose".
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace content {
struct Content;
}
namespace supply {
struct CharacterRow;
}

namespace map_editor {

struct ModelCatalogue;

// 0 All, 1 Props, 2 Vehicles, 3 Military, 4 Furniture, 5 Plants, 6 Lights,
// 7 Characters, 8 FX, 9 Spawns.
inline constexpr const char* kCategoryLabels[10] = {"All",    "Props",  "Vehicles",   "Military", "Furniture",
                                                    "Plants", "Lights", "Characters", "FX",       "Spawns"};
// The category of a name, 1 to 9.
std::uint8_t map_editor_object_kind(std::string_view name);

// The short display label of a palette or layout name.
std::string map_editor_label(std::string_view name, std::span<const supply::CharacterRow> characters);
std::string map_editor_label(std::string_view name);  // with the registered character catalogue

// Every blank-separated word of the search (ASCII lower-cased) occurs in
// "<lower-cased name> <lower-cased label>"; no words match everything.
bool map_editor_search_match(std::string_view name, std::string_view search);

// The names of the current page's filter: category 0 takes every name.
std::vector<std::string> palette_filter(std::span<const std::string> palette, std::uint8_t category,
                                        std::string_view search);

struct ActorSpec {
  std::string character, weapon, animation;
  friend bool operator==(const ActorSpec&, const ActorSpec&) = default;
};
// "@actor:" then character, "/", gun, "/", pose; a missing or empty gun reads
// "auto", a missing pose "at_ease"; text after a third "/" is ignored. None
// for other names and for an empty character.
std::optional<ActorSpec> parse_actor_name(std::string_view name);
std::string actor_spec_name(const ActorSpec& spec);

// The palette in its order: the loaded zones' placeable models (sorted,
// unique), the model catalogue's models of other levels (sorted, unique),
// the character catalogue's characters other than Grenmark's as "@actor:"
// names, "@light", the loaded zones' effects (sorted, unique) and the four
// spawn names.
std::vector<std::string> palette_build(std::span<const std::string> zone_models,
                                       std::span<const std::string> catalogue_models,
                                       std::span<const supply::CharacterRow> characters,
                                       std::span<const std::string> effects);
// The models of the model catalogue the palette offers beside the loaded
// zones' own (`zone_models`, as the zones spell them): placeable, between
// 0.05 m and 40 m on their longest side, and unrigged unless a vehicle.
std::vector<std::string> palette_catalogue_models(const ModelCatalogue& catalogue,
                                                  std::span<const std::string> zone_models);
std::vector<std::string> map_editor_palette(const content::Content& content, const ModelCatalogue& catalogue);

}  // namespace map_editor
