// Walk of the clip map: planes, static models, materials, brushes with their
// sides resolved to plane indices, the leaf brush tree, the triangle soup,
// sub-models and dynamic entities. Nodes, leaves, borders and visibility are
// read and dropped.
#include <fmt/format.h>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk::hand {
namespace {

// Block and offset at which an array starts, used to turn references into indices. While known is
// false the other two fields mean nothing and must not be compared.
struct ArrayAddress {
  bool known = false;
  std::uint32_t block = 0, offset = 0;
};

ArrayAddress address_of(const ZoneArray& a) { return {true, a.block, a.offset}; }
// A reference already carries its target's place. Null and inline pointers give an unknown
// address; for an inline array, the place is known only once it has been read, through the
// overload above.
ArrayAddress address_of(ZonePointer p) {
  if (p.kind == PointerKind::Reference) return {true, p.block, p.offset};
  return {};
}

// Bytes of one side of the box brush or a node: a plane when inline.
base::Result<void> skip_plane_if_inline(ZoneReader& r, std::span<const std::uint8_t> rec, std::size_t at) {
  // The bytes are dropped but must still be consumed, or the next read would start inside the
  // plane.
  if (decode_zone_pointer(rec, at).is_inline()) TW_TRY(zone_read_array(r, 4, layout::clip_map::kPlaneSize, 1));
  return {};
}

}  // namespace

// The stream is sequential, so the reads below must keep their order, and arrays whose contents
// are not wanted are still read to move past them. The result holds copies and plane indices
// rather than references.
base::Result<AssetValue> walk_clip_map(ZoneReader& r) {
  namespace l = layout::clip_map;
  // Read before the block is pushed, so a failure here can return directly with nothing to pop.
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  ClipMapAsset v;
  // A lambda, so that a failing TW_TRY leaves only the body and the block pushed above is still
  // popped.
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, l::kName));

    // Planes; their address resolves the brush sides' plane references.
    ZonePointer pp = decode_zone_pointer(hdr, l::kPlanes);
    const std::uint64_t plane_count = signed_count(rec_i32(hdr, l::kPlaneCount));
    ArrayAddress planes_at;
    std::span<const std::uint8_t> planes;
    // Either way planes_at ends up as the start of the plane array, for the brush sides to be
    // measured against. A null pointer leaves it unknown, and then any side that gets resolved is
    // an error.
    if (pp.is_inline()) {
      ZoneArray a = TW_TRY(zone_read_array(r, 4, l::plane::kSize, plane_count));
      planes = a.bytes;
      planes_at = address_of(a);
    } else {
      planes = TW_TRY(array_at(r, pp, 4, l::plane::kSize, plane_count));
      planes_at = address_of(pp);
    }
    v.planes = collect_planes(planes);

    namespace sm = l::static_model;
    ZoneArray statics = TW_TRY(
        inline_array(r, decode_zone_pointer(hdr, l::kStaticModels), 4, sm::kSize, rec_u32(hdr, l::kStaticModelCount)));
    // Bounded by the bytes returned rather than by the header's count, so an empty array runs no
    // iterations.
    for (std::size_t i = 0; i < statics.bytes.size() / sm::kSize; ++i) {
      auto s = rec_element(statics.bytes, i, sm::kSize);
      ClipStaticModel m;
      // The whole array is passed along with the index, not just the record's bytes, so the asset
      // pointer can be handled by its place in the array.
      m.model = TW_TRY(record_asset(r, statics, sm::kSize, i, sm::kModel, AssetType::XModel));
      m.origin = vec3_at(s, sm::kOrigin);
      for (int k = 0; k < 9; ++k) m.inv_scaled_axis[k] = rec_f32(s, sm::kInvScaledAxis + 4 * k);
      m.abs_mins = vec3_at(s, sm::kAbsMins);
      m.abs_maxs = vec3_at(s, sm::kAbsMaxs);
      v.static_models.push_back(m);
    }

    auto mats = TW_TRY(
        array_at(r, decode_zone_pointer(hdr, l::kMaterials), 4, l::material::kSize, rec_u32(hdr, l::kMaterialCount)));
    v.materials = collect_clip_materials(mats);

    // Brush sides: kept for the brushes, which name them by reference.
    const std::uint64_t side_count = rec_u32(hdr, l::kSideCount);
    ZonePointer sp = decode_zone_pointer(hdr, l::kSides);
    // Empty means that the sides were not read inline here, which differs from an inline array of
    // zero sides. In the first case no brush gets side planes.
    std::optional<std::span<const std::uint8_t>> side_data;
    ArrayAddress sides_at;
    if (sp.is_inline()) {
      ZoneArray a = TW_TRY(zone_read_array(r, 4, l::side::kSize, side_count));
      // Inline planes come after the complete side array, in side order, so they are skipped in a
      // second pass and not while the sides are read.
      for (std::size_t i = 0; i < a.bytes.size() / l::side::kSize; ++i)
        TW_TRY_VOID(skip_plane_if_inline(r, rec_element(a.bytes, i, l::side::kSize), l::side::kPlane));
      side_data = a.bytes;
      sides_at = address_of(a);
    } else {
      sides_at = address_of(sp);
    }

    // The bytes are not kept; the call matters for its errors and for moving the reader on.
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kBrushEdges), 1, 1, rec_u32(hdr, l::kBrushEdgeCount)));
    ZoneArray nodes =
        TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kNodes), 4, l::node::kSize, rec_u32(hdr, l::kNodeCount)));
    for (std::size_t i = 0; i < nodes.bytes.size() / l::node::kSize; ++i)
      TW_TRY_VOID(skip_plane_if_inline(r, rec_element(nodes.bytes, i, l::node::kSize), l::node::kPlane));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLeafs), 4, l::kLeafSize, rec_u32(hdr, l::kLeafCount)));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLeafBrushes), 2, 2, rec_u32(hdr, l::kLeafBrushCount)));

    namespace lbn = l::leaf_brush_node;
    ZoneArray lbns = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLeafBrushNodes), 4, lbn::kSize,
                                         rec_u32(hdr, l::kLeafBrushNodeCount)));
    for (std::size_t i = 0; i < lbns.bytes.size() / lbn::kSize; ++i) {
      auto n = rec_element(lbns.bytes, i, lbn::kSize);
      LeafBrushNode node;
      // The stored count is signed. 0xFFFF reads as -1 and takes the children branch, while the
      // node keeps the same bits as 65535.
      const auto count = static_cast<std::int16_t>(rec_u16(n, lbn::kLeafBrushCount));
      node.leaf_brush_count = static_cast<std::uint16_t>(count);
      // Zero and negative counts mark a node with two children; a positive count is the length of
      // a brush list. In the branch below, the cast to unsigned therefore cannot wrap.
      if (count < 1) {
        node.children = {rec_u16(n, lbn::kChildren), rec_u16(n, lbn::kChildren + 2)};
      } else {
        auto idx = TW_TRY(array_at(r, decode_zone_pointer(n, lbn::kBrushes), 2, 2, static_cast<std::uint64_t>(count)));
        node.brushes = collect_u16(idx);
      }
      v.leaf_brush_nodes.push_back(std::move(node));
    }

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLeafSurfaces), 4, 4, rec_u32(hdr, l::kLeafSurfaceCount)));
    auto verts = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kVerts), 4, 12, rec_u32(hdr, l::kVertCount)));
    v.verts = collect_records<Vec3f>(verts, 12, [](auto p) { return vec3_at(p, 0); });
    const std::uint64_t tri_count = signed_count(rec_i32(hdr, l::kTriCount));
    // Three indices per triangle, in 64-bit arithmetic.
    auto tris = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kTriIndices), 2, 2, 3 * tri_count));
    v.tri_indices = collect_u16(tris);
    // One bit per triangle edge, rounded up to whole 32-bit words. 10 triangles have 30 edges and
    // take 4 bytes; 11 have 33 and take 8.
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kTriEdgeIsWalkable), 1, 1, ((3 * tri_count + 31) / 32) * 4));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kBorders), 4, l::kBorderSize,
                        signed_count(rec_i32(hdr, l::kBorderCount))));

    namespace pt = l::partition;
    ZoneArray parts = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kPartitions), 4, pt::kSize,
                                          signed_count(rec_i32(hdr, l::kPartitionCount))));
    for (std::size_t i = 0; i < parts.bytes.size() / pt::kSize; ++i) {
      auto p = rec_element(parts.bytes, i, pt::kSize);
      // An inline border belongs to this partition and follows the partition array, so it is
      // consumed here, one per record.
      if (decode_zone_pointer(p, pt::kBorders).is_inline()) TW_TRY(zone_read_array(r, 4, l::kBorderSize, 1));
      v.partitions.push_back({rec_i32(p, pt::kFirstTri), rec_u8(p, pt::kTriCount)});
    }

    auto aabbs = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kAabbTrees), 4, l::aabb_tree::kSize,
                                 signed_count(rec_i32(hdr, l::kAabbTreeCount))));
    v.aabb_trees = collect_aabb_trees(aabbs);
    auto subs = TW_TRY(
        array_at(r, decode_zone_pointer(hdr, l::kSubModels), 4, l::sub_model::kSize, rec_u32(hdr, l::kSubModelCount)));
    v.submodels = collect_sub_models(subs);

    namespace br = l::brush;
    ZonePointer bp = decode_zone_pointer(hdr, l::kBrushes);
    // Brushes that are not inline are left out, and the list stays empty.
    if (bp.is_inline()) {
      ZoneArray brushes = TW_TRY(zone_read_array(r, br::kAlignment, br::kSize, rec_u16(hdr, l::kBrushCount)));
      const std::size_t n = brushes.bytes.size() / br::kSize;
      // The side base: the lowest side reference of any brush, else the side array.
      ArrayAddress base;
      // Needs a pass of its own, since the lowest offset is known only after all brushes were
      // looked at. Pointers that are not references are passed over.
      for (std::size_t b = 0; b < n; ++b) {
        ZonePointer p = decode_zone_pointer(rec_element(brushes.bytes, b, br::kSize), br::kSides);
        if (p.kind != PointerKind::Reference) continue;
        if (!base.known || p.offset < base.offset) base = {true, p.block, p.offset};
      }
      if (!base.known) base = sides_at;
      for (std::size_t b = 0; b < n; ++b) {
        auto rec = rec_element(brushes.bytes, b, br::kSize);
        ZonePointer p = decode_zone_pointer(rec, br::kSides);
        // Inline sides would sit in the stream at this point. Going on without consuming them
        // would misplace every later read, so the whole walk fails.
        if (p.is_inline()) return base::fail("inline brush sides on a clipMap brush are not supported");
        ClipBrush brush;
        brush.mins = vec3_at(rec, br::kMins);
        brush.contents = rec_i32(rec, br::kContents);
        brush.maxs = vec3_at(rec, br::kMaxs);
        for (int k = 0; k < 6; ++k)
          brush.axial_materials[k] = static_cast<std::int16_t>(rec_u16(rec, br::kAxialMaterials + 2 * k));
        const std::uint64_t numsides = rec_u32(rec, br::kSideCount);
        // first is the brush's starting index in the side array. A brush that never becomes usable
        // is still added, with its bounds and materials but without side planes.
        std::uint64_t first = 0;
        bool usable = false;
        if (numsides > 0) {
          // The block and lower bound are tested before the subtraction, which is unsigned and
          // would wrap for a smaller offset. A reference three side records past the base gives
          // first = 3; one that falls between records leaves the brush unusable.
          if (base.known && p.kind == PointerKind::Reference && p.block == base.block && p.offset >= base.offset &&
              (p.offset - base.offset) % l::side::kSize == 0) {
            first = (p.offset - base.offset) / l::side::kSize;
            usable = side_data.has_value();
          }
        } else {
          usable = side_data.has_value();
        }
        // Done for unusable brushes too, because an inline edge byte is in the stream whether or
        // not the sides can be resolved.
        TW_TRY(inline_array(r, decode_zone_pointer(rec, br::kEdges), 1, 1, 1));
        if (usable) {
          for (std::uint64_t s = 0; s < numsides; ++s) {
            const std::uint64_t index = first + s;
            // Checked against both the header's count and the bytes held. The sum is 64-bit, so a
            // large side count cannot wrap it back into range.
            if (index >= side_count || index >= side_data->size() / l::side::kSize)
              return base::fail(fmt::format("brush {} side {} out of range ({})", b, index, side_count));
            auto side = rec_element(*side_data, index, l::side::kSize);
            ZonePointer plane = decode_zone_pointer(side, l::side::kPlane);
            // A side's plane must be a reference that lands exactly on a plane record. As above,
            // the offset comparison comes first so that the subtraction cannot wrap.
            if (!planes_at.known || plane.kind != PointerKind::Reference || plane.block != planes_at.block ||
                plane.offset < planes_at.offset || (plane.offset - planes_at.offset) % l::plane::kSize != 0)
              return base::fail(fmt::format("brush {}: side plane does not point into the plane array", b));
            // Many brushes may share sides: the copies count against the budget.
            TW_TRY_VOID(zone_spend_copy_budget(r, 8));
            // A plane reference two records past the start of the array becomes index 2.
            brush.side_planes.push_back((plane.offset - planes_at.offset) / l::plane::kSize);
            brush.side_materials.push_back(rec_u32(side, l::side::kMaterial));
          }
        }
        v.brushes.push_back(std::move(brush));
      }
    }

    const std::int32_t clusters = rec_i32(hdr, l::kClusterCount), cluster_bytes = rec_i32(hdr, l::kClusterBytes);
    // Either factor below 1 gives zero bytes, so a negative value is never turned into a huge
    // unsigned one. Widening before the product matters: 100000 x 100000 does not fit in 32 bits.
    const std::uint64_t vis = (clusters < 1 || cluster_bytes < 1) ? 0 : std::uint64_t(clusters) * std::uint64_t(cluster_bytes);
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kVisibility), 1, 1, vis));

    v.map_ents = TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kMapEnts), AssetType::MapEnts));

    // The box brush is only consumed, in stream order: the brush, its side, that side's plane,
    // then the edge byte. Unlike the map's brushes, it may have an inline side.
    if (decode_zone_pointer(hdr, l::kBoxBrush).is_inline()) {
      ZoneArray box = TW_TRY(zone_read_array(r, br::kAlignment, br::kSize, 1));
      // The pointers inside are decoded only when a full record came back.
      if (box.bytes.size() == br::kSize) {
        if (decode_zone_pointer(box.bytes, br::kSides).is_inline()) {
          ZoneArray side = TW_TRY(zone_read_array(r, 4, l::side::kSize, 1));
          if (side.bytes.size() == l::side::kSize) TW_TRY_VOID(skip_plane_if_inline(r, side.bytes, l::side::kPlane));
        }
        TW_TRY(inline_array(r, decode_zone_pointer(box.bytes, br::kEdges), 1, 1, 1));
      }
    }

    namespace de = l::dyn_entity;
    // Two lists with the same layout, their counts 2 bytes and their pointers 4 bytes apart in the
    // header. Both go into one vector, the first list's entities before the second's.
    for (int k = 0; k < 2; ++k) {
      v.dyn_entity_counts[k] = rec_u16(hdr, l::kDynEntityCounts + 2 * k);
      ZoneArray defs = TW_TRY(
          inline_array(r, decode_zone_pointer(hdr, l::kDynEntityDefs + 4 * k), 4, de::kSize, v.dyn_entity_counts[k]));
      for (std::size_t i = 0; i < defs.bytes.size() / de::kSize; ++i) {
        auto d = rec_element(defs.bytes, i, de::kSize);
        DynEntityDef e;
        e.type = rec_u32(d, de::kType);
        e.quat = {rec_f32(d, de::kQuat), rec_f32(d, de::kQuat + 4), rec_f32(d, de::kQuat + 8), rec_f32(d, de::kQuat + 12)};
        e.origin = vec3_at(d, de::kOrigin);
        // The four asset lookups of a record keep this order, since each one may read from the
        // stream. The effect alone is guarded here: a null pointer leaves destroy_fx at its
        // default.
        e.model = TW_TRY(record_asset(r, defs, de::kSize, i, de::kModel, AssetType::XModel));
        if (decode_zone_pointer(d, de::kDestroyFx).kind != PointerKind::Null)
          e.destroy_fx = TW_TRY(record_asset(r, defs, de::kSize, i, de::kDestroyFx, AssetType::Fx));
        e.destroy_pieces = TW_TRY(record_asset(r, defs, de::kSize, i, de::kDestroyPieces, AssetType::XModelPieces));
        e.phys_preset = TW_TRY(record_asset(r, defs, de::kSize, i, de::kPhysPreset, AssetType::PhysPreset));
        e.brush_model = rec_u16(d, de::kBrushModel);
        e.phys_brush_model = rec_u16(d, de::kPhysBrushModel);
        e.health = rec_i32(d, de::kHealth);
        e.contents = rec_i32(d, de::kContents);
        v.dyn_entities.push_back(e);
      }
    }
    return {};
  };
  // The result is held back until the block is popped, so success and failure both leave the
  // reader's block stack as it was on entry.
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace drelk::hand
