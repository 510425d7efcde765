#pragma once
// Parent-child links. Insert ChildOf{parent} on a child; the engine keeps the
// parent's Children list in step (insertion order) and despawning an entity
// despawns its descendants.
#include <string>
#include <vector>

#include "engine/core/entity.hpp"

namespace eng {

class World;

struct ChildOf {
  Entity parent;
  friend bool operator==(const ChildOf&, const ChildOf&) = default;
};

// Kept by the engine; do not insert or edit it yourself.
struct Children {
  std::vector<Entity> list;
  auto begin() const { return list.begin(); }
  auto end() const { return list.end(); }
  std::size_t size() const { return list.size(); }
  bool empty() const { return list.empty(); }
  Entity operator[](std::size_t i) const { return list[i]; }
};

// A readable label for an entity (debugging, lookups by name).
struct Name {
  std::string value;
  friend bool operator==(const Name&, const Name&) = default;
};

// Parent of e, or null.
Entity parent_of(const World& world, Entity e);
// The entity itself, then its ancestors up to the root.
std::vector<Entity> ancestors_of(const World& world, Entity e);
// All descendants, depth first, children in order.
std::vector<Entity> descendants_of(const World& world, Entity e);
// Despawns the entity's descendants, keeping the entity.
void despawn_descendants(World& world, Entity e);
// Moves the child under a new parent (or detaches it with a null parent).
void set_parent(World& world, Entity child, Entity parent);

namespace detail {
void install_hierarchy_hooks(World& world);
}

}  // namespace eng
