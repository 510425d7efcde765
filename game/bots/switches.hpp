#pragma once
// The bots' environment switches, read once as the bots' plugin is built
// and kept as the app's resource, so that the systems declare them and two
// apps of one process can differ. A resource inserted before the plugin is
// built is kept as it is.
#include <optional>
#include <string>

namespace bots {

struct BotSwitches {
  bool sim = false;                      // a simulation run (dev::SimRun): the simulation reports and log lines
  bool look_sources = false;             // TARNWICK_LOOKSRC present: the look-source statistics
  std::optional<std::string> nav_explain;  // TARNWICK_NAVEXPLAIN: points whose graph neighbourhood is logged
  std::optional<std::string> floor_line;   // TARNWICK_FLOORLINE: a line whose floor is probed and logged
  // TARNWICK_AIMWANDER: the aim wander's factor, when its whole text is a finite number.
  float aim_wander = 1.0f;
  bool chat_log = false;                   // TARNWICK_CHATLOG present: each chat message is logged
  std::optional<std::string> nav_dump;      // TARNWICK_NAVDUMP: the file the built graph's nodes are written to
  std::optional<std::string> tactics_dump;  // TARNWICK_TACTICS_DUMP: the file the tactical map is written to
  std::optional<std::string> holdfit;       // TARNWICK_HOLDFIT: the file the hold-fit table is written to, then exit
  static BotSwitches from_env();
};

}  // namespace bots
