// Soft edge meshes: subdivision, rejection and the fade towards the outline.
#include <gtest/gtest.h>

#include <cmath>

#include "nimbra/modern_water/water.hpp"

namespace nimbra::modern_water {
namespace {

// A w x d rectangle on y = 0 from (0, 0) to (w, d) in x and z, two triangles.
eng::Mesh flat_rect(float w, float d, bool normals = true, bool uvs = true) {
  eng::Mesh m;
  m.positions = {{0, 0, 0}, {w, 0, 0}, {w, 0, d}, {0, 0, d}};
  if (normals) m.normals.assign(4, glm::vec3(0, 1, 0));
  if (uvs) m.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  return m;
}

// n separate small triangles in a row, not indexed.
eng::Mesh triangle_soup(std::size_t n, std::size_t extra_vertices = 0) {
  eng::Mesh m;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = float(i % 100), z = float(i / 100);
    m.positions.insert(m.positions.end(), {{x, 0, z}, {x + 0.5f, 0, z}, {x, 0, z + 0.5f}});
  }
  for (std::size_t i = 0; i < extra_vertices; ++i) m.positions.push_back({0, 0, 0});
  return m;
}

std::size_t triangles(const eng::Mesh& m) { return std::get<std::vector<std::uint32_t>>(m.indices).size() / 3; }

float area_xz(const eng::Mesh& m) {
  const auto& idx = std::get<std::vector<std::uint32_t>>(m.indices);
  double a = 0;
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const glm::vec3 p = m.positions[idx[i]], q = m.positions[idx[i + 1]], r = m.positions[idx[i + 2]];
    a += std::abs((q.x - p.x) * (r.z - p.z) - (r.x - p.x) * (q.z - p.z)) / 2;
  }
  return float(a);
}

TEST(EdgeMesh, QuadIsSubdividedFiveTimesAndKeepsItsShape) {
  const auto out = build_edge_mesh(flat_rect(4, 3));
  ASSERT_TRUE(out);
  EXPECT_EQ(triangles(*out), 2048u);
  EXPECT_NEAR(area_xz(*out), 12.0f, 1e-3f);
  // Shared midpoints: a 32 x 32 grid of cells has 33 x 33 vertices.
  EXPECT_EQ(out->positions.size(), 33u * 33u);
  for (const glm::vec3& p : out->positions) {
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 4.0f);
    EXPECT_EQ(p.y, 0.0f);
  }
  EXPECT_EQ(out->colors.size(), out->positions.size());
  EXPECT_EQ(out->uv0.size(), out->positions.size());
}

TEST(EdgeMesh, TriangleLimitsAndIndexStates) {
  struct Case {
    const char* what;
    eng::Mesh mesh;
    std::optional<std::size_t> triangles;  // nothing: rejected
  };
  eng::Mesh bad_index = flat_rect(1, 1);
  bad_index.indices = std::vector<std::uint32_t>{0, 1, 9};
  eng::Mesh short16 = flat_rect(1, 1);
  short16.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2};  // trailing pair dropped
  const Case cases[] = {
      {"exactly 4000 accepted as it is", triangle_soup(4000), 4000},
      {"4001 rejected", triangle_soup(4001), std::nullopt},
      {"no triangles", eng::Mesh{}, std::nullopt},
      {"two spare vertices ignored", triangle_soup(1, 2), 1024},
      {"index outside the vertices", bad_index, std::nullopt},
      {"16-bit with a trailing pair", short16, 1024},
  };
  for (const Case& c : cases) {
    const auto out = build_edge_mesh(c.mesh);
    ASSERT_EQ(out.has_value(), c.triangles.has_value()) << c.what;
    if (out) {
      EXPECT_EQ(triangles(*out), *c.triangles) << c.what;
    }
  }
}

TEST(EdgeMesh, MissingAttributes) {
  const auto out = build_edge_mesh(flat_rect(2, 2, false, false));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->uv0.empty());
  ASSERT_EQ(out->normals.size(), out->positions.size());
  for (const glm::vec3& n : out->normals) EXPECT_EQ(n, glm::vec3(0, 1, 0));
}

// The fade: 0 at the outline, 1 well inside, never 1 on a strip too narrow.
TEST(EdgeMesh, FadesTowardsTheOutline) {
  const auto out = build_edge_mesh(flat_rect(4, 4));
  ASSERT_TRUE(out);
  for (std::size_t i = 0; i < out->positions.size(); ++i) {
    const glm::vec3 p = out->positions[i];
    const float inset = std::min({p.x, 4 - p.x, p.z, 4 - p.z});
    const float a = out->colors[i].a;
    if (inset < 0.01f) {
      EXPECT_LT(a, 0.2f) << p.x << "," << p.z;
    }
    if (inset > 0.7f) {
      EXPECT_EQ(a, 1.0f) << p.x << "," << p.z;
    }
    EXPECT_EQ(glm::vec3(out->colors[i]), glm::vec3(1));
  }
  const auto strip = build_edge_mesh(flat_rect(20, 1.1f));
  ASSERT_TRUE(strip);
  for (const glm::vec4& c : strip->colors) EXPECT_LT(c.a, 1.0f);
}

TEST(EdgeMesh, VerticalSheetFadesInItsOwnPlane) {
  // A 4 m wide, 4 m tall face in x-y: faded in x-y it has an inside at 1.
  eng::Mesh m;
  m.positions = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  const auto out = build_edge_mesh(m);
  ASSERT_TRUE(out);
  float most = 0;
  for (const glm::vec4& c : out->colors) most = std::max(most, c.a);
  EXPECT_EQ(most, 1.0f);
}

}  // namespace
}  // namespace nimbra::modern_water
