/*
 * Turns a model record of a zone, held as named members plus raw bytes, into drelk's asset types.
 * tosvik_convert_model drives the work: bones and matrices first, then detail levels, whose
 * surfaces go through tosvik_convert_surface, then materials through the caller's resolver and
 * collision through tosvik_coll_surfs. Packed arrays are walked in fixed strides, and a tail
 * shorter than one stride is dropped. The functions keep no state between calls.
 */
#include "tosvik/convert/convert.hpp"
#include "tosvik/convert/bytes_at.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drelk/generic/value.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericStruct;

namespace {

using detail::u16_at;
using detail::u32_at;
using detail::f32_at;


std::int64_t scalar_int(const GenericStruct& s, std::string_view path) { return tosvik_member_int(s, path); }
float scalar_float(const GenericStruct& s, std::string_view path) { return tosvik_member_float(s, path); }

}  // namespace

// Seven indices give two triangles: the bound i + 3 <= size leaves the odd one out.
std::vector<std::array<std::uint16_t, 3>> tosvik_surface_triangles(std::span<const std::uint16_t> values) {
  std::vector<std::array<std::uint16_t, 3>> out;
  for (std::size_t i = 0; i + 3 <= values.size(); i += 3) out.push_back({values[i], values[i + 1], values[i + 2]});
  return out;
}

// Joins the bytes low one first, so {0x34, 0x12} gives 0x1234 whatever the byte order of the host.
static std::vector<std::uint16_t> le_u16s(std::span<const std::uint8_t> b) {
  std::vector<std::uint16_t> out;
  for (std::size_t at = 0; at + 2 <= b.size(); at += 2) out.push_back(static_cast<std::uint16_t>(b[at] | b[at + 1] << 8));
  return out;
}

drelk::ModelSurface tosvik_convert_surface(const GenericStruct& s) {
  drelk::ModelSurface out;
  if (const GenericStruct* info = drelk::generic_get_struct(s, "vertInfo")) {
    for (int i = 0; i < 4; ++i) out.blend_counts[i] = static_cast<std::int16_t>(u16_at(info->raw, 2 * i));
    out.blend_data = le_u16s(tosvik_member_bytes(*info, "vertsBlend"));
  }
  auto verts = tosvik_member_bytes(s, "verts0");
  // Vertices are copied as they lie, 32 bytes each, so PackedVertex has to keep that layout;
  // memcpy puts no alignment demand on the source. 70 bytes give two vertices.
  for (std::size_t at = 0; at + 32 <= verts.size(); at += 32) {
    drelk::PackedVertex v;
    std::memcpy(&v, verts.data() + at, 32);
    out.vertices.push_back(v);
  }
  out.triangles = tosvik_surface_triangles(le_u16s(tosvik_member_bytes(s, "triIndices")));
  for (const GenericStruct& l : drelk::generic_get_structs(s, "vertList"))
    out.rigid_lists.push_back({u16_at(l.raw, 0), u16_at(l.raw, 2), u16_at(l.raw, 4), u16_at(l.raw, 6)});
  out.tile_mode = s.raw.empty() ? 0 : s.raw[0];
  out.deformed = s.raw.size() > 1 && s.raw[1] != 0;
  out.vert_count = u16_at(s.raw, 2);
  out.tri_count = u16_at(s.raw, 4);
  out.base_tri_index = u16_at(s.raw, 8);
  out.base_vert_index = u16_at(s.raw, 10);
  return out;
}

std::vector<drelk::CollSurface> tosvik_coll_surfs(std::span<const GenericStruct> surfs) {
  std::vector<drelk::CollSurface> out;
  for (const GenericStruct& s : surfs) {
    drelk::CollSurface c;
    for (const GenericStruct& t : drelk::generic_get_structs(s, "collTris")) {
      std::array<float, 12> planes{};
      for (int i = 0; i < 12; ++i) planes[i] = f32_at(t.raw, 4 * i);
      // A triangle whose twelve floats yield no corners is left out, but its surface is still
      // pushed, so surfaces keep the order and number of the input.
      if (auto corners = drelk::coll_tri_corners(planes)) c.triangles.push_back(*corners);
    }
    std::tie(c.mins, c.maxs) = tosvik_bounds_at(s.raw, 8);
    // The length check covers the last byte read: offset 36 plus four bytes needs 40. A 42-byte
    // record thus gets its contents but zero surface flags.
    c.contents = s.raw.size() >= 40 ? static_cast<std::int32_t>(u32_at(s.raw, 36)) : 0;
    c.surface_flags = s.raw.size() >= 44 ? static_cast<std::int32_t>(u32_at(s.raw, 40)) : 0;
    out.push_back(std::move(c));
  }
  return out;
}

drelk::XModelAsset tosvik_convert_model(const GenericStruct& s, const TosvikZone& zone, const RefResolver& resolve) {
  drelk::XModelAsset m;
  m.name = tosvik_strip_ref_marks(drelk::generic_get_string(s, "name").value_or(std::string()));
  std::int64_t bones = scalar_int(s, "numBones"), roots = scalar_int(s, "numRootBones");
  m.num_bones = static_cast<std::uint8_t>(bones & 0xFF);
  m.num_root_bones = static_cast<std::uint8_t>(roots & 0xFF);
  // Names are indices into the zone's script strings. An index past the end adds an empty name, so
  // later names keep their bone positions.
  for (std::uint16_t k : le_u16s(tosvik_member_bytes(s, "boneNames")))
    m.bone_names.push_back(k < zone.script_strings.size() ? zone.script_strings[k] : std::string());
  m.parents = tosvik_member_bytes(s, "parentList");
  auto quats = tosvik_member_bytes(s, "quats");
  for (std::size_t at = 0; at + 8 <= quats.size(); at += 8)
    m.quats.push_back({static_cast<std::int16_t>(u16_at(quats, at)), static_cast<std::int16_t>(u16_at(quats, at + 2)),
                       static_cast<std::int16_t>(u16_at(quats, at + 4)), static_cast<std::int16_t>(u16_at(quats, at + 6))});
  // Sorrel keeps three floats per non-root bone.
  std::int64_t limit = bones - roots;
  // With 5 bones and 1 root at most 4 translations are read, even if more bytes follow.
  if (limit < 1) limit = 0;
  auto trans = tosvik_member_bytes(s, "trans");
  for (std::size_t at = 0; at + 12 <= trans.size() && static_cast<std::int64_t>(m.trans.size()) < limit; at += 12)
    m.trans.push_back({f32_at(trans, at), f32_at(trans, at + 4), f32_at(trans, at + 8)});
  auto mats = tosvik_member_bytes(s, "baseMat");
  for (std::size_t at = 0; at < mats.size(); at += 32) {
    std::span<const std::uint8_t> r(mats.data() + at, std::min<std::size_t>(32, mats.size() - at));
    if (r.size() < 32) break;
    drelk::BaseMatrix b;
    // Seven floats fill 28 of the 32 bytes; the last four are passed over.
    for (int i = 0; i < 4; ++i) b.quat[i] = f32_at(r, 4 * i);
    for (int i = 0; i < 3; ++i) b.trans[i] = f32_at(r, 16 + 4 * i);
    m.base_mats.push_back(b);
  }
  // Levels of detail and the flat surface list they index.
  auto lods = drelk::generic_get_structs(s, "lodInfo");
  // A negative count is raised to zero, since the cast to size_t below would make it huge. The
  // least of the count, the records present and 4 wins: 6 declared with 3 present gives 3.
  std::int64_t lod_count = std::max<std::int64_t>(0, scalar_int(s, "numLods"));
  std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>({lod_count, static_cast<std::int64_t>(lods.size()), 4}));
  std::vector<std::pair<std::uint16_t, std::vector<drelk::ModelSurface>>> levels;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& raw = lods[i].raw;
    drelk::ModelLod lod{raw.size() >= 4 ? f32_at(raw, 0) : 0.0f, u16_at(raw, 4), u16_at(raw, 6)};
    m.lods.push_back(lod);
    // Levels that start at the same surface share one copy. The level itself is already in m.lods,
    // so only the surfaces are skipped.
    if (std::any_of(levels.begin(), levels.end(), [&](const auto& l) { return l.first == lod.first_surf; })) continue;
    std::vector<drelk::ModelSurface> surfs;
    if (const GenericStruct* ms = drelk::generic_get_struct(lods[i], "modelSurfs"))
      for (const GenericStruct& x : drelk::generic_get_structs(*ms, "surfs")) surfs.push_back(tosvik_convert_surface(x));
    levels.emplace_back(lod.first_surf, std::move(surfs));
  }
  // The loop below only ever appends, so the levels must come in ascending order of their first
  // surface.
  std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Empty surfaces fill a gap before a level: with 2 surfaces so far and a first index of 3, one
  // is added, so that the level's index points at its own first surface.
  for (auto& [first, surfs] : levels) {
    while (m.surfaces.size() < first) m.surfaces.emplace_back();
    for (auto& x : surfs) m.surfaces.push_back(std::move(x));
  }
  for (const drelk::AssetLink& l : drelk::generic_get_items(s, "materialHandles")) m.materials.push_back({resolve(l.index)});
  m.coll_surfs = tosvik_coll_surfs(drelk::generic_get_structs(s, "collSurfs"));
  m.radius = scalar_float(s, "radius");
  std::tie(m.mins, m.maxs) = tosvik_bounds_at(s.raw, 264);
  m.contents = static_cast<std::int32_t>(scalar_int(s, "contents") & 0xFFFFFFFF);
  return m;
}

}  // namespace tosvik
