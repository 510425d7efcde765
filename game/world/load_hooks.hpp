#pragma once
// Resource: what the map load asks of the features built on the world. Each
// feature's plugin fills its own hooks when it is built; the load calls them
// at their fixed places, so their work and log lines keep the load's order.
// A hook left empty leaves its piece out (an app without that feature).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/world.hpp"
#include "engine/render/image.hpp"
#include "game/world/lightmaps.hpp"
#include "game/world/sorrel_records.hpp"

namespace world {

// Resource: a campaign mission runs, so the map's brush models stay apart.
// The campaign writes it as its level starts and ends; the load reads it.
struct CampaignLevelRunning {
  bool on = false;
};
// Resource: live lighting is asked for, so a rebake's pages are relit as the
// sun moves and the world shader draws the whole sun. The live lighting
// writes it on entering a match, before the load reads it.
struct LiveLightingWanted {
  bool on = false;
};

struct MapLoadHooks {
  // The campaign: the level zone read while its loading movie played (none
  // when it read no such level).
  std::function<std::optional<drelk::Zone>(std::string_view key)> take_read_ahead_level;
  // The map layout: the hash of the lines that light the map (part of a
  // bake's stamp).
  std::function<std::uint64_t(std::string_view key)> layout_lights_hash;
  // Time of day: drops the previous map's blend, and for a showcase map with
  // its bakes gives the lighting blended for the hour (none: not such a map).
  std::function<std::optional<MapLighting>(eng::World& world, std::string_view key,
                                           const std::filesystem::path& source, eng::Assets<eng::Image>& images)>
      showcase_lighting;
  // Live lighting's start on the rebaked pages.
  std::function<void(eng::World& world, std::string_view key, std::span<const ImageHandle> pages)> start_live_lighting;
  // The light grid that lights models, built from the map (with the rebake's
  // grid when given) and the load's source (a Sorrel map's grid tweaks);
  // false when the map has none. `clear_model_lighting` drops the previous
  // map's.
  std::function<bool(eng::Commands& commands, const drelk::GfxWorldAsset& gfx, eng::Assets<eng::Image>& images,
                     const RebakedGrid* rebaked, const CurrentMapSource& source)>
      build_model_lighting;
  std::function<void(eng::Commands& commands)> clear_model_lighting;
};

}  // namespace world
