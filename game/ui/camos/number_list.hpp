#pragma once
// Whether a number occurs in a list (a filter of the camo menus).
#include <cstdint>
#include <span>

namespace ui::camos {

bool number_in_list(std::span<const std::int32_t> list, std::int32_t value);

}  // namespace ui::camos
