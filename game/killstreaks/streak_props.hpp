#pragma once
// Prop models two streaks need that not every map's zone holds (the crate
// and the sentry gun's tripod), built once from a fixed zone of the base
// game and kept for the rest of the program.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <array>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/models/zone_model.hpp"

namespace content {
struct Content;
}

namespace killstreaks::models {

// The props, in the order they are built.
inline constexpr std::array<std::string_view, 2> kStreakPropNames = {"com_plasticcase_beige_big", "com_tripod"};

struct StreakProps {
  std::unordered_map<std::string, std::shared_ptr<const ::models::ZoneModel>> models;
  // The loader's result while it runs.
  std::optional<std::future<base::Result<drelk::Zone>>> loader;
  // The zone the props were built from, kept with them.
  std::shared_ptr<const std::vector<drelk::Zone>> zone;
  std::shared_ptr<const ::models::ZoneModel> find(std::string_view name) const {
    auto it = models.find(std::string(name));
    return it == models.end() ? nullptr : it->second;
  }
};

// Whether a prop is missing: neither a loaded zone holds a model of that
// name nor the props have it.
bool streak_prop_missing(const content::Content* content, const StreakProps& props, std::string_view name);

// On entering a match: when a prop is missing and no loader runs, reads the
// props zone (the training level's) on the io pool (in place without pools).
void check_streak_props(eng::World& world);
// Every frame in a match: once the loader has finished, builds the props
// from its zone (or logs why there are none) and forgets the loader.
void collect_streak_props(eng::World& world);

}  // namespace killstreaks::models
