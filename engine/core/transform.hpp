#pragma once
// Space: Transform (local to the parent), GlobalTransform (world space,
// computed in PostUpdate), Visibility and InheritedVisibility. Axes: y up,
// right-handed, forward is -z.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace eng {

struct GlobalTransform;

struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  using required_components = Requires<GlobalTransform>;

  static Transform from_xyz(float x, float y, float z) { return from_translation({x, y, z}); }
  static Transform from_translation(glm::vec3 t) {
    Transform tf;
    tf.translation = t;
    return tf;
  }
  static Transform from_rotation(glm::quat r) {
    Transform tf;
    tf.rotation = r;
    return tf;
  }
  static Transform from_scale(glm::vec3 s) {
    Transform tf;
    tf.scale = s;
    return tf;
  }
  static Transform from_matrix(const glm::mat4& m);

  Transform& with_translation(glm::vec3 t) {
    translation = t;
    return *this;
  }
  Transform& with_rotation(glm::quat r) {
    rotation = r;
    return *this;
  }
  Transform& with_scale(glm::vec3 s) {
    scale = s;
    return *this;
  }
  // Turns to look at `target` with `up` as the up direction.
  Transform& look_at(glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f});
  Transform looking_at(glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f}) const {
    Transform t = *this;
    t.look_at(target, up);
    return t;
  }

  glm::mat4 to_matrix() const;
  glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
  glm::vec3 back() const { return -forward(); }
  glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
  glm::vec3 left() const { return -right(); }
  glm::vec3 up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
  glm::vec3 down() const { return -up(); }
  glm::vec3 transform_point(glm::vec3 p) const { return translation + rotation * (scale * p); }
  // This transform applied after `child` (parent * child).
  Transform mul_transform(const Transform& child) const;

  friend bool operator==(const Transform&, const Transform&) = default;
};

// World-space affine transform of an entity, kept by the engine.
struct GlobalTransform {
  glm::mat4 matrix{1.0f};

  static GlobalTransform from(const Transform& t) { return {t.to_matrix()}; }
  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
  // Decomposed (assumes no shear).
  Transform compute_transform() const { return Transform::from_matrix(matrix); }
  glm::quat rotation() const { return compute_transform().rotation; }
  glm::vec3 scale() const { return compute_transform().scale; }
  glm::vec3 forward() const { return glm::normalize(-glm::vec3(matrix[2])); }
  glm::vec3 right() const { return glm::normalize(glm::vec3(matrix[0])); }
  glm::vec3 up() const { return glm::normalize(glm::vec3(matrix[1])); }
  glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
  GlobalTransform mul_transform(const Transform& child) const { return {matrix * child.to_matrix()}; }

  friend bool operator==(const GlobalTransform&, const GlobalTransform&) = default;
};

struct InheritedVisibility;

// Hidden hides the entity and its descendants; Visible shows it whatever the
// parent says; Inherited follows the parent (visible at a root).
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

// Whether the entity is visible after the hierarchy, kept by the engine.
struct InheritedVisibility {
  bool visible = true;
  friend bool operator==(const InheritedVisibility&, const InheritedVisibility&) = default;
};

// Sets of the PostUpdate systems, for ordering against them.
enum class TransformSystems { Propagate };
enum class VisibilitySystems { Propagate };

// Writes GlobalTransform of every entity with a Transform, parents first.
void propagate_transforms(World& world);
// Writes InheritedVisibility of every entity with a Visibility.
void propagate_visibility(World& world);

// Adds the two propagation systems to PostUpdate and the required
// companions (Transform -> GlobalTransform, Visibility -> InheritedVisibility).
struct TransformPlugin : EnginePlugin {
  void build(App& app) override;
};

}  // namespace eng
