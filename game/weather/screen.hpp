#pragma once
// Drops on the lens of the first-person view: while the player looks up into
// the rain under open sky, drops gather 5 cm in front of the view-model
// camera, sit a while, some slide down, and fade.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace weather::screen {

// Component of each drop entity.
struct Drop {
  float x = 0, y = 0;  // place on the view, -1..1
  float size = 0;      // radius as a share of the view's half height
  float age = 0, life = 0;
  float speed = 0;     // y falls by 2 x speed per second
  float timer = 0;     // seconds to the next slide decision
};

inline constexpr std::size_t kMaxDrops = 48;

// The drops' random numbers: LCG steps and a uniform number from a value.
std::uint32_t lcg(std::uint32_t s);
float uniform(std::uint32_t v);
// A new drop from the state `s` (advanced); `material` gets its tile 0..3.
Drop spawn_drop(std::uint32_t& s, int& material);

// Drops per second: full (9 x rain) looking straight up, none looking level
// or down; none when the camera is not open to the rain. `back` is the
// camera transform's +Z axis (it looks along -Z).
float drop_rate(glm::vec3 back, float rain, bool open);

// How many drops to spawn now with `existing` on the screen; takes them from
// `count` and drops whole ones beyond the limit (the fraction stays).
std::size_t drops_to_spawn(float& count, std::size_t existing);

// One frame of a drop's life; false when it has lived out its life.
bool step_drop(Drop& d, float dt, std::uint32_t& s);

// The drop's transform under the camera, for a vertical field of view and aspect.
eng::Transform drop_transform(const Drop& d, float fov_y, float aspect);

// The drop texture: 256 x 64 sRGB RGBA texels, four drops side by side.
std::vector<std::uint8_t> drop_texture();

void update_screen_drops(eng::World& world);

}  // namespace weather::screen
