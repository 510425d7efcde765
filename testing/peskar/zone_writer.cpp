/*
 * Writes string tables and sound banks as zone streams, and puts finished zone images on disk as
 * fastfiles. As in the other asset writers, kInline in a pointer word means the target follows
 * later in the stream, so words and data share one order. Loaded sounds and standalone sound files
 * get their header from the same helper.
 */
#include "testing/peskar/zone_writer.hpp"

#include <fstream>
#include <stdexcept>

#include "testing/ulkor/fastfile_writer.hpp"

namespace testing {

Stream grenmark_string_table(std::string_view name, std::uint32_t columns, const std::vector<std::string>& cells) {
  // An incomplete last row is dropped: 7 cells in 3 columns give 2 rows. Zero columns give an
  // empty table instead of a division by zero.
  const std::uint32_t rows = columns ? static_cast<std::uint32_t>(cells.size() / columns) : 0;
  Stream s;
  s.u32(kInline).u32(columns).u32(rows).u32(columns * rows != 0 ? kInline : 0).str(name);
  // The cell structs come as one block, each with its running index, and the strings follow in the
  // same order.
  for (std::uint32_t i = 0; i < columns * rows; ++i) s.u32(kInline).u32(i);
  for (std::uint32_t i = 0; i < columns * rows; ++i) s.str(cells[i]);
  return s;
}

namespace {
void sound_header(Stream& s, const GrenmarkAlias& a, std::uint32_t header_size) {
  // Fourteen words are written in this function, which makes the 56 bytes that callers pass as
  // header_size; a word added here changes that number too.
  s.u32(1).u32(a.frame_count).u32(a.frame_rate).u32(a.channels).u32(header_size).u32(0).u32(0).u32(a.format);
  s.u32(0).u32(0).u32(static_cast<std::uint32_t>(a.seek_table.size()));
  s.u32(a.seek_table.empty() ? 0 : kInline).u32(static_cast<std::uint32_t>(a.data.size()));
  s.u32(a.data.empty() ? 0 : kInline);
}
}  // namespace

Stream grenmark_sound_bank(std::string_view name, const std::vector<GrenmarkAlias>& aliases) {
  Stream s;
  s.u32(kInline).u32(static_cast<std::uint32_t>(aliases.size())).u32(aliases.empty() ? 0 : kInline).str(name);
  // The list heads are written together, but below each alias is completed, sound included, before
  // the next one starts.
  for (std::size_t i = 0; i < aliases.size(); ++i) s.u32(kInline).u32(kInline).u32(1);
  for (const auto& a : aliases) {
    s.str(a.name);
    // snd_alias_t
    s.u32(kInline).u32(0).u32(0).u32(0).u32(kInline);
    s.u16(a.vol_min).u16(a.vol_max).u16(a.pitch_min).u16(a.pitch_max).u16(a.dist_min).u16(a.dist_max).u16(0);
    s.u16(a.start_delay).u8(a.probability).u8(0).u16(0).u32(0);
    // The name appears twice, once for the list head and once for the alias struct.
    s.str(a.name);
    // SoundFile: the union's pointer, type, exists.
    s.u32(kInline).u8(a.loaded ? 1 : 2).u8(1).u16(0);
    if (a.loaded) {
      s.u32(kInline);
      sound_header(s, a, 56);
      s.str(*a.loaded);
      // The seek table precedes the data, as their pointer words do in the header.
      for (std::uint32_t v : a.seek_table) s.u32(v);
      s.raw(a.data);
    } else {
      s.u32(kInline).u32(0).str(a.streamed);
    }
  }
  return s;
}

std::vector<std::uint8_t> grenmark_sound_file(std::uint32_t format, std::uint32_t frames, std::uint32_t rate,
                                              std::uint32_t channels, const std::vector<std::uint8_t>& data) {
  GrenmarkAlias a;
  a.format = format, a.frame_count = frames, a.frame_rate = rate, a.channels = channels, a.data = data;
  Stream s;
  // The local alias has no seek table, so its count and pointer word are zero and the data starts
  // right at byte 56.
  sound_header(s, a, 56);
  s.raw(data);
  return s.bytes;
}

std::vector<std::uint8_t> peskar_fastfile(std::span<const std::uint8_t> zone_image, std::uint32_t version) {
  return ulkor_fastfile(zone_image, version);
}

void write_peskar_zone(const std::filesystem::path& install, std::string_view folder, std::string_view zone,
                       std::span<const std::uint8_t> zone_image) {
  const auto dir = install / "zone" / std::string(folder);
  std::filesystem::create_directories(dir);
  std::ofstream f(dir / (std::string(zone) + ".ff"), std::ios::binary);
  const auto bytes = peskar_fastfile(zone_image);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and the write does nothing, so this check
  // catches that as well.
  if (!f) throw std::runtime_error("writing fastfile");
}

}  // namespace testing
