// The water's pure rules: grid, transforms, look values, shelter boxes,
// under-water tests and the flat mesh cache.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "nimbra/clouds/clouds.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/modern_water/test_tunables.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::modern_water {
namespace {

// Sets package tunables for one test and clears them afterwards.
using test::Tunables;

// Checks the four components one by one, so a failure prints the row's text and the index of the
// component that is off. The default tolerance suits values computed in one or two float steps;
// the matrix round trip passes a wider one.
void expect_vec(glm::vec4 got, glm::vec4 want, const char* what, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// The reflected sky: the package's own cube first (unturned), then the
// host's sky turned as the camera's sky box, then the camera's sky box.
TEST(WaterSkySource, FirstDescriptionThatAppliesWins) {
  eng::Assets<eng::Image> images;
  const std::array<glm::u8vec4, 6> faces{};
  const auto cube = [&] { return images.add(eng::Image::solid_cube(1, faces, eng::ImageFormat::Rgba8Unorm)); };
  // The four cubes have identical pixels but are added separately, so each has its own id. The
  // cases compare ids, which is how they tell which source was picked.
  const auto own_first = cube(), own_done = cube(), host_cube = cube(), camera_cube = cube();
  clouds::OwnSkyCube own;
  own.cloud_sky = own_first;
  own.cube = own_done;
  clouds::OwnSkyCube own_finished = own;
  // This flag alone moves the choice from `cloud_sky` to `cube`; both images are set in either
  // copy, so the first two rows differ only by it.
  own_finished.complete = 1;
  clouds::HostSky host;
  host.sky = host_cube;
  clouds::HostSky host_without;  // a host sky without a cube of its own
  const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  eng::Skybox camera{camera_cube, 800, turn};
  // The quaternion is spelled out as x, y, z, w because the shader reads `sky_rot.xyz` as the
  // vector part and `sky_rot.w` as the scalar. Identity is therefore (0, 0, 0, 1).
  const glm::vec4 turned{turn.x, turn.y, turn.z, turn.w}, identity{0, 0, 0, 1};
  struct Case {
    const char* what;
    const clouds::OwnSkyCube* own;
    const clouds::HostSky* host;
    const eng::Skybox* camera;
    eng::Handle<eng::Image> image;  // invalid: none
    glm::vec4 rotation;
  };
  // The order of preference shows in rows that offer several sources at once: the first has all
  // three and must take the own cube, unturned. The host's cube borrows its rotation from the
  // camera's sky box and falls back to identity when there is none.
  const Case cases[] = {
      {"own cube, first image", &own, &host, &camera, own_first, identity},
      {"own cube, finished image", &own_finished, nullptr, &camera, own_done, identity},
      {"host sky turned as the camera's", nullptr, &host, &camera, host_cube, turned},
      {"host sky, no camera sky box", nullptr, &host, nullptr, host_cube, identity},
      {"host sky without a cube: the camera's", nullptr, &host_without, &camera, camera_cube, turned},
      {"the camera's sky box", nullptr, nullptr, &camera, camera_cube, turned},
      {"nothing", nullptr, nullptr, nullptr, {}, identity},
  };
  for (const Case& c : cases) {
    const WaterSky sky = water_sky(c.own, c.host, c.camera);
    EXPECT_EQ(sky.image.asset.id(), c.image.id()) << c.what;
    // Validity is checked besides the id, so that the last row has to return a handle that really
    // is empty.
    EXPECT_EQ(sky.image.valid(), c.image.valid()) << c.what;
    expect_vec(sky.rotation, c.rotation, c.what);
  }
}

// Cells come out 0.25 m long until the cap of 256 a side: a half length of 15 m is 30 m, so 120
// cells, while 100 m would need 400 and stops at 256. A side too short for one cell still gets
// one, and a box of zero width is widened to 0.01 m so that the mesh has an area.
TEST(WaterGrid, CellsFollowTheBoxUpToTheCap) {
  struct Case {
    glm::vec3 half;
    std::uint32_t nx, nz;
    float width;
  } cases[] = {
      {{0.05f, 1, 15}, 1, 120, 0.1f},
      {{50, 1, 50}, 256, 256, 100},
      {{0, 1, 0}, 1, 1, 0.01f},
  };
  for (const Case& c : cases) {
    const eng::Mesh m = grid_mesh({{1, 2, 3}, c.half});
    // A side of n cells has n + 1 vertices: the first row gives 2 * 121 = 242.
    EXPECT_EQ(m.positions.size(), (c.nx + 1) * (c.nz + 1)) << c.nx;
    // Asking the variant for 32-bit indices throws if the mesh holds 16-bit ones. The capped grid
    // needs the wide type, as its 257 * 257 = 66049 vertices exceed what 16 bits can number.
    EXPECT_EQ(std::get<std::vector<std::uint32_t>>(m.indices).size(), c.nx * c.nz * 6u);
    EXPECT_NEAR(m.positions.back().x - m.positions.front().x, c.width, 1e-4f);
    for (const glm::vec3& p : m.positions) EXPECT_EQ(p.y, 2 + c.half.y);  // the top face
    // The UV has to run from corner to corner, because the vertex stage takes its distance from 0
    // and 1 to flatten the waves at the border.
    EXPECT_EQ(m.uv0.back(), glm::vec2(1, 1));
  }
}

TEST(WaterTransform, MirroredSurfaceGivesANegativeXScale) {
  // A scale of -2 on one axis makes the matrix a mirror, which no rotation can express, so the
  // split has to leave a negative sign in the scale.
  const glm::mat4 m = glm::translate(glm::mat4(1), {1, 2, 3}) *
                      glm::rotate(glm::mat4(1), 0.5f, glm::vec3(0, 1, 0)) * glm::scale(glm::mat4(1), {-2, 3, 4});
  const eng::Transform t = split_transform(m);
  EXPECT_NEAR(t.scale.x, -2, 1e-5f);
  EXPECT_NEAR(t.scale.y, 3, 1e-5f);
  EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
  const glm::mat4 back = t.to_matrix();
  // Mirroring another axis with a different rotation could describe the same matrix, so the checks
  // above pin the sign to x and this one proves that scale, rotation and translation still belong
  // together.
  for (int c = 0; c < 4; ++c) expect_vec(back[c], m[c], "round trip", 1e-4f);
}

TEST(WaterLook, DefaultsWithNoTunables) {
  const SharedLook l = shared_look();
  expect_vec(l.waves, {0.3f, 1, 0.4f, 1}, "waves");
  // The default wind angle of 0.5235988 rad is 30 degrees, stored as a unit vector of about
  // (0.866, 0.5).
  EXPECT_NEAR(l.wind_dir.x, std::cos(0.5235988f), 1e-5f);
  EXPECT_NEAR(l.wind_dir.y, std::sin(0.5235988f), 1e-5f);
  expect_vec(l.light, {1, 1, 1, 1000}, "light");
  expect_vec(l.body, {1, 0.4f, 0.6f, 0}, "body");
  expect_vec(l.foam, {0.6f, 0.5f, 0, 0}, "foam");
  // The last component, -1, means that no direction override is set: the shader replaces the
  // flow's direction only when this value is zero or more.
  expect_vec(l.flow_look, {1, 2.5f, 4, -1}, "flow_look");
  glm::vec4 scatter, absorb;
  // A host colour whose fourth component is 0 counts as absent, so the colours come from the
  // shared look.
  material_colour(l, glm::vec4(0), scatter, absorb);
  expect_vec(scatter, {0.008f, 0.045f, 0.05f, 1}, "scatter");
  expect_vec(absorb, {0.4f, 0.11f, 0.09f, 0}, "absorb");
}

TEST(WaterLook, TunablesAreClampedAndCombined) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, float>> set;
    // A pointer to member lets each row name the one vector it is about, so a single loop can
    // check different parts of the look.
    glm::vec4 SharedLook::* field;
    glm::vec4 want;
  };
  // The lower limits protect divisions in the shader, which computes 2.2 / detail and 5 / Fresnel
  // shaping; zero acts as 0.1 in both. Directions are given in degrees and stored in radians, so
  // 90 becomes 1.5707963, but a negative one becomes exactly -1 instead of being converted.
  // Switching the flow off yields a multiplier of 0 even with a speed of 4 set.
  const Case cases[] = {
      {"wave height 10 acts as 3, detail 0 as 0.1", {{"water.wave_height", 10}, {"water.detail", 0}}, &SharedLook::waves, {3, 1, 0.4f, 0.1f}},
      {"flow off skips the speed", {{"water.flow", 0}, {"water.flow_speed", 4}}, &SharedLook::flow_look, {0, 2.5f, 4, -1}},
      {"flow direction 90", {{"water.flow_dir", 90}}, &SharedLook::flow_look, {1, 2.5f, 4, 1.5707963f}},
      {"negative flow direction is none", {{"water.flow_dir", -5}}, &SharedLook::flow_look, {1, 2.5f, 4, -1}},
      {"fresnel floor", {{"water.fresnel", 0}, {"water.glitter", 9}}, &SharedLook::light, {1, 4, 0.1f, 1000}},
  };
  for (const Case& c : cases) {
    // The object is scoped to the loop body, so one row's settings are gone before the next row
    // reads the look.
    Tunables t(c.set);
    expect_vec(shared_look().*c.field, c.want, c.what);
  }
}

TEST(WaterLook, TintRuleAndHostColour) {
  struct Case {
    float tint;
    glm::vec3 scatter, absorb;
  } cases[] = {
      {0.5f, {0.0165f, 0.0375f, 0.031f}, {0.475f, 0.28f, 0.37f}},
      {7, {0.025f, 0.03f, 0.012f}, {0.55f, 0.45f, 0.65f}},
      {-1, {0.004f, 0.025f, 0.04f}, {0.45f, 0.07f, 0.04f}},
  };
  // Tint 0.5 lies halfway between the default colour and the one at the upper end: red scatter is
  // (0.008 + 0.025) / 2 = 0.0165. Tint 7 is clamped to that end, as extrapolating would give about
  // 0.127, and negative tints lead towards a third colour.
  for (const Case& c : cases) {
    const BodyColour b = body_colour(c.tint);
    expect_vec(glm::vec4(b.scatter, 0), glm::vec4(c.scatter, 0), "scatter");
    expect_vec(glm::vec4(b.absorb, 0), glm::vec4(c.absorb, 0), "absorb");
  }
  // A host colour ignores water.tint: scatter is the colour times the brightness, absorption grey.
  Tunables t({{"water.tint", 1}, {"water.brightness", 2}, {"water.absorption", 6}});
  glm::vec4 scatter, absorb;
  // The fourth component of 1 marks the host colour as present. Only the scatter depends on that
  // colour; the absorption is the same on all three channels, so it adds no hue.
  material_colour(shared_look(), {0.1f, 0.2f, 0.3f, 1}, scatter, absorb);
  expect_vec(scatter, {0.2f, 0.4f, 0.6f, 1}, "host scatter");
  expect_vec(absorb, {9, 9, 9, 0}, "host absorb");
}

TEST(WaterUnder, BoxTestAndFogColour) {
  // The two braces are centre and half extents, so the footprint spans -10 to 10 in x and z and
  // the box has no thickness. The depth is measured from its top after placement.
  const eng::Aabb box{{0, 0, 0}, {10, 0, 10}};  // a flat grid copy at y = 5 after placement
  const glm::mat4 at = glm::translate(glm::mat4(1), {0, 5, 0});
  struct Case {
    const char* what;
    glm::vec3 p;
    std::optional<float> depth;
  } cases[] = {
      {"2 m below inside", {1, 3, 1}, 2.0f},
      {"250 m below", {1, -245, 1}, std::nullopt},
      {"on the side plane", {10, 3, 0}, 2.0f},
      {"exactly at the top", {0, 5, 0}, std::nullopt},
      {"outside the footprint", {11, 3, 0}, std::nullopt},
  };
  // The edges are treated differently: a point on the side plane is inside, while one exactly at
  // surface height is not yet under water. Depth is bounded as well, so a point 250 m down no
  // longer counts.
  for (const Case& c : cases) {
    const auto d = under_box(at, box, c.p);
    // The assertion leaves the test on a mismatch, so the expected depth is dereferenced below
    // only when it exists.
    ASSERT_EQ(d.has_value(), c.depth.has_value()) << c.what;
    if (d) {
      EXPECT_NEAR(*d, *c.depth, 1e-5f) << c.what;
    }
  }
  // The daylight colour is six times the default scatter, for example 6 * 0.045 = 0.27. Raising
  // the last argument from 0 to 1 cuts it to a tenth.
  expect_vec(glm::vec4(underwater_fog_colour(0, 1, 0, 0), 1), {0.048f, 0.27f, 0.3f, 1}, "daylight fog");
  expect_vec(glm::vec4(underwater_fog_colour(0, 1, 0, 1), 1), {0.0048f, 0.027f, 0.03f, 1}, "night fog");
}

TEST(WaterUnder, RayUpFindsTheNearestTriangle) {
  eng::Mesh sheet;
  sheet.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  // The quad is split along the diagonal x = z. The point tested below has z greater than x and so
  // lies under the second triangle, which means that the search must go on after missing the
  // first. These indices are 16 bits wide, unlike the grid's.
  sheet.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3};
  const glm::mat4 at = glm::translate(glm::mat4(1), {0, 59, 0});
  const auto d = ray_up_hit(sheet, at, {0.2f, 0, 0.3f});
  ASSERT_TRUE(d);
  EXPECT_NEAR(*d, 59, 1e-4f);
  EXPECT_FALSE(ray_up_hit(sheet, at, {0.2f, 60, 0.3f}));  // above it
  EXPECT_FALSE(ray_up_hit(sheet, at, {3, 0, 0}));         // beside it
}

TEST(WaterShelter, BoxesFromCopies) {
  // Cells are 0.5 m wide, minimum edges are floored and maximum edges rounded up: x from -1.2 to
  // 2.2 m is -2.4 to 4.4 cells, hence -3 to 5. The upper bounds are exclusive. Heights are whole
  // centimetres, truncated towards zero, so -0.5 cm gives 0 and not -1.
  struct Case {
    const char* what;
    eng::Aabb box;
    bool on_mesh;
    ShelterBox want;
  } cases[] = {
      {"flat grid copy", eng::Aabb::from_min_max({-1.2f, 0.3f, -0.7f}, {2.2f, 0.3f, 0.9f}), false, {-3, -2, 5, 2, 30}},
      {"on-mesh copy takes the middle", eng::Aabb::from_min_max({0, 1, 0}, {1, 3, 1}), true, {0, 0, 2, 2, 200}},
      {"grid copy takes the top", eng::Aabb::from_min_max({0, 1, 0}, {1, 3, 1}), false, {0, 0, 2, 2, 300}},
      {"-0.005 m truncates to 0", eng::Aabb::from_min_max({0, -0.005f, 0}, {1, -0.005f, 1}), false, {0, 0, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    ModernCopy copy;
    copy.on_mesh = c.on_mesh;
    const ShelterBox b = shelter_box(glm::mat4(1), c.box, copy);
    EXPECT_EQ(b, c.want) << c.what << ": " << b.x0 << " " << b.z0 << " " << b.x1 << " " << b.z1 << " " << b.height_cm;
  }
  ModernCopy copy;
  // The edges lie at 6e9 cells, outside the 32-bit range. Converting such a float directly is
  // undefined in C++, so the bounds have to saturate at the integer limits.
  const ShelterBox huge = shelter_box(glm::mat4(1), {{0, 0, 0}, {3e9f, 1, 1}}, copy);
  EXPECT_EQ(huge.x1, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(huge.x0, std::numeric_limits<std::int32_t>::min());
  // NaN has no integer value either; the height has to become 0 rather than an arbitrary number.
  const ShelterBox nan = shelter_box(glm::mat4(1), {{0, std::nanf(""), 0}, {1, 1, 1}}, copy);
  EXPECT_EQ(nan.height_cm, 0);
}

TEST(WaterShelter, PaintingWrapsAndLaterBoxesWin) {
  auto at = [](const std::vector<float>& g, std::int64_t x, std::int64_t z) {
    // The grid is 512 by 512, stored row by row along z. Masking with 511 also wraps negative
    // cells: x = -3 lands in column 509 and z = -2 in row 510.
    return g[std::size_t((z & 511) * 512 + (x & 511))];
  };
  const std::vector<float> one = paint_shelter({{-3, -2, 5, 2, 30}});
  std::size_t wet = 0;
  // Counting over the whole grid also catches cells painted outside the box, which the single
  // lookups below would miss.
  for (float h : one) wet += h != kNoWater;
  EXPECT_EQ(wet, 8u * 4u);
  EXPECT_FLOAT_EQ(at(one, -3, -2), 0.3f);
  EXPECT_FLOAT_EQ(at(one, 4, 1), 0.3f);
  // Cell 4 is the last one painted and 5 is already dry, which confirms that the upper bound is
  // exclusive.
  EXPECT_EQ(at(one, 5, 1), kNoWater);

  std::vector<ShelterBox> overlap = {{0, 0, 4, 4, 100}, {2, 2, 6, 6, 50}};
  // Boxes are painted in list order and the later one overwrites, even with a lower height: the
  // shared cell gets 0.5 m, not 1 m. Sorting first makes the result independent of the order in
  // which the boxes were collected.
  std::sort(overlap.begin(), overlap.end());
  const std::vector<float> two = paint_shelter(overlap);
  EXPECT_FLOAT_EQ(at(two, 3, 3), 0.5f);  // (2, 2, ...) sorts after (0, 0, ...)
  EXPECT_FLOAT_EQ(at(two, 1, 1), 1.0f);

  // 256 m apart: the same cells.
  const std::vector<float> far = paint_shelter({{512, 0, 513, 1, 70}});
  EXPECT_FLOAT_EQ(at(far, 0, 0), 0.7f);
  // Wider than 256 m: the whole row once.
  const std::vector<float> wide = paint_shelter({{-100, 0, 2000, 1, 10}});
  // The box is 2100 cells long, so it would pass over the 512 columns several times; each column
  // must end up painted and the neighbouring row must stay dry.
  for (int x = 0; x < 512; ++x) EXPECT_FLOAT_EQ(at(wide, x, 0), 0.1f);
  EXPECT_EQ(at(wide, 0, 1), kNoWater);
}

TEST(FlatMeshes, WhichMeshesAreKept) {
  // `vertices` points alternating between the origin and `size`.
  auto rect = [](glm::vec3 size, std::size_t vertices) {
    eng::Mesh m;
    // With two or more points the bounds are exactly `size`, so a row can vary thickness and
    // vertex count independently.
    for (std::size_t i = 0; i < vertices; ++i) m.positions.push_back(size * float(i % 2));
    return m;
  };
  struct Case {
    const char* what;
    eng::Mesh mesh;
    bool kept;
  } cases[] = {
      {"flat quad", rect({10, 0, 10}, 4), true},
      {"cube", rect({1, 1, 1}, 24), false},
      {"6001 vertices", rect({10, 0, 10}, 6001), false},
      {"6000 vertices", rect({10, 0, 10}, 6000), true},
      {"a triangle", rect({10, 0, 10}, 3), true},
      {"exactly 5 %", rect({10, 0.5f, 10}, 4), true},
      {"just over 5 %", rect({10, 0.51f, 10}, 4), false},
      {"two vertices", rect({10, 0, 10}, 2), false},
  };
  // A mesh is kept with 3 to 6000 vertices and a thickness of at most 5 % of its horizontal size,
  // both limits included: 0.5 / 10 passes and 0.51 / 10 does not.
  for (const Case& c : cases) EXPECT_EQ(flat_mesh_qualifies(c.mesh), c.kept) << c.what;
}

TEST(FlatMeshes, EntriesLiveFor600Runs) {
  FlatMeshes cache;
  // A run advances the counter before storing, so starting at 99 stamps the entry with 100. At 699
  // its age is 599 and it stays; the next run makes the age 600 and drops it. Runs without meshes
  // count too.
  cache.counter = 99;
  eng::Mesh quad;
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  const eng::AssetId id{7, 0};
  flat_cache_run(cache, {{id, &quad}});
  ASSERT_EQ(cache.meshes.at(id).stored, 100u);
  while (cache.counter < 699) flat_cache_run(cache, {});
  EXPECT_TRUE(cache.meshes.contains(id));
  flat_cache_run(cache, {});
  EXPECT_EQ(cache.counter, 700u);
  EXPECT_FALSE(cache.meshes.contains(id));
}

TEST(WaterMaterialBlock, RoundTripsAndIsRecognised) {
  WaterMaterial m = make_template_material();
  EXPECT_TRUE(is_water_material(m));
  // The blend mode has to match the fragment stage, which outputs colour already multiplied by
  // alpha. Culling is off because the surface is also drawn from below.
  EXPECT_EQ(m.standard.alpha_mode, eng::AlphaMode::premultiplied());
  EXPECT_EQ(m.standard.cull_mode, eng::CullMode::None);
  ModernWater w = modern_water_of(m);
  expect_vec(w.kind, glm::vec4(0), "template kind");
  w.kind = {1, 2, 3, 4};
  w.waves = {5, 6, 7, 8};
  // `waves` is the first vector of the shader's block, and `kind` and `clock` are the last two, so
  // a shift anywhere in the layout would show up in the round trip.
  w.clock = {9, 0, 0, 0};
  set_modern_water(m, w);
  // The shader's block has 18 vectors of 16 bytes, 288 bytes in all; a field added on one side
  // only changes this size or shifts what the shader reads.
  EXPECT_EQ(m.uniform_data.size(), 18u * 16u);
  EXPECT_EQ(m.textures.size(), std::size_t(kSlotCount));
  // The sky is sampled as a `samplerCube`, so its slot has to be declared as a cube even in the
  // template.
  EXPECT_EQ(m.textures[kSkySlot].kind, eng::render::TextureSlotKind::Cube);
  const ModernWater back = modern_water_of(m);
  expect_vec(back.kind, w.kind, "kind");
  expect_vec(back.waves, w.waves, "waves");
  expect_vec(back.clock, w.clock, "clock");
  EXPECT_FALSE(is_water_material(eng::ExtendedMaterial{}));
  // The first component is the mode that the fragment stage branches on: 1 UV velocity, 2 world
  // velocity, 3 flow map, 4 UV axis. The middle two hold the vector, and the last is the speed,
  // which only modes 3 and 4 read.
  expect_vec(flow_vector({UvAxis{2, 0.5f, 0.25f}}), {4, 0.5f, 0.25f, 2}, "uv axis");
  expect_vec(flow_vector({WorldVelocity{3, -1}}), {2, 3, -1, 1}, "world velocity");
  expect_vec(flow_vector({UvVelocity{0.1f, 0.2f}}), {1, 0.1f, 0.2f, 1}, "uv velocity");
  expect_vec(flow_vector({FlowMap{1.5f, {}}}), {3, 0, 0, 1.5f}, "flow map");
}

}  // namespace
}  // namespace nimbra::modern_water
