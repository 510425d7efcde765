#pragma once
// First or third person per local slot, and the local players' own bodies:
// which render layer a slot's body is drawn on, which layers each slot's
// world camera draws, and the third-person camera behind the shoulder.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/thirdperson/records/view.hpp"

namespace wardrobe::camera {

// One flag per local slot 0..3: set means that slot looks in third person
// (game/thirdperson/records/view.hpp).
using thirdperson::ThirdPersonView;
// The same resource under the name the movement side uses for it.
using third_person_switches = ThirdPersonView;

// All four set when TARNWICK_THIRDPERSON is present, else all clear.
ThirdPersonView third_person_view_from_env();

// On the third-person body root of a pawn with a local split-screen slot:
// the slot and the body's mesh entities in a fixed order (the held gun's
// meshes last), which changes only when the meshes change.
struct LocalBody {
  std::uint64_t slot = 0;
  std::vector<eng::Entity> meshes;
  friend bool operator==(const LocalBody&, const LocalBody&) = default;
};

// The camera's offset behind the shoulder in the view's own axes (x right,
// y up, z back) and how far it keeps from a wall (metres).
inline constexpr glm::vec3 kShoulderOffset{0.4572f, 0.254f, 2.286f};
inline constexpr float kWallMargin = 0.1524f;

// The render layer of slot `slot`'s body with `local_players` local slots.
unsigned local_body_layer_for(std::uint64_t slot, std::uint32_t local_players, bool third_person,
                              bool killcam_playing);
// The layer of a body left out of the views of the slots in `hidden`
// (bit k: slot k; 1..15): a teammate's body whose eye those slots' cameras
// follow while they wait for the next round, since the eye is inside it.
unsigned watched_body_layer(std::uint8_t hidden);
// The layers slot `slot`'s world camera draws in split screen: among them
// the watched bodies' layers that do not leave that slot out.
std::set<unsigned> slot_camera_layer_set(std::uint64_t slot, std::uint32_t local_players, bool third_person);
// "view: third person (player 2)" and the like.
std::string view_log_line(std::uint64_t slot, bool third_person);
// Where the shoulder camera goes from the eye, given the distance at which a
// ray along the offset first hits the world (none without a hit).
glm::vec3 shoulder_camera_position(glm::vec3 eye, glm::quat rotation, std::optional<float> wall_hit);

// F5 on a keyboard-and-mouse slot flips its view.
void toggle_view(eng::World& world);
// Puts the local bodies' meshes on their layers, hides a body while its
// pawn waits for a class, and sets the slot cameras' layers in split screen.
void show_local_bodies(eng::World& world);
// Leaves each teammate body that a first-person slot camera follows out of
// that slot's view (on its watched layer), and puts a body back on its own
// layer once no slot follows it; after the cameras are placed.
void hide_watched_bodies(eng::World& world);
// Moves third-person slot cameras behind the shoulder (the cover camera
// while cover is on), after the first-person camera was placed.
void place_third_person_camera(eng::World& world);
// The third-person camera system under the name the cover side orders by.
inline constexpr eng::SystemFn wardrobe_camera = place_third_person_camera;

}  // namespace wardrobe::camera
