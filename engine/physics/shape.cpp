/*
 * Builds immutable Shape values: each factory cleans its input, fills a ShapeData with
 * measurements and a Bullet shape, works out a bounding radius about the local origin and hands
 * the record over as shared const data. The simple solids replace unusable sizes, while hulls,
 * meshes and compounds return an error when nothing usable is left. Bullet keeps raw pointers into
 * the mesh arrays and to child shapes, so those must be complete before Bullet sees them and must
 * outlive its shape.
 */
#include "engine/physics/shape.hpp"

#include <algorithm>
#include <cmath>

#include <LinearMath/btConvexHullComputer.h>
#include <glm/geometric.hpp>

#include "engine/physics/shape_data.hpp"

namespace eng::physics {

namespace detail {
// By default C++ destroys members in reverse order of declaration, which would free the children,
// mesh and arrays before the shape declared ahead of them.
ShapeData::~ShapeData() {
  // The Bullet shape refers to the mesh arrays and children: it goes first.
  shape.reset();
}
}  // namespace detail

namespace {

using detail::ShapeData;

// Bullet rounds boxes and cylinders by their margin and its distance solver
// loses accuracy inside it: sharp shapes keep no margin.
constexpr float kSharpMargin = 0.0f;

// Zero, negative, infinite and NaN sizes all become 1e-4, so box({2, 0, -1}) gets half extents (2,
// 0.0001, 0.0001) and the accessors report those corrected values.
float positive(float v) { return std::isfinite(v) && v > 0.0f ? v : 1e-4f; }

}  // namespace

Shape::Shape() {
  // Created once and then shared. Equality compares data pointers, so default shapes equal each
  // other, but not the result of another sphere(0.5f) call.
  static const Shape fallback = sphere(0.5f);
  data_ = fallback.data_;
}

Shape Shape::box(glm::vec3 h) {
  h = {positive(h.x), positive(h.y), positive(h.z)};
  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::Box;
  d->half_extents = h;
  auto b = std::make_unique<btBoxShape>(detail::to_bt(h));
  // Bullet recomputes the box's inner dimensions when the margin changes, so the outer size stays
  // h.
  b->setMargin(kSharpMargin);
  d->shape = std::move(b);
  // The distance to a corner: half extents (1, 2, 2) give 3.
  d->bounding_radius = glm::length(h);
  return Shape(std::move(d));
}

Shape Shape::sphere(float radius) {
  radius = positive(radius);
  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::Sphere;
  d->radius = radius;
  d->shape = std::make_unique<btSphereShape>(radius);
  d->bounding_radius = radius;
  return Shape(std::move(d));
}

Shape Shape::capsule(float radius, float segment_length) {
  radius = positive(radius);
  // A segment of zero is allowed and leaves a ball; negative or non-finite lengths are treated as
  // zero instead of getting the tiny minimum used for radii.
  segment_length = std::isfinite(segment_length) ? std::max(segment_length, 0.0f) : 0.0f;
  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::Capsule;
  d->radius = radius;
  d->half_height = 0.5f * segment_length;
  d->shape = std::make_unique<btCapsuleShape>(radius, segment_length);
  // The end caps reach furthest: radius 0.4 with segment 1.0 gives 0.5 + 0.4 = 0.9, half of the
  // total height 1.8.
  d->bounding_radius = radius + d->half_height;
  return Shape(std::move(d));
}

Shape Shape::cylinder(float radius, float half_height) {
  radius = positive(radius);
  half_height = positive(half_height);
  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::Cylinder;
  d->radius = radius;
  d->half_height = half_height;
  // Bullet takes half extents here, with the radius on x and z and the half height on the y axis.
  auto c = std::make_unique<btCylinderShape>(btVector3(radius, half_height, radius));
  c->setMargin(kSharpMargin);
  d->shape = std::move(c);
  d->bounding_radius = std::sqrt(radius * radius + half_height * half_height);
  return Shape(std::move(d));
}

base::Result<Shape> Shape::convex_hull(std::span<const glm::vec3> points) {
  std::vector<float> coords;
  coords.reserve(points.size() * 3);
  for (const glm::vec3& p : points) {
    // Non-finite points are skipped, not reported; the hull is built from the rest.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    coords.insert(coords.end(), {p.x, p.y, p.z});
  }
  // Twelve floats are four points, the fewest that can enclose a volume.
  if (coords.size() < 12) return base::fail("convex hull needs four points");
  btConvexHullComputer hull;
  hull.compute(coords.data(), 3 * sizeof(float), static_cast<int>(coords.size() / 3), 0.0f, 0.0f);
  // A tetrahedron, the smallest solid, has four vertices and four faces.
  if (hull.vertices.size() < 4 || hull.faces.size() < 4) return base::fail("convex hull is flat");

  // The mean of the hull's vertices lies inside any hull with volume, which makes it a reference
  // for telling outward from inward below.
  glm::vec3 centre(0.0f);
  for (int i = 0; i < hull.vertices.size(); ++i) centre += detail::to_glm(hull.vertices[i]);
  centre /= static_cast<float>(hull.vertices.size());

  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::ConvexHull;
  for (int f = 0; f < hull.faces.size(); ++f) {
    // Newell's method over the face loop gives a robust normal.
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = first;
    glm::vec3 n(0.0f), sum(0.0f);
    int count = 0;
    do {
      glm::vec3 a = detail::to_glm(hull.vertices[e->getSourceVertex()]);
      glm::vec3 b = detail::to_glm(hull.vertices[e->getTargetVertex()]);
      // Summed over the loop this gives twice the face's area along its normal: a unit square in
      // the xy plane yields a z of 2 or -2, depending on the winding.
      n += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
      sum += a;
      ++count;
      // The count limit ends the walk even if the edges never lead back to the first one.
      e = e->getNextEdgeOfFace();
    } while (e != first && count < 10000);
    float len = glm::length(n);
    // Written as a negated comparison so that NaN is dropped together with sliver faces, whose
    // normal would be unreliable.
    if (!(len > 1e-12f)) continue;
    n /= len;
    glm::vec3 on_face = sum / static_cast<float>(count);
    // Flipping away from the centre makes the result independent of Bullet's winding order.
    if (glm::dot(n, centre - on_face) > 0.0f) n = -n;
    d->planes.emplace_back(n, glm::dot(n, on_face));
  }
  // The largest distance from the centre to any face plane; a cube of half size 1 gives 1. Faces
  // dropped above can also leave fewer than four planes, which is refused too.
  float volume_probe = 0.0f;
  for (const glm::vec4& p : d->planes) volume_probe = std::max(volume_probe, p.w - glm::dot(glm::vec3(p), centre));
  if (d->planes.size() < 4 || !(volume_probe > 1e-6f)) return base::fail("convex hull is flat");

  auto shape = std::make_unique<btConvexHullShape>();
  for (int i = 0; i < hull.vertices.size(); ++i) {
    // False postpones the bounds update, which would otherwise run for every point; one
    // recalculation follows the loop.
    shape->addPoint(hull.vertices[i], false);
    // Measured from the local origin, not the hull's centre, so a hull built off to one side gets
    // a correspondingly larger radius.
    d->bounding_radius = std::max(d->bounding_radius, hull.vertices[i].length());
  }
  // The cached bounds take the margin in force when computed: clear it first.
  shape->setMargin(0.0f);
  shape->recalcLocalAabb();
  d->shape = std::move(shape);
  return Shape(std::move(d));
}

base::Result<Shape> Shape::triangle_mesh(std::span<const glm::vec3> vertices,
                                         std::span<const std::array<std::uint32_t, 3>> triangles) {
  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::TriangleMesh;
  for (const auto& t : triangles) {
    // The indices are unsigned, so an upper bound check is enough.
    if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size()) continue;
    glm::vec3 a = vertices[t[0]], b = vertices[t[1]], c = vertices[t[2]];
    glm::vec3 n = glm::cross(b - a, c - a);
    // The squared length of the cross product is four times the squared area. The first test drops
    // zero-area and NaN triangles, the second those that overflow to infinity.
    if (!(glm::dot(n, n) > 1e-20f) || !std::isfinite(glm::dot(n, n))) continue;
    d->indices.insert(d->indices.end(), {static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])});
  }
  if (d->indices.empty()) return base::fail("triangle mesh has no triangles");
  // Indices were narrowed to int above; a list too long for that is refused before Bullet reads
  // any of them.
  if (vertices.size() > std::size_t(INT32_MAX) / 3) return base::fail("triangle mesh is too large");
  d->vertices.reserve(vertices.size() * 3);
  // Vertices that no triangle uses are copied as well, since the kept indices still count
  // positions in the original list.
  for (const glm::vec3& v : vertices) {
    d->vertices.insert(d->vertices.end(), {v.x, v.y, v.z});
    d->bounding_radius = std::max(d->bounding_radius, glm::length(v));
  }
  // Bullet's mesh tree numbers triangles within a part in 21 bits: large
  // meshes are split into parts sharing the vertex list.
  constexpr std::size_t kPartTriangles = std::size_t(1) << 20;
  d->mesh = std::make_unique<btTriangleIndexVertexArray>();
  std::size_t triangle_count = d->indices.size() / 3;
  // For 2,500,000 triangles the parts hold 1,048,576, 1,048,576 and 402,848.
  for (std::size_t first = 0; first < triangle_count; first += kPartTriangles) {
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(std::min(kPartTriangles, triangle_count - first));
    // Points straight into the vector, so neither indices nor vertices may grow or be reassigned
    // from here on.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d->indices.data() + first * 3);
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(d->vertices.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    // Declares the coordinates as float while the array holds btScalar, so this relies on Bullet
    // being built in single precision.
    part.m_vertexType = PHY_FLOAT;
    d->mesh->addIndexedMesh(part, PHY_INTEGER);
  }
  // The last argument builds the triangle tree immediately, so the parts must all have been added
  // by now.
  d->shape = std::make_unique<btBvhTriangleMeshShape>(d->mesh.get(), true, true);
  return Shape(std::move(d));
}

base::Result<Shape> Shape::compound(std::span<const std::pair<Pose, Shape>> children) {
  if (children.empty()) return base::fail("compound shape has no children");
  auto d = std::make_shared<ShapeData>();
  d->kind = ShapeKind::Compound;
  auto c = std::make_unique<btCompoundShape>(true, static_cast<int>(children.size()));
  for (const auto& [pose, child] : children) {
    // Taking over the child's own flag finds a mesh at any depth of nested compounds.
    d->has_mesh_child = d->has_mesh_child || child.kind() == ShapeKind::TriangleMesh ||
                        child.data().has_mesh_child;
    Pose p = pose;
    // The normalised pose is both handed to Bullet and stored, keeping the two in agreement; glm
    // turns a zero quaternion into the identity.
    p.rotation = glm::normalize(p.rotation);
    c->addChildShape(detail::to_bt(p), child.data().shape.get());
    // Bullet holds only a raw pointer to the child's shape; this copy shares ownership and keeps
    // it alive. Adding to both lists in step keeps their indices equal.
    d->children.emplace_back(p, child);
    // A child of radius 0.5 placed 3 from the origin needs 3.5, whatever its rotation.
    d->bounding_radius = std::max(d->bounding_radius, glm::length(p.position) + child.data().bounding_radius);
  }
  d->shape = std::move(c);
  return Shape(std::move(d));
}

ShapeKind Shape::kind() const { return data_->kind; }
bool Shape::is_convex() const {
  // A compound counts as non-convex even with a single convex child. ShapeData::convex() casts
  // without checking, so it may be used only where this returns true.
  return data_->kind != ShapeKind::TriangleMesh && data_->kind != ShapeKind::Compound;
}
glm::vec3 Shape::half_extents() const { return data_->half_extents; }
float Shape::radius() const { return data_->radius; }
float Shape::half_height() const { return data_->half_height; }

// The mask is printed in decimal: 0x20 gives LayerMask(32).
std::string layer_mask_text(std::uint32_t mask) { return "LayerMask(" + std::to_string(mask) + ")"; }

Aabb shape_aabb(const Shape& shape, const Pose& pose) {
  btVector3 lo, hi;
  // The bounds are taken after rotation: a box of half size 1 turned 45 degrees about y reaches
  // about 1.414 along x and z.
  shape.data().shape->getAabb(detail::to_bt(pose), lo, hi);
  return {detail::to_glm(lo), detail::to_glm(hi)};
}

}  // namespace eng::physics
