#pragma once
// The laser unit model on guns with a lit infrared laser: on the view
// model of a local player with one, the third-person body of any pawn with
// one and dropped weapons whose spec carries one; each unit carries the
// emitter point the beam starts from.
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/asset.hpp"
#include "engine/core/entity.hpp"

namespace eng {
class World;
struct Mesh;
struct StandardMaterial;
}  // namespace eng

namespace laser {

// On a gun carrier (view-model root, third-person body, pickup): the
// carrier's "tag_flash" bone when mounted, the unit and its emitter.
struct Mounted {
  eng::Entity flash, unit, emitter;
};

// Resource: the unit meshes (first person, world) and material, built once per process.
struct UnitAssets {
  struct Built {
    eng::Handle<eng::Mesh> first_person_mesh, world_mesh;
    eng::Handle<eng::StandardMaterial> material;
  };
  std::optional<Built> built;
};

struct UnitSource;

// Where a unit sits on a gun, in the space of the gun's "tag_flash" parent.
// Inputs in the outside game's inches and axes (x forward, y left, z up).
struct UnitPlacementInputs {
  float fx = 0, fy = 0, fz = 0;            // the muzzle ("tag_flash")
  std::optional<std::pair<float, float>> tag_laser;  // its forward and up
  std::optional<float> tag_clip;           // its forward
  std::optional<float> wrist;              // the left wrist's forward, first person only
  // The gun's shape points (engine metres, the flash parent's space), when the carrier has them.
  const std::vector<glm::vec3>* shape = nullptr;
  float mount_ahead = 10, full_size_length = 16;
};
struct UnitPlacement {
  float x = 0, y = 0, mz = 0;  // the emitter's mount point, inches
  float size = 1;
  bool right = false;           // mirrored to the right of the barrel
  glm::vec3 translation{0};     // the unit entity's, engine metres
  glm::vec3 scale{1};
};
// None while the muzzle is less than 2 inches ahead of its parent (not posed yet).
std::optional<UnitPlacement> laser_unit_placement(const UnitPlacementInputs& in, const UnitSource& source);

void mount_laser_units(eng::World& world);

}  // namespace laser
