#pragma once
// Look statistics (TARNWICK_LOOKSTAT): where recorded players looked while
// they walked, against the current map's lane points, one line per folder.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "game/bots/tactical.hpp"

namespace bots::lookstat {

struct LookSample {
  float t = 0.0f;
  float yaw = 0.0f, pitch = 0.0f;  // radians
  glm::vec3 pos{0.0f};             // engine metres
  bool excluded = false;
};

// The samples of one tick file's text (nothing without the required columns).
std::vector<LookSample> lookstat_parse(std::string_view text, bool fight_filter);

struct LookCounts {
  std::size_t walking = 0, lane = 0, side = 0;
  std::vector<float> angles;  // degrees between view and motion
};
void lookstat_count(const std::vector<LookSample>& samples, const tactical::TacticalMap& map,
                    const tactical::RayCaster& ray, LookCounts& counts);
std::string lookstat_line(std::string_view folder, LookCounts counts, bool fight_filter);

// One folder's report line, or nothing (with the warning logged) when the
// folder cannot be listed.
std::optional<std::string> lookstat_folder(const std::string& folder, const tactical::TacticalMap& map,
                                           const tactical::RayCaster& ray, bool fight_filter);

// Adds lookstat_report when TARNWICK_LOOKSTAT is set.
void lookstat_register(eng::App& app);
void lookstat_report(eng::World& world);

}  // namespace bots::lookstat
