#pragma once
// A pad's name as a player knows it, and whether it shows PlayStation
// buttons, from its optional USB ids and the name the platform gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pads::device {

inline constexpr std::uint16_t kSonyVendor = 0x054C;
inline constexpr std::uint16_t kMicrosoftVendor = 0x045E;
inline constexpr std::uint16_t kNintendoVendor = 0x057E;

bool is_playstation_pad(std::optional<std::uint16_t> vendor, std::string_view name);
std::string pad_display_name(std::optional<std::uint16_t> vendor, std::optional<std::uint16_t> product,
                             std::string_view name);

}  // namespace pads::device
