#pragma once
// Which connected pads the gamepad list offers: keyboard-and-mouse vendors'
// devices stay out, and PlayStation pads (read over HID by the program
// itself) stay out unless they are in a given set. Pads carrying the walk's
// marker always pass.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/core/entity.hpp"

namespace world {

inline constexpr std::uint16_t kPlayStationVendor = 0x054C;
inline constexpr std::uint16_t kKeyboardMouseVendors[] = {0x04D9, 0x1B1C, 0x258A};

struct PadCandidate {
  eng::Entity entity{};
  std::optional<std::uint16_t> vendor;  // USB vendor id, when known
  bool marked = false;                  // carries the walk's marker component
};

// Whether the pad passes; `given` is the optional set of entities for which
// PlayStation pads stay in the list (absent or empty: treated like any vendor).
bool pad_passes_vendor_filter(const PadCandidate& pad, const std::unordered_set<eng::Entity>* given);

// The passing pads, in walk order.
std::vector<eng::Entity> filter_pads(std::span<const PadCandidate> pads, const std::unordered_set<eng::Entity>* given);

}  // namespace world
