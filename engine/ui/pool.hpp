#pragma once
// A pool of node entities reused frame after frame: entry k is spawned once
// and afterwards only edited; entries beyond a frame's count are hidden,
// never despawned, so a steady screen causes no entity churn.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/world.hpp"

namespace eng {

class NodePool {
 public:
  // Entry `index`, spawning missing entries up to it with `spawn`. A pooled
  // entity that no longer exists gives the null entity (its entry stays).
  Entity get_or_spawn(World& world, std::size_t index, const std::function<Entity(World&)>& spawn);
  // Hides every entry from `count` on (only those not hidden yet).
  void hide_from(World& world, std::size_t count);
  // Shows an entry again when it was hidden (Visibility::Inherited).
  static void show(World& world, Entity e);
  // Forgets the entries without despawning them.
  void forget() { entries_.clear(); }
  std::span<const Entity> entries() const { return entries_; }

 private:
  std::vector<Entity> entries_;
};

}  // namespace eng
