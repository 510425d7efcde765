#pragma once
// The care package: a call makes the caller throw a marker grenade (its
// smoke turns red), a courier helicopter flies to 800 inches above it,
// hovers, lets the crate go and leaves climbing; the crate falls under the
// clutter physics, crushes whom it lands on, lands, turns solid once nobody
// stands in it, and is opened by holding use near it (the caller in 0.5 s,
// a teammate in 2 s, an enemy in 3 s). It holds ammunition or one of the
// caller's own streaks. Only the machine that runs the match runs it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/models/skeleton.hpp"

namespace splitscreen {
struct PlayerInput;
}

namespace clutter {
struct Body;
}

namespace killstreaks::carepackage {

// ---- contents -----------------------------------------------------------------

// One byte: 255 ammunition, else the kind's value.
std::uint8_t contents_byte(const CrateContents& c);
// "Ammo" or "Streak(Uav)".
std::string contents_debug(const CrateContents& c);
// "Ammo", "UAV", "Care Package", "Airstrike", "Sentry Gun", "Helicopter".
std::string_view contents_name(const CrateContents& c);

// The draw's weights in the order UAV, Ammo, Airstrike, Sentry, Helicopter.
std::array<std::uint32_t, 5> contents_weights(std::span<const killstreaks::StreakKind> chosen, bool heli_routes);
// The contents a whole number n in [0, total) falls on.
CrateContents contents_from_draw(const std::array<std::uint32_t, 5>& weights, std::uint32_t n);

// ---- components -----------------------------------------------------------------

// On the courier helicopter.
struct Courier {
  std::optional<eng::Entity> crate_entity;  // none once released
  glm::vec3 from{0.0f}, hover{0.0f}, exit{0.0f};
  float started_at = 0, arrives_at = 0, leaves_at = 0;
  bool released = false;
};

// On the crate.
struct CarePackage {
  bool settled = false;
  float settled_at = 0;
  bool tracking = false;
  glm::vec3 last_center{0.0f};
  bool slow = false;
  float slow_since = 0;
  eng::Entity owner;
  std::optional<eng::Entity> user;
  float use_time = 0;
  float last_use_at = 0;
  glm::vec3 center{0.0f};        // model space
  glm::vec3 half_extents{0.3f};
  float fall_started_at = 0;
  std::uint8_t team = 0;
  bool solid = false;
  CrateContents contents = CrateAmmo{};
};

// A released crate while it falls.
struct MovingCrate {};

// ---- the courier's flight -----------------------------------------------------------

struct CourierPlan {
  glm::vec3 from{0.0f}, hover{0.0f}, exit{0.0f};
  float yaw = 0;  // radians about up: the model's +X along the flight
};
// The points for a marker at `target` and a uniform draw u in [0, 1).
CourierPlan plan_courier(glm::vec3 target, float u);
// Seconds from `from` to `hover` at 1,400 inches per second.
float courier_flight_time(const CourierPlan& plan);

struct CourierPose {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  bool gone = false;  // reached the exit
};
CourierPose courier_pose(const Courier& c, float t);
// Heading from `from` to `exit`, nose tipped by the forward speed.
glm::quat courier_rotation(const Courier& c, glm::vec3 velocity);

// The clutter body a released crate falls with.
clutter::Body crate_body(glm::vec3 center, glm::vec3 half_extents);

// ---- the fall ---------------------------------------------------------------------------

// World centre of a crate's box.
glm::vec3 crate_world_center(const eng::Transform& tf, glm::vec3 center);
// Whether a crate falling with its box centre at `c` lands on feet at `feet`.
bool crushes(glm::vec3 c, glm::vec3 half_extents, glm::vec3 feet);
// Whether a pawn's point 36 inches above its feet is inside the crate's box
// grown by 16 inches sideways and 36 inches up and down.
bool inside_grown_box(const eng::Transform& tf, glm::vec3 center, glm::vec3 half_extents, glm::vec3 feet);

// ---- opening -----------------------------------------------------------------------------

// The use button's label for a pawn: its pad's button, else the key bound to
// use in the world's settings record ("F" by default), and "F" for a pawn
// without player input.
std::string use_button_label(const eng::World& world, const splitscreen::PlayerInput* input);

// Seconds of use the crate asks of a pawn: its owner 0.5, its side 2, others 3.
float required_use_time(bool is_owner, bool same_side);

// What the reach test sees of one pawn at one crate.
struct ReachView {
  glm::vec3 feet{0.0f};
  float eye_height = 1.524f;
  float yaw = 0, pitch = 0;
  bool player = false;  // has a player input: it must look at the crate
};
// The range part of the reach test (height window, box distance, facing);
// the sight ray is the caller's. `rotation` is the crate's world rotation.
bool crate_in_range(const ReachView& pawn, glm::vec3 c, const glm::quat& rotation, glm::vec3 half_extents);

struct UseHint {
  std::string text;
  bool opening = false;
  float progress = 0;  // 0..1 while opening
  friend bool operator==(const UseHint&, const UseHint&) = default;
};
// Resource: each local slot's use hint, the care packages' and the sentry
// guns' in tables of their own (the HUD shows the sentry's first).
struct UseHints {
  std::array<std::optional<UseHint>, 4> crate;
  std::array<std::optional<UseHint>, 4> sentry;
};
// The four local slots' care-package hints (none in a world without hints).
std::array<std::optional<UseHint>, 4> use_hints(const eng::World& world);
// Replaces one slot's hint; a slot above 3 is ignored.
void set_use_hint(eng::World& world, std::size_t slot, std::optional<UseHint> hint);

// The bots' crate goals (the resource CrateGoals, which use_crates writes) are
// in game/killstreaks/records/streaks.hpp.

// ---- models and crates ---------------------------------------------------------------------

struct LoadedModel {
  std::string name;
  glm::vec3 min{0.0f}, max{0.0f};
  ::models::Skeleton skeleton;
  std::vector<eng::Entity> meshes;  // the spawned mesh entities
};
// The first candidate found (in the loaded zones, else in the loaded streak
// models), spawned under `parent`; without `shadows` its meshes cast none.
std::optional<LoadedModel> load_first_model(eng::World& world, std::span<const std::string_view> candidates,
                                            eng::Entity parent, bool shadows);
// A crate hanging 90 inches under `parent`.
eng::Entity spawn_crate(eng::World& world, eng::Entity owner, std::uint8_t team, CrateContents contents,
                        eng::Entity parent);

// ---- systems ----------------------------------------------------------------------------------

void take_care_package_calls(eng::World& world);
void spawn_couriers(eng::World& world);
void marker_smoke(eng::World& world);
void fly_couriers(eng::World& world);
void add_crate_bodies(eng::World& world);
void watch_crates(eng::World& world);
void use_crates(eng::World& world);
void care_package_match_reset(eng::World& world);

// Registers the chain (after the call-in, in a match, not on a guest).
void add_care_package_systems(eng::App& app);

// This thread's uniform draws in [0, 1).
float care_uniform(eng::World& world);

}  // namespace killstreaks::carepackage
