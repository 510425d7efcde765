// Walk of models: skeleton, surfaces, materials, levels of detail, collision
// surfaces; the physics data is read and dropped.
#include <cmath>
#include <cstring>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {

std::optional<std::array<Vec3f, 3>> coll_tri_corners(const std::array<float, 12>& q) {
  // Rows n, s, t; right-hand sides d, s_w + sigma, t_w + tau.
  const double n[3] = {q[0], q[1], q[2]}, s[3] = {q[4], q[5], q[6]}, t[3] = {q[8], q[9], q[10]};
  auto det3 = [](const double a[3], const double b[3], const double c[3]) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  const double d = det3(n, s, t);
  if (!(std::fabs(d) > 1e-12)) return std::nullopt;
  std::array<Vec3f, 3> out{};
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
      if (!std::isfinite(x)) return std::nullopt;
      out[c][axis] = x;
    }
  }
  return out;
}

namespace hand {
namespace {

base::Result<ModelSurface> read_surface_data(ZoneReader& r, std::span<const std::uint8_t> rec) {
  ModelSurface s;
  s.tile_mode = rec_u8(rec, 0);
  s.deformed = rec_u8(rec, 1) != 0;
  s.vert_count = rec_u16(rec, 2);
  s.tri_count = rec_u16(rec, 4);
  s.base_tri_index = rec_u16(rec, 8);
  s.base_vert_index = rec_u16(rec, 10);
  std::uint64_t blend = 0;
  static constexpr std::uint64_t kWeights[4] = {1, 3, 5, 7};
  for (int i = 0; i < 4; ++i) {
    s.blend_counts[i] = static_cast<std::int16_t>(rec_u16(rec, 16 + 2 * i));
    if (s.blend_counts[i] >= 1) blend += kWeights[i] * static_cast<std::uint64_t>(s.blend_counts[i]);
  }
  auto blend_bytes = TW_TRY(array_at(r, decode_zone_pointer(rec, 24), 2, 2, blend));
  s.blend_data = collect_u16(blend_bytes);

  ZonePointer vp = decode_zone_pointer(rec, 28);
  std::span<const std::uint8_t> verts;
  if (vp.is_inline())
    verts = TW_TRY(zone_read_array_in_block(r, 7, 16, 32, s.vert_count)).bytes;
  else
    verts = TW_TRY(array_at(r, vp, 16, 32, s.vert_count));
  s.vertices.resize(verts.size() / 32);
  if (!s.vertices.empty()) std::memcpy(s.vertices.data(), verts.data(), s.vertices.size() * 32);

  ZonePointer rp = decode_zone_pointer(rec, 36);
  const std::uint64_t rigid_count = rec_u32(rec, 32);
  std::span<const std::uint8_t> rigid;
  if (rp.is_inline()) {
    rigid = TW_TRY(zone_read_array(r, 4, 12, rigid_count)).bytes;
    for (std::size_t i = 0; i < rigid.size() / 12; ++i) {
      auto e = rec_element(rigid, i, 12);
      if (!decode_zone_pointer(e, 8).is_inline()) continue;
      ZoneArray tree = TW_TRY(zone_read_array(r, 4, 40, 1));
      if (tree.bytes.size() < 40) continue;
      TW_TRY(inline_array(r, decode_zone_pointer(tree.bytes, 28), 16, 16, rec_u32(tree.bytes, 24)));
      TW_TRY(inline_array(r, decode_zone_pointer(tree.bytes, 36), 2, 2, rec_u32(tree.bytes, 32)));
    }
  } else {
    rigid = TW_TRY(array_at(r, rp, 4, 12, rigid_count));
  }
  s.rigid_lists = collect_records<RigidVertList>(rigid, 12, [](auto e) {
    return RigidVertList{rec_u16(e, 0), rec_u16(e, 2), rec_u16(e, 4), rec_u16(e, 6)};
  });

  ZonePointer tp = decode_zone_pointer(rec, 12);
  std::span<const std::uint8_t> tris;
  if (tp.is_inline())
    tris = TW_TRY(zone_read_array_in_block(r, 8, 16, 6, s.tri_count)).bytes;
  else
    tris = TW_TRY(array_at(r, tp, 16, 6, s.tri_count));
  s.triangles = collect_records<std::array<std::uint16_t, 3>>(
      tris, 6, [](auto t) { return std::array<std::uint16_t, 3>{rec_u16(t, 0), rec_u16(t, 2), rec_u16(t, 4)}; });
  return s;
}

base::Result<void> skip_phys_geom_list(ZoneReader& r, ZonePointer p) {
  if (!p.is_inline()) return {};
  ZoneArray list = TW_TRY(zone_read_array(r, 4, 44, 1));
  if (list.bytes.size() < 44) return {};
  ZonePointer gp = decode_zone_pointer(list.bytes, 4);
  if (!gp.is_inline()) return {};
  ZoneArray geoms = TW_TRY(zone_read_array(r, 4, 68, rec_u32(list.bytes, 0)));
  for (std::size_t i = 0; i < geoms.bytes.size() / 68; ++i) {
    auto g = rec_element(geoms.bytes, i, 68);
    if (!decode_zone_pointer(g, 0).is_inline()) continue;
    ZoneArray brush = TW_TRY(zone_read_array(r, 4, 80, 1));
    if (brush.bytes.size() < 80) continue;
    const std::uint64_t sides = rec_u32(brush.bytes, 28);
    ZoneArray side_arr = TW_TRY(inline_array(r, decode_zone_pointer(brush.bytes, 32), 4, 12, sides));
    for (std::size_t k = 0; k < side_arr.bytes.size() / 12; ++k)
      if (decode_zone_pointer(rec_element(side_arr.bytes, k, 12), 0).is_inline()) TW_TRY(zone_read_array(r, 4, 20, 1));
    TW_TRY(inline_array(r, decode_zone_pointer(brush.bytes, 48), 1, 1, signed_count(rec_i32(brush.bytes, 72))));
    TW_TRY(inline_array(r, decode_zone_pointer(brush.bytes, 76), 4, 20, sides));
  }
  return {};
}

}  // namespace

base::Result<AssetValue> walk_xmodel(ZoneReader& r) {
  auto hdr = TW_TRY(read_header(r, 220));
  zone_push_block(r, 4);
  XModelAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, 0));
    v.num_bones = rec_u8(hdr, 4);
    v.num_root_bones = rec_u8(hdr, 5);
    const std::uint64_t bones = v.num_bones;
    const std::uint64_t b = v.num_root_bones > v.num_bones ? 0 : v.num_bones - v.num_root_bones;
    const std::uint64_t surf_count = rec_u8(hdr, 6);

    v.bone_names = collect_script_strings(r, TW_TRY(array_at(r, decode_zone_pointer(hdr, 8), 2, 2, bones)));
    auto parents = TW_TRY(array_at(r, decode_zone_pointer(hdr, 12), 1, 1, b));
    v.parents.assign(parents.begin(), parents.end());
    auto quats = TW_TRY(array_at(r, decode_zone_pointer(hdr, 16), 2, 8, b));
    v.quats = collect_records<std::array<std::int16_t, 4>>(quats, 8, [](auto q) {
      std::array<std::int16_t, 4> out;
      for (int i = 0; i < 4; ++i) out[i] = static_cast<std::int16_t>(rec_u16(q, 2 * i));
      return out;
    });
    auto trans = TW_TRY(array_at(r, decode_zone_pointer(hdr, 20), 4, 16, b));
    v.trans = collect_records<Vec3f>(trans, 16, [](auto t) { return vec3_at(t, 0); });
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 24), 1, 1, bones));
    auto mats = TW_TRY(array_at(r, decode_zone_pointer(hdr, 28), 4, 32, bones));
    v.base_mats = collect_records<BaseMatrix>(mats, 32, [](auto m) {
      return BaseMatrix{{rec_f32(m, 0), rec_f32(m, 4), rec_f32(m, 8), rec_f32(m, 12)}, vec3_at(m, 16)};
    });

    if (decode_zone_pointer(hdr, 32).is_inline()) {
      ZoneArray surfs = TW_TRY(zone_read_array(r, 4, 56, surf_count));
      for (std::size_t i = 0; i < surfs.bytes.size() / 56; ++i)
        v.surfaces.push_back(TW_TRY(read_surface_data(r, rec_element(surfs.bytes, i, 56))));
    }
    if (decode_zone_pointer(hdr, 36).is_inline()) {
      ZoneArray links = TW_TRY(zone_read_array(r, 4, 4, surf_count));
      for (std::size_t i = 0; i < links.bytes.size() / 4; ++i)
        v.materials.push_back(TW_TRY(
            drelk_read_asset(r, decode_zone_pointer(links.bytes, 4 * i), 4, links.addressable(), links.slot(4 * i))));
    }
    const std::size_t lods = std::min<std::size_t>(rec_u16(hdr, 196), 4);
    for (std::size_t i = 0; i < lods; ++i)
      v.lods.push_back({rec_f32(hdr, 40 + 28 * i), rec_u16(hdr, 44 + 28 * i), rec_u16(hdr, 46 + 28 * i)});

    ZoneArray colls = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 152), 4, 44, signed_count(rec_i32(hdr, 156))));
    for (std::size_t i = 0; i < colls.bytes.size() / 44; ++i) {
      auto c = rec_element(colls.bytes, i, 44);
      CollSurface cs;
      ZoneArray tris = TW_TRY(inline_array(r, decode_zone_pointer(c, 0), 4, 48, signed_count(rec_i32(c, 4))));
      for (std::size_t k = 0; k < tris.bytes.size() / 48; ++k) {
        auto t = rec_element(tris.bytes, k, 48);
        std::array<float, 12> q;
        for (int j = 0; j < 12; ++j) q[j] = rec_f32(t, 4 * j);
        if (auto corners = coll_tri_corners(q)) cs.triangles.push_back(*corners);
      }
      cs.mins = vec3_at(c, 8);
      cs.maxs = vec3_at(c, 20);
      cs.contents = rec_i32(c, 36);
      cs.surface_flags = rec_i32(c, 40);
      v.coll_surfs.push_back(std::move(cs));
    }
    v.contents = rec_i32(hdr, 160);
    v.radius = rec_f32(hdr, 168);
    v.mins = vec3_at(hdr, 172);
    v.maxs = vec3_at(hdr, 184);

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 164), 4, 40, bones));
    TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 212), 1, false, 0));
    TW_TRY_VOID(skip_phys_geom_list(r, decode_zone_pointer(hdr, 216)));
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace hand
}  // namespace drelk
