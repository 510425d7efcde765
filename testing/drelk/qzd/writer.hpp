#pragma once
// Writes qzd archives (single-disk zip files) with stored and deflated
// entries, and the damaged variants the reader must cope with.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing {

struct QzdEntry {
  std::string name;
  std::vector<std::uint8_t> data;
  bool deflate = false;
  // Damage, each off by default.
  bool bad_local_header = false;   // local header signature broken
  bool wrong_crc = false;          // CRC-32 off by one in both headers
  bool encrypted = false;          // enciphered flag set (data left as it is)
  std::uint16_t method = 0xFFFF;   // overrides the compression method when not 0xFFFF
  std::uint32_t declared_size = 0; // overrides the uncompressed size when not 0
  // When not 0, both sizes are written as a 64-bit extra field with these
  // values (the 32-bit fields say 0xFFFFFFFF); the stored data stays as it is.
  std::uint64_t zip64_size = 0;
  std::uint64_t zip64_comp_size = 0;
};

struct QzdOptions {
  bool multi_disk = false;  // end record names a second disk
};

std::vector<std::uint8_t> write_qzd(const std::vector<QzdEntry>& entries, const QzdOptions& options = {});

// Writes the archive to `path` (creating folders); throws on failure.
void write_qzd_file(const std::filesystem::path& path, const std::vector<QzdEntry>& entries,
                    const QzdOptions& options = {});

// Raw deflate (no zlib header) of `data`.
std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& data);

}  // namespace testing
