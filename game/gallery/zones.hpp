#pragma once
// The character gallery's zones: a zone read with the characters it
// describes and, for Grenmark, the extra zones their materials live in.
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "game/gallery/discovery.hpp"

namespace gallery {

struct GalleryZone {
  drelk::Zone zone;  // converted for Grenmark
  std::vector<Character> characters;
  std::vector<drelk::Zone> extra_zones;  // Grenmark: the zones the characters' materials live in
};
// One zone for the character gallery: its characters from its scripts (for
// a Grenmark "mp_" zone from its body and head models) and, for Grenmark,
// each character's extra zones and those zones converted.
base::Result<GalleryZone> read_gallery_zone(std::string_view name, bool grenmark);
base::Result<GalleryZone> read_grenmark_gallery_zone_from(const std::filesystem::path& install, std::string_view name);

}  // namespace gallery
