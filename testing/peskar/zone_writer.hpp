#pragma once
// Grenmark zones and fastfiles for tests. The zone image layout is the one
// the optional games share (testing/ulkor/zone_writer.hpp); Grenmark's own
// are its string tables (cells as structs) and its fastfile version.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/ulkor/zone_writer.hpp"

namespace testing {

Stream grenmark_string_table(std::string_view name, std::uint32_t columns, const std::vector<std::string>& cells);
// A sound bank asset: alias lists of one variant each, a loaded sound (its
// 56-byte header and data in the zone) or a streamed file name.
struct GrenmarkAlias {
  std::string name;
  std::optional<std::string> loaded;  // a loaded sound of that name
  std::uint32_t format = 0, frame_count = 0, frame_rate = 22050, channels = 1;
  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> seek_table;
  std::string streamed;  // the archive file name when not loaded
  std::uint16_t vol_min = 65535, vol_max = 65535, pitch_min = 32767, pitch_max = 32767;
  std::uint16_t dist_min = 0, dist_max = 1000, start_delay = 0;
  std::uint8_t probability = 255;
};
Stream grenmark_sound_bank(std::string_view name, const std::vector<GrenmarkAlias>& aliases);
// A streamed sound file: the 56-byte header, its seek table, then the data.
std::vector<std::uint8_t> grenmark_sound_file(std::uint32_t format, std::uint32_t frames, std::uint32_t rate,
                                              std::uint32_t channels, const std::vector<std::uint8_t>& data);

std::vector<std::uint8_t> peskar_fastfile(std::span<const std::uint8_t> zone_image, std::uint32_t version = 473);
// Writes install/zone/<folder>/<zone>.ff; throws on failure.
void write_peskar_zone(const std::filesystem::path& install, std::string_view folder, std::string_view zone,
                       std::span<const std::uint8_t> zone_image);

}  // namespace testing
