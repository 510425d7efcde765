// Walk of models: skeleton, surfaces, materials, levels of detail, collision
// surfaces; the physics data is read and dropped.
#include <cmath>
#include <cstring>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {

// Each corner is the point where three planes meet. The equation of n is the same for all three
// corners; the s equation is raised by one for the second corner and the t equation by one for the
// third. With n = (0,0,1), d = 5, s = (0.5,0,0), t = (0,1,0) and zero s_w and t_w, the corners are
// (0,0,5), (2,0,5) and (0,1,5).
std::optional<std::array<Vec3f, 3>> coll_tri_corners(const std::array<float, 12>& q) {
  // Rows n, s, t; right-hand sides d, s_w + sigma, t_w + tau.
  const double n[3] = {q[0], q[1], q[2]}, s[3] = {q[4], q[5], q[6]}, t[3] = {q[8], q[9], q[10]};
  // The determinant with a, b, c as rows. Its sign depends on the row order, so d and the replaced
  // matrices below must both pass n, s, t in that order for the sign to cancel in the quotient.
  auto det3 = [](const double a[3], const double b[3], const double c[3]) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  const double d = det3(n, s, t);
  // The test is negated so that a NaN determinant, which fails every comparison, is refused
  // together with the near-zero ones. Testing for d <= 1e-12 instead would let NaN through.
  if (!(std::fabs(d) > 1e-12)) return std::nullopt;
  std::array<Vec3f, 3> out{};
  // One (sigma, tau) pair per corner. Their order fixes the order of the corners, and with it the
  // winding that callers get.
  const double shifts[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int c = 0; c < 3; ++c) {
    const double rhs[3] = {q[3], q[7] + shifts[c][0], q[11] + shifts[c][1]};
    for (int axis = 0; axis < 3; ++axis) {
      // Cramer: replace column `axis` of the matrix by the right-hand side.
      double a[3] = {n[0], n[1], n[2]}, b[3] = {s[0], s[1], s[2]}, e[3] = {t[0], t[1], t[2]};
      a[axis] = rhs[0];
      b[axis] = rhs[1];
      e[axis] = rhs[2];
      const float x = static_cast<float>(det3(a, b, e) / d);
      // A quotient that fits a double can still leave the range of float, so the test comes after
      // the narrowing. One bad coordinate drops the whole triangle.
      if (!std::isfinite(x)) return std::nullopt;
      out[c][axis] = x;
    }
  }
  return out;
}

namespace hand {
namespace {

// Decodes one surface record and then reads the arrays its inline pointers announce: blend data,
// vertices, rigid lists with their collision trees, triangles. These lie one after another in the
// stream, so moving one of the reads would make all the later ones start at the wrong place.
base::Result<ModelSurface> read_surface_data(ZoneReader& r, std::span<const std::uint8_t> rec) {
  namespace l = layout::xmodel::surface;
  ModelSurface s;
  s.tile_mode = rec_u8(rec, l::kTileMode);
  s.deformed = rec_u8(rec, l::kDeformed) != 0;
  s.vert_count = rec_u16(rec, l::kVertCount);
  s.tri_count = rec_u16(rec, l::kTriCount);
  s.base_tri_index = rec_u16(rec, l::kBaseTriIndex);
  s.base_vert_index = rec_u16(rec, l::kBaseVertIndex);
  std::uint64_t blend = 0;
  // An item of group i takes 2i + 1 sixteen-bit values. Counts of 10, 4, 0 and 2 therefore give 10
  // + 12 + 0 + 14 = 36 values, and a zero or negative count adds none.
  static constexpr std::uint64_t kWeights[4] = {1, 3, 5, 7};
  for (int i = 0; i < 4; ++i) {
    s.blend_counts[i] = static_cast<std::int16_t>(rec_u16(rec, l::kBlendCounts + 2 * i));
    if (s.blend_counts[i] >= 1) blend += kWeights[i] * static_cast<std::uint64_t>(s.blend_counts[i]);
  }
  auto blend_bytes = TW_TRY(array_at(r, decode_zone_pointer(rec, l::kBlendData), 2, 2, blend));
  s.blend_data = collect_u16(blend_bytes);

  // Inline vertices are read in block 7, not in the block now current; a reference is resolved to
  // bytes read earlier, and any other pointer leaves the list empty. The triangles below do the
  // same with block 8.
  ZonePointer vp = decode_zone_pointer(rec, l::kVertices);
  std::span<const std::uint8_t> verts;
  if (vp.is_inline())
    verts = TW_TRY(zone_read_array_in_block(r, 7, 16, l::kVertexSize, s.vert_count)).bytes;
  else
    verts = TW_TRY(array_at(r, vp, 16, l::kVertexSize, s.vert_count));
  static_assert(sizeof(PackedVertex) == l::kVertexSize);
  // Sized by the bytes that came back, not by vert_count, because the span can be empty while the
  // count is not.
  s.vertices.resize(verts.size() / l::kVertexSize);
  if (!s.vertices.empty()) std::memcpy(s.vertices.data(), verts.data(), s.vertices.size() * l::kVertexSize);

  namespace rl = layout::xmodel::rigid_list;
  namespace ct = layout::xmodel::collision_tree;
  ZonePointer rp = decode_zone_pointer(rec, l::kRigidLists);
  const std::uint64_t rigid_count = rec_u32(rec, l::kRigidListCount);
  std::span<const std::uint8_t> rigid;
  if (rp.is_inline()) {
    rigid = TW_TRY(zone_read_array(r, 4, rl::kSize, rigid_count)).bytes;
    // The whole list array comes first and the trees follow in list order, each with its own nodes
    // and leafs directly behind it. Nothing of them is kept, but they must be read to reach the
    // triangles. A list array given by reference has no trees to read at this point.
    for (std::size_t i = 0; i < rigid.size() / rl::kSize; ++i) {
      auto e = rec_element(rigid, i, rl::kSize);
      if (!decode_zone_pointer(e, rl::kCollisionTree).is_inline()) continue;
      ZoneArray tree = TW_TRY(zone_read_array(r, 4, ct::kSize, 1));
      // Without a full tree record there are no node and leaf pointers to decode.
      if (tree.bytes.size() < ct::kSize) continue;
      TW_TRY(inline_array(r, decode_zone_pointer(tree.bytes, ct::kNodes), 16, 16, rec_u32(tree.bytes, ct::kNodeCount)));
      TW_TRY(inline_array(r, decode_zone_pointer(tree.bytes, ct::kLeafs), 2, 2, rec_u32(tree.bytes, ct::kLeafCount)));
    }
  } else {
    rigid = TW_TRY(array_at(r, rp, 4, rl::kSize, rigid_count));
  }
  s.rigid_lists = collect_records<RigidVertList>(rigid, rl::kSize, [](auto e) {
    return RigidVertList{rec_u16(e, rl::kBoneOffset), rec_u16(e, rl::kVertCount), rec_u16(e, rl::kTriOffset),
                         rec_u16(e, rl::kTriCount)};
  });

  ZonePointer tp = decode_zone_pointer(rec, l::kTriangles);
  std::span<const std::uint8_t> tris;
  if (tp.is_inline())
    tris = TW_TRY(zone_read_array_in_block(r, 8, 16, l::kTriangleSize, s.tri_count)).bytes;
  else
    tris = TW_TRY(array_at(r, tp, 16, l::kTriangleSize, s.tri_count));
  s.triangles = collect_records<std::array<std::uint16_t, 3>>(tris, l::kTriangleSize, [](auto t) {
    return std::array<std::uint16_t, 3>{rec_u16(t, 0), rec_u16(t, 2), rec_u16(t, 4)};
  });
  return s;
}

// Reads past the geometry list and keeps nothing, so that the reader ends up behind it. Each level
// is entered just when its pointer is inline, since other pointers have no data at this place.
base::Result<void> skip_phys_geom_list(ZoneReader& r, ZonePointer p) {
  namespace gl = layout::xmodel::phys_geom_list;
  namespace g = layout::xmodel::phys_geom;
  namespace b = layout::xmodel::phys_brush;
  if (!p.is_inline()) return {};
  ZoneArray list = TW_TRY(zone_read_array(r, 4, gl::kSize, 1));
  if (list.bytes.size() < gl::kSize) return {};
  ZonePointer gp = decode_zone_pointer(list.bytes, gl::kGeoms);
  if (!gp.is_inline()) return {};
  ZoneArray geoms = TW_TRY(zone_read_array(r, 4, g::kSize, rec_u32(list.bytes, gl::kCount)));
  for (std::size_t i = 0; i < geoms.bytes.size() / g::kSize; ++i) {
    auto geom = rec_element(geoms.bytes, i, g::kSize);
    if (!decode_zone_pointer(geom, g::kBrush).is_inline()) continue;
    ZoneArray brush = TW_TRY(zone_read_array(r, 4, b::kSize, 1));
    if (brush.bytes.size() < b::kSize) continue;
    const std::uint64_t sides = rec_u32(brush.bytes, b::kSideCount);
    ZoneArray side_arr = TW_TRY(inline_array(r, decode_zone_pointer(brush.bytes, b::kSides), 4, b::kSideSize, sides));
    // The plane pointer is at byte 0 of a side. The planes follow the complete side array, in side
    // order, and come before the edges.
    for (std::size_t k = 0; k < side_arr.bytes.size() / b::kSideSize; ++k)
      if (decode_zone_pointer(rec_element(side_arr.bytes, k, b::kSideSize), 0).is_inline())
        TW_TRY(zone_read_array(r, 4, b::kPlaneSize, 1));
    TW_TRY(inline_array(r, decode_zone_pointer(brush.bytes, b::kEdges), 1, 1,
                        signed_count(rec_i32(brush.bytes, b::kEdgeCount))));
    // The axial sides have no count of their own here; the side count sizes this array too.
    TW_TRY(inline_array(r, decode_zone_pointer(brush.bytes, b::kAxialSides), 4, b::kAxialSideSize, sides));
  }
  return {};
}

}  // namespace

// The header is read in the caller's block, and everything it points to is then read with block 4
// current. Fields held in the header itself can be taken at any time; the pointer reads must keep
// their order.
base::Result<AssetValue> walk_xmodel(ZoneReader& r) {
  namespace l = layout::xmodel;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  XModelAsset v;
  // A lambda, so that the early return hidden in TW_TRY leaves just the body and the block pushed
  // above is still popped.
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, l::kName));
    v.num_bones = rec_u8(hdr, l::kNumBones);
    v.num_root_bones = rec_u8(hdr, l::kNumRootBones);
    const std::uint64_t bones = v.num_bones;
    // Parents, quats and trans are stored for the non-root bones: 60 bones with 2 roots give 58
    // entries. If the roots outnumber the bones the count is 0, as a negative difference would
    // turn into a huge unsigned number.
    const std::uint64_t b = v.num_root_bones > v.num_bones ? 0 : v.num_bones - v.num_root_bones;
    const std::uint64_t surf_count = rec_u8(hdr, l::kSurfaceCount);

    v.bone_names = collect_script_strings(r, TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kBoneNames), 2, 2, bones)));
    auto parents = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kParents), 1, 1, b));
    v.parents.assign(parents.begin(), parents.end());
    auto quats = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kQuats), 2, l::quat::kSize, b));
    v.quats = collect_records<std::array<std::int16_t, 4>>(quats, l::quat::kSize, [](auto q) {
      std::array<std::int16_t, 4> out;
      for (int i = 0; i < 4; ++i) out[i] = static_cast<std::int16_t>(rec_u16(q, 2 * i));
      return out;
    });
    auto trans = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kTrans), 4, l::trans::kSize, b));
    v.trans = collect_records<Vec3f>(trans, l::trans::kSize, [](auto t) { return vec3_at(t, 0); });
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kPartClassification), 1, 1, bones));
    auto mats = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kBaseMats), 4, l::base_mat::kSize, bones));
    v.base_mats = collect_records<BaseMatrix>(mats, l::base_mat::kSize, [](auto m) {
      const std::size_t q = l::base_mat::kQuat;
      return BaseMatrix{{rec_f32(m, q), rec_f32(m, q + 4), rec_f32(m, q + 8), rec_f32(m, q + 12)},
                        vec3_at(m, l::base_mat::kTrans)};
    });

    // All surface records are read before the data of the first, so read_surface_data gets a
    // record from the finished array and reads on from behind it.
    if (decode_zone_pointer(hdr, l::kSurfaces).is_inline()) {
      ZoneArray surfs = TW_TRY(zone_read_array(r, 4, l::surface::kSize, surf_count));
      for (std::size_t i = 0; i < surfs.bytes.size() / l::surface::kSize; ++i)
        v.surfaces.push_back(TW_TRY(read_surface_data(r, rec_element(surfs.bytes, i, l::surface::kSize))));
    }
    if (decode_zone_pointer(hdr, l::kMaterials).is_inline()) {
      // One four-byte pointer per surface. The ZoneArray itself is passed on, not just its bytes,
      // since record_asset registers each pointer's slot from it.
      ZoneArray links = TW_TRY(zone_read_array(r, 4, 4, surf_count));
      for (std::size_t i = 0; i < links.bytes.size() / 4; ++i)
        v.materials.push_back(TW_TRY(record_asset(r, links, 4, i, 0, AssetType::Material)));
    }
    // The stored count is capped at the number of slots the header has for levels of detail.
    v.lods = collect_model_lods(hdr, {0, std::min<std::size_t>(rec_u16(hdr, l::kLodCount), l::kMaxLods)});

    namespace cs = l::coll_surface;
    ZoneArray colls = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kCollSurfaces), 4, cs::kSize,
                                          signed_count(rec_i32(hdr, l::kCollSurfaceCount))));
    for (std::size_t i = 0; i < colls.bytes.size() / cs::kSize; ++i) {
      auto c = rec_element(colls.bytes, i, cs::kSize);
      CollSurface surf;
      ZoneArray tris = TW_TRY(inline_array(r, decode_zone_pointer(c, cs::kTriangles), 4, cs::kTriangleSize,
                                           signed_count(rec_i32(c, cs::kTriangleCount))));
      for (std::size_t k = 0; k < tris.bytes.size() / cs::kTriangleSize; ++k) {
        auto t = rec_element(tris.bytes, k, cs::kTriangleSize);
        std::array<float, 12> q;
        for (int j = 0; j < 12; ++j) q[j] = rec_f32(t, 4 * j);
        // A triangle without usable corners is left out, so positions in surf.triangles can differ
        // from those in the stored array.
        if (auto corners = coll_tri_corners(q)) surf.triangles.push_back(*corners);
      }
      surf.mins = vec3_at(c, cs::kMins);
      surf.maxs = vec3_at(c, cs::kMaxs);
      surf.contents = rec_i32(c, cs::kContents);
      surf.surface_flags = rec_i32(c, cs::kSurfaceFlags);
      v.coll_surfs.push_back(std::move(surf));
    }
    v.contents = rec_i32(hdr, l::kContents);
    v.radius = rec_f32(hdr, l::kRadius);
    v.mins = vec3_at(hdr, l::kMins);
    v.maxs = vec3_at(hdr, l::kMaxs);

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kBoneInfo), 4, l::kBoneInfoSize, bones));
    // The link is not kept, but a preset stored inline lies in the stream here and has to be
    // walked before the physics geometry.
    TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kPhysPreset), AssetType::PhysPreset));
    TW_TRY_VOID(skip_phys_geom_list(r, decode_zone_pointer(hdr, l::kPhysGeoms)));
    return {};
  };
  // The block is popped before the result is looked at, which keeps push and pop paired on success
  // and on failure.
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace hand
}  // namespace drelk
