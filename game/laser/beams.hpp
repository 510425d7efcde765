#pragma once
// The infrared laser seen through night vision: for every lit laser and
// every local viewer whose night look is active, a beam from the emitter to
// where the ray ends and a dot on the surface it meets, both shaped to face
// that viewer's eye; and the emitter's place on a gun model.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/asset.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh.hpp"

namespace eng {
class World;
struct StandardMaterial;
}  // namespace eng
namespace models {
struct Skeleton;
}

namespace laser {

// Resource.
struct Beams {
  struct Assets {
    eng::Handle<eng::StandardMaterial> beam_material, dot_material;
    eng::Handle<eng::Mesh> dot_mesh;
  };
  std::optional<Assets> assets;
  // Where each pawn's laser ray ended (read by the laser test).
  std::unordered_map<eng::Entity, glm::vec3> hit_points;
  struct Drawn {
    eng::Entity beam, dot;
    eng::Handle<eng::Mesh> mesh;
  };
  struct Key {
    eng::Entity pawn;
    std::uint64_t slot;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<eng::Entity>{}(k.pawn) * 31 + k.slot; }
  };
  std::unordered_map<Key, Drawn, KeyHash> drawn;
};

inline constexpr std::size_t kBeamRings = 13;

// The width and brightness tunables of one (laser, viewer) pair, in metres and radians.
struct BeamTunables {
  float radius = 0.8f * 0.0254f;      // half-width at the emitter
  float flare_pct = 0.2f;             // per cent of growth per inch between the eye and the end
  float dot_radius = 3.0f * 0.0254f;
  float min_angle = 0.0006f, max_angle = 0.0015f;
  float end_floor = 0.5f;
  float dot_min_angle = 0.005f;
};
// The frame's values from the "lasergun." tunables (a value that is not a number takes its default).
BeamTunables beam_tunables();

struct BeamShape {
  glm::vec3 end{0};                          // half an inch short of the surface
  std::vector<glm::vec3> positions;          // two per ring, emitter first
  std::vector<glm::vec4> colors;
  eng::Transform dot;                        // the dot square facing the eye
};
// The beam from `origin` along the unit `direction` over `length` metres, seen from `eye`.
BeamShape beam_shape(glm::vec3 origin, glm::vec3 direction, float length, glm::vec3 eye, const BeamTunables& t);

// The beam's mesh (its vertices placed by beam_shape each frame) and the 1 m dot square facing +Z.
eng::Mesh beam_mesh();
eng::Mesh dot_mesh();

// Where the laser leaves the gun: the "tag_laser" bone (else "tag_flash"),
// the mounted unit's emitter when the model has one; the direction is the
// forward (+X) axis of "tag_flash" when it has one, else of that bone; zero
// when no axis can be normalised. None without either bone or its global transform.
std::optional<std::pair<glm::vec3, glm::vec3>> laser_emitter_pose(const eng::World& world, eng::Entity model,
                                                                  const models::Skeleton& skeleton);

// "[x, y, z]" of an engine position in the outside game's inches and axes, to whole numbers.
std::string game_inches_text(glm::vec3 p);
// The diagnostics are due on the first frame after each half second.
bool laser_diagnostics_due(float seconds, float dt);
// Resource: while present, the beams log each drawn beam's ends and a count
// line twice a second (the laser test inserts it).
struct BeamLog {};

void draw_laser_beams(eng::World& world);
void clear_laser_beams(eng::World& world);

}  // namespace laser
