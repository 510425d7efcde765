/*
 * Sorts pads into families and gives them display names. Known vendor ids decide the display name
 * first, and the platform's name is searched only when they don't, without regard to ASCII case.
 */
#include "game/pads/device/names.hpp"

#include <array>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace pads::device {

bool is_playstation_pad(std::optional<std::uint16_t> vendor, std::string_view name) {
  const std::string lower = base::to_ascii_lower(name);
  static constexpr std::array<std::string_view, 7> kWords{"playstation", "dualshock", "dualsense", "ps3",
                                                          "ps4",         "ps5",       "sony"};
  for (std::string_view w : kWords)
    if (lower.find(w) != std::string::npos) return true;
  if (vendor && *vendor == kSonyVendor) return true;
  // This name is too general to search for inside longer ones, so it must match in full.
  return lower == "wireless controller";
}


std::string pad_display_name(std::optional<std::uint16_t> vendor, std::optional<std::uint16_t> product,
                             std::string_view name) {
  // A missing id equals none of these constants, so such a pad falls through to the checks by
  // name.
  if (vendor == kSonyVendor) {
    if (product == 0x05C4 || product == 0x09CC || product == 0x0BA0) return "DualShock 4";
    if (product == 0x0CE6) return "DualSense";
    if (product == 0x0DF2) return "DualSense Edge";
    return "PlayStation Controller";
  }
  if (vendor == kMicrosoftVendor) return "Xbox Controller";
  if (vendor == kNintendoVendor) return "Switch Pro Controller";
  const std::string lower = base::to_ascii_lower(name);
  // Must come before the family check, whose word "dualsense" would also match and give the
  // general name.
  if (lower.find("dualsense edge") != std::string::npos) return "DualSense Edge";
  if (is_playstation_pad(vendor, name)) return "PlayStation Controller";
  if (lower.find("xbox") != std::string::npos || lower.find("xinput") != std::string::npos) return "Xbox Controller";
  std::string trimmed(base::trim_unicode(name));
  // A name of nothing but blanks becomes "Controller".
  return trimmed.empty() ? std::string("Controller") : trimmed;
}

}  // namespace pads::device
