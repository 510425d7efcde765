/*
 * Searches the list from the front; an empty list gives false.
 */
#include "game/ui/camos/number_list.hpp"

namespace ui::camos {

bool number_in_list(std::span<const std::int32_t> list, std::int32_t value) {
  for (std::int32_t v : list)
    if (v == value) return true;
  return false;
}

}  // namespace ui::camos
