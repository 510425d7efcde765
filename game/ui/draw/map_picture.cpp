/*
 * Builds a picture name from a prefix and a map key, dropping one leading "sorrel_" when more
 * follows.
 */
#include "game/ui/draw/map_picture.hpp"

namespace ui::draw {

std::string map_picture(std::string_view kind, std::string_view map_key) {
  constexpr std::string_view kSorrel = "sorrel_";
  if (map_key.size() > kSorrel.size() && map_key.starts_with(kSorrel)) map_key.remove_prefix(kSorrel.size());
  std::string out(kind);
  out += map_key;
  return out;
}

}  // namespace ui::draw
