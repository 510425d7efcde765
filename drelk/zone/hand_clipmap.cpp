// Walk of the clip map: planes, static models, materials, brushes with their
// sides resolved to plane indices, the leaf brush tree, the triangle soup,
// sub-models and dynamic entities. Nodes, leaves, borders and visibility are
// read and dropped.
#include <fmt/format.h>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk::hand {
namespace {

struct ArrayAddress {
  bool known = false;
  std::uint32_t block = 0, offset = 0;
};

ArrayAddress address_of(const ZoneArray& a) { return {true, a.block, a.offset}; }
ArrayAddress address_of(ZonePointer p) {
  if (p.kind == PointerKind::Reference) return {true, p.block, p.offset};
  return {};
}

// Bytes of one side of the box brush or a node: a plane when inline.
base::Result<void> skip_plane_if_inline(ZoneReader& r, std::span<const std::uint8_t> rec, std::size_t at) {
  if (decode_zone_pointer(rec, at).is_inline()) TW_TRY(zone_read_array(r, 4, 20, 1));
  return {};
}

}  // namespace

base::Result<AssetValue> walk_clip_map(ZoneReader& r) {
  auto hdr = TW_TRY(read_header(r, 284));
  zone_push_block(r, 4);
  ClipMapAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, 0));

    // Planes; their address resolves the brush sides' plane references.
    ZonePointer pp = decode_zone_pointer(hdr, 12);
    const std::uint64_t plane_count = signed_count(rec_i32(hdr, 8));
    ArrayAddress planes_at;
    std::span<const std::uint8_t> planes;
    if (pp.is_inline()) {
      ZoneArray a = TW_TRY(zone_read_array(r, 4, 20, plane_count));
      planes = a.bytes;
      planes_at = address_of(a);
    } else {
      planes = TW_TRY(array_at(r, pp, 4, 20, plane_count));
      planes_at = address_of(pp);
    }
    v.planes = collect_records<ClipPlane>(planes, 20, [](auto p) { return ClipPlane{vec3_at(p, 0), rec_f32(p, 12)}; });

    ZoneArray statics = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 20), 4, 80, rec_u32(hdr, 16)));
    for (std::size_t i = 0; i < statics.bytes.size() / 80; ++i) {
      auto s = rec_element(statics.bytes, i, 80);
      ClipStaticModel m;
      m.model = TW_TRY(drelk_read_asset(r, decode_zone_pointer(s, 4), 3, statics.addressable(), statics.slot(80 * i + 4)));
      m.origin = vec3_at(s, 8);
      for (int k = 0; k < 9; ++k) m.inv_scaled_axis[k] = rec_f32(s, 20 + 4 * k);
      m.abs_mins = vec3_at(s, 56);
      m.abs_maxs = vec3_at(s, 68);
      v.static_models.push_back(m);
    }

    auto mats = TW_TRY(array_at(r, decode_zone_pointer(hdr, 28), 4, 72, rec_u32(hdr, 24)));
    v.materials = collect_records<ClipMaterial>(
        mats, 72, [](auto m) { return ClipMaterial{rec_text(m, 0, 64), rec_i32(m, 64), rec_i32(m, 68)}; });

    // Brush sides: kept for the brushes, which name them by reference.
    const std::uint64_t side_count = rec_u32(hdr, 32);
    ZonePointer sp = decode_zone_pointer(hdr, 36);
    std::optional<std::span<const std::uint8_t>> side_data;
    ArrayAddress sides_at;
    if (sp.is_inline()) {
      ZoneArray a = TW_TRY(zone_read_array(r, 4, 12, side_count));
      for (std::size_t i = 0; i < a.bytes.size() / 12; ++i)
        TW_TRY_VOID(skip_plane_if_inline(r, rec_element(a.bytes, i, 12), 0));
      side_data = a.bytes;
      sides_at = address_of(a);
    } else {
      sides_at = address_of(sp);
    }

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 44), 1, 1, rec_u32(hdr, 40)));
    ZoneArray nodes = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 52), 4, 8, rec_u32(hdr, 48)));
    for (std::size_t i = 0; i < nodes.bytes.size() / 8; ++i)
      TW_TRY_VOID(skip_plane_if_inline(r, rec_element(nodes.bytes, i, 8), 0));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 60), 4, 44, rec_u32(hdr, 56)));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 76), 2, 2, rec_u32(hdr, 72)));

    ZoneArray lbn = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 68), 4, 20, rec_u32(hdr, 64)));
    for (std::size_t i = 0; i < lbn.bytes.size() / 20; ++i) {
      auto n = rec_element(lbn.bytes, i, 20);
      LeafBrushNode node;
      const auto count = static_cast<std::int16_t>(rec_u16(n, 2));
      node.leaf_brush_count = static_cast<std::uint16_t>(count);
      if (count < 1) {
        node.children = {rec_u16(n, 16), rec_u16(n, 18)};
      } else {
        auto idx = TW_TRY(array_at(r, decode_zone_pointer(n, 8), 2, 2, static_cast<std::uint64_t>(count)));
        node.brushes = collect_u16(idx);
      }
      v.leaf_brush_nodes.push_back(std::move(node));
    }

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 84), 4, 4, rec_u32(hdr, 80)));
    auto verts = TW_TRY(array_at(r, decode_zone_pointer(hdr, 92), 4, 12, rec_u32(hdr, 88)));
    v.verts = collect_records<Vec3f>(verts, 12, [](auto p) { return vec3_at(p, 0); });
    const std::uint64_t tri_count = signed_count(rec_i32(hdr, 96));
    auto tris = TW_TRY(array_at(r, decode_zone_pointer(hdr, 100), 2, 2, 3 * tri_count));
    v.tri_indices = collect_u16(tris);
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 104), 1, 1, ((3 * tri_count + 31) / 32) * 4));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 112), 4, 28, signed_count(rec_i32(hdr, 108))));

    ZoneArray parts = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 120), 4, 12, signed_count(rec_i32(hdr, 116))));
    for (std::size_t i = 0; i < parts.bytes.size() / 12; ++i) {
      auto p = rec_element(parts.bytes, i, 12);
      if (decode_zone_pointer(p, 8).is_inline()) TW_TRY(zone_read_array(r, 4, 28, 1));
      v.partitions.push_back({rec_i32(p, 4), rec_u8(p, 0)});
    }

    auto aabbs = TW_TRY(array_at(r, decode_zone_pointer(hdr, 128), 4, 32, signed_count(rec_i32(hdr, 124))));
    v.aabb_trees = collect_records<ClipAabbTree>(aabbs, 32, [](auto a) {
      return ClipAabbTree{vec3_at(a, 0), vec3_at(a, 12), rec_u16(a, 24), rec_u16(a, 26), rec_i32(a, 28)};
    });
    auto subs = TW_TRY(array_at(r, decode_zone_pointer(hdr, 136), 4, 72, rec_u32(hdr, 132)));
    v.submodels = collect_records<ClipSubModel>(subs, 72, [](auto s) {
      return ClipSubModel{vec3_at(s, 0), vec3_at(s, 12), rec_f32(s, 24), rec_i32(s, 64), rec_u16(s, 28), rec_u16(s, 30)};
    });

    ZonePointer bp = decode_zone_pointer(hdr, 144);
    if (bp.is_inline()) {
      ZoneArray brushes = TW_TRY(zone_read_array(r, 16, 80, rec_u16(hdr, 140)));
      const std::size_t n = brushes.bytes.size() / 80;
      // The side base: the lowest side reference of any brush, else the side array.
      ArrayAddress base;
      for (std::size_t b = 0; b < n; ++b) {
        ZonePointer p = decode_zone_pointer(rec_element(brushes.bytes, b, 80), 32);
        if (p.kind != PointerKind::Reference) continue;
        if (!base.known || p.offset < base.offset) base = {true, p.block, p.offset};
      }
      if (!base.known) base = sides_at;
      for (std::size_t b = 0; b < n; ++b) {
        auto rec = rec_element(brushes.bytes, b, 80);
        ZonePointer p = decode_zone_pointer(rec, 32);
        if (p.is_inline()) return base::fail("inline brush sides on a clipMap brush are not supported");
        ClipBrush brush;
        brush.mins = vec3_at(rec, 0);
        brush.contents = rec_i32(rec, 12);
        brush.maxs = vec3_at(rec, 16);
        for (int k = 0; k < 6; ++k) brush.axial_materials[k] = static_cast<std::int16_t>(rec_u16(rec, 36 + 2 * k));
        const std::uint64_t numsides = rec_u32(rec, 28);
        std::uint64_t first = 0;
        bool usable = false;
        if (numsides > 0) {
          if (base.known && p.kind == PointerKind::Reference && p.block == base.block && p.offset >= base.offset &&
              (p.offset - base.offset) % 12 == 0) {
            first = (p.offset - base.offset) / 12;
            usable = side_data.has_value();
          }
        } else {
          usable = side_data.has_value();
        }
        TW_TRY(inline_array(r, decode_zone_pointer(rec, 48), 1, 1, 1));
        if (usable) {
          for (std::uint64_t s = 0; s < numsides; ++s) {
            const std::uint64_t index = first + s;
            if (index >= side_count || index >= side_data->size() / 12)
              return base::fail(fmt::format("brush {} side {} out of range ({})", b, index, side_count));
            auto side = rec_element(*side_data, index, 12);
            ZonePointer plane = decode_zone_pointer(side, 0);
            if (!planes_at.known || plane.kind != PointerKind::Reference || plane.block != planes_at.block ||
                plane.offset < planes_at.offset || (plane.offset - planes_at.offset) % 20 != 0)
              return base::fail(fmt::format("brush {}: side plane does not point into the plane array", b));
            // Many brushes may share sides: the copies count against the budget.
            TW_TRY_VOID(charge(r, 8));
            brush.side_planes.push_back((plane.offset - planes_at.offset) / 20);
            brush.side_materials.push_back(rec_u32(side, 4));
          }
        }
        v.brushes.push_back(std::move(brush));
      }
    }

    const std::int32_t clusters = rec_i32(hdr, 148), cluster_bytes = rec_i32(hdr, 152);
    const std::uint64_t vis = (clusters < 1 || cluster_bytes < 1) ? 0 : std::uint64_t(clusters) * std::uint64_t(cluster_bytes);
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 156), 1, 1, vis));

    v.map_ents = TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 164), 15, false, 0));

    if (decode_zone_pointer(hdr, 168).is_inline()) {
      ZoneArray box = TW_TRY(zone_read_array(r, 16, 80, 1));
      if (box.bytes.size() == 80) {
        if (decode_zone_pointer(box.bytes, 32).is_inline()) {
          ZoneArray side = TW_TRY(zone_read_array(r, 4, 12, 1));
          if (side.bytes.size() == 12) TW_TRY_VOID(skip_plane_if_inline(r, side.bytes, 0));
        }
        TW_TRY(inline_array(r, decode_zone_pointer(box.bytes, 48), 1, 1, 1));
      }
    }

    for (int k = 0; k < 2; ++k) {
      v.dyn_entity_counts[k] = rec_u16(hdr, 244 + 2 * k);
      ZoneArray defs = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 248 + 4 * k), 4, 96, v.dyn_entity_counts[k]));
      for (std::size_t i = 0; i < defs.bytes.size() / 96; ++i) {
        auto d = rec_element(defs.bytes, i, 96);
        const std::uint64_t at = 96 * i;
        DynEntityDef e;
        e.type = rec_u32(d, 0);
        e.quat = {rec_f32(d, 4), rec_f32(d, 8), rec_f32(d, 12), rec_f32(d, 16)};
        e.origin = vec3_at(d, 20);
        e.model = TW_TRY(drelk_read_asset(r, decode_zone_pointer(d, 32), 3, defs.addressable(), defs.slot(at + 32)));
        ZonePointer fx = decode_zone_pointer(d, 40);
        if (fx.kind != PointerKind::Null)
          e.destroy_fx = TW_TRY(drelk_read_asset(r, fx, 25, defs.addressable(), defs.slot(at + 40)));
        e.destroy_pieces = TW_TRY(drelk_read_asset(r, decode_zone_pointer(d, 44), 0, defs.addressable(), defs.slot(at + 44)));
        e.phys_preset = TW_TRY(drelk_read_asset(r, decode_zone_pointer(d, 48), 1, defs.addressable(), defs.slot(at + 48)));
        e.brush_model = rec_u16(d, 36);
        e.phys_brush_model = rec_u16(d, 38);
        e.health = rec_i32(d, 52);
        e.contents = rec_i32(d, 92);
        v.dyn_entities.push_back(e);
      }
    }
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace drelk::hand
