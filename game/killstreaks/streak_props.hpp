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

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "game/models/zone_model.hpp"

namespace killstreaks::models {

struct StreakProps {
  std::unordered_map<std::string, std::shared_ptr<const ::models::ZoneModel>> models;
  // The loader thread's result while it runs.
  std::optional<std::future<base::Result<drelk::Zone>>> loader;
  std::shared_ptr<const ::models::ZoneModel> find(std::string_view name) const {
    auto it = models.find(std::string(name));
    return it == models.end() ? nullptr : it->second;
  }
};

}  // namespace killstreaks::models
