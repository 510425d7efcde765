/*
 * Checks the pull path of the effect sprites, in which quads are written to a storage buffer and
 * fetched by vertex number. The tests follow the data from small to large: the capacity switch,
 * the byte layout of a vertex, the ordering and padding of quads, the shared index mesh, and
 * finally a batch living through several frames. The sizes repeat throughout: four vertices of 48
 * bytes and six indices per quad, with a smallest capacity of 16 quads. A change to the vertex
 * record has to be made in the pull vertex shader too, which these tests do not compile.
 */
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/fx/fx.hpp"
#include "game/fx/runtime.hpp"

namespace fx {
namespace {

// The capacity is a power of two from 16 to 4096, rounded up: 17 gives 32 and 100 gives 128. Text
// that is not a plain number falls back to 16; " 20" shows that a leading space is refused, as 20
// would give 32. A number too large for an integer counts as large and gives 4096, not the
// fallback.
TEST(FxPull, CapacityFromTheSizeSwitch) {
  struct Case {
    const char* text;  // nullptr: unset
    std::uint32_t want;
  };
  const Case cases[] = {
      {nullptr, 16}, {"", 16},       {"abc", 16},     {"0", 16},    {"16", 16},   {"1", 16},
      {"17", 32},    {"+100", 128},  {"-5", 16},      {"1e3", 16},  {" 20", 16},  {"++4", 16},
      {"4096", 4096}, {"4097", 4096}, {"99999999999999999999999", 4096},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fx_pull_capacity(c.text ? std::optional<std::string_view>(c.text) : std::nullopt), c.want)
        << (c.text ? c.text : "(unset)");
}

// A vertex is three vec4 in a row: pos at byte 0, uv_corner at 16, color at 32. The default vertex
// in front makes the second one start at 48, which checks the stride as well as the offsets; its
// color.w is at 48 + 44 = 92.
TEST(FxPull, VertexBytesInFieldOrderLittleEndian) {
  FxVertex v;
  v.pos = {1.0f, 2.0f, 3.0f, 0.5f};
  v.uv_corner = {0.25f, 0.75f, -1.0f, 1.0f};
  v.color = {0.1f, 0.2f, 0.3f, 4.0f};
  const FxVertex vs[] = {FxVertex{}, v};
  const auto bytes = fx_vertices_bytes(vs);
  ASSERT_EQ(bytes.size(), 96u);
  // Puts the float together from its bytes, lowest first, so the check means the same whatever the
  // byte order of the host.
  auto at = [&](std::size_t offset) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= std::uint32_t(bytes[offset + b]) << (8 * b);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  EXPECT_EQ(at(0), 0.0f);
  EXPECT_EQ(at(48 + 0), 1.0f);
  EXPECT_EQ(at(48 + 12), 0.5f) << "the ball radius in pos.w";
  EXPECT_EQ(at(48 + 16), 0.25f);
  EXPECT_EQ(at(48 + 28), 1.0f);
  EXPECT_EQ(at(48 + 44), 4.0f);
  const eng::StorageBuffer store = fx_vertex_store(vs, 16);
  EXPECT_EQ(store.data.size(), 16u * 4u * 48u) << "four vertices of 48 bytes per quad";
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), store.data.begin()));
  // Two vertices fill 96 of the 3072 bytes; the rest must be zero, since zero vertices collapse to
  // a point and draw nothing.
  EXPECT_TRUE(std::all_of(store.data.begin() + 96, store.data.end(), [](std::uint8_t x) { return x == 0; }));
}

// A square in the xy plane with its corners running from (+, +) through (-, +) and (-, -) to (+,
// -). The depth is given separately and has no tie to the centre's z, so tests can choose the sort
// order freely.
Quad square(glm::vec3 centre, float half, float depth) {
  Quad q;
  q.corners = {centre + glm::vec3(half, half, 0), centre + glm::vec3(-half, half, 0),
               centre + glm::vec3(-half, -half, 0), centre + glm::vec3(half, -half, 0)};
  q.uvs = {glm::vec2(1, 0), glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1)};
  q.colors.fill(glm::vec4(1, 0, 0, 1));
  q.depth = depth;
  return q;
}

TEST(FxPull, VerticesFollowTheOrderAndPadToTheCapacity) {
  // Quad 1 has its corner 0 at x = 4 + 0.5, and less the origin's 1 that is 3.5. The order list
  // holds (depth, quad index) pairs, farthest first, so quad 1 fills vertices 0 to 3 and quad 0
  // fills 4 to 7.
  const std::vector<Quad> quads = {square({0, 0, 0}, 1, 1), square({4, 0, 0}, 0.5f, 5)};
  const std::vector<std::pair<float, std::uint32_t>> order = {{5, 1}, {1, 0}};
  const auto v = pull_vertices(quads, order, {1, 0, 0}, 16);
  ASSERT_EQ(v.size(), 64u);
  EXPECT_EQ(glm::vec3(v[0].pos), glm::vec3(3.5f, 0.5f, 0)) << "quad 1 first, relative to the origin";
  EXPECT_FLOAT_EQ(v[0].pos.w, 0.5f);
  // Corner places along e1 = corner 3 - corner 0 and e2 = corner 0 - corner 1.
  EXPECT_EQ(glm::vec2(v[0].uv_corner.z, v[0].uv_corner.w), glm::vec2(-1, 1)) << "corner place";
  // Corner 2 is at the far end of e1 and the near end of e2, hence (1, -1), the opposite of corner
  // 0.
  EXPECT_EQ(glm::vec2(v[2].uv_corner.z, v[2].uv_corner.w), glm::vec2(1, -1));
  EXPECT_FLOAT_EQ(v[4].pos.w, 1.0f);
  EXPECT_EQ(v[8].pos, glm::vec4(0.0f)) << "zero vertices after the quads";
  EXPECT_EQ(v[63].color, glm::vec4(0.0f));
  // A quad whose first and fourth corners coincide: place 0 along that edge,
  // radius half the other edge.
  Quad flat = square({0, 0, 0}, 1, 1);
  // With e1 of zero length there is no direction to divide by, so the place must come out as 0 and
  // not as NaN. The remaining edge is 2 long, giving radius 1.
  flat.corners[3] = flat.corners[0];
  const auto f = pull_vertices({flat}, {{1, 0}}, glm::vec3(0), 16);
  EXPECT_FLOAT_EQ(f[1].uv_corner.z, 0.0f);
  EXPECT_FLOAT_EQ(f[0].pos.w, 1.0f) << "half the other edge";
  Quad point = square({0, 0, 0}, 1, 1);
  point.corners.fill(glm::vec3(2, 0, 0));
  EXPECT_FLOAT_EQ(pull_vertices({point}, {{1, 0}}, glm::vec3(0), 16)[0].pos.w, 0.0f) << "all corners coincide";
  // More quads than the store holds: the nearest (last in order) are kept.
  std::vector<Quad> many;
  std::vector<std::pair<float, std::uint32_t>> far_first;
  // Depths run from 20 down to 1, so the list is already farthest first. A capacity of 16 drops
  // the first four entries, and the first vertex kept belongs to quad 4: 4 + 0.25.
  for (std::uint32_t i = 0; i < 20; ++i) {
    many.push_back(square({float(i), 0, 0}, 0.25f, float(20 - i)));
    far_first.emplace_back(float(20 - i), i);
  }
  const auto kept = pull_vertices(many, far_first, glm::vec3(0), 16);
  ASSERT_EQ(kept.size(), 64u);
  EXPECT_FLOAT_EQ(kept[0].pos.x, 4.25f) << "quads 0 to 3 dropped";
}

// The mesh holds no geometry, just the vertex number in each position's x, so batches of equal
// capacity can share it. Capacity 32 has 128 vertices, and quad 1 uses vertices 4 to 7 as the
// triangles 4 5 6 and 6 7 4.
TEST(FxPull, IndexMeshIsSharedPerCapacity) {
  FxState state;
  eng::Assets<eng::Mesh> meshes;
  const auto a = pull_index_mesh(state, meshes, 16);
  EXPECT_EQ(pull_index_mesh(state, meshes, 16).id(), a.id());
  const auto b = pull_index_mesh(state, meshes, 32);
  EXPECT_NE(b.id(), a.id());
  const eng::Mesh* m = meshes.get(b.id());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->positions.size(), 128u);
  EXPECT_EQ(m->positions[77], glm::vec3(77, 0, 0));
  const auto& idx = std::get<std::vector<std::uint32_t>>(m->indices);
  ASSERT_EQ(idx.size(), 32u * 6u);
  EXPECT_EQ(std::vector<std::uint32_t>(idx.begin() + 6, idx.begin() + 12),
            (std::vector<std::uint32_t>{4, 5, 6, 6, 7, 4}));
  EXPECT_EQ(meshes.size(), 2u);
}

// A pull batch over frames: made with its own material and store, grown to
// 32 by 17 quads and kept at 32 when 3 come, the store refilled each frame,
// emptied once when nothing comes.
TEST(FxPull, BatchGrowsKeepsItsCapacityAndEmptiesOnce) {
  eng::World world;
  world.init_resource<eng::Assets<eng::Mesh>>();
  world.init_resource<eng::Assets<eng::Image>>();
  world.init_resource<eng::Assets<eng::StorageBuffer>>();
  world.init_resource<eng::Assets<eng::CustomMaterial>>();
  world.init_resource<eng::Assets<eng::StandardMaterial>>();
  FxState state;
  FxMaterial fm;
  fm.texture = world.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid(1, 1, {255, 255, 255, 255}));
  state.elem_materials.push_back(world.resource_mut<eng::Assets<eng::CustomMaterial>>().add(fx_custom_material(fm)));
  state.elem_material_values.push_back(fm);
  // The asset stores are put in the world before this call, because fx_assets collects access to
  // them from the world.
  const FxAssets assets = fx_assets(world);
  const BatchKey key = batch_key(0, 0, 0);
  Batch& b = fx_batch_for_mode(state, world, assets, key, 16);
  ASSERT_TRUE(b.pull);
  EXPECT_NE(b.pull->material.id(), state.elem_materials[0].id()) << "its own material";
  const eng::CustomMaterial* own = assets.fx_materials->get(b.pull->material.id());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->vertex_shader, kFxPullVertexPath);
  ASSERT_EQ(own->textures.size(), 1u);
  ASSERT_EQ(own->storage_buffers.size(), 1u);
  EXPECT_EQ(own->storage_buffers[0].id(), b.pull->verts.id());
  EXPECT_EQ(world.get<eng::CustomMaterial3d>(b.entity)->material.id(), b.pull->material.id());
  EXPECT_EQ(b.mesh.id(), state.pull_meshes.at(16).id());

  // Stands in for one pass of the effects. With n = 0 the key has no entry at all in
  // frame_batches, which is how a batch without quads looks to update_batches. Commands are
  // applied afterwards so that the entity checks see their results.
  auto frame = [&](std::size_t n) {
    state.frame_batches.clear();
    for (std::size_t i = 0; i < n; ++i) state.frame_batches[key].push_back(square({float(i), 0, -3}, 0.5f, 3));
    update_batches(state, world, assets);
    world.apply_commands();
  };
  auto store = [&] { return assets.buffers->get(b.pull->verts.id()); };
  frame(17);
  const Batch& grown = state.batches.at(key);
  // 17 quads do not fit in 16, so the capacity moves to the next power of two.
  EXPECT_EQ(grown.pull->capacity, 32u);
  EXPECT_EQ(grown.pull->rebind, 2u) << "the material marked changed this frame and two more";
  EXPECT_EQ(store()->data.size(), 32u * 4u * 48u);
  EXPECT_EQ(world.get<eng::Mesh3d>(grown.entity)->mesh.id(), state.pull_meshes.at(32).id());
  frame(3);
  EXPECT_EQ(state.batches.at(key).pull->capacity, 32u) << "a pull batch's capacity only grows";
  EXPECT_EQ(state.batches.at(key).pull->rebind, 1u);
  const glm::vec3 centre = world.get<eng::Transform>(grown.entity)->translation;
  // The quads sit at x = 0, 1 and 2, so the batch entity is placed at 1 and its vertices are
  // stored relative to that.
  EXPECT_NEAR(centre.x, 1.0f, 1e-5f);
  // The expected store is rebuilt from the entity's own translation. The three depths are equal,
  // and the quads are expected in the order they were pushed.
  const auto v = pull_vertices(state.frame_batches[key], {{3, 0}, {3, 1}, {3, 2}}, centre, 32);
  EXPECT_EQ(store()->data, fx_vertex_store(v, 32).data) << "this frame's quads in the store";
  frame(0);
  EXPECT_TRUE(state.batches.at(key).emptied);
  EXPECT_TRUE(std::all_of(store()->data.begin(), store()->data.end(), [](std::uint8_t x) { return x == 0; }));
  // Mesh mode stays the default: no pull part, the element material.
  Batch& plain = fx_batch_for_mode(state, world, assets, batch_key(0, 1, 0), std::nullopt);
  // Passing no capacity asks for a mesh batch; the different key keeps it from finding the pull
  // batch made above.
  EXPECT_FALSE(plain.pull);
  EXPECT_EQ(world.get<eng::CustomMaterial3d>(plain.entity)->material.id(), state.elem_materials[0].id());
}

}  // namespace
}  // namespace fx
