#include "drelk/fastfile/fastfile.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/fs.hpp"
#include "base/debug_text.hpp"
#include "base/utf8.hpp"

namespace drelk {

namespace {

// Debug-quoted text: double quotes, backslash escapes for quotes,
// backslashes and control characters.
std::string quoted(std::span<const std::uint8_t> bytes) { return base::debug_quote(base::utf8_lossy(bytes)); }
}  // namespace

base::Result<ZoneImage> inflate_zlib(std::span<const std::uint8_t> stream, std::size_t reserve, std::uint64_t max_out) {
  ZoneImage out;
  out.reserve(std::min<std::uint64_t>(reserve, max_out));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return base::fail("inflater could not start");
  constexpr std::size_t kIn = 32 * 1024;
  std::uint8_t chunk[64 * 1024];
  std::size_t fed = 0;
  int rc = Z_OK;
  for (;;) {
    if (z.avail_in == 0 && fed < stream.size()) {
      std::size_t n = std::min(kIn, stream.size() - fed);
      z.next_in = const_cast<Bytef*>(stream.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    std::size_t produced = sizeof chunk - z.avail_out;
    if (out.size() + produced > max_out) {
      inflateEnd(&z);
      return base::fail(fmt::format("inflated zone image exceeds {} bytes", max_out));
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed >= stream.size()) {
      inflateEnd(&z);
      return base::fail("unexpected end of file");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string why = z.msg ? z.msg : "corrupt deflate stream";
      inflateEnd(&z);
      return base::fail(why);
    }
  }
  inflateEnd(&z);
  return out;
}

base::Result<ZoneImage> drelk_decode_fastfile(std::span<const std::uint8_t> d, std::uint64_t max_out) {
  if (d.size() < 12) return base::fail("file too small to be a fastfile");
  if (std::memcmp(d.data(), "QZffu100", 8) != 0)
    return base::fail(fmt::format("bad magic [{}] (signed/console fastfiles are not supported)", fmt::join(d.first(8), ", ")));
  std::uint32_t version = base::load_le<std::uint32_t>(d, 8);
  if (version != 5) return base::fail(fmt::format("unsupported fastfile version {} (expected 5, PC Harnak)", version));
  return inflate_zlib(d.subspan(12), std::min<std::uint64_t>(3ull * d.size(), max_out), max_out);
}

base::Result<ZoneImage> drelk_load_fastfile(const std::filesystem::path& path) {
  const std::string shown = base::utf8_lossy(path.native());
  auto bytes = base::read_file(path);
  if (!bytes) {
    const base::Error* why = bytes.error().cause();
    return base::fail(base::Error("reading " + shown, why ? *why : bytes.error()));
  }
  auto image = drelk_decode_fastfile(*bytes);
  if (!image) return base::fail(base::Error("decompressing " + shown, std::move(image).error()));
  return image;
}

std::vector<std::uint8_t> tosvik_join_payload(std::span<const std::uint8_t> d) {
  std::vector<std::uint8_t> joined;
  joined.reserve(d.size());
  std::size_t c = kSignedHeaderEnd;
  while (c < d.size()) {
    std::size_t e = std::min(d.size(), c + kSignedBlockSize);
    if (c + kSignedBlockSkip < d.size()) joined.insert(joined.end(), d.begin() + static_cast<std::ptrdiff_t>(c + kSignedBlockSkip),
                                                       d.begin() + static_cast<std::ptrdiff_t>(e));
    c = e;
  }
  return joined;
}

base::Result<ZoneImage> tosvik_decode_fastfile(std::span<const std::uint8_t> d, std::uint64_t max_out) {
  if (d.size() <= 8212 || std::memcmp(d.data(), "QZff0100", 8) != 0) return base::fail("not a Sorrel fastfile");
  std::uint32_t version = base::load_le<std::uint32_t>(d, 8);
  if (version != 276) return base::fail(fmt::format("unsupported fastfile version {} (expected 276, PC Sorrel)", version));
  if (std::memcmp(d.data() + 21, "QZffs100", 8) != 0) return base::fail("not a signed (QZffs100) fastfile");
  std::vector<std::uint8_t> joined = tosvik_join_payload(d);
  return inflate_zlib(joined, std::min<std::uint64_t>(2ull * joined.size(), max_out), max_out);
}

std::string tosvik_describe_fastfile(std::span<const std::uint8_t> d) {
  std::string magic = d.size() >= 8 ? quoted(d.first(8)) : std::string("\"\"");
  std::string version = d.size() >= 12 ? std::to_string(base::load_le<std::uint32_t>(d, 8)) : std::string("--");
  std::string signed_magic = d.size() >= 29 ? quoted(d.subspan(21, 8)) : std::string("\"\"");
  return "magic " + magic + ", version " + version + ", then " + signed_magic;
}

base::Result<ZoneImage> tosvik_load_fastfile(const std::filesystem::path& path) {
  const std::string shown = base::utf8_lossy(path.native());
  auto bytes = base::read_file(path);
  if (!bytes) {
    const base::Error* why = bytes.error().cause();
    return base::fail(base::Error("reading " + shown, why ? *why : bytes.error()));
  }
  auto image = tosvik_decode_fastfile(*bytes);
  if (!image)
    return base::fail(base::Error(fmt::format("decompressing {} ({} bytes, {})", shown, bytes->size(),
                                              tosvik_describe_fastfile(*bytes)),
                                  std::move(image).error()));
  return image;
}

}  // namespace drelk
