/*
 * Judges pads one at a time by marker, vendor and the given set, and builds the list from those
 * verdicts.
 */
#include "game/world/pad_filter.hpp"

namespace world {

bool pad_passes_vendor_filter(const PadCandidate& pad, const std::unordered_set<eng::Entity>* given) {
  if (pad.marked || !pad.vendor) return true;
  // With no set or an empty one, this vendor falls through to the list below, which lacks it, and
  // passes.
  if (*pad.vendor == kPlayStationVendor && given && !given->empty()) return given->contains(pad.entity);
  for (std::uint16_t v : kKeyboardMouseVendors)
    if (*pad.vendor == v) return false;
  return true;
}

std::vector<eng::Entity> filter_pads(std::span<const PadCandidate> pads, const std::unordered_set<eng::Entity>* given) {
  std::vector<eng::Entity> out;
  for (const PadCandidate& p : pads)
    if (pad_passes_vendor_filter(p, given)) out.push_back(p.entity);
  return out;
}

}  // namespace world
