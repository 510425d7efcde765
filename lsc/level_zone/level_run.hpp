#pragma once
// A map's level read from its zone: the entities, brush models, world
// boxes, path graph and level scripts the level start takes, and the level
// state built from them. Beside it, box traces and a run loop that compiles
// level scripts, runs `main` of the first and steps the level frame by frame
// without a rendered world, answering a transcript of the scripts' prints,
// the level's requests to the game and the error reports. The campaign's
// level start and tarnwick-level-run both stand on it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "lsc/level/level.hpp"

namespace level_run {

struct Script {
  std::string path;
  std::string source;
};

// What the level start takes from the map's zone.
struct LoadedMap {
  std::vector<lsc::level::EntityPairs> entities;
  std::vector<lsc::level::Box> brush_boxes;
  // Brush model shapes by model number (index 0, the world, stays empty).
  std::vector<std::shared_ptr<const lsc::level::BrushShape>> brush_shapes;
  // The world's solid brushes as boxes, for traces.
  std::vector<lsc::level::Box> world_boxes;
  std::vector<Script> scripts;  // the zone's level scripts (raw files ending ".lsc")
  std::vector<lsc::level::PathGraphNode> path_graph;  // the world's path nodes and links
  bool has_entities = false;  // the zone has a map-entities asset
};

// A map key must be a plain name: no separators, no "..".
bool valid_map_key(std::string_view map);
base::Result<LoadedMap> load_map(const std::filesystem::path& install, std::string_view map);
// What the level start takes from an already read zone (parts it lacks stay empty).
LoadedMap map_from_zone(const drelk::Zone& zone);
// A map's entity string read by the map reader, as the level wants it: the
// pairs of each entity in file order, repeated keys kept.
std::vector<lsc::level::EntityPairs> entity_pairs_of(std::string_view text);

// The level state of a map: its entity records with their brush shapes and
// the path graph.
lsc::level::LevelState level_state_from_map(const LoadedMap& map);

// Traces against axis-aligned boxes: enough for a level without the game's
// collision world.
class BoxTrace : public lsc::level::TraceService {
 public:
  explicit BoxTrace(std::vector<lsc::level::Box> boxes) : boxes_(std::move(boxes)) {}
  std::optional<lsc::level::TraceHit> trace(const lsc::level::Vec3& start, const lsc::level::Vec3& end,
                                            std::uint8_t kind) override;

 private:
  std::vector<lsc::level::Box> boxes_;
};

struct Options {
  std::optional<int> frames;  // none: until no script thread is left
  int max_frames = 6000;      // the cap without --frames (five minutes of level time)
  double frame_seconds = 0.05;
  bool game_bounds = false;   // the game's bounds on a frame (lsc::vm::vm_use_game_bounds), as the program runs
  // With game_bounds, the bound on a frame's wall-clock time in seconds in
  // place of the game's (lsc::vm::kGameRunTimeBudget), none for no such bound:
  // a test pins it so that a script meets the bound the test names (the
  // counted ones, or the time's at 0) whatever the machine's speed.
  std::optional<std::optional<double>> time_budget;
};

// Runs the scripts (the first one's `main`) on the map and answers the
// transcript: "print: ...", "request: ...", "error: ...", "compile error PATH: ...",
// "missing PATH::NAME", "no main", "unknown NAME xN".
std::vector<std::string> run_level(const LoadedMap& map, const std::vector<Script>& scripts, const Options& options);

}  // namespace level_run
