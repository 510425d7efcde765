/*
 * Checks which effect lights survive the filter, how the pool of point lights reuses its entities,
 * and how much light reaches a sprite. The pool tests push lists through place_effect_lights and
 * read the entities back from a world that lives across calls. The lighting tests first compare
 * fx_light_at with hand-worked sums, then run light_sprites on white quads, so the colour left on
 * a quad is the light factor itself. Showcase mode is used in the muzzle light test; the other
 * passes run without it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/fire.hpp"
#include "game/fx/runtime.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/tune/store.hpp"
#include "testing/scoped_env.hpp"

namespace fx {
namespace {

constexpr float kPi = 3.14159265f;

// The light sits on the x axis, so its x tells it apart later. The camera distance is given in
// inches for a camera at the origin, which makes x the sort order too.
FxLightEntry light_at(float metres, float radius = 100.0f, std::uint8_t view = 0, std::uint8_t slot = 0) {
  return {{metres, 0, 0}, radius, {1, 1, 1}, metres / kInch, view, slot};
}

TEST(EffectLights, InvalidAndTooSmallLightsAreLeftOutAndTheNearestKept) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    std::vector<FxLightEntry> in;
    std::size_t cap;
    std::vector<float> kept_at;  // x of the kept lights, in order
    std::size_t dropped;
  } cases[] = {
      {"radius 1 inch is out, 1.01 stays", {light_at(1, 1.0f), light_at(2, 1.01f)}, 6, {2}, 1},
      {"non-finite place, colour or radius", {{{nan, 0, 0}, 50, {1, 1, 1}, 1, 0, 0}, {{3, 0, 0}, 50, {1, nan, 1}, 1, 0, 0},
        {{4, 0, 0}, INFINITY, {1, 1, 1}, 1, 0, 0}, light_at(5)}, 6, {5}, 3},
      {"sorted nearest first", {light_at(3), light_at(1), light_at(2)}, 6, {1, 2, 3}, 0},
      {"eight lights, six kept", {light_at(8), light_at(7), light_at(6), light_at(5), light_at(4), light_at(3),
        light_at(2), light_at(1)}, 6, {1, 2, 3, 4, 5, 6}, 0},
      {"cap 0", {light_at(1)}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // Starting from 99 shows that the count is overwritten even when nothing is dropped.
    std::size_t dropped = 99;
    const auto kept = effect_lights_kept(c.in, c.cap, dropped);
    std::vector<float> xs;
    for (const auto& l : kept) xs.push_back(l.position.x);
    EXPECT_EQ(xs, c.kept_at) << c.what;
    EXPECT_EQ(dropped, c.dropped) << c.what;
  }
  // A negative channel doesn't make a light invalid: the entry is kept with that channel at zero.
  std::size_t dropped = 0;
  const auto kept = effect_lights_kept({{{0, 0, 0}, 50, {-1, 0.5f, 2}, 1, 0, 0}}, 6, dropped);
  EXPECT_EQ(kept[0].color, glm::vec3(0, 0.5f, 2));
}

// Keeps world and state alive between calls, so reuse of the entities can be seen. It places
// without showcase mode, where the cap is a fixed 6.
struct Pool {
  eng::World world;
  FxState state;
  void place(std::vector<FxLightEntry> lights) {
    state.frame_lights = std::move(lights);
    place_effect_lights(state, world, false);
  }
  std::vector<eng::Visibility> visibility() {
    std::vector<eng::Visibility> v;
    // Dereferenced without a check, so each pool entity has to be alive and carry a Visibility.
    for (eng::Entity e : state.light_pool) v.push_back(*world.get<eng::Visibility>(e));
    return v;
  }
};

TEST(EffectLights, ThePoolGrowsReusesAndHidesTheRest) {
  using V = eng::Visibility;
  Pool p;
  std::vector<FxLightEntry> eight;
  // Queued farthest first: the entity at index 0 can end up at x = 1 only if the lights were
  // sorted before they were placed.
  for (int i = 8; i >= 1; --i) eight.push_back(light_at(static_cast<float>(i), 200));
  p.place(eight);
  // Eight lights are queued, and the pool grows to the six that pass the cap.
  ASSERT_EQ(p.state.light_pool.size(), 6u);
  EXPECT_EQ(p.visibility(), (std::vector<V>(6, V::Visible)));
  const eng::Entity first = p.state.light_pool[0];
  EXPECT_EQ(p.world.get<eng::Name>(first)->value, "fx light");
  EXPECT_TRUE(p.world.has<FxLight>(first));
  EXPECT_EQ(p.world.get<eng::Transform>(first)->translation, glm::vec3(1, 0, 0));
  const auto* pl = p.world.get<eng::PointLight>(first);
  // The radius goes in as inches and comes out as a range in metres.
  const float r = 200 * kInch;
  EXPECT_FLOAT_EQ(pl->range, r);
  EXPECT_FLOAT_EQ(pl->intensity, 800 * r * r);

  // Two lights take over the first two entities, and the other four are hidden, not despawned.
  p.place({light_at(2), light_at(1)});
  EXPECT_EQ(p.state.light_pool.size(), 6u);
  EXPECT_EQ(p.state.light_pool[0], first);
  EXPECT_EQ(p.visibility(), (std::vector<V>{V::Visible, V::Visible, V::Hidden, V::Hidden, V::Hidden, V::Hidden}));
  // With no lights at all the entities stay in the pool, all hidden.
  p.place({});
  EXPECT_EQ(p.visibility(), (std::vector<V>(6, V::Hidden)));
}

TEST(EffectLights, ViewModelLightsGoOnTheirSlotsLayer) {
  struct Case {
    std::uint8_t view, slot;
    // Slot 2 gives layer 29 for view 1 and layer 0 for view 0, so the slot counts for view 1
    // alone.
    unsigned layer;
  } cases[] = {{1, 0, 1}, {1, 2, 29}, {1, 3, 30}, {0, 2, 0}, {2, 1, 0}};
  for (const Case& c : cases) {
    // A fresh pool per case starts its entity on layer 0, so the view 1 rows pass only if the
    // layer was replaced.
    Pool p;
    p.place({light_at(1, 100, c.view, c.slot)});
    EXPECT_EQ(*p.world.get<eng::RenderLayers>(p.state.light_pool[0]), eng::RenderLayers::layer(c.layer))
        << int(c.view) << " " << int(c.slot);
  }
}

TEST(EffectLights, MuzzleLightsLastTheirTimeInShowcaseModeOnly) {
  tune::look_value_set("fx.muzzle_light", 2.0f);
  FxState s;
  s.now_ms = 1000;
  s.camera.position = {0, 0, 0};
  // At now = 1000 the first light has 100 ms left and the second is due at this very moment, which
  // counts as expired.
  s.muzzle_lights = {{1100, {1, 0, 0}, 1, 0}, {1000, {2, 0, 0}, 0, 0}};
  // Without showcase mode the call returns before it touches the list, so both lights are still
  // there for the next call.
  add_muzzle_lights(s, false);
  EXPECT_TRUE(s.frame_lights.empty());
  add_muzzle_lights(s, true);
  ASSERT_EQ(s.frame_lights.size(), 1u);  // the one due at 1000 is gone
  const FxLightEntry& l = s.frame_lights[0];
  // The test doesn't set the radius, so this is the tunable's own value.
  EXPECT_EQ(l.radius, 220.0f);
  EXPECT_EQ(l.color, 2.0f * glm::vec3(1.0f, 0.72f, 0.42f));
  // One metre from the camera, expressed in inches.
  EXPECT_NEAR(l.camera_distance, 1 / kInch, 1e-3f);
  EXPECT_EQ(l.view, 1);
  tune::look_value_set("fx.muzzle_light", 0.0f);
  EXPECT_FALSE(muzzle_light_config().has_value());
  tune::look_value_set("fx.muzzle_light", std::nullopt);
}

TEST(EffectLighting, LightArrivingAtAPoint) {
  eng::World world;
  eng::physics::SpatialQuery spatial;
  // A roof 5 m above (1, 0, 0) and nowhere else.
  eng::physics::BodyDesc d;
  d.shape = eng::physics::Shape::box({0.5f, 0.1f, 0.5f});
  d.pose.position = {1, 5, 0};
  // The layers must let kMaskWorld hit the roof, or the sun would still reach the point below it.
  d.layers = {0x2, 0xFFFFFFFFu};
  ASSERT_TRUE(spatial.world().add(world.spawn(), d).has_value());
  spatial.world().maintain_tree();
  const std::vector<fire::SmokeLight> fires = {{{0, 2, 0}, 4.0f, {100, 50, 10}}};
  // Both lights are 1 m from the origin and alike but for the view: 0 for the first, 2 for the
  // second.
  const std::vector<FxLightEntry> lights = {{{0, 0, 1}, 100, {10, 10, 10}, 0, 0, 0},
                                            {{0, 0, -1}, 100, {10, 10, 10}, 0, 2, 0}};
  LightContext ctx;
  ctx.grid = [](glm::vec3 p) { return p.y < 10 ? glm::vec3(3, 2, 1) : glm::vec3(0); };
  // The direction has length 2 on purpose; the result must come back normalised.
  ctx.sun = Sun{{1000, 1000, 1000}, {0, 2, 0}};
  ctx.spatial = &spatial;
  ctx.fires = fires;
  ctx.lights = lights;

  // In the open: grid, sun and fire; effect lights only with a gain.
  LightList open = fx_light_at(ctx, {0, 0, 0});
  EXPECT_EQ(open.base, glm::vec3(3, 2, 1));
  ASSERT_EQ(open.contributions.size(), 2u);
  EXPECT_NEAR(open.contributions[0].color.x, 1000 / kPi, 1e-2f);
  EXPECT_EQ(open.contributions[0].direction, glm::vec3(0, 1, 0));
  // The fire is 2 m away with a range of 4 m, so the falloff is 0.5 squared and d * d is 4: 0.25 /
  // (16 pi), about 0.005. Times 100 and over pi, the red channel is about 0.158.
  const float fire_i = (1 - 2.0f / 4) * (1 - 2.0f / 4) / (4 * kPi * 4);
  EXPECT_NEAR(open.contributions[1].color.x, 100 * fire_i / kPi, 1e-4f);
  // Under the roof the sun adds nothing.
  EXPECT_EQ(fx_light_at(ctx, {1, 0, 0}).contributions.size(), 1u);
  // With a gain the view-0 light adds, the view-2 light never does.
  ctx.gain = 2.0f;
  LightList lit = fx_light_at(ctx, {0, 0, 0});
  // The order is sun, effect lights, fires, so the effect light is at index 1.
  ASSERT_EQ(lit.contributions.size(), 3u);
  const float r = 100 * kInch;
  // At 1 m the floor on the squared distance doesn't apply, so the divisor is plain 4 pi.
  const float i = 800 * r * r / (4 * kPi * 1.0f) * (1 - 1 / r) * (1 - 1 / r);
  EXPECT_NEAR(lit.contributions[1].color.x, 10 * i / kPi * 2, 1e-2f);
  EXPECT_EQ(lit.contributions[1].direction, glm::vec3(0, 0, 1));
  // Outside the grid the base is black.
  EXPECT_EQ(fx_light_at(ctx, {0, 20, 0}).base, glm::vec3(0));
}

TEST(EffectLighting, AmountsFromTheSwitch) {
  struct Case {
    std::optional<std::string_view> env;
    float a, b;
  } cases[] = {{std::nullopt, 1, 0}, {"x", 1, 0}, {"nan", 1, 0}, {"0", 0, 0}, {"0.25", 0.25f, 0.25f}, {"7", 1, 1},
               {"-2", 0, 0}};
  for (const Case& c : cases) {
    const auto [a, b] = fx_lit_amounts(c.env);
    EXPECT_EQ(a, c.a) << c.env.value_or("unset");
    EXPECT_EQ(b, c.b) << c.env.value_or("unset");
  }
}

// Quads of one batch around `at`; `endless` marks them as the map's ambient effects.
std::vector<Quad> quads(std::size_t n, glm::vec3 at, bool endless) {
  std::vector<Quad> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Centres step by 0.01 along x, so 300 quads at the origin have their mean at 0.01 * 149.5 =
    // 1.495.
    const glm::vec3 c = at + glm::vec3(0.01f * static_cast<float>(i), 0, 0);
    out[i].corners = {c + glm::vec3(-0.1f, -0.1f, 0), c + glm::vec3(0.1f, -0.1f, 0), c + glm::vec3(0.1f, 0.1f, 0),
                      c + glm::vec3(-0.1f, 0.1f, 0)};
    // White corners turn into the light factor when they are multiplied by it.
    out[i].colors.fill(glm::vec4(1.0f));
    out[i].lit = endless;
  }
  return out;
}

// The lit-sprite pass with the switch unset and showcase off: only the
// endless effects' blended quads are lit, by a fire nearby.
struct Lit {
  eng::World world;
  FxState state;
  Lit() {
    state.elem_material_values.resize(2);
    state.elem_material_values[0].params.x = 0.0f;  // blended
    state.elem_material_values[1].params.x = 1.0f;  // additive
    state.camera.position = {0, 0, 5};
    // The fire is 1 m above the origin, and its red, green and blue differ so that its tint shows.
    // At the origin the red factor is about 10.3, far from the 1.0 of an unlit quad.
    world.insert_resource(fire::SmokeLights{{{{0, 1, 0}, 10.0f, {1.0e6f, 5.0e5f, 1.0e5f}}}});
    // light_sprites fetches this resource in each pass that gets beyond its early return, even
    // though this world has no sun to cast a ray for.
    world.insert_resource(eng::physics::SpatialQuery{});
  }
};

TEST(EffectLighting, OnlyBlendedEndlessQuadsAreLitByDefault) {
  Lit l;
  l.state.frame_batches[batch_key(0, 0, 0)] = quads(2, {0, 0, 0}, true);
  // Same blended material as the batch above, but not endless: its amount is 0 without the switch.
  l.state.frame_batches[batch_key(0, 1, 0)] = quads(2, {0, 0, 0}, false);
  l.state.frame_batches[batch_key(1, 0, 0)] = quads(2, {0, 0, 0}, true);
  light_sprites(l.state, l.world, false);
  const Quad& lit = l.state.frame_batches[batch_key(0, 0, 0)][0];
  EXPECT_NE(lit.colors[0], glm::vec4(1.0f));
  EXPECT_EQ(lit.colors[0].a, 1.0f);  // alpha is never changed
  // Per-quad mode without shading: every corner gets the same factor.
  for (int c = 1; c < 4; ++c) EXPECT_EQ(lit.colors[c], lit.colors[0]);
  EXPECT_GT(lit.colors[0].r, lit.colors[0].b);  // the fire's colour
  EXPECT_EQ(l.state.frame_batches[batch_key(0, 1, 0)][0].colors[0], glm::vec4(1.0f)) << "combat effects unlit";
  EXPECT_EQ(l.state.frame_batches[batch_key(1, 0, 0)][0].colors[0], glm::vec4(1.0f)) << "additive never lit";
}

TEST(EffectLighting, ManyQuadsAreLitWithOneSampleAtTheirMeanCentre) {
  Lit l;
  // 300 quads are over the limit of 256, which selects the single sample.
  l.state.frame_batches[batch_key(0, 0, 0)] = quads(300, {0, 0, 0}, true);
  light_sprites(l.state, l.world, false);
  const auto& q = l.state.frame_batches[batch_key(0, 0, 0)];
  // One factor for the whole batch, from the mean centre (x = 1.495).
  for (const Quad& x : q) EXPECT_EQ(x.colors[2], q[0].colors[0]);
  const auto fires = fire::fire_smoke_lights(l.world);
  LightContext ctx;
  ctx.fires = fires;
  const LightList at_mean = fx_light_at(ctx, {1.495f, 0, 0});
  // The amount is 1 and there is no base light, so the factor is half the fire's contribution over
  // 1000.
  EXPECT_NEAR(q[0].colors[0].r, 0.5f * at_mean.contributions[0].color.r / 1000.0f, 1e-3f);
}

// The map's light grid is the base light of the lit sprites: inside its one
// cell a quad takes the cell's colour times the grid's scale, outside it
// (and on a map without a grid) the base is black.
TEST(EffectLighting, TheLightGridIsTheBaseLight) {
  Lit l;
  // With the fires gone the grid is the one source of light left.
  l.world.resource_mut<fire::SmokeLights>().lights.clear();
  const glm::vec3 inside(0, 0, 0), outside(0, 50, 0);
  model_lighting::LightGrid grid;
  // The cell is worked out from the point, so the one-cell grid covers it without fixed
  // coordinates.
  const auto cell = model_lighting::grid_cell_of(inside);
  grid.origin = {std::uint32_t(cell[0]), std::uint32_t(cell[1]), std::uint32_t(cell[2])};
  grid.size = {1, 1, 1};
  grid.cell_colour = {{300, 200, 100}};
  // 300 * 2 / 1000 gives the 0.6 expected for red; base light isn't halved as contributions are.
  grid.scale = 2.0f;
  struct Case {
    bool has_grid;
    glm::vec3 at;
    glm::vec3 want;
  };
  const Case cases[] = {{true, inside, {0.6f, 0.4f, 0.2f}}, {true, outside, {0, 0, 0}}, {false, inside, {0, 0, 0}}};
  for (const Case& c : cases) {
    if (c.has_grid) l.world.insert_resource(grid);
    else l.world.remove_resource<model_lighting::LightGrid>();
    // Quads are made anew per case, since the pass multiplies colours in place.
    l.state.frame_batches.clear();
    l.state.frame_batches[batch_key(0, 0, 0)] = quads(1, c.at, true);
    light_sprites(l.state, l.world, false);
    const Quad& q = l.state.frame_batches[batch_key(0, 0, 0)][0];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q.colors[0][k], c.want[k], 1e-5f) << c.has_grid << " y " << c.at.y;
    EXPECT_EQ(q.colors[0].a, 1.0f);
  }
}

// The lighting switch is the app's own: the effects of an app built while
// TARNWICK_FXLIT is "0" stay unlit, whatever an app before it saw.
TEST(EffectLighting, EachAppFollowsTheLightingSwitchItWasBuiltWith) {
  struct Case {
    const char* lit;  // TARNWICK_FXLIT while the app is built; null: unset
    bool lit_endless;
  };
  // "0" comes both before and after the unset case, so a value remembered from an earlier app
  // would fail one of the rows.
  const Case cases[] = {{"0", false}, {nullptr, true}, {"0", false}, {"1", true}};
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv lit("TARNWICK_FXLIT", c.lit);
      // The variable is set only while the plugin builds. The pass below runs after it is restored
      // and gets the amounts from the resource alone.
      FxPlugin{}.build(app);
    }
    Lit l;
    l.world.insert_resource(app.world().resource<FxLitAmounts>());
    l.state.frame_batches[batch_key(0, 0, 0)] = quads(1, {0, 0, 0}, true);
    light_sprites(l.state, l.world, false);
    // With "0" both amounts are zero, so the pass returns early and the quad stays white.
    EXPECT_EQ(l.state.frame_batches[batch_key(0, 0, 0)][0].colors[0] != glm::vec4(1.0f), c.lit_endless)
        << (c.lit ? c.lit : "(unset)");
  }
}

}  // namespace
}  // namespace fx
