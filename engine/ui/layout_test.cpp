// Layout results without rendering: flex placement, percentages, absolute
// placement, display, and the stacking order.
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/ui/fonts.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/node.hpp"

namespace eng {
namespace {

// Each test gets a fresh App and needs no renderer. Nodes are built with node, laid out by calling
// layout_ui, then read back with at or rect.
class LayoutTest : public ::testing::Test {
 protected:
  World& w() { return app.world(); }
  // The order of these calls is the sibling order that the expected positions and stacking rely
  // on.
  Entity node(Node n, std::optional<Entity> parent = {}) {
    Entity e = w().spawn(n);
    if (parent) w().insert(e, ChildOf{*parent});
    return e;
  }
  // Dereferences without a check, so the entity must have a ComputedNode.
  const ComputedNode& at(Entity e) { return *w().get<const ComputedNode>(e); }
  glm::vec4 rect(Entity e) { return {at(e).position, at(e).size}; }
  static Node px(float wd, float ht) {
    Node n;
    n.width = Val::px(wd);
    n.height = Val::px(ht);
    return n;
  }
  App app;
};

// The root's 400 x 100 is its border box: padding and border take room inside it and do not make
// it larger.
TEST_F(LayoutTest, RowPlacesChildrenWithMarginsPaddingBordersAndGaps) {
  Node root = px(400, 100);
  root.padding = UiRect::all(Val::px(10));
  // The order is left, right, top, bottom, so the content starts at 2 + 10 = 12 across and 3 + 10
  // = 13 down.
  root.border = UiRect::px(2, 2, 3, 3);
  root.column_gap = Val::px(5);
  root.align_items = AlignItems::Start;
  const Entity r = node(root);
  Node a = px(50, 20);
  a.margin = UiRect::px(4, 6, 1, 0);
  const Entity ca = node(a, r);
  const Entity cb = node(px(30, 40), r);
  layout_ui(w(), {800, 600});
  EXPECT_EQ(rect(r), glm::vec4(0, 0, 400, 100));
  EXPECT_EQ(at(r).content_position(), glm::vec2(12, 13));
  EXPECT_EQ(rect(ca), glm::vec4(12 + 4, 13 + 1, 50, 20));
  // The second child starts after the first one's margins and the gap: 12 + 4 + 50 + 6 + 5 = 77.
  EXPECT_EQ(rect(cb), glm::vec4(12 + 4 + 50 + 6 + 5, 13, 30, 40));
}

// The items are 20 and 30 wide in a row of 200, which leaves 150 free. Center starts at 75, End at
// 150, SpaceBetween puts all 150 between them, and growing turns the 30 into 180.
TEST_F(LayoutTest, JustifyAlignAndGrow) {
  struct Case {
    JustifyContent justify;
    AlignItems align;
    float grow;
    glm::vec4 first, second;
  };
  const Case cases[] = {
      {JustifyContent::Start, AlignItems::Stretch, 0, {0, 0, 20, 100}, {20, 0, 30, 100}},
      {JustifyContent::Center, AlignItems::Center, 0, {75, 40, 20, 20}, {95, 40, 30, 20}},
      {JustifyContent::End, AlignItems::End, 0, {150, 80, 20, 20}, {170, 80, 30, 20}},
      {JustifyContent::SpaceBetween, AlignItems::Start, 0, {0, 0, 20, 20}, {170, 0, 30, 20}},
      {JustifyContent::Start, AlignItems::Start, 1, {0, 0, 20, 20}, {20, 0, 180, 20}},
  };
  for (const Case& c : cases) {
    // layout_ui lays out every root in a world, so each case gets its own.
    App fresh;
    World& world = fresh.world();
    Node root = px(200, 100);
    root.justify_content = c.justify;
    root.align_items = c.align;
    const Entity r = world.spawn(root);
    Node a;
    a.width = Val::px(20);
    // Stretch applies only to an automatic cross size, so that case leaves the height unset and
    // expects the full 100.
    if (c.align != AlignItems::Stretch) a.height = Val::px(20);
    Node b = a;
    b.width = Val::px(30);
    b.flex_grow = c.grow;
    const Entity ea = world.spawn(a, ChildOf{r});
    const Entity eb = world.spawn(b, ChildOf{r});
    layout_ui(world, {800, 600});
    auto rect_of = [&](Entity e) {
      const ComputedNode& cn = *world.get<const ComputedNode>(e);
      return glm::vec4(cn.position, cn.size);
    };
    EXPECT_EQ(rect_of(ea), c.first) << int(c.justify) << " " << int(c.align);
    EXPECT_EQ(rect_of(eb), c.second) << int(c.justify) << " " << int(c.align);
  }
}

// Percentages resolve against the direct parent: the root is half of 800, so 25 percent inside it
// is 100, and 10 percent of its 600 is 60. The second child follows at 60 + 2 = 62.
TEST_F(LayoutTest, ColumnWithPercentSizesAndAutoContainer) {
  Node root;
  root.width = Val::percent(50);
  root.height = Val::percent(100);
  root.flex_direction = FlexDirection::Column;
  root.row_gap = Val::px(2);
  const Entity r = node(root);
  Node half;
  half.width = Val::percent(25);
  half.height = Val::percent(10);
  const Entity a = node(half, r);
  // An automatic container is as big as its children.
  Node box;
  box.padding = UiRect::all(Val::px(3));
  box.align_items = AlignItems::Start;
  const Entity b = node(box, r);
  const Entity inner = node(px(10, 7), b);
  layout_ui(w(), {800, 600});
  EXPECT_EQ(rect(r), glm::vec4(0, 0, 400, 600));
  EXPECT_EQ(rect(a), glm::vec4(0, 0, 100, 60));
  EXPECT_EQ(rect(b), glm::vec4(0, 62, 400, 13));  // stretched across, 7 + 2 x 3 high
  EXPECT_EQ(rect(inner), glm::vec4(3, 65, 10, 7));
}

// Covers three ways to place a box on an axis: from the near edge, from the far edge, and
// stretched between both.
TEST_F(LayoutTest, AbsolutePlacementInPixelsAndPercentages) {
  const Entity r = node(px(1000, 500));
  Node chat;
  chat.position_type = PositionType::Absolute;
  chat.left = Val::px(16);
  // 42 percent of the height 500 is 210.
  chat.top = Val::percent(42);
  chat.width = Val::px(560);
  chat.height = Val::px(20);
  const Entity a = node(chat, r);
  Node corner = px(100, 50);
  corner.position_type = PositionType::Absolute;
  corner.right = Val::px(10);
  // 10 percent of 500 is 50, so the top lands at 500 - 50 - 50 = 400.
  corner.bottom = Val::percent(10);
  const Entity b = node(corner, r);
  Node span;
  span.position_type = PositionType::Absolute;
  // With no width set, the two edges give 1000 - 100 - 100 = 800.
  span.left = Val::px(100);
  span.right = Val::px(100);
  span.bottom = Val::px(60);
  span.height = Val::px(30);
  const Entity c = node(span, r);
  layout_ui(w(), {1000, 500});
  EXPECT_EQ(rect(a), glm::vec4(16, 210, 560, 20));
  EXPECT_EQ(rect(b), glm::vec4(890, 400, 100, 50));
  EXPECT_EQ(rect(c), glm::vec4(100, 410, 800, 30));
}

TEST_F(LayoutTest, DisplayNoneTakesNoSpaceAndIsNotLaidOut) {
  const Entity r = node(px(300, 50));
  Node gone = px(100, 10);
  gone.display = Display::None;
  const Entity a = node(gone, r);
  // This node is itself displayed; it must be left out because its parent is hidden.
  const Entity under = node(px(5, 5), a);
  const Entity b = node(px(40, 10), r);
  layout_ui(w(), {800, 600});
  EXPECT_FALSE(at(a).laid_out);
  EXPECT_FALSE(at(under).laid_out);
  // The hidden node's 100 pixels are not reserved. Once it is shown again, this sibling moves to
  // 100.
  EXPECT_EQ(at(b).position.x, 0);
  // Showing it again puts it back in the flow.
  w().get_mut<Node>(a)->display = Display::Flex;
  layout_ui(w(), {800, 600});
  EXPECT_TRUE(at(under).laid_out);
  EXPECT_EQ(at(b).position.x, 100);
}

// Four contexts come out, with global values 0, 1000, 1002 and 5000. Within each the parent
// precedes its children, and ZIndex only reorders siblings.
TEST_F(LayoutTest, StackingOrderFollowsTreeZIndexAndGlobalZIndex) {
  const Entity lower = node(px(10, 10));
  w().insert(lower, GlobalZIndex{1000});
  const Entity upper = node(px(10, 10));
  w().insert(upper, GlobalZIndex{1002});
  const Entity plain = node(px(10, 10));  // global 0: under both
  const Entity a = node(px(1, 1), upper);
  const Entity b = node(px(1, 1), upper);
  w().insert(a, ZIndex{1});  // after its later sibling
  const Entity lifted = node(px(1, 1), plain);
  // Its parent is the bottom root, yet its own global value takes it out of that context.
  w().insert(lifted, GlobalZIndex{5000});  // over everything
  const Entity lower_child = node(px(1, 1), lower);
  layout_ui(w(), {800, 600});
  const std::vector<Entity> expected = {plain, lower, lower_child, upper, b, a, lifted};
  EXPECT_EQ(ui_stack(w()), expected);
}

TEST_F(LayoutTest, TextSizesItsNodeAndWrapsInAFixedWidthColumn) {
  w().insert_resource(UiFonts{});
  auto& fonts = w().resource_mut<UiFonts>();
  const std::string words = "one two three four five six seven";
  const glm::vec2 line = fonts.measure(words, FontId{}, 16, 400);
  // measure gives zero for text it cannot draw, so this stops the test early when no font is
  // available.
  ASSERT_GT(line.x, 100);
  Node column;
  // The padding of 10 on either side leaves exactly half the line for the text.
  column.width = Val::px(line.x / 2 + 20);  // room for about half the words, padding included
  column.flex_direction = FlexDirection::Column;
  column.padding = UiRect::all(Val::px(10));
  const Entity r = node(column);
  const Entity t = w().spawn(Node{}, Text{words}, ChildOf{r});
  const Entity free = node(Node{});
  w().insert(free, Text{words});
  layout_ui(w(), {800, 600});
  // An automatic width sets no wrapping limit, so this text keeps its single line.
  EXPECT_EQ(at(free).size, line);
  EXPECT_EQ(at(t).size.x, line.x / 2);
  // Half the width needs at least two lines. The column's height then follows from the wrapped
  // text plus 20 of padding.
  EXPECT_GE(at(t).size.y, 2 * line.y);
  EXPECT_FLOAT_EQ(at(r).size.y, at(t).size.y + 20);
}

TEST_F(LayoutTest, TextIsDrawnAsMeasuredWithItsRunsOfBlanks) {
  w().insert_resource(UiFonts{});
  auto& fonts = w().resource_mut<UiFonts>();
  const std::string text = "[ALL]  hello  |  there";
  const glm::vec2 measured = fonts.measure(text, FontId{}, 16, 400);
  // Shows that double blanks count towards the width; if they were collapsed, both strings would
  // measure the same.
  ASSERT_GT(measured.x, fonts.measure("[ALL] hello | there", FontId{}, 16, 400).x);
  // A node draws its text wrapped at its measured width.
  std::vector<UiQuad> quads;
  // Font, size and weight stay at the TextRun defaults, which match the values measured above.
  TextRun run;
  run.text = text;
  // Half a pixel of slack keeps the last word from wrapping at the exact measured width.
  run.max_width = measured.x + 0.5f;
  EXPECT_EQ(fonts.push_text(quads, run), measured);
}

TEST_F(LayoutTest, WeightsOutsideTheFontsAxisShareTheEndsAtlas) {
  UiFonts fonts;
  const text::Font* f = fonts.font(FontId{});
  ASSERT_NE(f, nullptr);
  float heaviest = 0;
  for (const text::VariationAxis& a : f->axes())
    if (a.tag == text::kWeightAxis) heaviest = a.maximum;
  ASSERT_GT(heaviest, 400);
  UiAtlas* end = fonts.atlas(FontId{}, heaviest, 20);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(fonts.atlas(FontId{}, heaviest + 500, 20), end);
  // This weight does not fit an int, and the atlas map's key is made of ints.
  EXPECT_EQ(fonts.atlas(FontId{}, 1e30f, 20), end);
  EXPECT_NE(fonts.atlas(FontId{}, 400, 20), end);
  // Five lookups leave two atlases: the heaviest weight and 400.
  EXPECT_EQ(fonts.atlas_count(), 2u);
}

TEST_F(LayoutTest, LargeTextHasEveryGlyph) {
  UiFonts fonts;
  // There is no renderer here, so every atlas gets the same made-up image id.
  fonts.image_allocator = [] { return render::ImageId{7}; };
  // Blanks between the characters keep them from forming ligatures.
  std::string ascii;
  int printable = 0;
  // The braces build a two-character string, the character and a blank. From '!' to '~' that makes
  // 94 characters.
  for (char c = '!'; c <= '~'; ++c, ++printable) ascii += std::string{c, ' '};
  // 300 and 512 both lie above kLargestAtlas and share the atlas of 256, while 20 has its own; 512
  // is the largest size allowed.
  for (float size : {20.0f, 300.0f, 512.0f}) {
    std::vector<UiQuad> quads;
    TextRun run;
    run.text = "WMW";
    run.size = size;
    fonts.push_text(quads, run);
    EXPECT_EQ(quads.size(), 3u) << size;
    // Every printable character fits one atlas, however large the text.
    quads.clear();
    run.text = ascii;
    const glm::vec2 block = fonts.push_text(quads, run);
    // Blanks produce no quads, so the count equals the number of printable characters.
    EXPECT_EQ(quads.size(), std::size_t(printable)) << size;
    EXPECT_EQ(block, fonts.measure(ascii, FontId{}, size, 400)) << size;
  }
}

}  // namespace
}  // namespace eng
