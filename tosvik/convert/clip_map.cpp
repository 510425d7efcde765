#include "tosvik/convert/convert.hpp"
#include "tosvik/convert/bytes_at.hpp"

#include <cstdio>
#include <cstring>

#include "base/env.hpp"
#include "drelk/generic/value.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericStruct;

namespace {

using detail::u16_at;
using detail::u32_at;
using detail::i32_at;
using detail::f32_at;
using detail::vec3_at;


std::optional<std::uint32_t> asset_ref(const GenericStruct& s, std::string_view member) {
  const drelk::GenericValue* v = drelk::generic_struct_member(s, member);
  if (const auto* a = v ? std::get_if<gv::Asset>(v) : nullptr) return a->link.index;
  return std::nullopt;
}
std::span<const GenericStruct> structs(const GenericStruct& s, std::string_view member) {
  return drelk::generic_get_structs(s, member);
}

std::optional<std::uint32_t> start_of(const GenericStruct& s, std::string_view member) {
  for (const auto& [name, address] : s.pointer_targets)
    if (name == member) return address;
  return std::nullopt;
}

// The index a reference code names in an array read at `start`.
std::optional<std::uint64_t> index_into(std::uint32_t code, std::optional<std::uint32_t> start, std::uint32_t record) {
  if (code == 0 || code >= 0xFFFFFFFEu || !start) return std::nullopt;
  std::uint32_t p = code - 1;
  if (p < *start || (p ^ *start) > 0x0FFFFFFFu || (p - *start) % record != 0) return std::nullopt;
  return (p - *start) / record;
}

std::string optional_address(std::optional<std::uint32_t> a) {
  if (!a) return "None";
  char buf[32];
  std::snprintf(buf, sizeof buf, "Some(\"%#x\")", *a);
  return buf;
}

}  // namespace

std::pair<drelk::Vec3f, drelk::Vec3f> tosvik_bounds_at(std::span<const std::uint8_t> raw, std::size_t at) {
  drelk::Vec3f mid = vec3_at(raw, at), half = vec3_at(raw, at + 12), mins{}, maxs{};
  for (int i = 0; i < 3; ++i) {
    mins[i] = mid[i] - half[i];
    maxs[i] = mid[i] + half[i];
  }
  return {mins, maxs};
}

std::vector<drelk::ClipBrush> tosvik_convert_brushes(std::span<const GenericStruct> brushes,
                                                     std::span<const GenericStruct> bounds,
                                                     std::span<const GenericStruct> sides,
                                                     std::optional<std::uint32_t> sides_start,
                                                     std::optional<std::uint32_t> planes_start,
                                                     std::span<const std::uint8_t> contents) {
  std::vector<drelk::ClipBrush> out;
  out.reserve(brushes.size());
  for (std::size_t j = 0; j < brushes.size(); ++j) {
    const auto& raw = brushes[j].raw;
    drelk::ClipBrush b;
    if (j < bounds.size()) std::tie(b.mins, b.maxs) = tosvik_bounds_at(bounds[j].raw, 0);
    std::uint16_t numsides = u16_at(raw, 0);
    std::uint32_t code = u32_at(raw, 4);
    auto first = index_into(code, sides_start, 8);
    bool trace = base::env_text("TOSVIK_TRACE_BRUSHES").has_value();
    if (trace && numsides != 0 && !first)
      std::fprintf(stderr, "brush %zu: %u sides, side pointer %#x not into brushsides %s\n", j, numsides, code,
                   optional_address(sides_start).c_str());
    if (first)
      for (std::uint64_t k = *first; k < sides.size() && k < *first + numsides; ++k) {
        const auto& side = sides[k].raw;
        std::uint32_t plane_code = u32_at(side, 0);
        auto plane = index_into(plane_code, planes_start, 20);
        if (!plane) {
          if (trace)
            std::fprintf(stderr, "brush %zu: side plane %#x not into planes %s\n", j, plane_code,
                         optional_address(planes_start).c_str());
          continue;
        }
        b.side_planes.push_back(static_cast<std::uint32_t>(*plane));
        b.side_materials.push_back(u16_at(side, 4));
      }
    b.contents = 4 * j + 4 <= contents.size() ? i32_at(contents, 4 * j) : 0;
    for (int i = 0; i < 6; ++i) b.axial_materials[i] = static_cast<std::int16_t>(u16_at(raw, 12 + 2 * i));
    out.push_back(std::move(b));
  }
  return out;
}

drelk::ClipMapAsset tosvik_convert_clip_map(const GenericStruct& s, const RefResolver& resolve) {
  drelk::ClipMapAsset c;
  c.name = drelk::generic_get_string(s, "name").value_or(std::string());
  auto plane_bytes = tosvik_member_bytes(s, "planes");
  for (std::size_t at = 0; at + 20 <= plane_bytes.size(); at += 20)
    c.planes.push_back({vec3_at(plane_bytes, at), f32_at(plane_bytes, at + 12)});
  for (const GenericStruct& m : structs(s, "staticModelList")) {
    drelk::ClipStaticModel sm;
    sm.model = drelk::AssetLink{resolve(asset_ref(m, "xmodel"))};
    sm.origin = vec3_at(m.raw, 4);
    for (int i = 0; i < 9; ++i) sm.inv_scaled_axis[i] = f32_at(m.raw, 16 + 4 * i);
    std::tie(sm.abs_mins, sm.abs_maxs) = tosvik_bounds_at(m.raw, 52);
    c.static_models.push_back(sm);
  }
  for (const GenericStruct& m : structs(s, "materials"))
    c.materials.push_back({drelk::generic_get_string(m, "name").value_or(std::string()), i32_at(m.raw, 4), i32_at(m.raw, 8)});
  std::optional<std::uint32_t> planes_start = start_of(s, "planes");
  if (!planes_start && s.raw.size() >= 16) {
    std::uint32_t code = u32_at(s.raw, 12);
    if (code != 0 && code < 0xFFFFFFFEu) planes_start = code - 1;
  }
  c.brushes = tosvik_convert_brushes(structs(s, "brushes"), structs(s, "brushBounds"), structs(s, "brushsides"),
                                     start_of(s, "brushsides"), planes_start, tosvik_member_bytes(s, "brushContents"));
  auto verts = tosvik_member_bytes(s, "verts");
  for (std::size_t at = 0; at + 12 <= verts.size(); at += 12) c.verts.push_back(vec3_at(verts, at));
  auto tris = tosvik_member_bytes(s, "triIndices");
  for (std::size_t at = 0; at + 2 <= tris.size(); at += 2) c.tri_indices.push_back(u16_at(tris, at));
  for (const GenericStruct& p : structs(s, "partitions")) c.partitions.push_back({i32_at(p.raw, 4), p.raw.empty() ? std::uint8_t{0} : p.raw[0]});
  for (const GenericStruct& t : structs(s, "aabbTrees")) {
    drelk::ClipAabbTree a;
    a.origin = vec3_at(t.raw, 0);
    a.half_size = vec3_at(t.raw, 16);
    a.material_index = u16_at(t.raw, 12);
    a.child_count = u16_at(t.raw, 14);
    a.first_child_or_partition = i32_at(t.raw, 28);
    c.aabb_trees.push_back(a);
  }
  for (const GenericStruct& m : structs(s, "cmodels")) {
    drelk::ClipSubModel sm;
    std::tie(sm.mins, sm.maxs) = tosvik_bounds_at(m.raw, 0);
    sm.radius = f32_at(m.raw, 24);
    sm.first_aabb = u16_at(m.raw, 28);
    sm.aabb_count = u16_at(m.raw, 30);
    sm.leaf_brush_node = i32_at(m.raw, 64);
    c.submodels.push_back(sm);
  }
  std::optional<std::uint32_t> leaf_start = start_of(s, "leafbrushes");
  auto leafbrushes_bytes = tosvik_member_bytes(s, "leafbrushes");
  std::vector<std::uint16_t> leafbrushes;
  for (std::size_t at = 0; at + 2 <= leafbrushes_bytes.size(); at += 2) leafbrushes.push_back(u16_at(leafbrushes_bytes, at));
  for (const GenericStruct& n : structs(s, "leafbrushNodes")) {
    drelk::LeafBrushNode node;
    auto count = static_cast<std::int16_t>(n.raw.size() >= 4 ? u16_at(n.raw, 2) : 0);
    node.leaf_brush_count = static_cast<std::uint16_t>(count);
    node.children = {u16_at(n.raw, 16), u16_at(n.raw, 18)};
    if (count >= 1) {
      auto at = n.raw.size() >= 12 ? index_into(u32_at(n.raw, 8), leaf_start, 2) : std::nullopt;
      if (at) {
        for (std::uint64_t k = *at; k < leafbrushes.size() && k < *at + static_cast<std::uint64_t>(count); ++k)
          node.brushes.push_back(leafbrushes[k]);
      } else if (const GenericStruct* data = drelk::generic_get_struct(n, "data")) {
        if (const GenericStruct* leaf = drelk::generic_get_struct(*data, "leaf")) {
          auto b = tosvik_member_bytes(*leaf, "brushes");
          for (std::size_t i = 0; i + 2 <= b.size(); i += 2) node.brushes.push_back(u16_at(b, i));
        }
      }
    }
    c.leaf_brush_nodes.push_back(std::move(node));
  }
  c.dyn_entity_counts = {u16_at(s.raw, 168), u16_at(s.raw, 170)};
  for (const GenericStruct& d : structs(s, "dynEntDefList")) {
    drelk::DynEntityDef e;
    e.type = u32_at(d.raw, 0);
    for (int i = 0; i < 4; ++i) e.quat[i] = f32_at(d.raw, 4 + 4 * i);
    e.origin = vec3_at(d.raw, 20);
    e.model = drelk::AssetLink{resolve(asset_ref(d, "xModel"))};
    e.phys_preset = drelk::AssetLink{resolve(asset_ref(d, "physPreset"))};
    e.brush_model = u16_at(d.raw, 36);
    e.phys_brush_model = u16_at(d.raw, 38);
    e.health = i32_at(d.raw, 48);
    e.contents = i32_at(d.raw, 88);
    c.dyn_entities.push_back(e);
  }
  c.map_ents = drelk::AssetLink{resolve(asset_ref(s, "mapEnts"))};
  return c;
}

}  // namespace tosvik
