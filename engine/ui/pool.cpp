/*
 * Keeps pooled entities by index and switches their Visibility instead of spawning and despawning
 * them each frame.
 */
#include "engine/ui/pool.hpp"

#include "engine/core/transform.hpp"

namespace eng {

Entity NodePool::get_or_spawn(World& world, std::size_t index, const std::function<Entity(World&)>& spawn) {
  while (entries_.size() <= index) entries_.push_back(spawn(world));
  const Entity e = entries_[index];
  return world.is_alive(e) ? e : Entity{};
}

void NodePool::hide_from(World& world, std::size_t count) {
  // A count at or beyond the pool's size hides nothing.
  for (std::size_t i = count; i < entries_.size(); ++i)
    if (world.is_alive(entries_[i])) world.set_if_changed(entries_[i], Visibility::Hidden);
}

void NodePool::show(World& world, Entity e) {
  if (!world.is_alive(e)) return;
  // Only Hidden is undone; any other visibility set on the entry is kept.
  if (const Visibility* v = world.get<const Visibility>(e); v && *v == Visibility::Hidden)
    world.set_if_changed(e, Visibility::Inherited);
}

}  // namespace eng
