/*
 * Serialises asset specs into the byte order a zone reader walks. A struct comes first, with
 * kInline in each pointer word whose target follows in the stream and zero or a given word
 * elsewhere; the targets then follow in reading order. Nested assets reuse the same functions: a
 * model appends materials, and a material appends its technique set and images. Since nothing
 * records offsets, a pointer word and its data must be changed together.
 */
#include "testing/peskar/kinds_writer.hpp"

namespace testing {

Stream grenmark_image(const GrenmarkImageSpec& spec) {
  Stream s;
  // Without a load definition this word is zero and the stream ends after the name.
  s.u32(spec.with_load_def ? kInline : 0);
  s.u8(spec.map_type).u8(spec.semantic).u8(spec.category).u8(0);
  s.u32(0);  // card memory
  s.u16(spec.width).u16(spec.height).u16(spec.depth).u8(0).zeros(5);
  s.u32(0).u32(0);  // loaded size, skipped mip levels
  s.u32(kInline);
  s.str(spec.name);  // the name is read before the texture
  if (spec.with_load_def) {
    s.u8(spec.levels).u8(spec.flags).u16(0);
    s.u32(spec.format).u32(static_cast<std::uint32_t>(spec.pixels.size()));
    s.raw(spec.pixels);
  }
  return s;
}

Stream grenmark_technique_set(std::string_view name, std::uint8_t world_vertex_format) {
  Stream s;
  s.u32(kInline).u8(world_vertex_format).zeros(3).u32(0);
  // The 130 slots stay zero, so the set has a name but no techniques.
  for (int i = 0; i < 130; ++i) s.u32(0);
  s.str(name);
  return s;
}

Stream grenmark_material(const GrenmarkMaterialSpec& m) {
  Stream s;
  // MaterialInfo: name, flags, sort key, atlas, draw surface, surface bits, hash index.
  s.u32(kInline).u8(m.game_flags).u8(m.sort_key).u8(0).u8(0).zeros(8).u32(m.surface_type_bits).u16(0).u16(0);
  // The table has a fixed 130 bytes: a shorter list is padded with zeros, and a longer one is cut.
  for (std::size_t i = 0; i < 130; ++i) s.u8(i < m.state_bits_entry.size() ? m.state_bits_entry[i] : 0);
  // Each count is a single byte, so a list may hold at most 255 entries.
  s.u8(static_cast<std::uint8_t>(m.textures.size()))
      .u8(static_cast<std::uint8_t>(m.constants.size()))
      .u8(static_cast<std::uint8_t>(m.state_bits.size()))
      .u8(m.state_flags)
      .u8(m.camera_region)
      .u8(0);
  s.u32(m.technique_set ? kInline : m.technique_word);
  s.u32(m.textures.empty() ? 0 : kInline).u32(m.constants.empty() ? 0 : kInline).u32(m.state_bits.empty() ? 0 : kInline);
  s.str(m.name);
  if (m.technique_set) s.append(grenmark_technique_set(*m.technique_set, 0));
  // The whole texture array precedes the images it names. With an inline image on the first
  // texture and a pointer word on the second, the stream holds both structs, then the one image.
  for (const auto& t : m.textures) {
    s.u32(t.name_hash).u8(t.name_start).u8(t.name_end).u8(t.sampler).u8(t.semantic);
    s.u32(t.image ? kInline : t.image_word);
  }
  for (const auto& t : m.textures)
    if (t.image) s.append(grenmark_image(*t.image));
  for (const auto& [name, lit] : m.constants) {
    s.u32(0x1234).fixed(name, 12);
    for (float f : lit) s.f32(f);
  }
  for (const auto& b : m.state_bits) s.u32(b[0]).u32(b[1]);
  return s;
}

Stream grenmark_model(const GrenmarkModelSpec& m) {
  Stream s;
  const auto n = static_cast<std::uint8_t>(m.surfaces.size());
  s.u32(kInline).u8(m.num_bones).u8(m.num_root_bones).u8(n).u8(0);
  // The words depend on whether the lists are empty, while the bone counts above come straight
  // from the spec, so the caller keeps the two in step.
  s.u32(m.bone_names.empty() ? 0 : kInline).u32(m.parents.empty() ? 0 : kInline);
  s.u32(m.quats.empty() ? 0 : kInline).u32(m.trans.empty() ? 0 : kInline).u32(0);
  s.u32(m.base_mats.empty() ? 0 : kInline).u32(n ? kInline : 0).u32(n ? kInline : 0);
  // There are four slots whatever the spec holds; missing ones are zero apart from their defaults,
  // and a fifth is not written.
  for (std::size_t k = 0; k < 4; ++k) {
    const GrenmarkLodSpec lod = k < m.lods.size() ? m.lods[k] : GrenmarkLodSpec{};
    s.f32(lod.distance).u16(lod.surface_count).u16(lod.first_surface).zeros(24);
  }
  s.u32(0).u32(0).u32(static_cast<std::uint32_t>(m.contents)).u32(0).f32(m.radius).u32(0);
  for (float f : m.mins) s.f32(f);
  for (float f : m.maxs) s.f32(f);
  // An explicit lod_count can differ from the slots filled, for instance 3 stored with two lods
  // given.
  s.u16(static_cast<std::uint16_t>(m.lod_count.value_or(static_cast<std::int16_t>(m.lods.size())))).u16(0);
  s.u32(0).u32(0).u32(0);  // flags, physics preset, unused
  s.str(m.name);
  for (std::uint16_t b : m.bone_names) s.u16(b);
  s.raw(m.parents);
  for (const auto& q : m.quats)
    for (std::int16_t v : q) s.u16(static_cast<std::uint16_t>(v));
  for (const auto& t : m.trans) s.f32(t[0]).f32(t[1]).f32(t[2]).f32(0);
  for (const auto& b : m.base_mats) {
    for (float f : b.quat) s.f32(f);
    for (float f : b.trans) s.f32(f);
    s.f32(1);
  }
  for (const auto& f : m.surfaces) model_surface_struct(s, f);
  for (const auto& f : m.surfaces) model_surface_data(s, f);
  for (std::size_t i = 0; i < n; ++i) {
    const bool inline_material = i < m.materials.size() && m.materials[i];
    // An inline material wins over a pointer word, and zero is the fallback. With materials {none,
    // M} and words {7}, two surfaces write 7 and kInline, and then M follows.
    s.u32(inline_material ? kInline : (i < m.material_words.size() ? m.material_words[i] : 0));
  }
  for (std::size_t i = 0; i < n && i < m.materials.size(); ++i)
    if (m.materials[i]) s.append(grenmark_material(*m.materials[i]));
  return s;
}

Stream grenmark_anim(std::string_view name, std::uint16_t frames) {
  Stream s;
  s.u32(kInline).zeros(10).u16(frames).zeros(88);
  s.str(name);
  return s;
}

Stream grenmark_raw_file(std::string_view name, std::string_view text) {
  Stream s;
  // The length leaves out the closing zero byte: "abc" stores 3, followed by four bytes.
  s.u32(kInline).u32(static_cast<std::uint32_t>(text.size())).u32(kInline);
  s.str(name);
  s.raw(std::vector<std::uint8_t>(text.begin(), text.end())).u8(0);
  return s;
}

}  // namespace testing
