/*
 * Builds the list of names the editor offers and answers questions about a single name: its
 * category, its label, whether a search finds it and which figure it describes. map_editor_palette
 * collects effects and models from the loaded zones, has palette_catalogue_models pick further
 * models, and hands them to palette_build, which fixes the order. palette_filter narrows such a
 * list by category and search text, and the search also looks at the label. Names such as "@fx:"
 * ones are sorted by their prefix, plain model names by the words they contain.
 */
#include "game/map_editor/palette.hpp"

#include <algorithm>
#include <initializer_list>

#include "base/ascii.hpp"
#include "base/split.hpp"
#include "game/content/content.hpp"
#include "game/content/editor_models.hpp"
#include "game/map_editor/stream.hpp"
#include "game/supply/supply.hpp"

namespace map_editor {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

// Finds the words anywhere in s, also inside longer words, and minds case, so s must be
// lower-cased first.
bool has_any(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return s.find(w) != std::string_view::npos; });
}

void underscores_to_blanks(std::string& s) { std::replace(s.begin(), s.end(), '_', ' '); }

}  // namespace

// The first matching group decides, so the order of the tests is part of the result: "table_lamp"
// holds words of two groups but is 4, because furniture is tested before lights. The result is
// never 0, which palette_filter takes as no category limit.
std::uint8_t map_editor_object_kind(std::string_view name) {
  if (name == "@light") return 6;
  if (starts_with(name, "@fx:")) return 8;
  if (starts_with(name, "@spawn:")) return 9;
  if (starts_with(name, "@actor:")) return 7;
  const std::string n = base::to_ascii_lower(name);
  if (has_any(n, {"foliage", "tree", "bush", "grass", "plant", "shrub", "palm", "fern", "flower", "weed", "hedge", "ivy",
                  "leaves", "cactus"}))
    return 5;
  if (has_any(n, {"vehicle", "_car", "car_", "truck", "bus_", "tank", "bmp", "humvee", "tractor", "sedan", "pickup",
                  "van_", "heli", "boat", "jeep", "uaz", "bike", "blackhawk", "ch46", "hind", "cobra", "mig29", "harrier",
                  "zpu", "bm21"}))
    return 2;
  if (has_any(n, {"mil_",     "military", "sandbag",  "barrier",    "hesco",  "jersey",     "barricade",
                  "ammo",     "missile",  "mortar",   "bunker",     "camo_net", "cammo",    "plasticcase",
                  "tent",     "radio",    "foxhole",  "tank_trap",  "hedgehog", "razor",    "concertina",
                  "barbed",   "roadblock", "rocket",  "bomb",       "javelin",  "stinger",  "launcher",
                  "antenna",  "army",     "ordnance", "satchel",    "flak"}))
    return 3;
  if (has_any(n, {"chair",    "table",    "bed",      "desk",     "shelf",    "couch",   "cabinet",  "bench",
                  "sofa",     "locker",   "stool",    "mattress", "dresser",  "bookcase", "tv_",     "television",
                  "computer", "monitor",  "filing",   "fridge",   "refrigerator", "stove", "sink",   "toilet",
                  "bathtub",  "rug",      "carpet",   "curtain",  "piano",    "clock",   "picture",  "painting",
                  "laptop",   "phone",    "fan_",     "kitchen"}))
    return 4;
  if (has_any(n, {"lamp", "light", "lantern", "bulb", "flood"})) return 6;
  return 1;
}

std::string map_editor_label(std::string_view name, std::span<const supply::CharacterRow> characters) {
  if (name == "@light") return "light";
  if (starts_with(name, "@fx:")) {
    std::string_view fx = name.substr(4);
    // Only the part after the last slash is shown: "@fx:fire/small_smoke" gives "small smoke".
    if (auto slash = fx.rfind('/'); slash != std::string_view::npos) fx = fx.substr(slash + 1);
    std::string out(fx);
    underscores_to_blanks(out);
    return out;
  }
  if (starts_with(name, "@spawn:")) {
    const std::string_view rest = name.substr(7);
    return "spawn: " + std::string(rest == "tdm" ? std::string_view("any team") : rest);
  }
  // A figure name with an empty character does not parse and falls through to the plain-name rules
  // below.
  if (auto spec = parse_actor_name(name)) {
    const std::string key = base::to_ascii_lower(spec->character);
    // Keys are compared in lower case on both sides; a character without a row is shown by its own
    // key.
    for (const auto& row : characters)
      if (base::to_ascii_lower(row.key) == key) return row.display_name;
    return spec->character;
  }
  std::string_view n = name;
  // At most one prefix is cut, the first that fits in group order: "com_prop_chair" becomes "prop
  // chair".
  for (std::initializer_list<std::string_view> group :
       {std::initializer_list<std::string_view>{"com_"}, {"ch_", "me_", "bc_"}, {"mil_"}, {"prop_"}, {"foliage_", "vehicle_"}}) {
    bool cut = false;
    for (std::string_view p : group)
      if (starts_with(n, p)) {
        n.remove_prefix(p.size());
        cut = true;
        break;
      }
    if (cut) break;
  }
  std::string out(n);
  underscores_to_blanks(out);
  return out;
}

std::string map_editor_label(std::string_view name) { return map_editor_label(name, supply::character_catalogue()); }

bool map_editor_search_match(std::string_view name, std::string_view search) {
  const auto words = base::split_ascii_blanks(search);
  if (words.empty()) return true;
  // The name and label are joined by a blank, and search words hold none, so no word can match
  // across the seam. With the label included, "any team" finds "@spawn:tdm".
  const std::string text = base::to_ascii_lower(name) + " " + base::to_ascii_lower(map_editor_label(name));
  return std::all_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(base::to_ascii_lower(w)) != std::string::npos; });
}

std::vector<std::string> palette_filter(std::span<const std::string> palette, std::uint8_t category,
                                        std::string_view search) {
  std::vector<std::string> out;
  for (const std::string& n : palette) {
    if (category != 0 && map_editor_object_kind(n) != category) continue;
    if (!search.empty() && !map_editor_search_match(n, search)) continue;
    out.push_back(n);
  }
  return out;
}

std::optional<ActorSpec> parse_actor_name(std::string_view name) {
  if (!starts_with(name, "@actor:")) return std::nullopt;
  std::string_view rest = name.substr(7);
  std::string_view parts[3];
  // Each round takes the text up to the next slash, or all the rest without one. For
  // "@actor:sas/m4" the first gives "sas", the second takes "m4" and stops, and the empty third
  // part becomes "at_ease" below.
  for (int i = 0; i < 3; ++i) {
    const auto slash = rest.find('/');
    parts[i] = rest.substr(0, slash);
    if (slash == std::string_view::npos) {
      rest = {};
      for (int j = i + 1; j < 3; ++j) parts[j] = {};
      break;
    }
    rest.remove_prefix(slash + 1);
  }
  if (parts[0].empty()) return std::nullopt;
  ActorSpec s;
  s.character = std::string(parts[0]);
  s.weapon = parts[1].empty() ? "auto" : std::string(parts[1]);
  s.animation = parts[2].empty() ? "at_ease" : std::string(parts[2]);
  return s;
}

// Writes all three fields, so a parsed "@actor:sas" comes back as "@actor:sas/auto/at_ease". A
// slash inside a field would shift the parts when the name is parsed again.
std::string actor_spec_name(const ActorSpec& spec) { return "@actor:" + spec.character + "/" + spec.weapon + "/" + spec.animation; }

namespace {
std::vector<std::string> sorted_unique(std::span<const std::string> names) {
  std::vector<std::string> out(names.begin(), names.end());
  // std::unique only drops equal neighbours, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}
}  // namespace

std::vector<std::string> palette_build(std::span<const std::string> zone_models,
                                       std::span<const std::string> catalogue_models,
                                       std::span<const supply::CharacterRow> characters,
                                       std::span<const std::string> effects) {
  std::vector<std::string> out = sorted_unique(zone_models);
  const std::vector<std::string> other = sorted_unique(catalogue_models);
  // Each model list is sorted and made unique by itself, not against the other, so a name in both
  // would appear twice.
  out.insert(out.end(), other.begin(), other.end());
  std::vector<std::string> actors;
  for (const auto& row : characters)
    if (!row.grenmark) actors.push_back(row.key);
  content::map_editor_palette_labels(actors, out);
  out.push_back("@light");
  const std::vector<std::string> fx = sorted_unique(effects);
  out.insert(out.end(), fx.begin(), fx.end());
  for (auto& s : content::spawn_palette_names()) out.push_back(std::move(s));
  return out;
}

std::vector<std::string> palette_catalogue_models(const ModelCatalogue& catalogue,
                                                  std::span<const std::string> zone_models) {
  std::set<std::string> loaded;
  content::content_model_list_collect(zone_models, loaded);
  std::vector<std::string> out;
  for (const auto& [name, m] : catalogue.models)
    if (content::catalogue_model_wanted(loaded, name, m.min, m.max, m.bones, map_editor_object_kind(name)))
      out.push_back(name);
  // Sorting makes the result independent of the order in which the catalogue is walked.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> map_editor_palette(const content::Content& content, const ModelCatalogue& catalogue) {
  std::vector<std::string> effects;
  // The same effect may come from several zones; palette_build drops the repeats.
  for (std::size_t zi = 0; zi < content.zone_count(); ++zi)
    for (const auto& a : content.zone(zi).assets)
      if (auto fx = content::palette_fx_name(a)) effects.push_back(*std::move(fx));
  // One list serves twice: as the first section of the palette and as the loaded names that
  // palette_catalogue_models checks the catalogue against.
  const std::vector<std::string> zone_models = content::palette_model_names(content);
  return palette_build(zone_models, palette_catalogue_models(catalogue, zone_models), supply::character_catalogue(),
                       effects);
}

}  // namespace map_editor
