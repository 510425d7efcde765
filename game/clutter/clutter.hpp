#pragma once
// Loose bodies: the map's dynamic objects, their broken pieces, dropped
// weapons and falling crates. A body is a box (its centre and half extents
// in the entity's frame) with mass and contact values; while it moves it
// carries `Moving`. The simulation is the game's own light rigid-body step
// (gravity, a swept box against the world, bounce, friction, spin, settling
// onto a face, sleep); the physics engine only provides box casts.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace clutter {

// The index of the object's definition in the map's dynamic-entity list;
// broken pieces carry kPieceIndex.
struct Clutter {
  std::uint64_t index = 0;
};
inline constexpr std::uint64_t kPieceIndex = std::numeric_limits<std::uint64_t>::max();

// A piece a breaking object leaves: its model (zone, asset) and its offset
// from the object's origin in the outside game's inches and axes.
struct PieceSpec {
  std::uint64_t zone = 0;
  std::uint64_t asset = 0;
  std::array<float, 3> offset{};
  friend bool operator==(const PieceSpec&, const PieceSpec&) = default;
};

// Component: what a body is. Lengths in metres, engine axes.
struct Body {
  std::string sound_prefix;
  std::vector<PieceSpec> pieces;
  std::optional<std::string> destroy_effect;
  std::uint32_t breakable = 0;  // 1: takes damage and breaks instead of being pushed
  std::int32_t health = 0;
  glm::vec3 center{0.0f};
  glm::vec3 half_extents{0.01f};
  float mass = 5.0f;
  float bounce = 0.2f;
  float friction = 0.6f;
  float bullet_force_scale = 1.0f;
  float explosive_force_scale = 1.0f;
  float pieces_spread_fraction = 0.3f;
  float pieces_upward_velocity = 60.0f;  // inches per second
};

// Component while the body is awake; its absence means asleep.
struct Moving {
  std::uint32_t grounded = 0;
  glm::vec3 ground_normal{0.0f};
  glm::vec3 linear_velocity{0.0f};   // m/s
  glm::vec3 angular_velocity{0.0f};  // rad/s, world frame
  float rest_time = 0.0f;
  float last_knock = 0.0f;
};

struct BrokenPiece {};

// Resource: the live broken pieces, oldest first (at most kMaxPieces).
struct Pieces {
  std::deque<eng::Entity> entities;
};
inline constexpr std::size_t kMaxPieces = 100;

// The body's box centre in the world.
glm::vec3 box_centre(const eng::Transform& tf, const Body& body);

// Push along `dir` with strength `s` (inches per second) at `point`: only
// the speed still missing along the lifted direction is added.
void clutter_push(Moving& m, const eng::Transform& tf, const Body& body, glm::vec3 point, glm::vec3 dir, float s);
// Impulse `j` in kilogram-inches per second at `point`.
void clutter_apply_impulse(Moving& m, const eng::Transform& tf, const Body& body, glm::vec3 point, glm::vec3 j);
// Where a ray (unit direction) enters the body's box within `max_distance`
// (0 from inside); none when it misses.
std::optional<float> ray_box_entry(glm::vec3 origin, glm::vec3 dir, float max_distance, const eng::Transform& tf,
                                   const Body& body);

// A box cast against the world: hit distance along the unit direction, the
// contact point, the outward normal of the surface hit and its entity.
struct CastHit {
  float distance = 0.0f;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  eng::Entity entity{};
};
// (box centre, rotation, half extents, unit direction, distance, ignore
// shapes overlapping at the start)
using BoxCast = std::function<std::optional<CastHit>(glm::vec3, glm::quat, glm::vec3, glm::vec3, float, bool)>;

// What one step of one body asks of the world afterwards.
struct StepOutcome {
  std::vector<CastHit> knocks;  // contacts hard enough for a knock sound
  bool sleep = false;
  bool fell_out = false;
};
// One simulation step of an awake body; `dt` is capped at 0.05 s by the caller.
StepOutcome clutter_step(eng::Transform& tf, const Body& body, Moving& m, float dt, float now, const BoxCast& cast);

// The knock-sound candidates for a prefix and a surface, in order.
std::vector<std::string> knock_candidates(std::string_view prefix, std::string_view surface);

// A float damage as the whole number the health loses: at least 1,
// saturating at the 32-bit range, not-a-number as 0.
std::int32_t whole_damage(float damage);
// Blast damage at distance d of radius R (the caller checks R > 0).
float blast_damage(float d, float radius, float centre_damage, float edge_damage);

// The shared 32-bit generator of pushes and pieces: each draw is uniform in [-1, 1).
float lcg_draw(std::uint32_t& state);

// Process-wide: the "Clutter Physics" setting (shots and blasts react only while on).
bool clutter_physics_enabled(const eng::World& world);

struct ClutterPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Systems (registered by the plugin; public for tests that drive a world).
void spawn_clutter(eng::World& world);
void clutter_shots(eng::World& world);
void clutter_melee(eng::World& world);
void clutter_blasts(eng::World& world);
void clutter_simulate(eng::World& world);

// Breaks one object now (a command applied to the world).
void clutter_break(eng::World& world, eng::Entity object, glm::vec3 point, glm::vec3 dir);

}  // namespace clutter
