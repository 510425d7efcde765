#pragma once
// Ostvald zone images for tests: the header and asset list, then each
// asset's data in the order the reader takes it (structs with their pointer
// words, then what the pointers name), written through small helpers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

inline constexpr std::uint32_t kInline = 0xFFFFFFFFu;
inline constexpr std::uint32_t kInsert = 0xFFFFFFFEu;
// The pointer word of a reference to (block, offset).
inline constexpr std::uint32_t ulkor_ref(std::uint32_t block, std::uint32_t offset) {
  return ((block << 29) | offset) + 1;
}

// A byte stream with little-endian helpers.
struct Stream {
  std::vector<std::uint8_t> bytes;
  Stream& u8(std::uint8_t v);
  Stream& u16(std::uint16_t v);
  Stream& u32(std::uint32_t v);
  Stream& f32(float v);
  Stream& str(std::string_view s);  // the text and a NUL
  Stream& raw(const std::vector<std::uint8_t>& b);
  Stream& zeros(std::size_t n);
  Stream& fixed(std::string_view s, std::size_t n);  // text padded with NULs to n bytes
  Stream& append(const Stream& s) { return raw(s.bytes); }
};

struct ZoneAssetEntry {
  std::uint32_t type = 0;
  std::uint32_t pointer = kInline;
};

struct ZoneSpec {
  std::vector<std::optional<std::string>> script_strings;  // none: a null pointer
  std::vector<ZoneAssetEntry> entries;
  Stream data;  // the assets' data, in entry order
  std::optional<std::uint32_t> asset_count;  // overrides the entry count
};
std::vector<std::uint8_t> ulkor_zone_image(const ZoneSpec& spec);

// Asset data, written as the reader takes it.
Stream localize_entry(std::string_view key, std::string_view text);
Stream string_table(std::string_view name, std::uint32_t columns, const std::vector<std::string>& cells);

struct AliasSpec {
  std::string name;
  std::optional<std::string> loaded;  // a loaded sound of that name (inline), with `data`
  std::vector<std::uint8_t> data;
  std::optional<std::uint32_t> loaded_ref;  // a loaded sound by reference pointer word
  std::string stream_dir, stream_name;   // a streamed sound when neither is set
  bool stream_dir_null = false;
  float vol_min = 1, vol_max = 1, pitch_min = 1, pitch_max = 1, dist_min = 0, dist_max = 1000, probability = 1;
  std::uint32_t flags = 0;
  std::int32_t falloff_curve = 0;
  std::optional<std::string> secondary, chain, subtitle;
};
Stream sound_alias_list(std::string_view name, const std::vector<AliasSpec>& aliases);

struct BusSpec {
  std::string name;
  float volume_mod = 1;
  bool pausable = false, stop_on_death = false, is_music = false;
};
struct CurveSpec {
  std::string name;
  std::int32_t count = 0;
  std::vector<std::pair<float, float>> points;
};
Stream driver_globals(std::string_view name, const std::vector<BusSpec>& buses, const std::vector<CurveSpec>& curves);

struct ImageSpec {
  std::string name;
  std::uint8_t map_type = 3, semantic = 2, category = 0;
  std::uint16_t width = 4, height = 4, depth = 1;
  bool with_load_def = true;
  std::uint8_t levels = 1, flags = 0;
  std::uint32_t format = 0x31545844;
  std::vector<std::uint8_t> pixels;
};
Stream gfx_image(const ImageSpec& spec);
Stream technique_set(std::string_view name, std::uint8_t world_vertex_format);

struct TextureSpec {
  std::uint32_t name_hash = 0;
  std::uint8_t name_start = 0, name_end = 0, sampler = 0, semantic = 2;
  std::optional<ImageSpec> image;        // inline image asset
  std::optional<std::uint32_t> image_ref;  // reference pointer word to an image
};
struct MaterialSpec {
  std::string name;
  std::uint8_t game_flags = 0, sort_key = 0, state_flags = 0, camera_region = 0;
  std::uint32_t surface_type_bits = 0;
  std::vector<std::uint8_t> state_bits_entry;  // up to 59 bytes
  std::optional<std::uint32_t> technique_ref;  // reference word to a technique set
  std::vector<TextureSpec> textures;
  std::vector<std::pair<std::string, std::array<float, 4>>> constants;
  std::vector<std::array<std::uint32_t, 2>> state_bits;
};
Stream material(const MaterialSpec& spec);

}  // namespace testing
