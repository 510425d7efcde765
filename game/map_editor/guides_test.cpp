// The editor's guides: what is outlined and marked, in which colours.
#include "game/map_editor/guides.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace map_editor {
namespace {

LayoutObject object(std::string name, glm::vec3 at, std::vector<float> extras = {}) {
  LayoutObject o;
  o.name = std::move(name);
  o.position = at;
  o.extras = std::move(extras);
  return o;
}

// The bounds are a unit cube standing on its origin: y runs from 0 to 1, so no corner is farther
// than about 1.22 from `at`.
GuidePlaced placed_at(std::size_t index, glm::vec3 at) {
  GuidePlaced p;
  p.index = index;
  p.translation = at;
  p.min = {-0.5f, 0, -0.5f};
  p.max = {0.5f, 1, 0.5f};
  return p;
}

// The result only borrows the editor and the arrays, so callers keep them in named variables for
// as long as they draw with it.
GuideInputs inputs(const Editor* ed, std::span<const LayoutObject> objects, std::span<const GuidePlaced> placed) {
  GuideInputs in;
  in.editor = ed;
  in.objects = objects;
  in.placed = placed;
  return in;
}

// Adds one for each segment whose colour is within 1e-4 over all four channels together, so the
// same colour with another alpha is not counted.
std::size_t count_colour(const eng::Gizmos& g, glm::vec4 c) {
  std::size_t n = 0;
  for (const auto& s : g.segments) n += glm::length(s.color - c) < 1e-4f;
  return n;
}

TEST(Guides, NothingWhileClosed) {
  Editor ed;
  StockModel stock;
  stock.name = "sample_crate";
  ed.stock_models.push_back(stock);
  const std::vector<LayoutObject> objects{object("@hide:sample_crate", {0, 0, 0})};
  const std::vector<GuidePlaced> placed{placed_at(0, {0, 0, 0})};
  GuideInputs in = inputs(&ed, objects, placed);
  eng::Gizmos g;
  draw_guides(in, g);
  EXPECT_TRUE(g.segments.empty());
  ed.open = true;
  draw_guides(in, g);
  // A box has 12 edges. Counting by colour leaves out the blue box that the placed record itself
  // gets.
  EXPECT_EQ(count_colour(g, srgb_colour(1.0f, 0.15f, 0.1f, 1.0f)), 12u);
}

TEST(Guides, HiddenStockModelsByDistance) {
  // The record lies 0.06 m or 0.05 m beyond the model's origin at 100 x 0.0254 = 2.54 m, so the
  // two cases close in on the matching distance from both sides.
  for (auto [away, outlined] : {std::pair{0.06f, false}, {0.05f, true}}) {
    Editor ed;
    ed.open = true;
    StockModel stock;
    stock.name = "sample_crate";
    stock.origin = {100, 0, 0};  // inches: 2.54 m along x
    stock.bounds_max = {1, 1, 1};
    ed.stock_models.push_back(stock);
    const std::vector<LayoutObject> objects{object("@hide:sample_crate", {2.54f + away, 0, 0})};
    // With no placed entries the record draws nothing of its own, and the total segment count can
    // stand for the red box.
    GuideInputs in = inputs(&ed, objects, std::span<const GuidePlaced>());
    eng::Gizmos g;
    draw_guides(in, g);
    EXPECT_EQ(g.segments.size(), outlined ? 12u : 0u) << away;
  }
}

TEST(Guides, MarksByKind) {
  struct Case {
    const char* what;
    LayoutObject record;
    bool selected;
    glm::vec4 mark;
    std::size_t mark_segments;
  };
  // A sphere counts 96 segments, three times the 32 that draw_guides passes, a cross 3 and an
  // arrow 5. The selected lamp's two spheres are told apart by alpha: the range sphere has 0.25,
  // the small one 1.
  const Case cases[] = {
      {"blue lamp", object("@light", {}, {0, 0, 1}), false, srgb_colour(0, 0, 1, 1), 96},
      {"selected lamp with its range", object("@light", {}, {1, 1, 1, 1, 12}), true, srgb_colour(1, 1, 1, 0.25f), 96},
      {"effect", object("@fx:fire", {}), false, srgb_colour(1.0f, 0.6f, 0.1f, 1), 3},
      {"axis spawn", object("@spawn:axis", {}), false, srgb_colour(1.0f, 0.3f, 0.3f, 1), 5},
      {"allies spawn", object("@spawn:allies", {}), false, srgb_colour(0.3f, 0.5f, 1.0f, 1), 5},
      {"capital Axis is another word", object("@spawn:Axis", {}), false, srgb_colour(0.9f, 0.9f, 0.9f, 1), 5},
  };
  for (const Case& c : cases) {
    Editor ed;
    ed.open = true;
    if (c.selected) ed.selection = 0;
    const std::vector<LayoutObject> objects{c.record};
    const std::vector<GuidePlaced> placed{placed_at(0, {0, 0, 0})};
    GuideInputs in = inputs(&ed, objects, placed);
    eng::Gizmos g;
    draw_guides(in, g);
    EXPECT_EQ(count_colour(g, c.mark), c.mark_segments) << c.what;
    // The box: faint blue, or pulsing orange when selected.
    const std::size_t box = count_colour(g, srgb_colour(0.4f, 0.8f, 1.0f, 0.35f));
    EXPECT_EQ(box, c.selected ? 0u : 12u) << c.what;
  }
  // The range sphere of a selected lamp has the fifth extra value as radius.
  Editor ed;
  ed.open = true;
  ed.selection = 0;
  const std::vector<LayoutObject> objects{object("@light", {}, {1, 1, 1, 1, 12})};
  const std::vector<GuidePlaced> placed{placed_at(0, {0, 0, 0})};
  eng::Gizmos g;
  draw_guides(inputs(&ed, objects, placed), g);
  float widest = 0;
  // The lamp sits at the world origin, so the length of a segment's start is its distance from the
  // lamp; the 0.2 sphere and the unit box stay well under 12.
  for (const auto& s : g.segments) widest = std::max(widest, glm::length(s.a));
  EXPECT_NEAR(widest, 12.0f, 1e-3f);
}

TEST(Guides, BrushColoursAndAimMark) {
  struct Case {
    bool pad, shift, alt;
    std::size_t white, paint, erase;
  };
  // Columns are pad mode, shift and alt, then the expected white, paint and erase segments. Each
  // circle has 32; alt only changes the colour of the circle that shift turns on.
  const Case cases[] = {{false, false, false, 0, 0, 0},
                        {false, true, false, 0, 32, 0},
                        {false, true, true, 0, 0, 32},
                        {true, false, false, 32, 0, 0}};
  for (const Case& c : cases) {
    Editor ed;
    ed.open = true;
    ed.brush_radius = 2.0f;
    GuideInputs in = inputs(&ed, std::span<const LayoutObject>(), std::span<const GuidePlaced>());
    in.pad_mode = c.pad, in.shift = c.shift, in.alt = c.alt;
    in.surface = GuideSurface{{0, 0, 0}, {0, 1, 0}};
    eng::Gizmos g;
    draw_guides(in, g);
    EXPECT_EQ(count_colour(g, {1, 1, 1, 1}), c.white);
    EXPECT_EQ(count_colour(g, srgb_colour(0.3f, 1.0f, 0.4f, 1)), c.paint);
    EXPECT_EQ(count_colour(g, srgb_colour(1.0f, 0.3f, 0.2f, 1)), c.erase);
    // The circles lie flat, just above the surface.
    for (const auto& s : g.segments) EXPECT_NEAR(s.a.y, c.pad && !c.shift ? 0.03f : 0.05f, 1e-5f);
  }
}

TEST(Guides, BoxesAndPreview) {
  const auto [centre, size] =
      oriented_box({-1, 0, -1}, {1, 0, 1}, {2, 2, 2}, glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0)), {5, 0, 0});
  EXPECT_NEAR(centre.x, 5.0f, 1e-5f);
  EXPECT_FLOAT_EQ(size.y, 0.01f);  // flat bounds keep a height of 0.01
  EXPECT_FLOAT_EQ(size.x, 4.0f);
  // A spawn point being placed: a 0.8 x 1.8 x 0.8 box raised by 0.9 x its height scale.
  Editor ed;
  ed.open = true;
  ed.ghost = std::pair{std::string("@spawn:axis"), eng::Entity{}};
  GuideInputs in = inputs(&ed, std::span<const LayoutObject>(), std::span<const GuidePlaced>());
  in.ghost = std::tuple{glm::vec3(0, 0, 0), glm::quat(1, 0, 0, 0), glm::vec3(1, 2, 1)};
  eng::Gizmos g;
  draw_guides(in, g);
  ASSERT_EQ(g.segments.size(), 12u);
  float top = -1e9f;
  for (const auto& s : g.segments) top = std::max({top, s.a.y, s.b.y});
  // The centre is at 0.9 x 2 = 1.8 and the box keeps its unscaled height of 1.8, so its top is 0.9
  // higher, at 2.7.
  EXPECT_NEAR(top, 1.8f + 0.9f, 1e-5f);
  // Figures get no preview box.
  ed.ghost = std::pair{std::string("@actor:sas/m4:/at_ease"), eng::Entity{}};
  // in.ghost is still set and in still points at ed, so only the new name can keep the box away; g
  // already holds 12 segments, hence a second list.
  eng::Gizmos none;
  draw_guides(in, none);
  EXPECT_TRUE(none.segments.empty());
}

}  // namespace
}  // namespace map_editor
