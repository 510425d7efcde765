#include "engine/core/transform.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/hierarchy.hpp"

namespace eng {

Transform Transform::from_matrix(const glm::mat4& m) {
  Transform t;
  t.translation = glm::vec3(m[3]);
  glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  float sx = glm::length(c0), sy = glm::length(c1), sz = glm::length(c2);
  // A mirrored basis keeps the sign on x.
  if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) sx = -sx;
  t.scale = {sx, sy, sz};
  glm::mat3 rot(sx != 0.0f ? c0 / sx : c0, sy != 0.0f ? c1 / sy : c1, sz != 0.0f ? c2 / sz : c2);
  t.rotation = glm::normalize(glm::quat_cast(rot));
  return t;
}

Transform& Transform::look_at(glm::vec3 target, glm::vec3 up_dir) {
  glm::vec3 dir = target - translation;
  if (glm::dot(dir, dir) < 1e-12f) return *this;
  glm::vec3 back_dir = glm::normalize(-dir);
  glm::vec3 right_dir = glm::cross(up_dir, back_dir);
  if (glm::dot(right_dir, right_dir) < 1e-12f) {
    // Up parallel to the view: pick any perpendicular.
    right_dir = glm::cross(glm::abs(back_dir.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), back_dir);
  }
  right_dir = glm::normalize(right_dir);
  glm::vec3 true_up = glm::cross(back_dir, right_dir);
  rotation = glm::normalize(glm::quat_cast(glm::mat3(right_dir, true_up, back_dir)));
  return *this;
}

glm::mat4 Transform::to_matrix() const {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

Transform Transform::mul_transform(const Transform& child) const {
  Transform out;
  out.translation = transform_point(child.translation);
  out.rotation = rotation * child.rotation;
  out.scale = scale * child.scale;
  return out;
}

namespace {

// Works out the GlobalTransform of every descendant of `parent` (whose world
// matrix is `parent_matrix`) that holds a Transform, down to the first entity
// without one.
void propagate_down(World& w, Entity parent, const glm::mat4& parent_matrix) {
  const Children* ch = w.get<const Children>(parent);
  if (!ch) return;
  for (std::size_t i = 0; i < ch->size(); ++i) {
    Entity c = (*ch)[i];
    const Transform* local = w.get<const Transform>(c);
    if (!local) continue;
    const glm::mat4 m = parent_matrix * local->to_matrix();
    w.set_if_changed(c, GlobalTransform{m});
    propagate_down(w, c, m);
    ch = w.get<const Children>(parent);
  }
}

}  // namespace

void propagate_transforms(World& world) {
  // Only subtrees under an entity whose Transform changed (or that has no
  // GlobalTransform yet) are worked out again: a changed entity below
  // another changed one is reached from that one. Unchanged parts of the
  // hierarchy are not walked at all.
  struct Top {
    Entity e;
    bool root;
  };
  auto& tops = world.local<std::vector<Top>>();
  tops.clear();
  // An entity below a changed ancestor is skipped; the walk up stops at the
  // first link whose parent passes no place down (the subtree's root).
  auto add_top = [&](Entity e) {
    Entity at = e;
    for (;;) {
      const ChildOf* link = world.get<const ChildOf>(at);
      if (!link || !world.has<Transform>(link->parent) || !world.has<GlobalTransform>(link->parent)) break;
      at = link->parent;
      if (world.is_changed<Transform>(at)) return;
    }
    tops.push_back({e, at == e});
  };
  for (auto [e, local] : world.query<const Transform>(Changed<Transform>{})) add_top(e);
  for (auto [e, local] : world.query<const Transform>(Without<GlobalTransform>{}))
    if (!world.is_changed<Transform>(e)) add_top(e);
  for (const Top& t : tops) {
    const Transform& local = *world.get<const Transform>(t.e);
    glm::mat4 m = local.to_matrix();
    if (!t.root) m = world.get<const GlobalTransform>(world.get<const ChildOf>(t.e)->parent)->matrix * m;
    world.set_if_changed(t.e, GlobalTransform{m});
    propagate_down(world, t.e, m);
  }
}

namespace {

bool is_visibility_root(const World& w, Entity e) {
  const ChildOf* link = w.get<ChildOf>(e);
  return !link || !w.has<InheritedVisibility>(link->parent) || !w.has<Visibility>(link->parent);
}

bool resolve(Visibility v, bool parent_visible) {
  switch (v) {
    case Visibility::Hidden:
      return false;
    case Visibility::Visible:
      return true;
    case Visibility::Inherited:
      break;
  }
  return parent_visible;
}

void visibility_down(World& w, Entity parent, bool parent_visible) {
  const Children* ch = w.get<const Children>(parent);
  if (!ch) return;
  for (std::size_t i = 0; i < ch->size(); ++i) {
    Entity c = (*ch)[i];
    const Visibility* v = w.get<const Visibility>(c);
    if (!v) continue;
    bool visible = resolve(*v, parent_visible);
    w.set_if_changed(c, InheritedVisibility{visible});
    visibility_down(w, c, visible);
    ch = w.get<const Children>(parent);
  }
}

}  // namespace

// Entities whose parent link went or whose parent stopped passing a
// visibility down: their subtrees are worked out again at the next run.
struct VisibilityDetached {
  std::vector<Entity> entities;
};

void propagate_visibility(World& world) {
  // Only subtrees that may have changed are worked out again: under an
  // entity whose Visibility changed, that was added (its InheritedVisibility
  // is new), that moved in the hierarchy, or that was detached (above).
  auto& dirty = world.local<std::vector<Entity>>();
  dirty.clear();
  if (auto* detached = world.try_resource_mut<VisibilityDetached>(); detached && !detached->entities.empty())
    dirty.swap(detached->entities);
  for (auto [e, v] : world.query<const Visibility>(
           Or<Changed<Visibility>, Added<InheritedVisibility>, Changed<ChildOf>>{}))
    dirty.push_back(e);
  for (Entity e : dirty) {
    if (!world.is_alive(e)) continue;
    const Visibility* v = world.get<const Visibility>(e);
    if (!v) continue;
    bool parent_visible = true;
    if (!is_visibility_root(world, e))
      parent_visible = world.get<const InheritedVisibility>(world.get<const ChildOf>(e)->parent)->visible;
    const bool visible = resolve(*v, parent_visible);
    world.set_if_changed(e, InheritedVisibility{visible});
    visibility_down(world, e, visible);
  }
}

void TransformPlugin::build(App& app) {
  app.register_required<Visibility, InheritedVisibility>();
  app.add_systems(PostUpdate, propagate_transforms)
      .in_set(TransformSystems::Propagate)
      .reads<ChildOf, Children, Transform>()
      .writes<GlobalTransform>();
  app.add_systems(PostUpdate, propagate_visibility)
      .in_set(VisibilitySystems::Propagate)
      .reads<ChildOf, Children, Visibility>()
      .writes<InheritedVisibility, VisibilityDetached>();
  // A child leaving its parent, and the children of a parent that loses its
  // visibility, are roots now.
  // The list is the engine's own upkeep of a removal the system made (and
  // recorded, as its write of ChildOf or Visibility): the observers keep it
  // out of the system's recorded access.
  app.init_resource<VisibilityDetached>();
  app.add_observer([](World& w, const OnRemove<ChildOf>& ev) {
    std::vector<TypeAccess>* outer = w.set_access_target(nullptr);
    w.resource_mut<VisibilityDetached>().entities.push_back(ev.entity);
    w.set_access_target(outer);
  });
  auto children_detached = [](World& w, Entity parent) {
    std::vector<TypeAccess>* outer = w.set_access_target(nullptr);
    if (const Children* ch = w.get<const Children>(parent)) {
      auto& detached = w.resource_mut<VisibilityDetached>().entities;
      detached.insert(detached.end(), ch->list.begin(), ch->list.end());
    }
    w.set_access_target(outer);
  };
  app.add_observer([children_detached](World& w, const OnRemove<Visibility>& ev) { children_detached(w, ev.entity); });
  app.add_observer(
      [children_detached](World& w, const OnRemove<InheritedVisibility>& ev) { children_detached(w, ev.entity); });
}

}  // namespace eng
