#include "game/world/records.hpp"

#include "base/ascii.hpp"
#include "base/env.hpp"

namespace world {

bool sun_model_is_harnak_value(std::optional<std::string_view> value) {
  return value && base::iequals(*value, "harnak");
}

bool sun_model_is_harnak() {
  const auto v = base::env_text("TARNWICK_SUNMODEL");
  return sun_model_is_harnak_value(v ? std::optional<std::string_view>(*v) : std::nullopt);
}

}  // namespace world
