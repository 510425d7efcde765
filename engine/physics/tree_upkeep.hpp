#pragma once
// The incremental upkeep of a query tree (one of the broadphase's sets):
// each pass takes one leaf out and puts it back from the root, which lets a
// leaf that was inserted or moved into a poor place find a better one.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace eng::physics::detail {

// Runs `passes` passes on `set` and hands each leaf to `on_leaf` before it
// is taken out and put back. The leaf of a pass is the one the set's path
// bits lead to from the root; the bits then advance, so that passes over
// time reach every leaf. The trees come out as Bullet's own
// optimizeIncremental leaves them (its walk also swaps internal nodes with
// their parents on the way down, which moves nodes in memory but keeps the
// tree's shape, volumes and leaf order), but here the world chooses the leaf
// itself: the reinsertion, done by Bullet's update, changes the place of that
// leaf alone in the order the tree offers leaves to queries, and the caller
// knows which leaf it was instead of predicting it.
template <class OnLeaf>
void reinsert_incrementally(btDbvt& set, int passes, OnLeaf&& on_leaf) {
  for (int pass = 0; pass < passes && set.m_root; ++pass) {
    btDbvtNode* node = set.m_root;
    unsigned bit = 0;
    while (node->isinternal()) {
      node = node->childs[(set.m_opath >> bit) & 1];
      bit = (bit + 1) & (sizeof(unsigned) * 8 - 1);
    }
    on_leaf(*node);
    set.update(node);
    ++set.m_opath;
  }
}

}  // namespace eng::physics::detail
