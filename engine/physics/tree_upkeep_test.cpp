#include "engine/physics/tree_upkeep.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

namespace eng::physics::detail {
namespace {

// Seeded numbers, the same on every machine.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1u << 24); }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(float p) { return unit() < p; }
};

using Id = std::uintptr_t;

Id id_of(const btDbvtNode* leaf) {
  return reinterpret_cast<Id>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
}

// A tree written out as tokens: internal nodes as brackets around their
// children (first child first), leaves as their ids; with `volumes`, each
// node's bounds follow it bit for bit. The leaf `skip` is left out and its
// parent stands for its sibling: the tree as it would be without that leaf.
constexpr std::uint64_t kOpen = ~0ull, kClose = ~0ull - 1;

void write_tree(const btDbvtNode* node, Id skip, bool volumes, std::vector<std::uint64_t>& out) {
  if (!node) return;
  if (node->isinternal()) {
    const btDbvtNode* a = node->childs[0];
    const btDbvtNode* b = node->childs[1];
    if (a->isleaf() && id_of(a) == skip) return write_tree(b, skip, volumes, out);
    if (b->isleaf() && id_of(b) == skip) return write_tree(a, skip, volumes, out);
  } else if (id_of(node) == skip) {
    return;
  }
  if (volumes)
    for (const btVector3* v : {&node->volume.Mins(), &node->volume.Maxs()})
      for (int k = 0; k < 3; ++k) out.push_back(std::bit_cast<std::uint32_t>((*v)[k]));
  if (node->isleaf()) {
    out.push_back(id_of(node));
    return;
  }
  out.push_back(kOpen);
  write_tree(node->childs[0], skip, volumes, out);
  write_tree(node->childs[1], skip, volumes, out);
  out.push_back(kClose);
}

std::vector<std::uint64_t> tree(const btDbvt& set, Id skip = 0, bool volumes = false) {
  std::vector<std::uint64_t> out;
  write_tree(set.m_root, skip, volumes, out);
  return out;
}

// A broadphase as the collision world keeps it (pairs found only when a
// step asks), with its colliders by id.
struct Broadphase {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase phase;
  std::map<Id, btBroadphaseProxy*> proxies;
  Broadphase() { phase.m_deferedcollide = true; }
  ~Broadphase() {
    for (auto& [id, proxy] : proxies) phase.destroyProxy(proxy, &dispatcher);
  }
  void add(Id id, const btVector3& mn, const btVector3& mx) {
    proxies[id] = phase.createProxy(mn, mx, BOX_SHAPE_PROXYTYPE, reinterpret_cast<void*>(id), 1, -1, &dispatcher);
  }
  void move(Id id, const btVector3& mn, const btVector3& mx) { phase.setAabb(proxies.at(id), mn, mx, &dispatcher); }
  void remove(Id id) {
    phase.destroyProxy(proxies.at(id), &dispatcher);
    proxies.erase(id);
  }
  void step() { phase.calculateOverlappingPairs(&dispatcher); }
  // Both sets without one leaf.
  std::array<std::vector<std::uint64_t>, 2> without(Id id) const {
    return {tree(phase.m_sets[0], id), tree(phase.m_sets[1], id)};
  }
};

// The world's upkeep, run beside Bullet's own on a copy of the same tree,
// pass by pass, over many seeded tree shapes: few to hundreds of leaves,
// sizes from centimetres to tens of metres, colliders in clusters, equal
// boxes at one place, moves from jitter to teleports, additions, removals
// and steps that move leaves between the broadphase's two sets. After every
// pass both trees are the same (shape, leaf order and volumes, bit for bit:
// queries meet leaves in the same order as with Bullet's pass), and the
// tree without the leaf the world counted is the tree before the pass
// without it: no other leaf took another place. The same holds for each
// addition, move and removal, which the world counts for that collider
// alone.
TEST(TreeUpkeep, EveryChangeAndPassMovesOnlyTheLeafCountedAndPassesMatchBullets) {
  const std::size_t kSizes[] = {1, 2, 3, 5, 8, 13, 40, 120, 400};
  std::uint64_t passes_reordering = 0;
  for (std::uint64_t seed = 1; seed <= 72; ++seed) {
    Random rnd{seed * 7919};
    const std::size_t start_size = kSizes[seed % std::size(kSizes)];
    const float spread = rnd.range(2.0f, 80.0f);
    const float big = rnd.range(0.02f, 12.0f);
    const bool clustered = rnd.chance(0.4f), duplicates = rnd.chance(0.3f);
    Broadphase bullets, ours;  // upkept by Bullet's pass and by the world's
    std::map<Id, btVector3> centres, halves;
    Id next_id = 1;
    auto box_of = [&](Id id, btVector3& mn, btVector3& mx) {
      mn = centres[id] - halves[id];
      mx = centres[id] + halves[id];
    };
    auto place = [&] {
      btVector3 c(rnd.range(-spread, spread), rnd.range(-2.0f, 6.0f), rnd.range(-spread, spread));
      if (clustered) c = btVector3(std::floor(c.x() / 8) * 8, c.y(), std::floor(c.z() / 8) * 8) * 0.25f + c * 0.05f;
      return c;
    };
    auto add = [&] {
      const Id id = next_id++;
      if (duplicates && !centres.empty() && rnd.chance(0.5f)) {
        auto it = std::next(centres.begin(), static_cast<long>(rnd.below(centres.size())));
        centres[id] = it->second;
        halves[id] = halves[it->first];
      } else {
        centres[id] = place();
        halves[id] = btVector3(rnd.range(0.01f, big), rnd.range(0.01f, big), rnd.range(0.01f, big));
      }
      btVector3 mn, mx;
      box_of(id, mn, mx);
      bullets.add(id, mn, mx);
      const auto others = ours.without(id);
      ours.add(id, mn, mx);
      EXPECT_EQ(ours.without(id), others) << "seed " << seed << ", adding " << id;
    };
    auto any_id = [&] { return std::next(centres.begin(), static_cast<long>(rnd.below(centres.size())))->first; };
    for (std::size_t i = 0; i < start_size; ++i) add();

    for (int frame = 0; frame < 60; ++frame) {
      int changes = 0;
      const std::size_t moves = centres.empty() ? 0 : rnd.below(centres.size() / 3 + 2);
      for (std::size_t m = 0; m < moves && !centres.empty(); ++m) {
        const Id id = any_id();
        const float kind = rnd.unit();
        const float step = kind < 0.5f ? 0.02f : kind < 0.85f ? 0.8f : 0.0f;
        if (step > 0.0f)
          centres[id] += btVector3(rnd.range(-step, step), rnd.range(-step, step), rnd.range(-step, step));
        else
          centres[id] = place();
        btVector3 mn, mx;
        box_of(id, mn, mx);
        bullets.move(id, mn, mx);
        const auto others = ours.without(id);
        ours.move(id, mn, mx);
        ASSERT_EQ(ours.without(id), others) << "seed " << seed << " frame " << frame << ", moving " << id;
        ++changes;
      }
      if (rnd.chance(0.3f)) {
        add();
        ++changes;
      }
      if (!centres.empty() && rnd.chance(0.25f)) {
        const Id id = any_id();
        bullets.remove(id);
        const auto others = ours.without(id);
        ours.remove(id);
        ASSERT_EQ(ours.without(id), others) << "seed " << seed << " frame " << frame << ", removing " << id;
        centres.erase(id);
        halves.erase(id);
        ++changes;
      }
      if (rnd.chance(0.15f)) {
        bullets.step();
        ours.step();
      }
      for (int s = 0; s < 2; ++s) {
        btDbvt& theirs = bullets.phase.m_sets[s];
        btDbvt& mine = ours.phase.m_sets[s];
        ASSERT_EQ(tree(theirs, 0, true), tree(mine, 0, true)) << "seed " << seed << " frame " << frame << " set " << s;
        for (int pass = 0; pass < changes + 1 && mine.m_root; ++pass) {
          Id counted = 0;
          std::vector<std::uint64_t> without_before;
          reinsert_incrementally(mine, 1, [&](const btDbvtNode& leaf) {
            counted = id_of(&leaf);
            without_before = tree(mine, counted);
          });
          const std::vector<std::uint64_t> order_before = tree(theirs);
          theirs.optimizeIncremental(1);
          const auto where = [&] {
            return ::testing::Message() << "seed " << seed << " frame " << frame << " set " << s << " pass " << pass;
          };
          ASSERT_EQ(tree(mine, counted), without_before) << where();
          ASSERT_EQ(tree(theirs, counted), without_before) << where();
          ASSERT_EQ(tree(theirs, 0, true), tree(mine, 0, true)) << where();
          ASSERT_EQ(theirs.m_opath, mine.m_opath) << where();
          if (tree(theirs) != order_before) ++passes_reordering;
        }
      }
    }
  }
  // The passes did move leaves: the comparison saw trees change.
  EXPECT_GT(passes_reordering, 0u);
}

}  // namespace
}  // namespace eng::physics::detail
