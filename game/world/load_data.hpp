#pragma once
// What the map load takes from the features built on the world, and what it
// asks of them, as resources: each feature writes what it knows before the
// load (in MatchStartSet::Content, before world::load_world) and answers the
// load's requests after it, in the same frame. A resource no feature writes
// leaves its piece out (an app without that feature).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/world/lightmaps.hpp"
#include "game/world/sorrel_records.hpp"

namespace world {

// Resource, put in by the world: a campaign mission runs, so the map's brush
// models stay apart. The campaign writes it as its level starts and ends; the
// load reads it.
struct CampaignLevelRunning {
  bool on = false;
};
// Resource, put in by the world: the headquarters hub runs this match (set by
// the hub as the match starts, before the map load), so its doors and targets
// keep entities of their own.
struct HubLevelRunning {
  bool on = false;
};
// Resource, put in by the world: live lighting is asked for, so a rebake's
// pages are relit as the sun moves and the world shader draws the whole sun.
// The live lighting writes it on entering a match, before the load reads it.
struct LiveLightingWanted {
  bool on = false;
};

// Resource: the level zone read while the campaign's loading movie played.
// The campaign hands it in before the load; the load takes it (and removes
// the resource) when it names the map being loaded and the map is not a
// Sorrel one, else reads the zone itself.
struct ReadAheadLevel {
  std::string level;
  drelk::Zone zone;
};
// Resource: the hash of the lines of the map layout that light the map named
// (part of a bake's stamp); the map editor writes it before the load. Without
// it, or for another map, the hash is 0.
struct LayoutLightsHash {
  std::string map;
  std::uint64_t hash = 0;
};
// The layout's lights hash the load of `map` uses.
inline std::uint64_t layout_lights_hash_for(const eng::World& world, std::string_view map) {
  const auto* h = world.try_resource<LayoutLightsHash>();
  return h && h->map == map ? h->hash : 0;
}
// Resource: a showcase map's lighting blended for the hour, for the map
// named; time of day writes it before the load, which takes it (and removes
// the resource) in place of the map's own lighting.
struct ShowcaseLighting {
  std::string map;
  MapLighting lighting;
};

// Resource, a request of the load: live lighting is to start on these rebaked
// pages (already in the image store). The live lighting takes it after the load.
struct LiveLightingStart {
  std::string map;
  std::vector<ImageHandle> pages;
  bool campaign_running = false;  // the map's layout is a campaign mission's
};
// Resource, a request of the load: the light grid that lights models is to be
// built from the map's world asset (with the rebake's grid when there is
// one) and the load's map source (a Sorrel map's grid tweaks). The model lighting takes it after the load: it builds the grid, or
// drops the previous map's when the map has none; with a grid it lowers the
// flat ambient light the load set to kGridLitAmbientShare of itself.
struct ModelLightingRequest {
  std::shared_ptr<const drelk::GfxWorldAsset> gfx;  // shares the load's zones
  std::optional<RebakedGrid> rebaked;
  CurrentMapSource source;
};
inline constexpr float kGridLitAmbientShare = 0.15f;

// Removes the resource R and gives what it held (none when absent).
template <class R>
std::optional<R> take_resource(eng::World& world) {
  auto* r = world.try_resource_mut<R>();
  if (r == nullptr) return std::nullopt;
  std::optional<R> out(std::move(*r));
  world.remove_resource<R>();
  return out;
}

}  // namespace world
