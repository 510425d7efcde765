#pragma once
// Float to 32-bit integer conversions that saturate at the integer range and
// turn NaN into 0, for cell coordinates and centimetre heights.
#include <cmath>
#include <cstdint>
#include <limits>

namespace nimbra::modern_water {

inline std::int32_t saturate_i32(double rounded) {
  if (std::isnan(rounded)) return 0;
  if (rounded >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}
inline std::int32_t floor_i32(double v) { return saturate_i32(std::floor(v)); }
inline std::int32_t ceil_i32(double v) { return saturate_i32(std::ceil(v)); }
inline std::int32_t trunc_i32(double v) { return saturate_i32(std::trunc(v)); }

}  // namespace nimbra::modern_water
