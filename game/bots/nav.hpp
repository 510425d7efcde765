#pragma once
// The bots' navigation graph: floor points on a 32 in grid, joined by the
// links a pawn can walk, step, jump up or mantle along, built from the map's
// collision alone; the path searches over it (bounded A*, the time-sliced job
// an app's bots share, the look-ahead along a route).
//
// The graph is built on a background task against a private copy of the
// map's static colliders, so no frame waits for it:
//   build_nav_graph (each frame) -> NavGraph and NavCollision resources.
// Queries take the finished graph by const reference from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "game/collision/layers.hpp"

namespace bots::nav {

inline constexpr float kInch = 0.0254f;
inline constexpr float kCell = 0.8128f;          // 32 in
inline constexpr std::uint32_t kMaxNodes = 200000;
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
// World and player-clip geometry: what pawns stand on and bump into.
inline constexpr std::uint32_t kNavMask = collision::kMaskWorldPlayerClip;
// World geometry alone (openness and sight rays).
inline constexpr std::uint32_t kSightMask = collision::kMaskWorld;

struct NavLink {
  std::uint32_t to = 0;
  float cost = 0.0f;  // metres, penalties included
  bool jump = false;
  bool mantle = false;
};

struct NavNode {
  std::vector<NavLink> links;
  glm::vec3 pos{0.0f};
  float openness = 0.0f;
  bool crouch_only = false;
  std::uint8_t width_class = 0;
};

struct CellKey {
  std::int32_t x = 0;
  std::int32_t z = 0;
  friend bool operator==(const CellKey&, const CellKey&) = default;
};
struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(k.x)) << 32) | std::uint32_t(k.z));
  }
};

// The graph resource. Every graph gets a fresh generation, so work begun on
// one graph (a path job) is never continued on another.
struct NavGraph {
  std::vector<NavNode> nodes;
  std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> cells;
  std::uint64_t generation = next_generation();

  static std::uint64_t next_generation();
};

// The static colliders the graph was built against, kept for the analyses
// that follow it (tactical map, look-ahead) so they never query a world that
// the frame loop is changing.
struct NavCollision {
  std::shared_ptr<const eng::physics::CollisionWorld> world;
  std::shared_ptr<const NavGraph> graph;  // the same graph, shared with background work
  std::vector<eng::Entity> mantle_surfaces;
};

// What the build probes: the collision world and the map's mantle colliders.
struct NavProbe {
  const eng::physics::CollisionWorld* world = nullptr;
  std::vector<eng::Entity> mantle_surfaces;                       // sorted ascending
  std::vector<std::pair<glm::vec3, glm::vec3>> mantle_boxes;     // (min, max), one per surface
};

// Grid cell of a point: nearest integer of x / 32 in and z / 32 in, halves
// away from zero, saturated to i32 (NaN gives 0).
CellKey nav_cell_of(glm::vec3 p);
glm::vec3 nav_cell_centre(CellKey c, float y);

// True when a capsule of radius r from 20.5 in above the floor to 0.5 in
// above h overlaps nothing.
bool nav_stand_clear(const eng::physics::CollisionWorld& world, const eng::physics::QueryFilter& filter,
                     glm::vec3 floor, float h, float r);
std::optional<float> nav_floor_below(const eng::physics::CollisionWorld& world, float x, float z, float y);
bool nav_sweep_clear(const eng::physics::CollisionWorld& world, const NavNode& from, glm::vec3 to);
std::optional<std::uint32_t> nav_add_node(NavGraph& graph, const eng::physics::CollisionWorld& world,
                                          glm::vec3 floor);
std::optional<std::uint32_t> nav_node_at_cell(const NavGraph& graph, std::int32_t cx, std::int32_t cz, float y);
void nav_expand_frontier(NavGraph& graph, const eng::physics::CollisionWorld& world,
                         std::vector<std::uint32_t>& queue);
// The mantle passes; returns the number of mantle links made.
std::size_t nav_mantle_passes(NavGraph& graph, const NavProbe& probe);
void nav_openness(NavGraph& graph, const eng::physics::CollisionWorld& world);

std::vector<std::uint32_t> nav_nodes_within(const NavGraph& graph, glm::vec3 centre, float radius);
std::optional<std::uint32_t> nav_nearest_node(const NavGraph& graph, glm::vec3 point);
std::vector<bool> nav_reachable_from(const NavGraph& graph, std::uint32_t start);

// The whole build from the spawn positions (seeds, frontier, mantles, openness).
NavGraph nav_build_graph(const NavProbe& probe, std::span<const glm::vec3> spawns);
// The readiness test: a ray down from 40 in above one of the first three
// spawn points meets the collision.
bool nav_collision_ready(const eng::physics::CollisionWorld& world, std::span<const glm::vec3> spawns);

struct NavCounts {
  std::size_t links = 0;
  std::size_t mantles = 0;
};
NavCounts nav_link_counts(const NavGraph& graph);
// The TARNWICK_NAVDUMP text: "x,y,z,n" per node, inches, no decimals.
std::string nav_dump_text(const NavGraph& graph);

// Copies the static colliders of the world (memberships meeting the
// navigation, sight and mantle layers) into a private collision world.
struct NavSnapshot {
  std::shared_ptr<eng::physics::CollisionWorld> world;
  std::vector<eng::Entity> mantle_surfaces;
  std::vector<std::pair<glm::vec3, glm::vec3>> mantle_boxes;
};
NavSnapshot nav_snapshot_colliders(const eng::World& world);

// The system: starts the background build once the map's collision is there
// and hands the finished graph over (NavGraph and NavCollision resources).
void build_nav_graph(eng::World& world);
// The resource a build under way is held in (named so systems can declare it).
struct NavBuildPending;
// Removes the graph, its collision copy and any build under way.
void nav_clear(eng::World& world);

// ---- path search --------------------------------------------------------

struct NavScratch {
  std::vector<float> best;
  std::vector<std::uint32_t> parent;
  std::vector<std::uint8_t> closed;
  std::vector<float> extra;  // NaN: not yet computed
  std::vector<std::uint8_t> touched_flag;
  std::vector<std::uint32_t> touched;
};
void nav_scratch_resize(NavScratch& s, std::size_t count);
void nav_scratch_reset(NavScratch& s);

struct NavOpenEntry {
  float key = 0.0f;
  std::uint32_t node = 0;
};

struct NavSearch {
  std::vector<NavOpenEntry> open;  // a binary heap, smallest key (then node) first
  std::uint64_t expanded = 0;
  std::uint32_t goal = 0;
};

using NavPath = std::vector<std::uint32_t>;

// The extra cost of entering a node (metres).
using NavExtraCost = std::function<float(std::uint32_t)>;

NavSearch nav_astar_begin(const NavGraph& graph, NavScratch& scratch, std::uint32_t start, std::uint32_t goal);
std::optional<NavPath> nav_astar(const NavGraph& graph, NavScratch& scratch, std::uint32_t start,
                                 std::uint32_t goal, std::uint64_t budget);
std::optional<NavPath> nav_astar_weighted(const NavGraph& graph, NavScratch& scratch, std::uint32_t start,
                                          std::uint32_t goal, std::uint64_t budget,
                                          const std::unordered_map<std::uint32_t, float>& extra);
std::optional<NavPath> nav_find_path_tls(const NavGraph& graph, std::uint32_t start, std::uint32_t goal,
                                         std::uint64_t budget);

enum class NavJobKind : std::uint8_t { Path, NoPath, Pending, Busy };
struct NavJobResult {
  NavJobKind kind = NavJobKind::NoPath;
  NavPath path;
};

// The time-sliced route search the bots of one app take turns at: one
// search at a time, whose it is, when it began and on which graph. A
// resource the bots' plugin inserts; the brain writes it.
struct PathJob {
  NavScratch scratch;
  std::uint64_t owner = 0;
  float started = 0.0f;
  std::uint64_t generation = 0;
  std::optional<NavSearch> search;
};

// One turn at the job: at most 1,500 expansions per call, 60,000 per route.
// A job begun on another graph (an older generation) is dropped.
NavJobResult nav_path_job(PathJob& job, const NavGraph& graph, std::uint64_t requester, std::uint32_t start,
                          std::uint32_t goal, float now, const NavExtraCost& extra_cost);
// The search under way: whose it is, its goal node and when it began; none
// when there is none or it is one of another graph (the next call drops
// that one).
struct NavJobInfo {
  std::uint64_t owner = 0;
  std::uint32_t goal = 0;
  float started = 0.0f;
};
std::optional<NavJobInfo> nav_path_job_current(const PathJob& job, const NavGraph& graph);

// The look-ahead's searches remembered by their two nodes: such a search's
// path depends on the graph and its ends alone, so a remembered one is the
// path the search would find. Kept for one graph; a full memo starts afresh.
struct LookAheadMemo {
  std::uint64_t generation = 0;
  std::unordered_map<std::uint64_t, std::optional<NavPath>> paths;  // start << 32 | goal
};
inline constexpr std::size_t kLookAheadMemoSize = 16384;

// Where a route from `from` towards `toward` first comes into view of `eye`
// far enough away (the last route node in sight before the route leaves it);
// the search's path comes from `memo` when it holds it.
std::optional<glm::vec3> nav_route_points(const NavGraph& graph, const eng::physics::CollisionWorld& world,
                                          glm::vec3 from, glm::vec3 eye, glm::vec3 toward,
                                          LookAheadMemo* memo = nullptr);

std::atomic<std::uint64_t>& nav_expanded_total();

}  // namespace bots::nav
