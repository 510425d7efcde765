// Archives built from the input (entries, damage, then byte flips over the
// written file), mounted and read back entry by entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drelk/qzd/archive.hpp"
#include "testing/drelk/qzd/writer.hpp"

// Nothing is asserted here: a failed mount or read is an accepted outcome, so a run can only fail
// through a crash, a hang or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  // Once the input is used up, every further draw yields 0, so even an empty input runs through to
  // the end without reading past the buffer.
  auto next = [&]() -> std::uint8_t { return pos < size ? data[pos++] : 0; };
  std::vector<testing::QzdEntry> entries;
  const int count = next() % 5;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    testing::QzdEntry e;
    const int name_len = next() % 12;
    // The modulus matches the eight characters of the literal, so its terminator is never picked.
    // So small an alphabet makes separators, mixed case and repeated names likely, and a length of
    // 0 gives an empty name.
    for (int k = 0; k < name_len; ++k) e.name.push_back(static_cast<char>("aB/\\.qzi"[next() % 8]));
    const int data_len = next() % 64;
    for (int k = 0; k < data_len; ++k) e.data.push_back(next());
    const std::uint8_t flags = next();
    e.deflate = flags & 1;
    e.bad_local_header = flags & 2;
    e.wrong_crc = flags & 4;
    e.encrypted = flags & 8;
    if (flags & 16) e.method = next();
    if (flags & 32) e.declared_size = next() * 977u;
    if (flags & 64) {
      // 64-bit sizes: a byte moved up to 63 places, so both honest and
      // impossible sizes occur.
      e.zip64_size = std::uint64_t{next()} << (next() % 64);
      e.zip64_comp_size = std::uint64_t{next()} << (next() % 64);
    }
    // The name is copied for the read-back after mounting, and this must come before the move
    // below.
    names.push_back(e.name);
    entries.push_back(std::move(e));
  }
  std::vector<std::uint8_t> file = testing::write_qzd(entries, {.multi_disk = (next() & 1) != 0});
  while (pos + 2 <= size && !file.empty()) {
    // The modulus keeps the offset inside the file, which the loop condition has already shown to
    // be non-empty.
    const std::size_t at = (std::size_t{next()} << 8 | next()) % file.size();
    file[at] = next();
  }
  // The process id keeps parallel fuzzing processes from overwriting each other's archive.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("qzd_fuzz_" + std::to_string(::getpid()) + ".qzd")).string();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  auto set = drelk::qzd_mount_archives(std::vector<std::filesystem::path>{path});
  if (set)
    for (const auto& n : names) (void)drelk::qzd_read_file(**set, n);
  std::remove(path.c_str());
  return 0;
}
