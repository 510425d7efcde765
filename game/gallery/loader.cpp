/*
 * Loads a single zone by name from the installed game and gathers its characters. A Harnak zone is
 * used as it is read, while a Grenmark zone is read raw, converted, and joined by the extra zones
 * its characters call for. gallery_zone_list chooses the names to visit, and gallery_load_zone
 * sends a name down the path for its game.
 */
#include "game/gallery/loader.hpp"

#include <algorithm>

#include "base/split.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "game/grenmark/zones.hpp"
#include "game/state/match_config.hpp"
#include "peskar/convert/convert.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/reader.hpp"

namespace gallery {
namespace {

// Harnak's zones this program knows: the default map and two further
// multiplayer maps, then the campaign's levels.
constexpr std::string_view kHarnakZones[] = {
    state::kDefaultMap, "mp_saltmarsh", "mp_kestrel",  "brannock",  "brackwater", "cindervale", "hollowmere",
    "ironhold",         "ashgrove",     "marrowfield", "stoneharrow", "duskwell", "ravenrock",  "thornbury",
    "gallowmoor",       "frostreach",
};

constexpr std::uint8_t kReadEverything = 255;

base::Result<ZoneOutcome> load_harnak(std::string_view zone_name) {
  const auto install = TW_TRY(drelk::drelk_install_dir());
  auto zone = drelk::drelk_load_zone(drelk::drelk_map_fastfile_path(install, zone_name));
  // The zone loader's error wraps another one, and only the inner error is passed on.
  if (!zone) return base::fail(std::move(zone.error().error));
  ZoneOutcome out;
  out.zone = std::move(*zone);
  out.characters = gallery_harnak_characters(out.zone.assets);
  return out;
}

base::Result<ZoneOutcome> load_grenmark(std::string_view zone_name) {
  const auto install = TW_TRY(drelk::peskar_install_dir());
  const auto image = TW_TRY(peskar::peskar_load_fastfile(peskar::peskar_zone_path(install, zone_name)));
  ZoneOutcome out;
  {
    // The image is declared outside this block, so its bytes outlive the raw zone that is read
    // from them.
    const peskar::GrenmarkZone raw = TW_TRY(peskar::peskar_read_zone(image.bytes(), kReadEverything));
    out.zone = peskar::peskar_convert_zone(raw);
    // An "mp_" zone gives its characters from the converted records, any other from the raw ones,
    // so this has to run while raw still exists.
    out.characters = zone_name.starts_with("mp_") ? gallery_collect_character_scripts(out.zone)
                                                  : gallery_character_script_parse(raw);
  }  // the raw zone goes here
  for (Character& c : out.characters)
    c.extra_zones = gallery_unique_model_names(out.zone, zone_name, std::span<const Character>(&c, 1));
  // The loop above names zones for one character at a time; this call takes all characters
  // together, giving the converter a single list.
  const std::vector<std::string> extra = gallery_unique_model_names(out.zone, zone_name, out.characters);
  out.extra_zones = grenmark::convert_grenmark_zones(extra, install);
  return out;
}

}  // namespace

Game gallery_game_from(std::optional<std::string_view> value) {
  return value && (*value == "peskar" || *value == "grenmark") ? Game::Grenmark : Game::Harnak;
}

std::span<const std::string_view> harnak_gallery_zones() { return kHarnakZones; }

std::vector<std::string> gallery_zone_list(Game game, std::optional<std::string_view> filter) {
  const auto builtin = game == Game::Grenmark ? grenmark_gallery_zones() : harnak_gallery_zones();
  std::vector<std::string_view> wanted;
  if (filter) wanted = base::split(*filter, ',');
  std::vector<std::string> out;
  // Walking the built-in list keeps its order and drops repeats and unknown names:
  // "mp_kestrel,nowhere,mp_saltmarsh,mp_kestrel" gives mp_saltmarsh, then mp_kestrel for Harnak.
  for (std::string_view zone : builtin)
    if (!filter || std::find(wanted.begin(), wanted.end(), zone) != wanted.end()) out.emplace_back(zone);
  return out;
}

base::Result<ZoneOutcome> gallery_load_zone(Game game, std::string_view zone_name) {
  return game == Game::Grenmark ? load_grenmark(zone_name) : load_harnak(zone_name);
}

}  // namespace gallery
