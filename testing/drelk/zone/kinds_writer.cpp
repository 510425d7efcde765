#include "testing/drelk/zone/kinds_writer.hpp"

#include <cstring>
#include <stdexcept>

namespace testing::drelk {

namespace {
template <class T>
void put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  if (at + sizeof(T) > b.size()) throw std::out_of_range("record: field past the end");
  std::memcpy(b.data() + at, &v, sizeof(T));
}
}  // namespace

Rec& Rec::u8(std::size_t at, std::uint8_t v) { put(b_, at, v); return *this; }
Rec& Rec::u16(std::size_t at, std::uint16_t v) { put(b_, at, v); return *this; }
Rec& Rec::u32(std::size_t at, std::uint32_t v) { put(b_, at, v); return *this; }
Rec& Rec::f32(std::size_t at, float v) { put(b_, at, v); return *this; }
Rec& Rec::vec3(std::size_t at, const Vec3f& v) {
  for (int k = 0; k < 3; ++k) f32(at + 4 * k, v[k]);
  return *this;
}
Rec& Rec::bytes(std::size_t at, std::span<const std::uint8_t> v) {
  if (at + v.size() > b_.size()) throw std::out_of_range("record: bytes past the end");
  if (!v.empty()) std::memcpy(b_.data() + at, v.data(), v.size());
  return *this;
}

void begin_asset(ZoneWriter& w, const Rec& header) {
  w.push_block(0);
  w.data(header.view(), 4);
  w.push_block(4);
}
void end_asset(ZoneWriter& w) {
  w.pop_block();
  w.pop_block();
}

namespace {

template <class Spec>
std::uint32_t word_of(const Nested<Spec>& n) {
  if (const auto* word = std::get_if<std::uint32_t>(&n)) return *word;
  return kInline;
}
template <class Spec, class F>
void write_nested(const Nested<Spec>& n, F&& write) {
  if (const auto* spec = std::get_if<Spec>(&n)) write(*spec);
}

template <class T>
std::span<const std::uint8_t> as_bytes(const std::vector<T>& v) {
  return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}
std::uint32_t list_word(bool present) { return present ? kInline : kNull; }

}  // namespace

TextureSpec texture(std::uint8_t semantic, Nested<ImageSpec> image, std::uint32_t name_hash) {
  TextureSpec t;
  t.semantic = semantic;
  t.image = std::move(image);
  t.name_hash = name_hash;
  return t;
}

ClipSideSpec clip_side(std::uint32_t plane, std::uint32_t material) {
  ClipSideSpec s;
  s.plane = plane;
  s.material = material;
  return s;
}

ClipBrushSpec clip_brush(const Vec3f& mins, const Vec3f& maxs, std::uint32_t first_side, std::uint32_t side_count) {
  ClipBrushSpec b;
  b.mins = mins;
  b.maxs = maxs;
  b.first_side = first_side;
  b.side_count = side_count;
  return b;
}

void write_image(ZoneWriter& w, const ImageSpec& s) {
  Rec h(36);
  h.u32(0, s.map_type)
      .u32(4, s.pixels ? (s.insert_pixels ? kInsert : kInline) : kNull)
      .u8(11, s.semantic)
      .u16(24, s.width)
      .u16(26, s.height)
      .u16(28, s.depth)
      .u8(30, s.category)
      .u32(32, kInline);
  begin_asset(w, h);
  w.string(s.name);
  if (s.pixels) {
    if (s.insert_pixels) w.insert_slot();
    w.push_block(0);
    Rec head(16);
    head.u8(0, s.pixels->level_count)
        .u8(1, s.pixels->flags)
        .u16(2, s.pixels->dimensions[0])
        .u16(4, s.pixels->dimensions[1])
        .u16(6, s.pixels->dimensions[2])
        .u32(8, s.pixels->format)
        .u32(12, static_cast<std::uint32_t>(s.pixels->data.size()));
    w.data(head.view(), 4);
    w.data(s.pixels->data, 1);
    w.pop_block();
  }
  end_asset(w);
}

namespace {
void write_shader(ZoneWriter& w, const ShaderSpec& s) {
  Rec r(16);
  r.u32(0, kInline).u32(8, s.program_inline ? kInline : kNull).u16(12, static_cast<std::uint16_t>(s.program.size() / 4));
  w.data(r.view(), 4);
  w.string(s.name);
  if (s.program_inline) w.data(s.program, 4);
}
}  // namespace

void write_technique_set(ZoneWriter& w, const TechniqueSetSpec& s) {
  Rec h(148);
  h.u32(0, kInline).u8(4, s.world_vertex_format);
  for (std::size_t t = 0; t < 34; ++t) h.u32(12 + 4 * t, s.slot_words[t]);
  for (const auto& [slot, tech] : s.techniques) h.u32(12 + 4 * slot, kInline);
  begin_asset(w, h);
  w.string(s.name);
  for (std::size_t t = 0; t < 34; ++t) {
    const TechniqueSpec* tech = nullptr;
    for (const auto& [slot, spec] : s.techniques)
      if (slot == t) tech = &spec;
    if (tech == nullptr) continue;
    Rec head(8);
    head.u32(0, kInline).u16(6, static_cast<std::uint16_t>(tech->passes.size()));
    w.data(head.view(), 4);
    std::vector<std::uint8_t> passes;
    for (const PassSpec& p : tech->passes) {
      Rec r(20);
      r.u32(0, list_word(p.vertex_decl))
          .u32(4, list_word(p.vertex_shader.has_value()))
          .u32(8, list_word(p.pixel_shader.has_value()))
          .u8(12, p.arg_counts[0])
          .u8(13, p.arg_counts[1])
          .u8(14, p.arg_counts[2])
          .u32(16, list_word(!p.args.empty()));
      passes.insert(passes.end(), r.view().begin(), r.view().end());
    }
    w.data(passes, 1);
    for (const PassSpec& p : tech->passes) {
      if (p.vertex_decl) w.data(std::vector<std::uint8_t>(100, 0), 4);
      if (p.vertex_shader) write_shader(w, *p.vertex_shader);
      if (p.pixel_shader) write_shader(w, *p.pixel_shader);
      if (p.args.empty()) continue;
      std::vector<std::uint8_t> args;
      for (const ArgSpec& a : p.args) {
        Rec r(8);
        r.u16(0, a.type).u16(2, a.dest).u32(4, a.value);
        args.insert(args.end(), r.view().begin(), r.view().end());
      }
      w.data(args, 4);
      for (const ArgSpec& a : p.args) {
        if ((a.type == 1 || a.type == 7) && (a.value == kInline || a.value == kInsert)) {
          Rec lit(16);
          for (int k = 0; k < 4; ++k) lit.f32(4 * k, a.literal[k]);
          w.data(lit.view(), 4);
        }
      }
    }
    w.string(tech->name);
  }
  end_asset(w);
}

MaterialWritten write_material(ZoneWriter& w, const MaterialSpec& s) {
  Rec h(80);
  const auto tex_count =
      static_cast<std::uint8_t>(s.textures_word ? s.texture_count : static_cast<std::uint8_t>(s.textures.size()));
  h.u32(0, kInline)
      .u8(4, s.game_flags)
      .u8(5, s.sort_key)
      .u32(16, s.surface_type_bits)
      .u8(58, tex_count)
      .u8(59, static_cast<std::uint8_t>(s.constants.size()))
      .u8(60, static_cast<std::uint8_t>(s.state_bits.size()))
      .u8(61, s.state_flags)
      .u8(62, s.camera_region)
      .u32(64, word_of(s.technique_set))
      .u32(68, s.textures_word ? *s.textures_word : list_word(!s.textures.empty()))
      .u32(72, list_word(!s.constants.empty()))
      .u32(76, list_word(!s.state_bits.empty()));
  MaterialWritten out;
  begin_asset(w, h);
  w.string(s.name);
  write_nested(s.technique_set, [&](const TechniqueSetSpec& t) { write_technique_set(w, t); });
  if (!s.textures_word && !s.textures.empty()) {
    std::vector<std::uint8_t> table;
    for (const TextureSpec& t : s.textures) {
      Rec r(12);
      std::uint32_t word = t.semantic == 11 ? (t.water ? kInline : kNull) : word_of(t.image);
      r.u32(0, t.name_hash).u8(4, t.name_start).u8(5, t.name_end).u8(6, t.sampler_state).u8(7, t.semantic).u32(8, word);
      table.insert(table.end(), r.view().begin(), r.view().end());
    }
    out.texture_table = w.data(table, 4);
    for (const TextureSpec& t : s.textures) {
      if (t.semantic == 11) {
        if (!t.water) continue;
        const WaterSpec& ws = *t.water;
        Rec r(68);
        r.u32(4, list_word(ws.tables_inline)).u32(8, list_word(ws.tables_inline)).i32(12, ws.m).i32(16, ws.n);
        r.u32(64, word_of(ws.image));
        w.data(r.view(), 4);
        const std::size_t cells = ws.m > 0 && ws.n > 0 ? std::size_t(ws.m) * std::size_t(ws.n) : 0;
        if (ws.tables_inline) {
          w.data(std::vector<std::uint8_t>(cells * 8, 0), 4);
          w.data(std::vector<std::uint8_t>(cells * 4, 0), 4);
        }
        write_nested(ws.image, [&](const ImageSpec& i) { write_image(w, i); });
      } else {
        write_nested(t.image, [&](const ImageSpec& i) { write_image(w, i); });
      }
    }
  }
  if (!s.constants.empty()) {
    std::vector<std::uint8_t> consts;
    for (const ConstantSpec& c : s.constants) {
      Rec r(32);
      r.u32(0, c.name_hash);
      std::vector<std::uint8_t> name(c.name.begin(), c.name.end());
      name.resize(std::min<std::size_t>(name.size(), 12));
      r.bytes(4, name);
      for (int k = 0; k < 4; ++k) r.f32(16 + 4 * k, c.literal[k]);
      consts.insert(consts.end(), r.view().begin(), r.view().end());
    }
    w.data(consts, 16);
  }
  if (!s.state_bits.empty()) {
    std::vector<std::uint8_t> bits;
    for (auto [a, b] : s.state_bits) {
      Rec r(8);
      r.u32(0, a).u32(4, b);
      bits.insert(bits.end(), r.view().begin(), r.view().end());
    }
    w.data(bits, 4);
  }
  end_asset(w);
  return out;
}

void write_model(ZoneWriter& w, const ModelSpec& s) {
  Rec h(220);
  const auto surf_count = static_cast<std::uint8_t>(s.surfaces.size());
  h.u32(0, kInline)
      .u8(4, s.num_bones)
      .u8(5, s.num_root_bones)
      .u8(6, surf_count)
      .u32(8, list_word(!s.bone_names.empty()))
      .u32(12, list_word(!s.parents.empty()))
      .u32(16, list_word(!s.quats.empty()))
      .u32(20, list_word(!s.trans.empty()))
      .u32(28, list_word(!s.base_mats.empty()))
      .u32(32, list_word(!s.surfaces.empty()))
      .u32(36, list_word(!s.materials.empty()))
      .u32(152, list_word(!s.coll_surfs.empty()))
      .i32(156, static_cast<std::int32_t>(s.coll_surfs.size()))
      .i32(160, s.contents)
      .u32(164, list_word(s.bone_info))
      .u32(212, list_word(s.phys_preset.has_value()))
      .u32(216, list_word(s.phys_brush_sides > 0))
      .f32(168, s.radius)
      .vec3(172, s.mins)
      .vec3(184, s.maxs);
  for (std::size_t i = 0; i < s.lods.size() && i < 4; ++i)
    h.f32(40 + 28 * i, s.lods[i].dist).u16(44 + 28 * i, s.lods[i].surf_count).u16(46 + 28 * i, s.lods[i].first_surf);
  h.u16(196, s.lod_count_override != 0xFFFF ? s.lod_count_override : static_cast<std::uint16_t>(s.lods.size()));
  begin_asset(w, h);
  w.string(s.name);
  if (!s.bone_names.empty()) w.data(as_bytes(s.bone_names), 2);
  if (!s.parents.empty()) w.data(s.parents, 1);
  if (!s.quats.empty()) w.data(as_bytes(s.quats), 2);
  if (!s.trans.empty()) {
    std::vector<std::uint8_t> t;
    for (const Vec3f& v : s.trans) {
      Rec r(16);
      r.vec3(0, v);
      t.insert(t.end(), r.view().begin(), r.view().end());
    }
    w.data(t, 4);
  }
  if (!s.base_mats.empty()) {
    std::vector<std::uint8_t> m;
    for (const auto& b : s.base_mats) {
      Rec r(32);
      for (int k = 0; k < 4; ++k) r.f32(4 * k, b.quat[k]);
      r.vec3(16, b.trans);
      m.insert(m.end(), r.view().begin(), r.view().end());
    }
    w.data(m, 4);
  }
  if (!s.surfaces.empty()) {
    std::vector<std::uint8_t> recs;
    for (const SurfaceSpec& surf : s.surfaces) {
      Rec r(56);
      r.u8(0, surf.tile_mode)
          .u8(1, surf.deformed ? 1 : 0)
          .u16(2, static_cast<std::uint16_t>(surf.vertices.size()))
          .u16(4, static_cast<std::uint16_t>(surf.triangles.size()))
          .u16(8, surf.base_tri_index)
          .u16(10, surf.base_vert_index)
          .u32(12, list_word(!surf.triangles.empty()))
          .u32(24, list_word(!surf.blend_data.empty()))
          .u32(28, list_word(!surf.vertices.empty()))
          .u32(32, static_cast<std::uint32_t>(surf.rigid_lists.size()))
          .u32(36, list_word(!surf.rigid_lists.empty()));
      for (int k = 0; k < 4; ++k) r.u16(16 + 2 * k, static_cast<std::uint16_t>(surf.blend_counts[k]));
      recs.insert(recs.end(), r.view().begin(), r.view().end());
    }
    w.data(recs, 4);
    for (const SurfaceSpec& surf : s.surfaces) {
      if (!surf.blend_data.empty()) w.data(as_bytes(surf.blend_data), 2);
      if (!surf.vertices.empty()) {
        w.push_block(7);
        w.data(as_bytes(surf.vertices), 16);
        w.pop_block();
      }
      if (!surf.rigid_lists.empty()) {
        std::vector<std::uint8_t> lists;
        for (const auto& l : surf.rigid_lists) {
          Rec r(12);
          r.u16(0, l.bone_offset).u16(2, l.vert_count).u16(4, l.tri_offset).u16(6, l.tri_count);
          lists.insert(lists.end(), r.view().begin(), r.view().end());
        }
        w.data(lists, 4);
      }
      if (!surf.triangles.empty()) {
        w.push_block(8);
        w.data(as_bytes(surf.triangles), 16);
        w.pop_block();
      }
    }
  }
  if (!s.materials.empty()) {
    std::vector<std::uint8_t> words;
    for (const auto& m : s.materials) {
      Rec r(4);
      r.u32(0, word_of(m));
      words.insert(words.end(), r.view().begin(), r.view().end());
    }
    w.data(words, 4);
    for (const auto& m : s.materials) write_nested(m, [&](const MaterialSpec& spec) { write_material(w, spec); });
  }
  if (!s.coll_surfs.empty()) {
    std::vector<std::uint8_t> recs;
    for (const CollSurfaceSpec& c : s.coll_surfs) {
      Rec r(44);
      r.u32(0, list_word(!c.triangles.empty()))
          .i32(4, static_cast<std::int32_t>(c.triangles.size()))
          .vec3(8, c.mins)
          .vec3(20, c.maxs)
          .i32(36, c.contents)
          .i32(40, c.surface_flags);
      recs.insert(recs.end(), r.view().begin(), r.view().end());
    }
    w.data(recs, 4);
    for (const CollSurfaceSpec& c : s.coll_surfs)
      if (!c.triangles.empty()) w.data(as_bytes(c.triangles), 4);
  }
  if (s.bone_info) w.data(std::vector<std::uint8_t>(40ull * s.num_bones, 0), 4);
  if (s.phys_preset) {
    Rec p(44);
    p.u32(0, kInline).f32(8, 10.0f);
    begin_asset(w, p);
    w.string(*s.phys_preset);
    end_asset(w);
  }
  if (s.phys_brush_sides > 0) {
    Rec list(44);
    list.u32(0, 1).u32(4, kInline);
    w.data(list.view(), 4);
    Rec geom(68);
    geom.u32(0, kInline);
    w.data(geom.view(), 4);
    Rec brush(80);
    brush.u32(28, s.phys_brush_sides).u32(32, kInline).u32(48, kInline).i32(72, static_cast<std::int32_t>(s.phys_edges));
    brush.u32(76, kInline);
    w.data(brush.view(), 4);
    std::vector<std::uint8_t> sides;
    for (std::uint32_t i = 0; i < s.phys_brush_sides; ++i) {
      Rec side(12);
      side.u32(0, kInline);
      sides.insert(sides.end(), side.view().begin(), side.view().end());
    }
    w.data(sides, 4);
    for (std::uint32_t i = 0; i < s.phys_brush_sides; ++i) w.data(std::vector<std::uint8_t>(20, 0), 4);
    w.data(std::vector<std::uint8_t>(s.phys_edges, 0), 1);
    w.data(std::vector<std::uint8_t>(20ull * s.phys_brush_sides, 0), 4);
  }
  end_asset(w);
}

ClipMapWritten write_clip_map(ZoneWriter& w, const ClipMapSpec& s) {
  Rec h(284);
  h.u32(0, kInline)
      .i32(8, static_cast<std::int32_t>(s.planes.size()))
      .u32(12, s.planes_null ? kNull : list_word(!s.planes.empty()))
      .u32(24, static_cast<std::uint32_t>(s.materials.size()))
      .u32(28, list_word(!s.materials.empty()))
      .u32(32, static_cast<std::uint32_t>(s.sides.size()))
      .u32(36, list_word(!s.sides.empty()))
      .u32(64, static_cast<std::uint32_t>(s.leaf_brush_nodes.size()))
      .u32(68, list_word(!s.leaf_brush_nodes.empty()))
      .u32(88, static_cast<std::uint32_t>(s.verts.size()))
      .u32(92, list_word(!s.verts.empty()))
      .i32(96, static_cast<std::int32_t>(s.tri_indices.size() / 3))
      .u32(100, list_word(!s.tri_indices.empty()))
      .u32(132, static_cast<std::uint32_t>(s.submodels.size()))
      .u32(136, list_word(!s.submodels.empty()))
      .u16(140, static_cast<std::uint16_t>(s.brushes.size()))
      .u32(144, list_word(!s.brushes.empty()))
      .u32(164, list_word(s.map_ents.has_value()));
  begin_asset(w, h);
  w.string(s.name);
  std::uint32_t planes_at = 0;
  if (!s.planes.empty() && !s.planes_null) {
    std::vector<std::uint8_t> b;
    for (const auto& p : s.planes) {
      Rec r(20);
      r.vec3(0, p.normal).f32(12, p.dist);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    planes_at = w.data(b, 4);
  }
  if (!s.materials.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& m : s.materials) {
      Rec r(72);
      std::vector<std::uint8_t> name(m.name.begin(), m.name.end());
      name.resize(std::min<std::size_t>(name.size(), 64));
      r.bytes(0, name).i32(64, m.surface_flags).i32(68, m.content_flags);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
  }
  std::uint32_t sides_at = 0;
  if (!s.sides.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& side : s.sides) {
      Rec r(12);
      r.u32(0, side.plane_word ? *side.plane_word : ref(planes_at + 20 * side.plane)).u32(4, side.material);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    sides_at = w.data(b, 4);
  }
  if (!s.leaf_brush_nodes.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& n : s.leaf_brush_nodes) {
      Rec r(20);
      r.u16(2, static_cast<std::uint16_t>(n.brushes.size())).u32(8, list_word(!n.brushes.empty()));
      r.u16(16, n.children[0]).u16(18, n.children[1]);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
    for (const auto& n : s.leaf_brush_nodes)
      if (!n.brushes.empty()) w.data(as_bytes(n.brushes), 2);
  }
  if (!s.verts.empty()) w.data(as_bytes(s.verts), 4);
  if (!s.tri_indices.empty()) w.data(as_bytes(s.tri_indices), 2);
  if (!s.submodels.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& m : s.submodels) {
      Rec r(72);
      r.vec3(0, m.mins).vec3(12, m.maxs).f32(24, m.radius).i32(64, m.leaf_brush_node);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
  }
  if (!s.brushes.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& br : s.brushes) {
      Rec r(80);
      std::uint32_t word = br.side_word ? *br.side_word : (br.side_count ? ref(sides_at + 12 * br.first_side) : kNull);
      r.vec3(0, br.mins).i32(12, br.contents).vec3(16, br.maxs).u32(28, br.side_count).u32(32, word);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 16);
  }
  if (s.map_ents) write_map_ents(w, s.map_ents->first, s.map_ents->second);
  end_asset(w);
  return {planes_at, sides_at};
}

void write_world(ZoneWriter& w, const WorldSpec& s) {
  Rec h(732);
  h.u32(0, kInline)
      .u32(4, kInline)
      .i32(16, static_cast<std::int32_t>(s.indices.size()))
      .u32(20, list_word(!s.indices.empty()))
      .i32(24, static_cast<std::int32_t>(s.surfaces.size()))
      .u32(48, static_cast<std::uint32_t>(s.vertices.size()))
      .u32(40, list_word(s.sky_image.has_value()))
      .u32(52, list_word(!s.vertices.empty()))
      .f32(136, 1.0f)
      .vec3(160, s.sun_color)
      .vec3(188, s.sun_angles)
      .vec3(204, s.sun_color)
      .u32(228, static_cast<std::uint32_t>(s.probes.size()))
      .u32(232, list_word(!s.probes.empty()))
      .i32(264, static_cast<std::int32_t>(s.lightmaps.size()))
      .u32(268, list_word(!s.lightmaps.empty()))
      .i32(336, static_cast<std::int32_t>(s.models.size()))
      .u32(340, list_word(!s.models.empty()))
      .vec3(344, s.mins)
      .vec3(356, s.maxs)
      .i32(372, static_cast<std::int32_t>(s.materials.size()))
      .u32(376, list_word(!s.materials.empty()))
      .u32(596, static_cast<std::uint32_t>(s.surfaces.size()))
      .u32(660, list_word(!s.surfaces.empty()));
  if (!s.portal_cell_words.empty()) h.i32(240, 1).u32(260, kInline);
  if (s.light_grid) {
    const auto& g = *s.light_grid;
    for (int k = 0; k < 3; ++k) h.u16(280 + 2 * k, g.mins[k]).u16(286 + 2 * k, g.maxs[k]);
    h.u32(292, g.row_axis).u32(296, g.col_axis);
    h.u32(300, list_word(!g.row_data_start.empty()));
    h.u32(304, static_cast<std::uint32_t>(g.raw_row_data.size())).u32(308, list_word(!g.raw_row_data.empty()));
    h.u32(312, static_cast<std::uint32_t>(g.entries.size())).u32(316, list_word(!g.entries.empty()));
    h.u32(320, static_cast<std::uint32_t>(g.colors.size())).u32(324, list_word(!g.colors.empty()));
  }
  if (!s.static_models.empty())
    h.u32(580, static_cast<std::uint32_t>(s.static_models.size())).u32(668, kInline);
  std::vector<std::uint8_t> sun(s.sun_name.begin(), s.sun_name.end());
  sun.resize(std::min<std::size_t>(sun.size(), 63));
  h.bytes(72, sun);
  begin_asset(w, h);
  w.string(s.name);
  w.string(s.base_name);
  if (!s.indices.empty()) w.data(as_bytes(s.indices), 2);
  if (s.sky_image) write_image(w, *s.sky_image);
  if (!s.probes.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& [image, origin] : s.probes) {
      Rec r(16);
      r.vec3(0, origin).u32(12, kInline);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
    for (const auto& [image, origin] : s.probes) write_image(w, image);
  }
  if (!s.portal_cell_words.empty()) {
    Rec cell(56);
    cell.i32(32, static_cast<std::int32_t>(s.portal_cell_words.size())).u32(36, kInline);
    w.data(cell.view(), 4);
    std::vector<std::uint8_t> b;
    for (std::uint32_t word : s.portal_cell_words) {
      Rec r(68);
      r.u32(32, word).u32(36, kInline).u8(40, 1);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
    for (std::size_t i = 0; i < s.portal_cell_words.size(); ++i) w.data(std::vector<std::uint8_t>(12, 0), 4);
  }
  if (!s.lightmaps.empty()) {
    std::vector<std::uint8_t> b(8 * s.lightmaps.size(), 0xFF);
    w.data(b, 4);
    for (const auto& [primary, secondary] : s.lightmaps) {
      write_image(w, primary);
      write_image(w, secondary);
    }
  }
  if (s.light_grid) {
    const auto& g = *s.light_grid;
    if (!g.row_data_start.empty()) w.data(as_bytes(g.row_data_start), 2);
    if (!g.raw_row_data.empty()) w.data(g.raw_row_data, 1);
    if (!g.entries.empty()) w.data(as_bytes(g.entries), 4);
    if (!g.colors.empty()) w.data(as_bytes(g.colors), 4);
  }
  if (!s.models.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& m : s.models) {
      Rec r(56);
      r.vec3(24, m.mins).vec3(36, m.maxs).u16(48, m.surface_count).u16(50, m.first_surface);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
  }
  // Every material is written into the material memory; surfaces name its slots.
  std::uint32_t memory_at = 0;
  if (!s.materials.empty()) {
    std::vector<std::uint8_t> b;
    for (std::size_t i = 0; i < s.materials.size(); ++i) {
      Rec r(8);
      r.u32(0, kInline);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    memory_at = w.data(b, 4);
    for (const MaterialSpec& m : s.materials) write_material(w, m);
  }
  if (!s.vertices.empty()) w.data(as_bytes(s.vertices), 4);
  if (!s.surfaces.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& surf : s.surfaces) {
      Rec r(48);
      const std::uint32_t word =
          surf.material < s.materials.size() ? ref(memory_at + 8 * static_cast<std::uint32_t>(surf.material)) : kNull;
      r.i32(4, surf.first_vertex)
          .u16(8, surf.vertex_count)
          .u16(10, surf.tri_count)
          .i32(12, surf.base_index)
          .u32(16, word)
          .u8(20, surf.lightmap_index)
          .u8(21, surf.reflection_probe_index)
          .u8(22, surf.primary_light_index)
          .u8(23, surf.flags)
          .vec3(24, surf.mins)
          .vec3(36, surf.maxs);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
  }
  if (!s.static_models.empty()) {
    std::vector<std::uint8_t> b;
    for (const auto& [model, origin] : s.static_models) {
      Rec r(76);
      r.f32(0, 10000.0f).vec3(4, origin).f32(16, 1).f32(32, 1).f32(48, 1).f32(52, 1).u32(56, kInline);
      b.insert(b.end(), r.view().begin(), r.view().end());
    }
    w.data(b, 4);
    for (const auto& [model, origin] : s.static_models) write_model(w, model);
  }
  end_asset(w);
}

}  // namespace testing::drelk
