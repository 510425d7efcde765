#pragma once
// Camera shakes: nearby explosions rock every split-screen slot camera by a
// small oscillating rotation that fades with the camera's distance and the
// shake's age. The rotation is put on late in the frame (after everything
// that sets the camera) and taken off first thing in the next, so no other
// system sees a shaken camera and shakes never pile up.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace camera_shake {

// A shake request; any system may send one.
struct Quake {
  glm::vec3 position{0.0f};  // metres
  float strength = 0.0f;     // peak amount
  float duration = 0.0f;     // seconds
  float radius = 0.0f;       // reach in inches
};

struct ActiveQuake {
  Quake quake;
  float start = 0.0f;  // game time (s) it began
};

inline constexpr std::size_t kMaxQuakes = 4;

struct Quakes {
  std::vector<ActiveQuake> active;                       // at most kMaxQuakes
  std::vector<std::pair<eng::Entity, glm::quat>> applied;  // this frame's rotations
  float phase = 0.0f;                                    // radians, shared by the oscillators
};

// The shake an explosion of this weapon starts (c4_mp, frag_grenade_mp), if any.
std::optional<Quake> quake_for_weapon(std::string_view weapon, glm::vec3 position);

// Drops expired shakes, then adds the requests with positive strength,
// duration and radius; a fifth replaces the one with least strength left.
void track(Quakes& quakes, std::span<const Quake> requests, float now);

// The camera-space rotation for a camera at this position, or none when no
// shake reaches it.
std::optional<glm::quat> shake_rotation(const Quakes& quakes, glm::vec3 camera, float now);

// Turns the slot cameras by the shakes running, once the cameras are placed
// and posed (undone at the next frame's start).
void apply_camera_shake(eng::World& world);

struct CameraShakePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace camera_shake
