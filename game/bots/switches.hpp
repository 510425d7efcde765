#pragma once
// The bots' environment switches, read once as the bots' plugin is built
// and kept as the app's resource, so that the systems declare them and two
// apps of one process can differ. A resource inserted before the plugin is
// built is kept as it is.
#include <optional>
#include <string>

namespace bots {

struct BotSwitches {
  bool sim = false;                      // TARNWICK_SIM present: the simulation reports and log lines
  bool look_sources = false;             // TARNWICK_LOOKSRC present: the look-source statistics
  std::optional<std::string> nav_explain;  // TARNWICK_NAVEXPLAIN: points whose graph neighbourhood is logged
  std::optional<std::string> floor_line;   // TARNWICK_FLOORLINE: a line whose floor is probed and logged
  static BotSwitches from_env();
};

}  // namespace bots
