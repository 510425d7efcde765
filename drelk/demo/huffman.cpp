/*
 * Grows an adaptive Huffman tree by adding each byte value as often as the frequency table says,
 * then flattens it into an index-linked table that the decoder walks bit by bit. The tree keeps
 * its nodes in a second structure too, a list ordered by weight, and each added symbol updates
 * both on the way from its leaf to the root. The shape depends on the exact order of additions and
 * swaps, so a change to either yields a different code and garbles recorded messages.
 */
#include "drelk/demo/huffman.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace drelk::demo {
namespace {

constexpr std::array<std::uint32_t, 256> kFrequencies = {
274054, 68777, 40460, 40266, 48059, 39006, 48630, 27692, 17712, 15439, 12386, 10758, 9420, 9979, 9346, 15256,
13184, 14319, 7750, 7221, 6095, 5666, 12606, 7263, 7322, 5807, 11628, 6199, 7826, 6349, 7698, 9656,
28968, 5164, 13629, 6058, 4745, 4519, 5199, 4807, 5323, 3433, 3455, 3563, 6979, 5229, 5002, 4423,
14108, 13631, 11908, 11801, 10261, 7635, 7215, 7218, 9353, 6161, 5689, 4649, 5026, 5866, 8002, 10534,
15381, 8874, 11798, 7199, 12814, 6103, 4982, 5972, 6779, 4929, 5333, 3503, 4345, 6098, 14117, 16440,
6446, 3062, 4695, 3085, 4198, 4013, 3878, 3414, 5514, 4092, 3261, 4740, 4544, 3127, 3385, 7688,
11126, 6417, 5297, 4529, 6333, 4210, 7056, 4658, 6190, 3512, 2843, 3479, 9369, 5203, 4980, 5881,
7509, 4292, 6097, 5492, 4648, 2996, 4988, 4163, 6534, 4001, 4342, 4488, 6039, 4827, 7112, 8654,
26712, 8688, 9677, 9368, 7209, 3399, 4473, 4677, 11087, 4094, 3404, 4176, 6733, 3702, 11420, 4867,
5968, 3475, 3722, 3560, 4571, 2720, 3189, 3099, 4595, 4044, 4402, 3889, 4989, 3186, 3153, 5387,
8020, 3322, 3775, 2886, 4191, 2879, 3110, 2576, 3693, 2436, 4935, 3017, 3538, 5688, 3444, 3410,
9170, 4708, 3425, 3273, 3684, 4564, 6957, 4817, 5224, 3285, 3143, 4227, 5630, 6053, 5851, 6507,
13692, 8270, 8260, 5583, 7568, 4082, 3984, 4574, 6440, 3533, 2992, 2708, 5190, 3889, 3799, 4582,
6020, 3464, 4431, 3495, 2906, 2243, 3856, 3321, 8759, 3928, 2905, 3875, 4382, 3885, 5869, 6235,
10685, 4433, 4639, 4305, 4683, 2849, 3379, 4684, 5477, 4127, 3853, 3515, 4913, 3601, 5237, 6617,
9019, 4857, 4112, 5180, 5998, 4925, 4986, 6365, 7930, 5948, 8085, 7732, 8643, 8901, 9653, 32647
};

constexpr std::uint16_t kEscape = 256;
constexpr std::uint16_t kInternal = 257;
constexpr int kNone = -1;

// The growing tree. Nodes of one weight form a block whose leader (the
// node furthest along the weight list) is kept in a shared cell.
struct Tree {
  // Links are indices into the node vector, not pointers, so they survive its growth and can be
  // copied to the flat table as they are.
  struct Node {
    std::uint32_t weight = 0;
    std::uint16_t symbol = kInternal;
    int parent = kNone, left = kNone, right = kNone;
    int next = kNone, prev = kNone;
    int block = kNone;  // index of the block's leader cell
  };
  std::vector<Node> n;
  // Nodes of equal weight share one cell, so a new leader is seen by the whole block after a
  // single write. Freed cells are reused through free_cells.
  std::vector<int> leader;       // leader cells
  std::vector<int> free_cells;
  std::array<int, 256> leaf_of{};
  int root = 0;

  Tree() {
    leaf_of.fill(kNone);
    // The finished tree has 513 nodes: the escape leaf plus an internal node and a leaf for each
    // of 256 byte values.
    n.reserve(514);
    n.push_back({0, kEscape});
    n[0].block = new_cell(0);
  }

  int new_cell(int node) {
    if (!free_cells.empty()) {
      int c = free_cells.back();
      free_cells.pop_back();
      leader[static_cast<std::size_t>(c)] = node;
      return c;
    }
    leader.push_back(node);
    return static_cast<int>(leader.size() - 1);
  }
  Node& at(int i) { return n[static_cast<std::size_t>(i)]; }
  int& lead(int i) { return leader[static_cast<std::size_t>(at(i).block)]; }

  // Each node takes the other's place under its parent.
  void swap_tree(int a, int b) {
    // Both slots are found before either is written, since the nodes may be siblings and the
    // second search would then see a changed parent.
    int pa = at(a).parent, pb = at(b).parent;
    int* slot_a = pa == kNone ? &root : (at(pa).left == a ? &at(pa).left : &at(pa).right);
    int* slot_b = pb == kNone ? &root : (at(pb).left == b ? &at(pb).left : &at(pb).right);
    *slot_a = b;
    *slot_b = a;
    at(a).parent = pb;
    at(b).parent = pa;
  }

  void swap_list(int a, int b) {
    // If the two are neighbours, the plain exchange leaves a node linked to itself; the checks
    // below turn that link toward the other node. With a before b, a.prev becomes a and is
    // corrected to b.
    std::swap(at(a).next, at(b).next);
    std::swap(at(a).prev, at(b).prev);
    // Mend the links that pointed at each other or at the moved nodes.
    if (at(a).next == a) at(a).next = b;
    if (at(b).next == b) at(b).next = a;
    if (at(a).prev == a) at(a).prev = b;
    if (at(b).prev == b) at(b).prev = a;
    for (int x : {a, b}) {
      if (at(x).next != kNone) at(at(x).next).prev = x;
      if (at(x).prev != kNone) at(at(x).prev).next = x;
    }
  }

  void increment(int node) {
    while (node != kNone) {
      Node* nd = &at(node);
      // Before its weight grows, the node moves to the end of its block, so the list stays sorted
      // after the increment. With weights 3, 3, 3, 4, raising the first in place would give 4, 3,
      // 3, 4; after the exchange it is 3, 3, 4, 4.
      if (nd->next != kNone && at(nd->next).weight == nd->weight) {
        int b = lead(node);
        // A node cannot trade tree places with its own parent, as that would make a cycle; in that
        // case they change places in the list alone.
        if (b != nd->parent) swap_tree(b, node);
        swap_list(b, node);
      }
      nd = &at(node);
      // The node leaves its old block. If a neighbour of the old weight remains, it becomes the
      // leader; otherwise the block is empty and its cell is released.
      if (nd->prev != kNone && at(nd->prev).weight == nd->weight) {
        lead(node) = nd->prev;
      } else {
        free_cells.push_back(nd->block);
      }
      nd->weight++;
      if (nd->next != kNone && at(nd->next).weight == nd->weight) {
        nd->block = at(nd->next).block;
      } else {
        nd->block = new_cell(node);
      }
      if (nd->parent == kNone) return;
      // The parent is incremented first; then, when the parent now sits
      // just before this node, the two change places in the list.
      int parent = nd->parent;
      increment_then_fix(parent, node);
      return;
    }
  }

  void increment_then_fix(int parent, int node) {
    increment(parent);
    // The parent's weight has just grown, so it must not stand before its child. If the child led
    // the block, the parent now stands in that last position and takes over as leader.
    if (at(node).prev == parent) {
      swap_list(node, parent);
      if (lead(node) == node) lead(node) = parent;
    }
  }

  void add(std::uint8_t sym) {
    int leaf = leaf_of[sym];
    if (leaf != kNone) {
      increment(leaf);
      return;
    }
    const int esc = 0;
    // A first occurrence splits the escape leaf, which stays node 0 with weight 0: a new internal
    // node takes its place and holds the escape on the left and the new leaf on the right.
    int inode = static_cast<int>(n.size());
    n.push_back({1, kInternal});
    int lnode = static_cast<int>(n.size());
    n.push_back({1, sym});
    leaf_of[sym] = lnode;
    // List: escape, leaf, internal, former successor.
    int succ = at(esc).next;
    at(inode).next = succ;
    if (succ != kNone) at(succ).prev = inode;
    at(inode).prev = lnode;
    at(lnode).next = inode;
    at(lnode).prev = esc;
    at(esc).next = lnode;
    if (succ != kNone && at(succ).weight == 1) {
      at(inode).block = at(succ).block;
    } else {
      at(inode).block = new_cell(inode);
    }
    at(lnode).block = at(inode).block;
    // The internal node takes the escape node's place.
    int ep = at(esc).parent;
    if (ep == kNone) {
      root = inode;
    } else if (at(ep).left == esc) {
      at(ep).left = inode;
    } else {
      at(ep).right = inode;
    }
    at(inode).parent = ep;
    at(inode).left = esc;
    at(inode).right = lnode;
    at(esc).parent = inode;
    at(lnode).parent = inode;
    // The new internal node already starts with weight 1, so counting resumes at its parent. For
    // the very first symbol there is none.
    if (ep != kNone) increment(ep);
  }
};

}  // namespace

HuffTable huffman_build() {
  std::array<std::uint16_t, 256> order{};
  std::iota(order.begin(), order.end(), std::uint16_t{0});
  // Symbols go in from rarest to most frequent, starting with byte 213 at 2243. The sort must be
  // stable: bytes 155 and 205 both have 3889, and swapping such a tie could change the tree.
  std::stable_sort(order.begin(), order.end(),
                   [](std::uint16_t a, std::uint16_t b) { return kFrequencies[a] < kFrequencies[b]; });
  Tree tree;
  for (std::uint16_t sym : order)
    for (std::uint32_t i = 0; i < kFrequencies[sym]; ++i) tree.add(static_cast<std::uint8_t>(sym));
  HuffTable out;
  out.nodes.resize(tree.n.size());
  for (std::size_t i = 0; i < tree.n.size(); ++i) {
    const auto& t = tree.n[i];
    HuffNode& h = out.nodes[i];
    if (t.symbol == kInternal) {
      h.leaf = false;
      h.left = static_cast<std::uint16_t>(t.left);
      h.right = static_cast<std::uint16_t>(t.right);
    } else {
      h.symbol = t.symbol;
    }
  }
  out.root = static_cast<std::uint16_t>(tree.root);
  return out;
}

const HuffTable& huffman_table() {
  // The language makes initialisation of a local static thread-safe, so concurrent first callers
  // wait for one build.
  static const HuffTable table = huffman_build();
  return table;
}

std::vector<std::uint8_t> huffman_decode(const HuffTable& table, std::span<const std::uint8_t> coded) {
  std::vector<std::uint8_t> out;
  if (table.nodes.empty()) return out;
  out.reserve(coded.size() * 2);
  std::uint16_t at = table.root;
  const std::size_t bits = coded.size() * 8;
  for (std::size_t i = 0; i < bits; ++i) {
    const HuffNode& node = table.nodes[at];
    if (node.leaf) break;  // a tree that is a single leaf codes nothing
    // Bit i lives in byte i / 8 at position i % 8, so bit 10 is bit 2 of byte 1.
    const bool one = (coded[i >> 3] >> (i & 7)) & 1u;
    at = one ? node.right : node.left;
    const HuffNode& next = table.nodes[at];
    if (next.leaf) {
      out.push_back(next.symbol == kEscape ? 0 : static_cast<std::uint8_t>(next.symbol));
      // Each symbol starts again from the root. If the input ends partway down, nothing has been
      // pushed for the unfinished path.
      at = table.root;
    }
  }
  return out;
}

}  // namespace drelk::demo
