/*
 * Builds the bytes of technique sets, animations and models by appending to a Stream, never going
 * back to patch a field. A struct gets kInline in the pointer words whose data follows and 0 in
 * the others, and the data is then appended in reading order. The condition behind a pointer word
 * and the one behind its data must agree, or a reader loses its place from there on. Passes and
 * surfaces have separate struct and data helpers so that an array of structs stays contiguous.
 * Counts are narrowed to their field widths, so lists must fit them.
 */
#include "testing/ulkor/asset_writer.hpp"

#include <cstring>

namespace testing {
namespace {

// pass_data asks this twice, for the argument's word and again for its floats, so both loops pick
// the same arguments.
bool literal(const ShaderArgSpec& a) { return a.type == 1 || a.type == 7; }

// A shader's struct (name pointer, the program's unused pointer, program
// pointer, its word count, the renderer flag), then its name and program.
void shader(Stream& s, const std::string& name, const std::vector<std::uint32_t>& program) {
  s.u32(kInline).u32(0).u32(program.empty() ? 0 : kInline).u16(static_cast<std::uint16_t>(program.size())).u16(0);
  s.str(name);
  for (std::uint32_t w : program) s.u32(w);
}

void pass_struct(Stream& s, const PassSpec& p) {
  // Three arguments with per_prim_args 1 and per_obj_args 1 leave 3 - 1 - 1 = 1 stable. The two
  // counts must not add up to more than args.size(), or the difference wraps.
  const auto stable = static_cast<std::uint8_t>(p.args.size() - p.per_prim_args - p.per_obj_args);
  s.u32(0).u32(p.vertex_shader ? kInline : 0).u32(p.pixel_shader ? kInline : 0);
  s.u8(p.per_prim_args).u8(p.per_obj_args).u8(stable).u8(0);
  s.u32(p.args.empty() ? 0 : kInline);
}

void pass_data(Stream& s, const PassSpec& p) {
  if (p.vertex_shader) shader(s, *p.vertex_shader, p.vertex_program);
  if (p.pixel_shader) shader(s, *p.pixel_shader, p.pixel_program);
  // All the 8-byte argument records come first, then 16 bytes of floats per literal in the same
  // order. A literal's own `value` is not written.
  for (const auto& a : p.args) s.u16(a.type).u16(a.dest).u32(literal(a) ? kInline : a.value);
  for (const auto& a : p.args)
    if (literal(a))
      for (float f : a.literal) s.f32(f);
}

// 255 frames still take byte indices, 256 take 16-bit ones. Track keys and the animation's own
// indices share this test, which keeps their widths in step.
bool small_indices(std::uint16_t frames) { return frames < 256; }

}  // namespace

std::uint32_t technique_slots(OptionalGame game) { return game == OptionalGame::Ostvald ? 59 : 130; }

Stream technique_set_with(OptionalGame game, std::string_view name, const std::vector<TechniqueSpec>& techniques) {
  const std::uint32_t slots = technique_slots(game);
  std::vector<const TechniqueSpec*> by_slot(slots, nullptr);
  // at() throws std::out_of_range for a slot the game lacks, such as 59 in Ostvald, and the later
  // of two techniques naming one slot wins. The addresses point into the caller's vector, so the
  // loop has to bind by reference.
  for (const auto& t : techniques) by_slot.at(t.slot) = &t;
  Stream s;
  s.u32(kInline).u8(0).zeros(3).u32(0);
  for (const TechniqueSpec* t : by_slot) s.u32(t ? kInline : 0);
  s.str(name);
  // Bodies follow the slot order of the pointer words above, not the order of `techniques`: given
  // slots 7 and 2, slot 2 is written first.
  for (const TechniqueSpec* t : by_slot) {
    if (!t) continue;
    // The technique with its passes in place, then each pass's data, then its name.
    s.u32(kInline).u16(t->flags).u16(static_cast<std::uint16_t>(t->passes.size()));
    for (const auto& p : t->passes) pass_struct(s, p);
    for (const auto& p : t->passes) pass_data(s, p);
    s.str(t->name);
  }
  return s;
}

std::vector<std::uint8_t> anim_track_struct(bool translation, const AnimTrackSpec& track, std::uint16_t frames) {
  Stream s;
  s.u16(track.size).u8(translation && track.small ? 1 : 0).u8(0);
  if (track.size == 0) {
    // One key in place: a translation's three floats, a rotation's two values.
    if (translation) s.f32(1.5f).f32(-2.0f).f32(4.0f);
    else s.u16(0x1234).u16(0x7FFF);
    return s.bytes;
  }
  // Rotations carry no range, so their indices start at byte 8 of the struct and those of
  // translations at byte 32.
  if (translation) {
    s.f32(-8).f32(-4).f32(0).f32(16).f32(8).f32(2);  // mins, size
  }
  s.u32(kInline);
  // A size of 3 writes four indices: 0, 2, 4, 6 as bytes, or 300, 302, 304, 306, which need the
  // 16-bit form. The byte form stays increasing up to a size of 127 (2 * 127 = 254).
  for (std::uint32_t k = 0; k <= track.size; ++k) {
    if (small_indices(frames)) s.u8(static_cast<std::uint8_t>(2 * k));
    else s.u16(static_cast<std::uint16_t>(300 + 2 * k));
  }
  return s.bytes;
}

std::vector<std::uint8_t> anim_track_frames(bool translation, const AnimTrackSpec& track) {
  Stream s;
  // The single key already sits in the struct, so xanim_parts can append this result without
  // testing the size.
  if (track.size == 0) return {};
  for (std::uint32_t k = 0; k <= track.size; ++k) {
    if (!translation) s.u16(static_cast<std::uint16_t>(100 + k)).u16(static_cast<std::uint16_t>(200 + k));
    else if (track.small)
      s.u8(static_cast<std::uint8_t>(k)).u8(static_cast<std::uint8_t>(k + 1)).u8(static_cast<std::uint8_t>(k + 2));
    else
      s.u16(static_cast<std::uint16_t>(1000 + k))
          .u16(static_cast<std::uint16_t>(2000 + k))
          .u16(static_cast<std::uint16_t>(3000 + k));
  }
  return s.bytes;
}

// The header takes 88 bytes for Ostvald and 104 for Grenmark; the 16 extra come from the three
// Grenmark branches, which add 6, 2 and 8.
Stream xanim_parts(OptionalGame game, const AnimSpec& a) {
  const bool delta = a.trans || a.quat;
  Stream s;
  s.u32(kInline);
  s.u16(static_cast<std::uint16_t>(a.data_byte.size())).u16(static_cast<std::uint16_t>(a.data_short.size()));
  s.u16(static_cast<std::uint16_t>(a.data_int.size())).u16(0).u16(0).u16(a.frames);
  s.u8(1).u8(delta ? 1 : 0);                                 // looping, delta
  if (game == OptionalGame::Grenmark) s.u8(0).u8(0).u32(0);  // grip, streamable, streamed size
  for (int i = 0; i < 9; ++i) s.u8(0);
  s.u8(static_cast<std::uint8_t>(a.bone_names.size()));  // boneCount[9]: every bone
  s.u8(static_cast<std::uint8_t>(a.notes.size())).u8(0).u8(0).u8(0);
  if (game == OptionalGame::Grenmark) s.zeros(2);  // to the counts at 40
  // With 60 frames the last float is 30 / 60 = 0.5; a.frames must not be 0 if it is to be finite.
  s.u32(0).u32(static_cast<std::uint32_t>(a.indices.size())).f32(30).f32(30.0f / a.frames);
  if (game == OptionalGame::Grenmark) s.f32(0).f32(0);  // primed length, loop entry
  s.u32(a.bone_names.empty() ? 0 : kInline);
  s.u32(a.data_byte.empty() ? 0 : kInline).u32(a.data_short.empty() ? 0 : kInline);
  s.u32(a.data_int.empty() ? 0 : kInline).u32(0).u32(0).u32(0);
  s.u32(a.indices.empty() ? 0 : kInline).u32(a.notes.empty() ? 0 : kInline).u32(delta ? kInline : 0);
  // Reading order: name, names, notes, delta part, data, indices.
  s.str(a.name);
  for (std::uint16_t n : a.bone_names) s.u16(n);
  for (const auto& [n, t] : a.notes) s.u16(n).u16(0).f32(t);
  // Both pointer words precede either track. Each track's indices are part of its struct bytes, so
  // its frames come straight after them.
  if (delta) {
    s.u32(a.trans ? kInline : 0).u32(a.quat ? kInline : 0);
    if (a.trans) s.raw(anim_track_struct(true, *a.trans, a.frames)).raw(anim_track_frames(true, *a.trans));
    if (a.quat) s.raw(anim_track_struct(false, *a.quat, a.frames)).raw(anim_track_frames(false, *a.quat));
  }
  s.raw(a.data_byte);
  for (std::uint16_t v : a.data_short) s.u16(v);
  for (std::uint32_t v : a.data_int) s.u32(v);
  for (std::uint16_t v : a.indices) {
    // The value is cut to its low byte, so an animation below 256 frames needs indices below 256
    // as well.
    if (small_indices(a.frames)) s.u8(static_cast<std::uint8_t>(v));
    else s.u16(v);
  }
  return s;
}

// Takes 56 bytes. The pointer words run triangles, blend data, vertices, rigid lists, while
// model_surface_data puts the triangles last; the two orders are independent and must not be
// aligned with each other.
void model_surface_struct(Stream& s, const ModelSurfaceSpec& f) {
  s.u8(f.tile_mode).u8(0).u16(static_cast<std::uint16_t>(f.vertices.size()));
  s.u16(static_cast<std::uint16_t>(f.triangles.size())).u8(0).u8(0);
  s.u16(f.base_tri_index).u16(f.base_vert_index);
  s.u32(f.triangles.empty() ? 0 : kInline);
  for (std::int16_t c : f.blend_counts) s.u16(static_cast<std::uint16_t>(c));
  s.u32(f.blend_data.empty() ? 0 : kInline);
  s.u32(f.vertices.empty() ? 0 : kInline);
  s.u32(static_cast<std::uint32_t>(f.rigid_lists.size())).u32(f.rigid_lists.empty() ? 0 : kInline);
  s.zeros(16);  // part bits
}

void model_surface_data(Stream& s, const ModelSurfaceSpec& f) {
  for (std::uint16_t v : f.blend_data) s.u16(v);
  for (const drelk::PackedVertex& v : f.vertices) {
    std::vector<std::uint8_t> b(32);
    // Copies the in-memory form, so the file bytes follow the layout of drelk::PackedVertex, which
    // has to span 32 bytes.
    std::memcpy(b.data(), &v, 32);
    s.raw(b);
  }
  for (const auto& l : f.rigid_lists) s.u16(l[0]).u16(l[1]).u16(l[2]).u16(l[3]).u32(0);
  for (const auto& t : f.triangles) s.u16(t[0]).u16(t[1]).u16(t[2]);
}

Stream ostvald_model(const OstvaldModelSpec& m) {
  Stream s;
  const auto n = static_cast<std::uint8_t>(m.surfaces.size());
  s.u32(kInline).u8(m.num_bones).u8(m.num_root_bones).u8(n).u8(0);
  s.u32(m.bone_names.empty() ? 0 : kInline).u32(m.parents.empty() ? 0 : kInline);
  s.u32(m.quats.empty() ? 0 : kInline).u32(m.trans.empty() ? 0 : kInline).u32(0);
  s.u32(m.num_bones ? kInline : 0).u32(n ? kInline : 0).u32(n ? kInline : 0);  // base matrices, surfaces, materials
  // Four levels are written whatever m.lods holds, since the fields after them sit at fixed
  // offsets; the unused ones get default values.
  for (std::size_t k = 0; k < 4; ++k) {                                        // levels of detail
    const ModelLodSpec lod = k < m.lods.size() ? m.lods[k] : ModelLodSpec{};
    s.f32(lod.distance).u16(lod.surface_count).u16(lod.first_surface).zeros(20);
  }
  s.u32(0).u32(0).u32(0).u32(0).f32(m.radius);  // collision surfaces, contents, bone info
  for (float f : m.mins) s.f32(f);
  for (float f : m.maxs) s.f32(f);
  s.u16(static_cast<std::uint16_t>(m.lods.size())).u16(0).zeros(12);  // lods, collision lod, unread
  s.u32(0).u32(0).zeros(8);                                           // physics preset and geometry, to 228 bytes
  s.str(m.name);
  for (std::uint16_t b : m.bone_names) s.u16(b);
  s.raw(m.parents);
  for (const auto& q : m.quats)
    for (std::int16_t v : q) s.u16(static_cast<std::uint16_t>(v));
  for (const auto& t : m.trans) s.f32(t[0]).f32(t[1]).f32(t[2]).f32(0);
  // num_bones, not base_mats.size(), sets how many matrices are written, matching the pointer word
  // above. Each takes 32 bytes: four rotation floats, three of translation and a closing 1.
  for (std::uint32_t b = 0; b < m.num_bones; ++b) {
    const drelk::BaseMatrix mat = b < m.base_mats.size() ? m.base_mats[b] : drelk::BaseMatrix{{0, 0, 0, 1}, {0, 0, 0}};
    for (float f : mat.quat) s.f32(f);
    for (float f : mat.trans) s.f32(f);
    s.f32(1);
  }
  for (const auto& f : m.surfaces) model_surface_struct(s, f);
  for (const auto& f : m.surfaces) model_surface_data(s, f);
  // Three surfaces with two materials give the words kInline, kInline, 0 and then two materials.
  // Materials beyond the surface count are left out.
  for (std::size_t i = 0; i < n; ++i) s.u32(i < m.materials.size() ? kInline : 0);
  for (std::size_t i = 0; i < n && i < m.materials.size(); ++i) s.append(material(m.materials[i]));
  return s;
}

}  // namespace testing
