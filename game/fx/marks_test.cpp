/*
 * Checks how impact marks become geometry and where they land. Two tests call mark_axes and
 * marks_mesh directly with hand-worked numbers. The placement tests share one fixture: boxes are
 * added to a physics world, requests are queued in FxState, and a separate placement step turns
 * them into batched marks or drops them. Surfaces must therefore exist before that step, and
 * results are read only after it. The last test enters higher up, playing an effect and running
 * the whole fx update.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/fx/fx.hpp"
#include "game/player/main_camera.hpp"

namespace fx {
namespace {

// The checks are non-fatal, so a wrong vector reports each bad component. The default tolerance is
// well below the 0.00254 lift of a mark off its surface, so a mark lying flush would fail.
void expect_near(glm::vec3 a, glm::vec3 b, const std::string& what, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

// A world with a spatial query, two known mark materials and boxes as surfaces.
struct Surfaces {
  eng::World world;
  Surfaces() {
    world.insert_resource(eng::physics::SpatialQuery{});
    world.insert_resource(FxState{});
    auto& s = world.resource_mut<FxState>();
    // The ids are fixed by hand so that tests can look batches up by AssetId{1, 0} and AssetId{2,
    // 0}, and the filled cache lets place() run with no asset server and an empty FxAssets.
    s.mark_materials["m1"] = eng::Handle<eng::StandardMaterial>::weak_from({1, 0});
    s.mark_materials["m2"] = eng::Handle<eng::StandardMaterial>::weak_from({2, 0});
  }
  // `half` holds half extents: centre y -0.5 with half 0.5 puts the top at y = 0. The entity's
  // transform and the body's pose both come from `centre`, so they agree.
  eng::Entity box(glm::vec3 centre, glm::vec3 half, eng::physics::BodyKind kind = eng::physics::BodyKind::Static,
                  std::uint32_t layer = 0x2) {
    const eng::Entity e = world.spawn(eng::GlobalTransform::from(eng::Transform::from_translation(centre)));
    auto& spatial = world.resource_mut<eng::physics::SpatialQuery>();
    eng::physics::BodyDesc d;
    d.shape = eng::physics::Shape::box(half);
    d.pose.position = centre;
    d.layers = {layer, 0xFFFFFFFFu};
    d.kind = kind;
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and cannot be
    // used in a function that returns an entity.
    EXPECT_TRUE(spatial.world().add(e, d).has_value());
    spatial.world().maintain_tree();
    return e;
  }
  FxState& state() { return world.resource_mut<FxState>(); }
  // Only queues the request; nothing lands until place() runs. The tangent is fixed at +x, so
  // marks on a wall facing x have a tangent parallel to their normal and depend on the fallback of
  // mark_axes.
  void mark(std::string material, glm::vec3 at, glm::vec3 normal, float size = 4.0f, float angle = 0.0f) {
    MarkRequest r;
    r.material = std::move(material);
    r.position = at;
    r.direction = normal;
    r.tangent = {1, 0, 0};
    r.color = {255, 128, 0, 255};
    r.size = size;
    r.angle = angle;
    state().pending_marks.push_back(r);
  }
  void place() { place_marks(state(), world, nullptr, FxAssets{}); }
  // Counts batched marks only. A mark riding on a moving body is an entity of its own and does not
  // show up here.
  std::size_t marks() {
    std::size_t n = 0;
    for (const auto& [k, b] : state().mark_batches) n += b.marks.size();
    return n;
  }
  // Returns the last mark of the first batch that has one, so callers first check that exactly one
  // exists. The reference points into the batch's vector and must not be kept across another
  // place().
  const MarkInstance& only_mark() {
    for (const auto& [k, b] : state().mark_batches)
      if (!b.marks.empty()) return b.marks.back();
    ADD_FAILURE() << "no mark";
    static MarkInstance none;
    return none;
  }
};

// In the leaning case the tangent (2, 5, 0) loses its 5 along the normal, leaving (2, 0, 0), which
// normalises to (1, 0, 0). The y axis is z cross x throughout: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
TEST(MarkAxes, TheTangentIsMadePerpendicularAndTurnedAboutTheNormal) {
  constexpr float kQuarter = 1.5707964f;
  struct Case {
    glm::vec3 normal, tangent;
    float angle;
    glm::vec3 x, y, z;
  } cases[] = {
      {{0, 1, 0}, {1, 0, 0}, 0.0f, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      // A tangent leaning into the normal loses that part.
      {{0, 1, 0}, {2, 5, 0}, 0.0f, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      // A quarter turn about the normal: x goes to normal x x.
      {{0, 1, 0}, {1, 0, 0}, kQuarter, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      // An unnormalised normal.
      {{0, 0, 3}, {0, 1, 0}, 0.0f, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      // No usable normal: up.
      {{0, 0, 0}, {1, 0, 0}, 0.0f, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const auto a = mark_axes(c.normal, c.tangent, c.angle);
    expect_near(a[0], c.x, "x");
    expect_near(a[1], c.y, "y");
    expect_near(a[2], c.z, "z");
  }
  // A tangent along the normal still gives a right-handed frame on the surface.
  const auto a = mark_axes({0, 1, 0}, {0, 1, 0}, 0.0f);
  // Many directions would do when the tangent gives none, so only the frame's properties are
  // checked: x in the surface, unit length, and the right handedness.
  EXPECT_NEAR(glm::dot(a[0], a[2]), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(a[0]), 1.0f, 1e-5f);
  expect_near(glm::cross(a[2], a[0]), a[1], "y = n x t");
}

// Corners are t plus or minus half of x and y: (10, 0, 0) + (1, 0, 0) + (0, 0, -1) gives (11, 0,
// -1). The axes carry the size, so only the normal is normalised.
TEST(MarksMesh, OneQuadPerMarkAndTheOrdinalVertex) {
  MarkFrame f;
  f.x = {2, 0, 0};
  f.y = {0, 0, -2};
  f.z = {0, 3, 0};
  f.t = {10, 0, 0};
  f.color = {1, 0.5f, 0.25f, 1};
  const eng::Mesh m = marks_mesh({f, f}, 3);
  // Two quads of four vertices plus the ordinal vertex make nine. This check is fatal because the
  // lines below index up to position 8.
  ASSERT_EQ(m.positions.size(), 9u);
  expect_near(m.positions[0], {11, 0, -1}, "corner (0.5, 0.5)");
  expect_near(m.positions[2], {9, 0, 1}, "corner (-0.5, -0.5)");
  expect_near(m.normals[0], {0, 1, 0}, "normal normalised");
  EXPECT_EQ(m.uv0[1], glm::vec2(0, 0));
  EXPECT_EQ(m.uv0[3], glm::vec2(1, 1));
  EXPECT_EQ(m.colors[0], f.color);
  // Ordinal 3 gives 3 * 1000 - 2000000 = -1997000. Floats of that size are 0.125 apart, hence the
  // wide tolerance.
  expect_near(m.positions[8], {0, 3000.0f - 2000000.0f, 0}, "ordinal vertex", 1.0f);
  const auto& idx = std::get<std::vector<std::uint32_t>>(m.indices);
  // Each quad is two triangles sharing the diagonal from its first to its third corner, the second
  // quad offset by 4. No index names vertex 8, so it is never drawn.
  EXPECT_EQ(idx, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_TRUE(m.validate().has_value());
  // An empty batch still has its one unused vertex.
  EXPECT_EQ(marks_mesh({}, 0).positions.size(), 1u);
}

TEST(MarkPlacement, TheSurfaceIsFoundAlongTheNormalBehindItOrBelow) {
  // A wall whose face is the plane x = 0 (the box spans x -1..0), a floor at y = -1.
  struct Case {
    const char* what;
    glm::vec3 at, normal;
    float size;
    bool floor;
    std::optional<glm::vec3> centre;  // the mark's centre, none when dropped
    glm::vec3 facing{1, 0, 0};
  } cases[] = {
      {"wall 2 cm in front along -n", {0.02f, 0, 0}, {1, 0, 0}, 4, false, glm::vec3(0.00254f, 0, 0)},
      {"aimed away: the wall lies along +n", {0.02f, 0, 0}, {-1, 0, 0}, 4, false, glm::vec3(0.00254f, 0, 0)},
      {"size 1 searches as 4: 9 cm reached", {0.09f, 0, 0}, {1, 0, 0}, 1, false, glm::vec3(0.00254f, 0, 0)},
      {"size 1 searches as 4: 11 cm missed", {0.11f, 0, 0}, {1, 0, 0}, 1, false, std::nullopt},
      {"size 8 reaches 11 cm", {0.11f, 0, 0}, {1, 0, 0}, 8, false, glm::vec3(0.00254f, 0, 0)},
      {"nothing near: the floor below", {0.5f, 0, 0}, {1, 0, 0}, 4, true, glm::vec3(0.5f, -1 + 0.00254f, 0),
       glm::vec3(0, 1, 0)},
      {"floor beyond 1.8542 m", {0.5f, 0.9f, 0}, {1, 0, 0}, 4, true, std::nullopt},
      {"no surface at all", {0.5f, 0, 0}, {1, 0, 0}, 4, false, std::nullopt},
  };
  // Each case gets a fresh world, so neither surfaces nor marks carry over to the next one.
  for (const Case& c : cases) {
    Surfaces s;
    s.box({-1, 0, 0}, {1, 0.5f, 0.5f});
    // The floor's top is at y = -1.5 + 0.5 = -1. A mark at y = 0 is 1 m above it and finds it; one
    // at y = 0.9 is 1.9 m above, past the 1.8542 m reach.
    if (c.floor) s.box({0.5f, -1.5f, 0}, {2, 0.5f, 2});
    s.mark("m1", c.at, c.normal, c.size);
    s.place();
    // The queue is emptied whether or not the mark found a surface; a dropped mark is not tried
    // again.
    EXPECT_TRUE(s.state().pending_marks.empty());
    if (!c.centre) {
      EXPECT_EQ(s.marks(), 0u) << c.what;
      continue;
    }
    ASSERT_EQ(s.marks(), 1u) << c.what;
    const MarkInstance& m = s.only_mark();
    expect_near(m.position, *c.centre, c.what);
    // The mark faces along the surface found, not along the request: the case aimed at -x still
    // ends up facing +x.
    expect_near(m.z, c.facing, c.what);
    // The quad is twice the requested size wide, not the searched size.
    EXPECT_NEAR(glm::length(m.x), 2 * c.size * kInch, 1e-5f) << c.what;
    EXPECT_NEAR(glm::length(m.y), 2 * c.size * kInch, 1e-5f) << c.what;
  }
}

// A static model's solid shape (the shot-clip layer) takes the mark a shot
// left on it; the floor under the prop does not.
TEST(MarkPlacement, AMarkOnAPropLandsOnThePropNotTheFloorBelow) {
  Surfaces s;
  s.box({0, -1.5f, 0}, {2, 0.5f, 2});                                                   // the floor, top at y = -1
  s.box({0, -0.5f, 0}, {0.5f, 0.5f, 0.5f}, eng::physics::BodyKind::Static, 0x20);      // a crate on it, top at y = 0
  s.mark("m1", {0.1f, 0.01f, 0}, {0, 1, 0});
  s.place();
  ASSERT_EQ(s.marks(), 1u);
  expect_near(s.only_mark().position, {0.1f, 0.00254f, 0}, "on the crate's top");
  // A shape only sight checks see (foliage) takes none: the mark finds the floor.
  Surfaces foliage;
  foliage.box({0, -1.5f, 0}, {2, 0.5f, 2});
  foliage.box({0, -0.5f, 0}, {0.5f, 0.5f, 0.5f}, eng::physics::BodyKind::Static, 0x40);
  foliage.mark("m1", {0.1f, 0.01f, 0}, {0, 1, 0});
  foliage.place();
  ASSERT_EQ(foliage.marks(), 1u);
  // The start is 1.01 m above the floor, within the downward reach, so the mark passes the skipped
  // box and lands there.
  expect_near(foliage.only_mark().position, {0.1f, -1 + 0.00254f, 0}, "through the bush to the floor");
}

// The request's colour is (255, 128, 0, 255). The middle value tells the curve apart from plain
// division: 128 / 255 is about 0.502, which the sRGB curve turns into about 0.216.
TEST(MarkPlacement, ColourIsReadAsSrgbBytes) {
  Surfaces s;
  s.box({0, -0.5f, 0}, {1, 0.5f, 1});
  s.mark("m1", {0, 0.01f, 0}, {0, 1, 0});
  s.place();
  const glm::vec4 c = s.only_mark().color;
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_NEAR(c.g, 0.2158f, 1e-3f);  // 128 in sRGB
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(MarkPlacement, The513thMarkRemovesTheFirstWhateverItsMaterial) {
  Surfaces s;
  s.box({0, -0.5f, 0}, {10, 0.5f, 10});
  s.mark("m1", {-5, 0.01f, 0}, {0, 1, 0});
  s.place();
  // Starts at 1 because the m1 mark is already placed: 511 more bring the total to exactly 512,
  // the last count at which nothing is removed.
  for (int i = 1; i < 512; ++i) s.mark("m2", {0, 0.01f, 0}, {0, 1, 0});
  s.place();
  ASSERT_EQ(s.marks(), 512u);
  const eng::AssetId m1{1, 0}, m2{2, 0};
  EXPECT_EQ(s.state().mark_batches.at(m1).marks.size(), 1u);
  // Ordinals follow the order in which the batches were created, m1 first.
  EXPECT_EQ(s.state().mark_batches.at(m1).ordinal, 0u);
  EXPECT_EQ(s.state().mark_batches.at(m2).ordinal, 1u);
  s.mark("m2", {0, 0.01f, 0}, {0, 1, 0});
  s.place();
  EXPECT_EQ(s.marks(), 512u);
  EXPECT_EQ(s.state().mark_order.size(), 512u);
  EXPECT_TRUE(s.state().mark_batches.at(m1).marks.empty());
  EXPECT_EQ(s.state().mark_batches.at(m2).marks.size(), 512u);
  // The first material's batch entity stays for later marks.
  EXPECT_TRUE(s.world.is_alive(s.state().mark_batches.at(m1).entity));
}

TEST(MarkPlacement, UnknownMaterialsAreRememberedAndTheirMarksDropped) {
  Surfaces s;
  s.box({0, -0.5f, 0}, {1, 0.5f, 1});
  for (int i = 0; i < 5; ++i) s.mark(",,gone", {0, 0.01f, 0}, {0, 1, 0});
  s.place();
  EXPECT_EQ(s.marks(), 0u);
  EXPECT_TRUE(s.state().mark_order.empty());
  const auto& cache = s.state().mark_materials;
  // The key has lost the leading commas of the requested name. An entry without a value records
  // that the lookup failed, which differs from a name not yet tried.
  ASSERT_TRUE(cache.contains("gone"));
  EXPECT_FALSE(cache.at("gone").has_value());
  // m1 and m2 from the fixture plus one for "gone"; the five requests share that entry.
  EXPECT_EQ(cache.size(), 3u);
}

TEST(MarkPlacement, AMarkOnAMovingBodyRidesOnIt) {
  Surfaces s;
  const eng::Entity body = s.box({0, -0.5f, 0}, {1, 0.5f, 1}, eng::physics::BodyKind::Kinematic);
  s.mark("m1", {0.2f, 0.01f, 0}, {0, 1, 0});
  s.place();
  EXPECT_EQ(s.marks(), 0u);  // not a static mark
  std::vector<eng::Entity> riders;
  for (auto [e, name, parent, tf] : s.world.query<const eng::Name, const eng::ChildOf, const eng::Transform>()) {
    if (name.value != "impact mark (moving)") continue;
    EXPECT_EQ(parent.parent, body);
    riders.push_back(e);
    // Moved and turned with the body, the mark keeps its spot on it.
    const glm::mat4 moved = eng::Transform{{3, 1, 2}, glm::angleAxis(1.0f, glm::vec3(0, 1, 0)), glm::vec3(1)}.to_matrix();
    const glm::vec3 spot = glm::vec3(moved * tf.to_matrix()[3]);
    // The body's centre is at y = -0.5 and its top at y = 0, so in the body's own space the mark
    // sits at 0.5 plus the lift.
    const glm::vec3 expected = glm::vec3(moved * glm::vec4(0.2f, 0.5f + 0.00254f, 0, 1));
    expect_near(spot, expected, "spot on the body");
    expect_near(glm::vec3(tf.to_matrix()[2]), {0, 1, 0}, "local normal");
  }
  EXPECT_EQ(riders.size(), 1u);
  // Moving marks are capped too, the oldest despawned first.
  for (std::size_t i = 0; i < kMaxMovingMarks + 3; ++i) s.mark("m1", {0.2f, 0.01f, 0}, {0, 1, 0});
  // With the first rider, kMaxMovingMarks + 4 marks have been made, so four must go, and riders[0]
  // is the oldest of them.
  s.place();
  std::size_t alive = 0;
  for (auto [e, name] : s.world.query<const eng::Name>()) alive += name.value == "impact mark (moving)";
  EXPECT_EQ(alive, kMaxMovingMarks);
  EXPECT_FALSE(s.world.is_alive(riders[0]));
}

// A decal element of an impact effect queues its mark, which lands in the same pass.
TEST(MarkPlacement, DecalElementsQueueMarksThatLandInTheSamePass) {
  Surfaces s;
  s.box({0, -0.5f, 0}, {1, 0.5f, 1});
  eng::Time time;
  s.world.insert_resource(time);
  s.world.spawn(player::MainCamera{}, eng::GlobalTransform::from(eng::Transform::from_xyz(0, 1, 5)));
  drelk::fx::ElemDef e;
  e.kind = drelk::fx::ElemKind::Decal;
  e.spawn = drelk::fx::SpawnOneShot{{1, 0}};
  e.life_span_msec = {1000, 0};
  drelk::fx::VisualSample vs;
  vs.base.size = {6, 6};
  vs.amplitude.size = {0, 0};
  // Equal base and amplitude colours, like the zero size amplitude above, keep the expected result
  // independent of the random draws.
  vs.base.color = vs.amplitude.color = {40, 40, 40, 200};
  e.vis_samples = {vs};
  FxDef d;
  d.name = "impacts/hole";
  d.elems = {e};
  d.one_shot_count = 1;
  drelk::fx::DecalVisual dv;
  dv.materials[0] = "m2";
  // The outer list has one entry per element and the inner one the visuals that element may choose
  // from.
  d.visuals = {{VisualDecal{dv}}};
  s.state().defs.push_back(d);
  // The cache maps the name to index 0, where the def was just pushed into an empty list, so
  // playing it by name needs no asset.
  s.state().def_cache[d.name] = 0;
  fx_queue_play(s.state(), "impacts/hole", effect_transform({0, 0.005f, 0}, {0, 1, 0}, 0.0f));
  fx_update(s.world);
  ASSERT_EQ(s.marks(), 1u);
  const MarkInstance& m = s.only_mark();
  EXPECT_NEAR(glm::length(m.x), 12 * kInch, 1e-5f);
  // Alpha is divided by 255 without the sRGB curve that the colour channels go through.
  EXPECT_NEAR(m.color.a, 200 / 255.0f, 1e-5f);
  EXPECT_TRUE(s.state().mark_batches.contains(eng::AssetId{2, 0}));
}

}  // namespace
}  // namespace fx
