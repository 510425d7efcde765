/*
 * Keeps two views of one tree in step: a ChildOf link on the child and a Children list on its
 * parent. Callers write the link alone, through set_parent or a plain insert, and the hooks set at
 * the bottom edit the list. The queries only read these components.
 */
#include "engine/core/hierarchy.hpp"

#include <algorithm>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace eng {

Entity parent_of(const World& world, Entity e) {
  const ChildOf* c = world.get<ChildOf>(e);
  return c ? c->parent : Entity::null();
}

std::vector<Entity> ancestors_of(const World& world, Entity e) {
  std::vector<Entity> out;
  // An e that is not alive yields an empty list.
  while (world.is_alive(e)) {
    out.push_back(e);
    e = parent_of(world, e);
  }
  return out;
}

// Children are pushed in reverse so the first is popped first. With e holding [A, B] and A holding
// [C], the result is A, C, B.
std::vector<Entity> descendants_of(const World& world, Entity e) {
  std::vector<Entity> out;
  std::vector<Entity> stack;
  if (const Children* ch = world.get<Children>(e))
    for (auto it = ch->list.rbegin(); it != ch->list.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Entity c = stack.back();
    stack.pop_back();
    out.push_back(c);
    if (const Children* ch = world.get<Children>(c))
      for (auto it = ch->list.rbegin(); it != ch->list.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

void despawn_descendants(World& world, Entity e) {
  if (const Children* ch = world.get<const Children>(e)) {
    // Iterates over a copy, since detach_from_parent erases from the original list as links go.
    std::vector<Entity> kids = ch->list;
    for (Entity c : kids) world.despawn(c);
  }
}

void set_parent(World& world, Entity child, Entity parent) {
  if (parent.is_null())
    world.remove<ChildOf>(child);
  else
    world.insert(child, ChildOf{parent});
}

namespace {

void detach_from_parent(World& w, Entity child) {
  const ChildOf* link = w.get<const ChildOf>(child);
  if (!link) return;
  // Its world transform must be recomputed from the new place in the tree.
  w.mark_changed<Transform>(child);
  Entity parent = link->parent;
  Children* ch = w.get_mut<Children>(parent);
  if (!ch) return;
  std::erase(ch->list, child);
  // A parent left childless loses the component; attach_to_parent inserts a fresh one later.
  if (ch->list.empty()) w.remove<Children>(parent);
}

void attach_to_parent(World& w, Entity child) {
  Entity parent = w.get<const ChildOf>(child)->parent;
  w.mark_changed<Transform>(child);
  if (parent == child) base::panic(fmt::format("hierarchy: entity {} made its own parent", child));
  if (!w.is_alive(parent)) {
    // A link to a parent that is gone is dropped, as if never made.
    w.remove<ChildOf>(child);
    return;
  }
  // Climbs from the new parent. If A is B's parent, putting A under B reaches A at once and
  // panics.
  for (Entity a = parent_of(w, parent); !a.is_null(); a = parent_of(w, a))
    if (a == child) base::panic(fmt::format("hierarchy: parenting {} under {} makes a cycle", child, parent));
  if (Children* ch = w.get_mut<Children>(parent)) {
    if (std::find(ch->list.begin(), ch->list.end(), child) == ch->list.end()) ch->list.push_back(child);
  } else {
    w.insert(parent, Children{{child}});
  }
}

}  // namespace

namespace detail {
void install_hierarchy_hooks(World& world) {
  ComponentHooks hooks;
  hooks.on_insert = attach_to_parent;
  // The old link must still be readable here, as it names the list to edit.
  hooks.on_replace = detach_from_parent;
  hooks.on_remove = detach_from_parent;
  world.set_component_hooks<ChildOf>(hooks);
}
}  // namespace detail

}  // namespace eng
