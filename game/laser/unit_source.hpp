#pragma once
// The laser unit borrowed from the base game's campaign level "brannock":
// the laser surface of its M4's first-person and world models with the
// emitter's place relative to the muzzle, read once per process on a
// background thread and handed over through a set-once slot.
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/render/mesh.hpp"

namespace laser {

struct UnitSource {
  eng::Mesh mesh;
  glm::vec3 emitter{0};  // engine metres, model space
  float behind = 0, side = 0, drop = 0;  // inches
  float min_x = 0, min_y = 0, min_z = 0, max_x = 0, max_y = 0, max_z = 0;  // inches, from tag_laser
};
using UnitPair = std::pair<UnitSource, UnitSource>;

// The model's laser surface and measurements; none without both tags or the surface.
std::optional<UnitSource> laser_emitter_mesh(const drelk::Zone& zone, std::string_view model);

// Empty until written once: null inside means the read failed.
struct LaserUnitSlot {
  std::atomic<bool> written{false};
  std::shared_ptr<const std::optional<UnitPair>> value;
};
LaserUnitSlot& laser_unit_slot();
// Writes the slot unless written before.
void set_laser_unit(std::optional<UnitPair> result);
// The slot's value when written.
std::shared_ptr<const std::optional<UnitPair>> laser_unit();
std::atomic<bool>& laser_unit_read_started();
// The background read's body.
void read_laser_unit();

}  // namespace laser
