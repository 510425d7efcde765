/*
 * Splits the part of a spec after its first colon at each "+" and compares whole pieces, so
 * "ak47:acog+irlaser" matches and a longer name containing "irlaser" does not.
 */
#include "game/loadout/irlaser.hpp"

namespace loadout {

bool weapon_has_irlaser(std::string_view spec) {
  const std::size_t colon = spec.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view rest = spec.substr(colon + 1);
  std::size_t start = 0;
  // `start` ends at `rest.size() + 1` after the last piece, which stops the loop even when the
  // spec ends in "+".
  while (start <= rest.size()) {
    std::size_t plus = rest.find('+', start);
    if (plus == std::string_view::npos) plus = rest.size();
    if (rest.substr(start, plus - start) == "irlaser") return true;
    start = plus + 1;
  }
  return false;
}

}  // namespace loadout
