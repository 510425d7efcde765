#pragma once
// The simulation log (TARNWICK_SIM = seconds): every five seconds the shots
// and hits per team, the score and one line per pawn; after the run length
// the last lines of the kill feed, then the program ends.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace combat {
struct KillFeed;
}

namespace harness {

struct SimLimit {
  float seconds = 0.0f;
};

// The run length: the whole value as a number ("inf" and "nan" included).
std::optional<float> parse_sim_seconds(std::string_view text);

// Team name to (shots, hits).
using SimTally = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;
// "shots/hits by team: {"Allies": (3, 1)}".
std::string sim_tally_line(const SimTally& tally);
// "t=35s allies 2 axis 1 feed=3"; no scores when no match has been seen.
std::string sim_summary_line(float t, std::optional<std::pair<std::uint32_t, std::uint32_t>> score,
                             std::uint64_t feed);
struct SimPawn {
  std::string name;
  std::string team;
  glm::vec3 position{0.0f};
  bool on_ground = false;
  float speed = 0.0f;  // horizontal, m/s
  std::uint32_t clip = 0, reserve = 0;
  std::uint32_t kills = 0, deaths = 0;
  bool dead = false;
};
std::string sim_pawn_line(const SimPawn& p);
// The closing lines of the kill feed, newest first and at most eight:
// "  feed: " and each line as the feed told it.
std::vector<std::string> sim_feed_lines(const combat::KillFeed& feed);

void sim_log(eng::World& world);

// Registers nothing unless TARNWICK_SIM holds a number.
struct SimLogPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
