/*
 * Turns plain spec structs into zone bytes through Stream, whose helpers append to one vector and
 * return the stream so that calls chain. Each asset function writes its fixed-size struct first,
 * with kInline or zero in the pointer words, and then the pointed-to data in the order the format
 * expects. A caller appends those streams to ZoneSpec::data, and ulkor_zone_image puts the header,
 * script strings and entry list in front. Nothing checks that entries and data agree, so the
 * caller must keep them in step.
 */
#include "testing/ulkor/zone_writer.hpp"

#include <cstring>

namespace testing {

Stream& Stream::u8(std::uint8_t v) {
  bytes.push_back(v);
  return *this;
}
// Low byte first: 0x1234 is stored as 34 12. u32 splits into halves the same way, so 0x12345678
// becomes 78 56 34 12 whatever the host's byte order.
Stream& Stream::u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
Stream& Stream::u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
// Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000 and is stored as
// 00 00 80 3F.
Stream& Stream::f32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u32(u);
}
Stream& Stream::str(std::string_view s) {
  bytes.insert(bytes.end(), s.begin(), s.end());
  return u8(0);
}
Stream& Stream::raw(const std::vector<std::uint8_t>& b) {
  bytes.insert(bytes.end(), b.begin(), b.end());
  return *this;
}
Stream& Stream::zeros(std::size_t n) {
  bytes.insert(bytes.end(), n, 0);
  return *this;
}
// Writes exactly n bytes. Text of n bytes or more is cut at n and leaves no NUL, unlike str.
Stream& Stream::fixed(std::string_view s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) u8(i < s.size() ? std::uint8_t(s[i]) : 0);
  return *this;
}

std::vector<std::uint8_t> ulkor_zone_image(const ZoneSpec& spec) {
  // The body is built before the header because the header's first word is the body's size. That
  // size leaves out the 13 header words, 52 bytes.
  Stream body;
  if (!spec.script_strings.empty()) {
    // Pointer words for the whole list come before the first text. A null entry gets a zero word
    // and no text, while an empty string still gets kInline and a lone NUL.
    for (const auto& s : spec.script_strings) body.u32(s ? kInline : 0);
    for (const auto& s : spec.script_strings)
      if (s) body.str(*s);
  }
  for (const auto& e : spec.entries) body.u32(e.type).u32(e.pointer);
  body.append(spec.data);
  Stream head;
  head.u32(static_cast<std::uint32_t>(body.bytes.size())).u32(0);
  for (int b = 0; b < 7; ++b) head.u32(0);
  head.u32(static_cast<std::uint32_t>(spec.script_strings.size()))
      .u32(spec.script_strings.empty() ? 0 : kInline)
      .u32(spec.asset_count.value_or(static_cast<std::uint32_t>(spec.entries.size())))
      .u32(kInline);
  head.append(body);
  return head.bytes;
}

Stream localize_entry(std::string_view key, std::string_view text) {
  Stream s;
  // The first pointer word belongs to the text and the second to the key, so the strings follow in
  // that order, the reverse of the parameters.
  s.u32(kInline).u32(kInline).str(text).str(key);
  return s;
}

Stream string_table(std::string_view name, std::uint32_t columns, const std::vector<std::string>& cells) {
  // Cells that don't fill a row are dropped: 5 cells in 2 columns give 2 rows and 4 cells written.
  // Zero columns give zero rows and avoid the division.
  const std::uint32_t rows = columns ? static_cast<std::uint32_t>(cells.size() / columns) : 0;
  Stream s;
  s.u32(kInline).u32(columns).u32(rows).u32(kInline).str(name);
  for (std::uint32_t i = 0; i < columns * rows; ++i) s.u32(kInline);
  for (std::uint32_t i = 0; i < columns * rows; ++i) s.str(cells[i]);
  return s;
}

Stream sound_alias_list(std::string_view name, const std::vector<AliasSpec>& aliases) {
  Stream s;
  s.u32(kInline).u32(aliases.empty() ? 0 : kInline).u32(static_cast<std::uint32_t>(aliases.size()));
  s.str(name);
  if (aliases.empty()) return s;
  // The alias array, then each alias's pointers in order.
  for (const auto& a : aliases) {
    // Each alias takes 22 words, 88 bytes, in this array. The pointer words here must match the
    // optional strings written in the second loop, in the same order.
    s.u32(kInline).u32(a.subtitle ? kInline : 0).u32(a.secondary ? kInline : 0).u32(a.chain ? kInline : 0);
    s.u32(kInline).u32(0);  // soundFile, sequence
    s.f32(a.vol_min).f32(a.vol_max).f32(a.pitch_min).f32(a.pitch_max).f32(a.dist_min).f32(a.dist_max);
    s.u32(a.flags).f32(0).f32(a.probability).f32(0).f32(0).u32(0);
    s.u32(static_cast<std::uint32_t>(a.falloff_curve)).f32(0).f32(0).f32(0);
  }
  for (const auto& a : aliases) {
    s.str(a.name);
    if (a.subtitle) s.str(*a.subtitle);
    if (a.secondary) s.str(*a.secondary);
    if (a.chain) s.str(*a.chain);
    const bool loaded = a.loaded || a.loaded_ref;
    // SoundFile: type, exists, pad, the union.
    s.u8(loaded ? 1 : 2).u8(1).u16(0);
    if (loaded) {
      // An inline sound wins over loaded_ref when both are set. Both forms of the union take two
      // words, so the zero pads this one to the size of the streamed pair.
      s.u32(a.loaded ? kInline : *a.loaded_ref).u32(0);
      if (a.loaded) {
        // The size and data pointer come from the same vector, so empty data gives size 0 with a
        // null pointer and raw adds nothing.
        s.u32(kInline).u32(static_cast<std::uint32_t>(a.data.size())).u32(a.data.empty() ? 0 : kInline);
        s.str(*a.loaded);
        s.raw(a.data);
      }
    } else {
      s.u32(a.stream_dir_null ? 0 : kInline).u32(kInline);
      if (!a.stream_dir_null) s.str(a.stream_dir);
      s.str(a.stream_name);
    }
  }
  return s;
}

// Both tables have a fixed length: entries past 64 buses, 32 curves or 8 points are ignored, and
// missing ones are filled from default specs. A filler bus therefore still has volume_mod 1. A
// curve's count is written as given, independent of how many points it has.
Stream driver_globals(std::string_view name, const std::vector<BusSpec>& buses, const std::vector<CurveSpec>& curves) {
  Stream s;
  s.u32(kInline);
  for (std::size_t i = 0; i < 64; ++i) {
    BusSpec b = i < buses.size() ? buses[i] : BusSpec{};
    s.fixed(b.name, 32).f32(b.volume_mod).f32(0).f32(0).u32(b.pausable).u32(b.stop_on_death).u32(b.is_music);
  }
  for (std::size_t i = 0; i < 32; ++i) {
    CurveSpec c = i < curves.size() ? curves[i] : CurveSpec{};
    s.fixed(c.name, 32).u32(static_cast<std::uint32_t>(c.count));
    for (std::size_t k = 0; k < 8; ++k) {
      auto p = k < c.points.size() ? c.points[k] : std::pair<float, float>{0, 0};
      s.f32(p.first).f32(p.second);
    }
  }
  // The part written so far is 4 + 64 * 56 + 32 * 100 = 6788 bytes; the zeros bring the struct to
  // 23556. Changing a field above means changing 6788 as well.
  s.zeros(23556 - 6788);
  s.str(name);
  return s;
}

// The struct is 36 bytes, with the load definition's pointer first and the name's last. The pixel
// size is taken from the vector and isn't compared with the width, height and format.
Stream gfx_image(const ImageSpec& spec) {
  Stream s;
  s.u32(spec.with_load_def ? kInline : 0);
  s.u8(spec.map_type).u8(spec.semantic).u8(spec.category).u8(0);
  s.u32(0);  // card memory
  s.u16(spec.width).u16(spec.height).u16(spec.depth).u8(0).zeros(5);
  s.u32(0).u32(0);  // loaded size, skipped mip levels
  s.u32(kInline);
  s.str(spec.name);  // the name is read before the texture
  if (spec.with_load_def) {
    s.u8(spec.levels).u8(spec.flags).u16(spec.width).u16(spec.height).u16(spec.depth);
    s.u32(spec.format).u32(static_cast<std::uint32_t>(spec.pixels.size()));
    s.raw(spec.pixels);
  }
  return s;
}

Stream technique_set(std::string_view name, std::uint8_t world_vertex_format) {
  Stream s;
  s.u32(kInline).u8(world_vertex_format).zeros(3).u32(0);
  // With all 59 technique pointers null, only the name follows the struct.
  for (int i = 0; i < 59; ++i) s.u32(0);
  s.str(name);
  return s;
}

Stream material(const MaterialSpec& m) {
  Stream s;
  // MaterialInfo
  s.u32(kInline).u8(m.game_flags).u8(m.sort_key).u8(0).u8(0).zeros(8).u32(m.surface_type_bits).u16(0).u16(0);
  // Pads or cuts the table to 59 bytes. With the 24 bytes before it and the five single-byte
  // fields after it, the next word starts at offset 88.
  for (std::size_t i = 0; i < 59; ++i) s.u8(i < m.state_bits_entry.size() ? m.state_bits_entry[i] : 0);
  // These counts are single bytes, so each list must hold at most 255 elements to be counted
  // rightly.
  s.u8(static_cast<std::uint8_t>(m.textures.size()))
      .u8(static_cast<std::uint8_t>(m.constants.size()))
      .u8(static_cast<std::uint8_t>(m.state_bits.size()))
      .u8(m.state_flags)
      .u8(m.camera_region);
  s.u32(m.technique_ref.value_or(0));
  s.u32(m.textures.empty() ? 0 : kInline).u32(m.constants.empty() ? 0 : kInline).u32(m.state_bits.empty() ? 0 : kInline);
  s.zeros(8);  // to the struct's size
  s.str(m.name);
  // textureTable: the array, then each texture's image.
  for (const auto& t : m.textures) {
    s.u32(t.name_hash).u8(t.name_start).u8(t.name_end).u8(t.sampler).u8(t.semantic);
    // An inline image takes precedence over image_ref; with neither, the pointer is null. Only
    // inline images add data in the next loop.
    s.u32(t.image ? kInline : t.image_ref.value_or(0));
  }
  for (const auto& t : m.textures)
    if (t.image) s.append(gfx_image(*t.image));
  for (const auto& [name, lit] : m.constants) {
    // A constant is 32 bytes: a word, 12 bytes of name and four floats. A longer name is cut to 12
    // bytes.
    s.u32(0x1234).fixed(name, 12);
    for (float f : lit) s.f32(f);
  }
  for (const auto& b : m.state_bits) s.u32(b[0]).u32(b[1]);
  return s;
}

}  // namespace testing
