/*
 * Builds zip archives in memory whose headers can be made to disagree with their data. write_qzd
 * goes over the entries once, appending local header and body to one buffer while the matching
 * central records grow in a second. The second buffer follows the last body, and the end record
 * closes the archive. raw_deflate supplies compressed bodies, and write_qzd_file saves the
 * finished bytes.
 */
#include "testing/drelk/qzd/writer.hpp"

#include <fstream>
#include <stdexcept>

#include <zlib.h>

#include "base/bytes.hpp"
#include "base/hash.hpp"

namespace testing {

std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  // Negative window bits make zlib emit a bare deflate stream, the form zip method 8 holds.
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // Sized from deflateBound so that a single Z_FINISH call can end the stream; any result but
  // Z_STREAM_END throws.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> write_qzd(const std::vector<QzdEntry>& entries, const QzdOptions& options) {
  base::ByteWriter w;
  base::ByteWriter central;
  for (const QzdEntry& e : entries) {
    const std::vector<std::uint8_t> stored = e.deflate ? raw_deflate(e.data) : e.data;
    // The checksum covers the data before compression, so stored and deflated entries with equal
    // data share it.
    std::uint32_t crc = base::crc32(e.data);
    if (e.wrong_crc) crc += 1;
    // An override changes the header field alone: method 12 with deflate off still writes the
    // plain data.
    const std::uint16_t method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
    const std::uint16_t flags = e.encrypted ? 1 : 0;
    const std::uint32_t usize = e.declared_size != 0 ? e.declared_size : static_cast<std::uint32_t>(e.data.size());
    // Must be read before the local header is appended, since the central record points at that
    // header.
    const std::uint32_t offset = static_cast<std::uint32_t>(w.size());
    const bool zip64 = e.zip64_size != 0 || e.zip64_comp_size != 0;
    const std::uint32_t usize32 = zip64 ? 0xFFFFFFFFu : usize;
    const std::uint32_t csize32 = zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(stored.size());
    base::ByteWriter extra;
    // One non-zero size is enough to write both, so zip64_size 5 alone also writes a compressed
    // size of 0. The field takes 20 bytes: id, length 16 and two 64-bit values.
    if (zip64) extra.u16(0x0001).u16(16).u64(e.zip64_size).u64(e.zip64_comp_size);
    const auto extra_len = static_cast<std::uint16_t>(extra.size());
    const std::uint16_t version = zip64 ? 45 : 20;

    w.u32(e.bad_local_header ? 0x04034b51u : 0x04034b50u).u16(version).u16(flags).u16(method).u16(0).u16(0x21);
    w.u32(crc).u32(csize32).u32(usize32);
    w.u16(static_cast<std::uint16_t>(e.name.size())).u16(extra_len).text(e.name).bytes(extra.buffer()).bytes(stored);

    central.u32(0x02014b50u).u16(version).u16(version).u16(flags).u16(method).u16(0).u16(0x21);
    central.u32(crc).u32(csize32).u32(usize32);
    central.u16(static_cast<std::uint16_t>(e.name.size())).u16(extra_len).u16(0).u16(0).u16(0).u32(0).u32(offset);
    central.text(e.name).bytes(extra.buffer());
  }
  // Taken before the central records are appended, so it is where they start.
  const std::uint32_t cd_offset = static_cast<std::uint32_t>(w.size());
  w.bytes(central.buffer());
  const auto n = static_cast<std::uint16_t>(entries.size());
  const std::uint16_t disk = options.multi_disk ? 1 : 0;
  w.u32(0x06054b50u).u16(disk).u16(disk).u16(n).u16(n).u32(static_cast<std::uint32_t>(central.size())).u32(cd_offset);
  w.u16(0);
  return w.take();
}

void write_qzd_file(const std::filesystem::path& path, const std::vector<QzdEntry>& entries,
                    const QzdOptions& options) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  const auto bytes = write_qzd(entries, options);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("writing " + path.string());
}

}  // namespace testing
