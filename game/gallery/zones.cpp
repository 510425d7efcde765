/*
 * Reads one gallery zone together with its characters, choosing the reader by game. The Grenmark
 * path takes the install directory as an argument, so a caller that already has one can skip the
 * lookup read_gallery_zone makes.
 */
#include "game/gallery/zones.hpp"

#include "drelk/install/install.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/grenmark/zones.hpp"
#include "peskar/convert/convert.hpp"
#include "peskar/zone/fastfile.hpp"

namespace gallery {

base::Result<GalleryZone> read_grenmark_gallery_zone_from(const std::filesystem::path& install, std::string_view name) {
  const auto raw = TW_TRY(peskar::grenmark_zone_load(install, name));
  GalleryZone out;
  out.zone = peskar::peskar_convert_zone(raw);
  // The raw zone is still needed after conversion, because outside "mp_" zones the character
  // scripts are parsed from it.
  out.characters = name.starts_with("mp_") ? gallery_collect_character_scripts(out.zone)
                                           : gallery_character_script_parse(raw);
  for (Character& c : out.characters)
    c.extra_zones = gallery_unique_model_names(out.zone, name, std::span(&c, 1));
  // One list for all characters together, besides the list each character got above.
  const auto all = gallery_unique_model_names(out.zone, name, out.characters);
  out.extra_zones = grenmark::convert_grenmark_zones(all, install);
  return out;
}

base::Result<GalleryZone> read_gallery_zone(std::string_view name, bool grenmark) {
  if (grenmark) return read_grenmark_gallery_zone_from(TW_TRY(drelk::peskar_install_dir()), name);
  GalleryZone out;
  out.zone = TW_TRY(content::read_named_zone(name));
  out.characters = gallery_harnak_characters(out.zone.assets);
  return out;
}

}  // namespace gallery
