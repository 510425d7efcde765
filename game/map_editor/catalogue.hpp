#pragma once
// The model catalogue's text, made from the install present: a walk of
// every zone fastfile of the base game's install that lists each zone with
// its size, then each model that holds its own geometry with the zones that
// hold it, its box (whole inches, the base game's axes) and its bone count,
// in the catalogue's grammar (stream.hpp). The text is kept in a cache file
// and read back while the install's zone files are unchanged, so the walk
// runs once per install.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "drelk/zone/zone.hpp"

namespace map_editor {

// A model of one zone as the catalogue lists it.
struct CatalogueSource {
  std::string name;              // as the zone spells it
  std::array<float, 3> mins{}, maxs{};  // inches, the base game's axes
  std::uint16_t bones = 0;
};
// The models of a zone that hold their own geometry (models with levels of
// detail; references to another zone's model are left out), in asset order.
std::vector<CatalogueSource> zone_catalogue_models(const drelk::Zone& zone);

struct CatalogueZoneSource {
  std::string name;  // the fastfile's name without its extension
  std::uint64_t size = 0;
  std::vector<CatalogueSource> models;
};
// The catalogue text of the zones in their order: a "z" line per zone, then
// a line per model, sorted by its lower-cased name, with the ascending
// indices of the zones that hold it and the box and bones of the first of
// them (box corners rounded outwards to whole inches). Names that the
// grammar cannot carry (empty, or holding white space) are left out.
// `first_line`, when not empty, opens the text (a line the parser ignores).
std::string catalogue_text(std::span<const CatalogueZoneSource> zones, std::string_view first_line = {});

// The line naming the install's zone files (their names, sizes and change
// times): a cache made for other files is not used.
std::string catalogue_install_line(std::span<const std::filesystem::path> files);

// The catalogue text of the install: the cache's when its first line names
// the install's zone files as they are, else a walk of every zone (a zone
// that does not read is left out with a warning), written to the cache
// (when given) for the next run. A stop asked for between two zones ends
// the walk with an empty text and writes nothing.
std::string catalogue_text_of_install(const std::filesystem::path& install,
                                      const std::optional<std::filesystem::path>& cache, std::stop_token stop = {});

}  // namespace map_editor
