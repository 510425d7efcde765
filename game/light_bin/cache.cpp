/*
 * Finds the folder of a map's baked lighting and turns a bake into bytes and back.
 * light_bin_encode quantizes each page's planes and stores their residuals; light_bin_write
 * deflates that content and renames it into place. light_bin_read inflates the file and hands it
 * to light_bin_decode, which undoes those steps in reverse, so both sides must agree on each
 * offset, scale and predictor. Nothing is kept in memory between calls.
 */
#include "game/light_bin/cache.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include <zlib.h>

#include "base/ascii.hpp"
#include "base/bytes.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "drelk/zone/zone.hpp"
#include "game/world/blend.hpp"

namespace light_bin {
namespace {

constexpr std::size_t kInflateCap = std::size_t(1) << 30;  // a bake never comes near this

// Whether the file's metadata can be read.
bool metadata_readable(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec) && !ec;
}

std::string trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The PNG predictor: of left a, above b and upper-left c, the one nearest to a + b - c, ties going
// to a, then b. With 10, 20 and 12 the estimate is 18 and b is picked. Encoder and decoder must
// share the tie order, or the codes come out wrong.
std::int32_t paeth(std::int32_t a, std::int32_t b, std::int32_t c) {
  const std::int32_t p = a + b - c;
  const std::int32_t pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Rounds halves away from zero (2.5 to 3, -2.5 to -3). NaN and values outside the i32 range are
// caught first because casting them is undefined behaviour.
std::int32_t round_saturate(float v) {
  if (std::isnan(v)) return 0;
  const float r = v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
  if (r >= 2147483647.0f) return 2147483647;
  if (r <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

// Compares whole path components, so bake2 is not inside bake, and the root counts as inside
// itself. Both paths are normalized as text only; links are not followed.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
  auto f = folder.lexically_normal(), r = root.lexically_normal();
  auto fi = f.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++fi) {
    if (ri->empty()) continue;
    if (fi == f.end() || *fi != *ri) return false;
  }
  return true;
}

base::Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> in) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return base::fail("inflate init");
  std::vector<std::uint8_t> out;
  std::uint8_t buf[32768];
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    if (out.size() > kInflateCap) break;
    // Input is used up while the buffer has room, so the stream was cut short; rc stays Z_OK and
    // is refused below. A full buffer may still have output pending, so the loop goes on.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return base::fail("bad compressed data");
  return out;
}

// Whether the grid records hold their positions as three i32 cell numbers,
// as bakes of this program wrote them before they held three f32. The two
// are told apart by the bits: a cell number of a map's light grid (0 to
// 65535) read as an f32 is a denormal, never a position a bake writes,
// while every f32 position other than 0 has bits above 65535 (a grid of
// zeros reads the same either way).
bool grid_holds_integer_cells(std::span<const std::uint8_t> records) {
  // A record is 48 bytes: 12 of position, 36 of colours. One coordinate such as 1.0f (0x3F800000)
  // settles that the whole set holds floats.
  for (std::size_t r = 0; r + 48 <= records.size(); r += 48)
    for (int k = 0; k < 3; ++k)
      if (base::load_le<std::uint32_t>(records.data() + r + 4 * k) > 0xFFFFu) return false;
  return true;
}

}  // namespace

std::array<std::uint32_t, 3> grid_point_cell(const GridPoint& point) {
  std::array<std::uint32_t, 3> out{};
  for (int k = 0; k < 3; ++k) {
    const float v = point.position[k];
    // clamp passes NaN through, so NaN is tested first; clamping before the cast keeps the cast
    // defined. 12.9 gives 12 and -3 gives 0.
    out[k] = std::isnan(v) ? 0u : static_cast<std::uint32_t>(std::clamp(v, 0.0f, 16777216.0f));
  }
  return out;
}

std::optional<std::filesystem::path> bake_dir_beside_exe() {
  const auto exe = base::executable_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path() / "bake";
}

std::optional<std::filesystem::path> bake_cache_dir() {
  const auto d = base::user_data_dir();
  if (!d) return std::nullopt;
  // Read as every per-user file is; one that cannot be read whole, or is
  // not UTF-8 text, names no folder.
  if (auto text = base::read_user_text(*d / "bake_dir.txt"); text && *text) {
    std::string t = trim(**text);
    if (!t.empty()) return std::filesystem::path(t);
  }
  return *d / "bake";
}

// The version leads the name, so raising kLightBinVersion moves reads and writes to a new folder
// and leaves older bakes where they are.
std::string variant_folder_name(const std::optional<std::string>& profile) {
  return profile ? "v" + std::to_string(kLightBinVersion) + "-" + *profile : "v" + std::to_string(kLightBinVersion);
}

std::optional<std::filesystem::path> light_bin_path(std::string_view map, const std::optional<std::string>& profile) {
  if (!base::is_safe_path_component(map)) return std::nullopt;
  // The profile is joined to the version in one folder name, so that whole name is what must be a
  // single component.
  if (profile && !base::is_safe_path_component(variant_folder_name(profile))) return std::nullopt;
  const auto cache = bake_cache_dir();
  if (!cache) return std::nullopt;
  const auto own = *cache / std::string(map) / variant_folder_name(profile);
  // A bake in the user's cache comes before the shipped one. Only its presence is checked here;
  // the stamp is compared later, in light_bin_decode.
  if (metadata_readable(own / "light.bin")) return own;
  if (auto shipped = shipped_light_bin_folder(map, profile)) return shipped;
  // Neither exists, so the cache folder is returned as the place for a new bake.
  return own;
}

std::optional<std::filesystem::path> shipped_light_bin_folder(std::string_view map, const std::optional<std::string>& profile) {
  if (!base::is_safe_path_component(map)) return std::nullopt;
  const auto exe = bake_dir_beside_exe();
  if (!exe) return std::nullopt;
  const auto f = *exe / std::string(map) / variant_folder_name(profile);
  if (metadata_readable(f / "light.bin")) return f;
  return std::nullopt;
}

std::optional<std::string> bake_profile_from_env() {
  auto v = base::env_text("TARNWICK_BAKE_PROFILE");
  if (!v) return std::nullopt;
  std::string t = base::to_ascii_lower(trim(*v));
  // Both names stand for the built-in profile, whose folder has no suffix.
  if (t.empty() || t == "default" || t == "bold") return std::nullopt;
  return t;
}

bool bake_dir_has_light_bin(const std::optional<std::filesystem::path>& folder) {
  if (!folder) return false;
  std::error_code ec;
  std::filesystem::directory_iterator it(*folder, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    if (metadata_readable(it->path() / variant_folder_name(std::nullopt) / "light.bin")) return true;
  }
  return false;
}

std::pair<std::uint64_t, std::uint64_t> map_light_stamp(const std::filesystem::path& fastfile, std::uint64_t lights_hash) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fastfile, ec);
  std::uint64_t len = ec ? 0 : size;
  std::uint64_t stamp = 0;
  // A successful call clears ec, so size and time fail independently, each as 0: with a missing
  // file the result is {0, lights_hash}.
  const auto t = std::filesystem::last_write_time(fastfile, ec);
  if (!ec) {
    // file_clock's epoch depends on the library, so the time is converted to the system clock
    // before its seconds are taken.
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::file_clock::to_sys(t).time_since_epoch())
                          .count();
    stamp = secs > 0 ? std::uint64_t(secs) : 0;
  }
  return {len, stamp ^ lights_hash};
}

// Codes channels 0 to 2 as 0..2047 and channel 3 as 0..255. The power of 1/2.2 gives dark colours
// finer steps: 24 codes as 2047 and 6 as 1090. In channel 3, 0 gives 127.5, rounds to 128 and
// decodes to about 0.004. halves must hold width * height * 8 values.
std::vector<std::int32_t> light_plane_quantize(std::span<const std::uint16_t> halves, int layer, int channel,
                                               std::uint32_t width, std::uint32_t height) {
  const std::size_t n = std::size_t(width) * height;
  std::vector<std::int32_t> out(n);
  for (std::size_t j = 0; j < n; ++j) {
    const float v = drelk::half_to_float(halves[(layer * n + j) * 4 + channel]);
    float q;
    if (channel < 3) q = std::pow(std::clamp(v / 24.0f, 0.0f, 1.0f), 0.45454544f) * 2047.0f;
    else q = (std::clamp(v, -1.0f, 1.0f) * 0.5f + 0.5f) * 255.0f;
    // A value that is not a number codes as 0, colour and direction alike.
    out[j] = round_saturate(q);
  }
  return out;
}

// Neighbours beyond the page's edge count as 0, as in the decoder. width must not be 0 when there
// are codes, since it divides the index.
std::vector<std::uint16_t> light_plane_residuals(std::span<const std::int32_t> codes, std::uint32_t width) {
  std::vector<std::uint16_t> out(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::size_t x = i % width, y = i / width;
    const std::int32_t a = x > 0 ? codes[i - 1] : 0, b = y > 0 ? codes[i - width] : 0;
    const std::int32_t c = x > 0 && y > 0 ? codes[i - width - 1] : 0;
    const std::int32_t r = codes[i] - paeth(a, b, c);
    // Zig-zag folds the sign into the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. Codes of 0..2047
    // leave residuals within 2047 either way, so z is at most 4094 and fits 16 bits.
    const std::uint32_t z = (std::uint32_t(r) << 1) ^ std::uint32_t(r >> 31);
    out[i] = static_cast<std::uint16_t>(z);
  }
  return out;
}

std::vector<std::uint8_t> light_bin_encode(std::pair<std::uint64_t, std::uint64_t> stamp, std::span<const PageOut> pages,
                                           std::span<const GridOut> grid) {
  base::ByteWriter w;
  w.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("TWRB"), 4));
  w.u32(kLightBinVersion);
  w.u64(stamp.first);
  w.u64(stamp.second);
  w.u32(static_cast<std::uint32_t>(pages.size()));
  for (const auto& p : pages) {
    w.u32(p.width);
    w.u32(p.width == 0 ? 0 : p.height);
    // An empty page keeps its 8-byte record so that later pages keep their index.
    if (p.width == 0) continue;
    for (int layer = 0; layer < 2; ++layer)
      for (int ch = 0; ch < 4; ++ch) {
        const auto res = light_plane_residuals(light_plane_quantize(p.halves, layer, ch, p.width, p.height), p.width);
        // Low and high bytes go in separate runs; the high ones never pass 15, and such an even
        // run suits DEFLATE better than mixed pairs.
        for (auto r : res) w.u8(std::uint8_t(r & 0xFF));
        for (auto r : res) w.u8(std::uint8_t(r >> 8));
      }
  }
  w.u32(static_cast<std::uint32_t>(grid.size()));
  for (const auto& g : grid) {
    // The cell's coordinates as three f32: whole numbers far below 2^24, exact.
    for (int k = 0; k < 3; ++k) w.f32(static_cast<float>(g.cell[k]));
    for (float c : g.colours) w.u16(world::float_to_half(c));
  }
  return w.take();
}

base::Result<std::vector<std::uint8_t>> deflate_raw(std::span<const std::uint8_t> data) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return base::fail("deflate init");
  std::vector<std::uint8_t> out;
  std::uint8_t buf[32768];
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&z);
      return base::fail("deflate failed");
    }
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return out;
}

base::Result<void> light_bin_write(const std::filesystem::path& folder, std::span<const std::uint8_t> content) {
  if (auto r = base::create_folders(folder); !r) return r;
  auto packed = deflate_raw(content);
  if (!packed) return std::unexpected(packed.error());
  // The temporary file lies in the same folder so that the rename stays on one file system; a
  // failed write leaves the old light.bin as it was.
  const auto tmp = folder / "light.bin.tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return base::fail("creating " + tmp.string());
    f.write(reinterpret_cast<const char*>(packed->data()), std::streamsize(packed->size()));
    // Closing flushes the buffer, so a full disk may show only now; the check has to come after
    // it.
    f.close();
    if (!f) return base::fail("writing " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, folder / "light.bin", ec);
  if (ec) return base::fail("renaming " + tmp.string() + ": " + ec.message());
  return {};
}

std::optional<BakedLighting> light_bin_decode(std::span<const std::uint8_t> d, std::uint64_t size, std::uint64_t stamp,
                                              bool accept_stale_stamp) {
  const std::size_t L = d.size();
  if (L < 4 || std::memcmp(d.data(), "TWRB", 4) != 0) return std::nullopt;
  if (L < 8 || base::load_le<std::uint32_t>(d.data() + 4) != kLightBinVersion) return std::nullopt;
  if (L < 24 || base::load_le<std::uint64_t>(d.data() + 8) != size) return std::nullopt;
  // The size above must match even when a stale stamp is accepted; what is let through is a
  // different file time or lights hash.
  if (base::load_le<std::uint64_t>(d.data() + 16) != stamp && !accept_stale_stamp) return std::nullopt;
  if (L < 28) return std::nullopt;
  std::size_t at = 24;
  const std::uint32_t P = base::load_le<std::uint32_t>(d.data() + at);
  at += 4;
  // Every page record takes at least 8 bytes.
  if (std::uint64_t(P) * 8 > L - at) return std::nullopt;
  BakedLighting out;
  out.pages.reserve(P);
  for (std::uint32_t p = 0; p < P; ++p) {
    if (L - at < 8) return std::nullopt;
    const std::uint32_t W = base::load_le<std::uint32_t>(d.data() + at), H = base::load_le<std::uint32_t>(d.data() + at + 4);
    at += 8;
    if (W == 0) {
      out.pages.emplace_back(std::nullopt);
      continue;
    }
    // Two 32-bit sides cannot overflow 64 bits, and dividing the remaining length by 16 (eight
    // planes of 2 bytes) avoids a product that could.
    const std::uint64_t n = std::uint64_t(W) * H;
    // The planes must be there before anything is allocated for them.
    if (n > (L - at) / 16) return std::nullopt;
    LightmapPage page;
    page.width = W;
    page.height = H;
    page.texels.assign(n * 8, 0);
    std::vector<std::int32_t> codes(n);
    for (int layer = 0; layer < 2; ++layer)
      for (int ch = 0; ch < 4; ++ch) {
        const std::uint8_t* lo = d.data() + at;
        const std::uint8_t* hi = lo + n;
        at += 2 * n;
        for (std::uint64_t i = 0; i < n; ++i) {
          const std::uint32_t z = lo[i] | (std::uint32_t(hi[i]) << 8);
          // Undoes the zig-zag: 3 gives 1 ^ -1 = -2, 4 gives 2.
          const std::int32_t r = std::int32_t(z >> 1) ^ -std::int32_t(z & 1);
          const std::uint64_t x = i % W, y = i / W;
          const std::int32_t a = x > 0 ? codes[i - 1] : 0, b = y > 0 ? codes[i - W] : 0;
          const std::int32_t c = x > 0 && y > 0 ? codes[i - W - 1] : 0;
          codes[i] = r + paeth(a, b, c);
          const float q = float(codes[i]);
          // Reverses light_plane_quantize: code 2047 gives 24, and 1090 about 6.
          const float v = ch < 3 ? 24.0f * std::pow(q / 2047.0f, 2.2f) : q / 255.0f * 2.0f - 1.0f;
          page.texels[(layer * n + i) * 4 + ch] = world::float_to_half(v);
        }
      }
    out.pages.emplace_back(std::move(page));
  }
  if (L - at < 4) return std::nullopt;
  const std::uint32_t G = base::load_le<std::uint32_t>(d.data() + at);
  at += 4;
  if (std::uint64_t(G) * 48 > L - at) return std::nullopt;
  out.grid.resize(G);
  // Decided once for all records, because a record of zeros alone cannot tell the two forms apart.
  const bool integer_cells = grid_holds_integer_cells(d.subspan(at, std::size_t(G) * 48));
  for (auto& g : out.grid) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t bits = base::load_le<std::uint32_t>(d.data() + at + 4 * k);
      g.position[k] = integer_cells ? float(std::int32_t(bits)) : std::bit_cast<float>(bits);
    }
    at += 12;
    for (int k = 0; k < 18; ++k) g.colours[k] = drelk::half_to_float(base::load_le<std::uint16_t>(d.data() + at + 2 * k));
    at += 36;
  }
  return out;
}

std::optional<BakedLighting> light_bin_read(const std::filesystem::path& folder, std::uint64_t source_size,
                                            std::uint64_t source_stamp) {
  // The per-user bake cache's files are read as every per-user file is: a
  // pipe, a device or a file larger than any bake is refused at once.
  auto bytes = base::read_user_file(folder / "light.bin", kInflateCap);
  if (!bytes || !*bytes) return std::nullopt;
  auto data = inflate_raw(std::span(reinterpret_cast<const std::uint8_t*>((*bytes)->data()), (*bytes)->size()));
  if (!data) return std::nullopt;
  const auto exe = bake_dir_beside_exe();
  // The fastfile's time can differ between machines, so a bake shipped beside the executable may
  // carry another stamp; one from elsewhere must match.
  const bool shipped = exe && inside(folder, *exe);
  return light_bin_decode(*data, source_size, source_stamp, shipped);
}

}  // namespace light_bin
