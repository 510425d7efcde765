#pragma once
// Small staged scenes of the hub's life (chess players, a sleeping guard, a
// smoker, a dog, a bored sentry, two soldiers chatting on patrol) whose
// animations and props live in three campaign zones the hub does not load:
// each zone is read on a thread of its own and its scenes appear in the
// first frame after it has been read.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/actor_idle/idle.hpp"
#include "game/models/anim_clip.hpp"

namespace hq::ambient {

// Zones B, A and C, in the order their reads start.
inline constexpr std::array<std::string_view, 3> LIFE_ZONES = {"duskwell", "gallowmoor", "thornbury"};
inline constexpr std::string_view kZoneA = LIFE_ZONES[1], kZoneB = LIFE_ZONES[0], kZoneC = LIFE_ZONES[2];
inline constexpr std::string_view kDogModel = "german_sheperd_dog";

struct LifeProp {
  std::string_view model;
  glm::vec3 offset{0};  // inches, in the scene's own frame
  float yaw = 0;        // degrees
};
struct LifeScene {
  std::string_view zone;
  std::vector<std::vector<std::string_view>> figures;  // animation keys; the first is the main clip
  std::vector<LifeProp> props;
  glm::vec3 position{0};  // map inches
  float yaw = 0;          // degrees
  std::optional<glm::vec2> walk_target;  // map inches
  bool armed = false, dog = false;
};
const std::vector<LifeScene>& life_scenes();

struct PendingZone {
  std::string key;
  std::unique_ptr<content::ZoneLoader<drelk::Zone>> loader;
  float requested_at = 0;
};
struct Loading {
  std::vector<PendingZone> pending;
};

// A standing figure with more than one clip.
struct Cycle {
  std::vector<models::Clip> clips;
  float next = 0;
};
// A walking figure shuttling between its spawn point and its walk target.
struct Beat {
  std::vector<models::Clip> clips;
  std::array<glm::vec3, 2> points{};  // metres
  std::size_t target = 1;
  float pause_until = 0, speed = 0, yaw = 0;
  bool talking = false;
};

// The clip time a scene's figure starts at: ((3 row + figure) x 1.7) wrapped
// into the clip's duration (at least 0.1 s).
float life_clip_start(std::size_t row, std::size_t figure, float duration);
// Where figure `i` of a scene stands from its base: 28 inches apart towards
// the scene's right.
glm::vec3 figure_offset(std::size_t i, float yaw_degrees);
// A walker's speed from its walk clip: its root speed in inches a second
// times 0.0254 when the clip moves its root faster than 5 in/s, else 1.27 m/s.
float walker_speed(const models::Clip& walk);

// Random picks: a whole number in [0, n), a number in [lo, hi).
using LifeRandom = actor_idle::IdleRandom;

struct ClipPlay {
  std::size_t clip = 0;
  float fade = 0;
};
// One frame of a standing figure: the clip to change to when it is due.
std::optional<ClipPlay> cycle_tick(Cycle& c, float now, const LifeRandom& rng);
// One frame of a walker at `position` with `current` the clip playing; the
// ground height under a point, or none.
struct BeatStep {
  std::optional<glm::vec3> translation;
  std::optional<float> yaw;  // radians about up; none leaves the rotation
  std::optional<ClipPlay> play;
};
using Ground = std::function<std::optional<float>(glm::vec3)>;
BeatStep beat_tick(Beat& b, glm::vec3 position, const models::Clip& current, float dt, float now, const Ground& ground,
                   const LifeRandom& rng);

// Systems: the reads started on entering the hub's match, the scenes of one
// read zone spawned per frame, and the figures animated.
void start_hub_life(eng::World& world);
void spawn_hub_life_scenes(eng::World& world);
void animate_hub_life(eng::World& world);

}  // namespace hq::ambient
