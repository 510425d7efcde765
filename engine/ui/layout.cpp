/*
 * Turns the tree of Node components into ComputedNode boxes in target pixels, then numbers the
 * boxes for drawing. layout_ui starts each root through place_absolute; from there arrange writes
 * a node's box and recurses into its children, while border_box and content_size call each other
 * to measure what a subtree wants. Sizes are thus measured from the leaves up and positions
 * assigned from the root down. Stacking runs last, since it looks only at nodes marked laid_out,
 * and ui_stack reads the numbers it leaves behind.
 */
#include "engine/ui/layout.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

#include "engine/core/hierarchy.hpp"
#include "engine/ui/fonts.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"

namespace eng {

// Auto gives no value, so a caller can tell it from zero and either measure the content or fall
// back to 0. A percentage is taken of `parent`: 25 percent of 400 is 100.
std::optional<float> Val::resolve(float parent) const {
  switch (kind) {
    case Kind::Auto: return std::nullopt;
    case Kind::Px: return value;
    case Kind::Percent: return parent * value / 100.0f;
  }
  return std::nullopt;
}

namespace {

// left, top, right, bottom.
glm::vec4 sides(const UiRect& r, glm::vec2 parent) {
  // Top and bottom percentages are taken of the parent's height, not of its width as in CSS. Auto
  // sides count as 0.
  return {r.left.resolve(parent.x).value_or(0), r.top.resolve(parent.y).value_or(0),
          r.right.resolve(parent.x).value_or(0), r.bottom.resolve(parent.y).value_or(0)};
}
// Totals per axis: left plus right, top plus bottom.
glm::vec2 sum(glm::vec4 s) { return {s.x + s.z, s.y + s.w}; }

// The main axis is x in a row and y in a column. These three helpers let the flex code below be
// written once for both directions.
float main_of(glm::vec2 v, bool row) { return row ? v.x : v.y; }
float cross_of(glm::vec2 v, bool row) { return row ? v.y : v.x; }
glm::vec2 from_axes(float main, float cross, bool row) { return row ? glm::vec2(main, cross) : glm::vec2(cross, main); }

// Rectangles are x, y, width, height, and no `a` means unclipped. Disjoint ones give a zero size,
// never a negative one: spans 0 to 10 and 20 to 25 yield x 20 and width max(10 - 20, 0) = 0.
std::optional<glm::vec4> intersect(std::optional<glm::vec4> a, glm::vec4 b) {
  if (!a) return b;
  const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
  const float x1 = std::min(a->x + a->z, b.x + b.z), y1 = std::min(a->y + a->w, b.y + b.w);
  return glm::vec4(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

class Layout {
 public:
  // Both resources may be absent and are checked for null where they are used.
  explicit Layout(World& w) : world_(w), fonts_(w.try_resource_mut<UiFonts>()), images_(w.try_resource<const UiImages>()) {}

  // Returns only children that have a Node and are displayed, so callers may dereference their
  // Node without a check. The list is a copy and stays usable while arrange writes components.
  std::vector<Entity> children(Entity e) const {
    std::vector<Entity> out;
    if (const Children* c = world_.get<const Children>(e))
      for (Entity ch : *c)
        if (const Node* n = world_.get<const Node>(ch); n && n->display != Display::None) out.push_back(ch);
    return out;
  }

  // Size of the content (inside padding) a node wants; `avail` is its
  // content width when known, for wrapping text.
  glm::vec2 content_size(Entity e, const Node& node, glm::vec2 containing, std::optional<float> avail) {
    // Text comes before an image, and either one before children: the children of a text or image
    // node are still placed by arrange but do not add to its wanted size.
    if (const Text* t = world_.get<const Text>(e)) {
      const TextFont* f = world_.get<const TextFont>(e);
      const TextLayout* l = world_.get<const TextLayout>(e);
      if (fonts_ == nullptr || f == nullptr) return {0, 0};
      const bool wrap = l == nullptr || l->wrap;
      return fonts_->measure(t->text, f->font, f->size, f->weight, wrap ? avail : std::nullopt);
    }
    if (const ImageNode* img = world_.get<const ImageNode>(e)) {
      // `source` holds two corners rather than a corner and a size; abs keeps the size positive
      // when they are given in reverse.
      if (img->source) return glm::abs(glm::vec2(img->source->z - img->source->x, img->source->w - img->source->y));
      return images_ ? glm::vec2(images_->size_of(img->image)) : glm::vec2(0);
    }
    const bool row = node.flex_direction == FlexDirection::Row;
    float main = 0, cross = 0;
    int count = 0;
    // Children's percentages use the known content width. The height is not known yet, so the
    // outer containing height stands in for it.
    const glm::vec2 inner = avail ? glm::vec2(*avail, containing.y) : containing;
    for (Entity c : children(e)) {
      const Node& cn = *world_.get<const Node>(c);
      if (cn.position_type == PositionType::Absolute) continue;
      const glm::vec4 margin = sides(cn.margin, inner);
      // A stretched column child is as wide as the column (wrapped text gets taller).
      std::optional<float> fixed_width;
      if (!row && avail && node.align_items == AlignItems::Stretch && cn.width.is_auto())
        fixed_width = std::max(*avail - margin.x - margin.z, 0.0f);
      const glm::vec2 outer = border_box(c, cn, inner, fixed_width) + sum(margin);
      // Main sizes add up while the largest cross size wins. Children of 50 x 20 and 30 x 40 in a
      // row want 80 x 40 before gaps.
      main += main_of(outer, row);
      cross = std::max(cross, cross_of(outer, row));
      ++count;
    }
    const float gap = (row ? node.column_gap : node.row_gap).resolve(main_of(inner, row)).value_or(0);
    if (count > 1) main += gap * static_cast<float>(count - 1);
    return from_axes(main, cross, row);
  }

  // The border box a node wants inside a containing block.
  glm::vec2 border_box(Entity e, const Node& node, glm::vec2 containing,
                       std::optional<float> width = {}, std::optional<float> height = {}) {
    // A width or height passed in by the parent overrides the node's own. Both are border box
    // sizes, with padding and border inside them.
    std::optional<float> w = width ? width : node.width.resolve(containing.x);
    std::optional<float> h = height ? height : node.height.resolve(containing.y);
    if (w && h) return {*w, *h};
    const glm::vec2 pb = sum(sides(node.padding, containing)) + sum(sides(node.border, containing));
    // With an automatic width there is no limit to pass on, so text is measured without wrapping.
    const std::optional<float> avail = w ? std::optional<float>(std::max(*w - pb.x, 0.0f)) : std::nullopt;
    const glm::vec2 content = content_size(e, node, containing, avail) + pb;
    return {w.value_or(content.x), h.value_or(content.y)};
  }

  // `size` is the final border box and `pos` its corner, margins already applied by the caller.
  // `containing` is only the basis for percentages in padding and border: the parent's content
  // size for flex items, its padding box for absolute ones.
  void arrange(Entity e, glm::vec2 pos, glm::vec2 size, glm::vec2 containing, std::optional<glm::vec4> clip) {
    // A copy, so it stays valid whatever the component writes below do to storage.
    const Node node = *world_.get<const Node>(e);
    ComputedNode cn;
    cn.position = pos;
    cn.size = glm::max(size, glm::vec2(0));
    cn.border = sides(node.border, containing);
    cn.padding = sides(node.padding, containing);
    cn.clip = clip;
    cn.laid_out = true;
    // The old stack index is carried over so that an unmoved node compares equal and
    // set_if_changed sees no change; the stacking pass sets the index afterwards.
    if (const ComputedNode* old = world_.get<const ComputedNode>(e)) cn.stack_index = old->stack_index;
    world_.set_if_changed(e, cn);

    const glm::vec2 cpos = cn.content_position();
    const glm::vec2 csize = cn.content_size();
    std::optional<glm::vec4> child_clip = clip;
    // Overflow clips the children to the padding box and not the node itself, whose own clip is
    // the one it was given.
    if (node.overflow == Overflow::Clip) {
      const glm::vec2 ppos = pos + glm::vec2(cn.border.x, cn.border.y);
      const glm::vec2 psize = glm::max(cn.size - sum(cn.border), glm::vec2(0));
      child_clip = intersect(clip, glm::vec4(ppos, psize));
    }

    // Flex items.
    const bool row = node.flex_direction == FlexDirection::Row;
    struct Item {
      Entity e;
      Node node;
      glm::vec4 margin;
      float main = 0, cross = 0;
    };
    // Absolute children are set aside: they take no room in the flow and are placed after it.
    std::vector<Item> items;
    std::vector<Entity> absolutes;
    for (Entity c : children(e)) {
      const Node& n = *world_.get<const Node>(c);
      if (n.position_type == PositionType::Absolute) {
        absolutes.push_back(c);
        continue;
      }
      Item it{c, n, sides(n.margin, csize)};
      const glm::vec2 msum = sum(it.margin);
      const bool stretch = node.align_items == AlignItems::Stretch && (row ? n.height : n.width).is_auto();
      std::optional<float> fixed_cross;
      // Fixing the cross size before measuring matters in a column: the child then knows its
      // width, so its text wraps and its height comes out right.
      if (stretch) fixed_cross = std::max(cross_of(csize, row) - cross_of(msum, row), 0.0f);
      const glm::vec2 want = row ? border_box(c, n, csize, std::nullopt, fixed_cross)
                                 : border_box(c, n, csize, fixed_cross, std::nullopt);
      it.main = main_of(want, row);
      it.cross = cross_of(want, row);
      items.push_back(it);
    }
    const float gap = (row ? node.column_gap : node.row_gap).resolve(main_of(csize, row)).value_or(0);
    float used = 0, grow = 0;
    for (const Item& it : items) {
      used += it.main + main_of(sum(it.margin), row);
      grow += std::max(it.node.flex_grow, 0.0f);
    }
    if (items.size() > 1) used += gap * static_cast<float>(items.size() - 1);
    // Negative when the items overflow. Nothing shrinks then; they run on past the end.
    float free = main_of(csize, row) - used;
    if (free > 0 && grow > 0) {
      // Free space is shared in proportion to flex_grow, negative factors counting as 0. In a row
      // of 200 with items of 20 and 30, 150 is free; if only the second grows it becomes 180. No
      // space is left for justify_content.
      for (Item& it : items) it.main += free * std::max(it.node.flex_grow, 0.0f) / grow;
      free = 0;
    }
    float cursor = 0, between = gap;
    const float positive = std::max(free, 0.0f);
    switch (node.justify_content) {
      case JustifyContent::Start: break;
      case JustifyContent::Center: cursor = positive / 2; break;
      case JustifyContent::End: cursor = positive; break;
      case JustifyContent::SpaceBetween:
        // `used` already includes the gaps, so the free space is added on top of them. With items
        // of 20 and 30 in 200, the second starts at 20 + 150 = 170.
        if (items.size() > 1) between += positive / static_cast<float>(items.size() - 1);
        break;
    }
    for (const Item& it : items) {
      const float m_before = row ? it.margin.x : it.margin.y;
      const float m_after = row ? it.margin.z : it.margin.w;
      const float c_before = row ? it.margin.y : it.margin.x;
      const float c_after = row ? it.margin.w : it.margin.z;
      const float avail_cross = cross_of(csize, row) - c_before - c_after;
      float cross_at = c_before;
      switch (node.align_items) {
        case AlignItems::Stretch:
        case AlignItems::Start: break;
        // Not clamped, so an item larger than the line sticks out equally on both sides.
        case AlignItems::Center: cross_at += (avail_cross - it.cross) / 2; break;
        case AlignItems::End: cross_at += avail_cross - it.cross; break;
      }
      glm::vec2 at = cpos + from_axes(cursor + m_before, cross_at, row);
      // Relative offsets shift the item after the flow.
      at.x += it.node.left.resolve(csize.x).value_or(-it.node.right.resolve(csize.x).value_or(0));
      // Top wins over bottom, as left does over right above; bottom alone moves the item up. The
      // cursor ignores these offsets, so siblings stay where they are.
      at.y += it.node.top.resolve(csize.y).value_or(-it.node.bottom.resolve(csize.y).value_or(0));
      arrange(it.e, at, from_axes(it.main, it.cross, row), csize, child_clip);
      cursor += m_before + it.main + m_after + between;
    }

    // Absolute children inside the padding box.
    const glm::vec2 ppos = pos + glm::vec2(cn.border.x, cn.border.y);
    const glm::vec2 psize = glm::max(cn.size - sum(cn.border), glm::vec2(0));
    for (Entity c : absolutes) place_absolute(c, ppos, psize, cpos, child_clip);
  }

  // `block` is the parent's padding box, or the whole target for a root. An axis with neither edge
  // set keeps `static_pos`, the corner of the parent's content box.
  void place_absolute(Entity e, glm::vec2 block_pos, glm::vec2 block, glm::vec2 static_pos,
                      std::optional<glm::vec4> clip) {
    const Node& n = *world_.get<const Node>(e);
    const glm::vec4 m = sides(n.margin, block);
    const auto l = n.left.resolve(block.x), r = n.right.resolve(block.x);
    const auto t = n.top.resolve(block.y), b = n.bottom.resolve(block.y);
    std::optional<float> w, h;
    // An automatic size with both opposite edges set fills the space between them: in a block of
    // 1000, left 100 and right 100 give 800.
    if (n.width.is_auto() && l && r) w = std::max(block.x - *l - *r - m.x - m.z, 0.0f);
    if (n.height.is_auto() && t && b) h = std::max(block.y - *t - *b - m.y - m.w, 0.0f);
    const glm::vec2 size = border_box(e, n, block, w, h);
    glm::vec2 at = static_pos + glm::vec2(m.x, m.y);
    // Left wins when both edges are set. Placing from the right needs the measured size: 1000 - 10
    // - 100 = 890 for a box 100 wide with right 10.
    if (l) at.x = block_pos.x + *l + m.x;
    else if (r) at.x = block_pos.x + block.x - *r - m.z - size.x;
    if (t) at.y = block_pos.y + *t + m.y;
    else if (b) at.y = block_pos.y + block.y - *b - m.w - size.y;
    arrange(e, at, size, block, clip);
  }

 private:
  World& world_;
  UiFonts* fonts_;
  const UiImages* images_;
};

// A node whose parent entity has no Node is a root as well.
bool is_root(const World& world, Entity e) {
  const ChildOf* p = world.get<const ChildOf>(e);
  return p == nullptr || !world.has<Node>(p->parent);
}

// Only the laid_out flag is dropped; the last position and size stay in the component.
void clear_subtree(World& world, Entity e) {
  if (const ComputedNode* c = world.get<const ComputedNode>(e); c && c->laid_out) {
    ComputedNode none = *c;
    none.laid_out = false;
    world.set_if_changed(e, none);
  }
  // The child list is copied because the recursion writes components.
  if (const Children* ch = world.get<const Children>(e))
    for (Entity c : std::vector<Entity>(ch->list.begin(), ch->list.end()))
      if (world.has<Node>(c)) clear_subtree(world, c);
}

}  // namespace

void layout_ui(World& world, glm::vec2 target_size) {
  std::vector<Entity> roots;
  // Roots are collected first, so that layout does not write components while this query runs.
  for (auto [e, node] : world.query<const Node>())
    if (is_root(world, e)) roots.push_back(e);
  Layout layout(world);
  for (Entity root : roots) {
    const Node& node = *world.get<const Node>(root);
    if (node.display == Display::None) {
      clear_subtree(world, root);
      continue;
    }
    glm::vec2 size = target_size;
    if (const UiTargetImage* t = world.get<const UiTargetImage>(root)) size = glm::vec2(t->size);
    // Roots are placed like absolute children of the target, so their edges and percentages refer
    // to its size.
    layout.place_absolute(root, {0, 0}, size, {0, 0}, std::nullopt);
  }
  // Display::None subtrees under laid-out parents.
  for (auto [e, node] : world.query<const Node>())
    if (node.display == Display::None && !is_root(world, e)) clear_subtree(world, e);

  // Stacking: roots and GlobalZIndex nodes start their own context; within
  // one, pre-order with siblings sorted by ZIndex.
  std::uint32_t seq = 0;
  // Sort key of one stacking context. `seq` is the pre-order number, which settles ties between
  // equal global and local values.
  struct Context {
    int global;
    int local;
    std::uint32_t seq;
    Entity e;
  };
  std::vector<Context> contexts;
  auto z_of = [&](Entity e) {
    const ZIndex* z = world.get<const ZIndex>(e);
    return z ? z->value : 0;
  };
  auto sorted_children = [&](Entity e) {
    std::vector<Entity> out;
    if (const Children* c = world.get<const Children>(e))
      for (Entity ch : *c)
        if (const ComputedNode* cn = world.get<const ComputedNode>(ch); cn && cn->laid_out) out.push_back(ch);
    // The sort is stable, so siblings of equal ZIndex keep their child order and the later one is
    // drawn on top.
    std::stable_sort(out.begin(), out.end(), [&](Entity a, Entity b) { return z_of(a) < z_of(b); });
    return out;
  };
  // Walks through nested contexts too, so that a GlobalZIndex node deep in a tree is found.
  std::function<void(Entity)> discover = [&](Entity e) {
    const std::uint32_t mine = seq++;
    if (const GlobalZIndex* g = world.get<const GlobalZIndex>(e); g || is_root(world, e))
      contexts.push_back({g ? g->value : 0, z_of(e), mine, e});
    for (Entity c : sorted_children(e)) discover(c);
  };
  for (Entity root : roots)
    if (const ComputedNode* cn = world.get<const ComputedNode>(root); cn && cn->laid_out) discover(root);
  std::stable_sort(contexts.begin(), contexts.end(), [](const Context& a, const Context& b) {
    return std::tie(a.global, a.local, a.seq) < std::tie(b.global, b.local, b.seq);
  });
  std::uint32_t index = 0;
  // `head` marks the node that opens the context. Without it a GlobalZIndex node would return at
  // once and its subtree would get no numbers.
  std::function<void(Entity, bool)> emit = [&](Entity e, bool head) {
    if (!head && world.has<GlobalZIndex>(e)) return;  // drawn in its own context
    ComputedNode cn = *world.get<const ComputedNode>(e);
    cn.stack_index = index++;
    world.set_if_changed(e, cn);
    for (Entity c : sorted_children(e)) emit(c, false);
  };
  for (const Context& c : contexts) emit(c.e, true);
}

std::vector<Entity> ui_stack(const World& world) {
  std::vector<std::pair<std::uint32_t, Entity>> order;
  for (auto [e, cn] : world.query<const ComputedNode>())
    if (cn.laid_out) order.push_back({cn.stack_index, e});
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Entity> out;
  for (const auto& [_, e] : order) out.push_back(e);
  return out;
}

}  // namespace eng
