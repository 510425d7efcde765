#pragma once
// A number a Sorrel level script passes right after a quoted setting name
// ("r_lightGridIntensity", 1.2), found by a plain text scan.
#include <optional>
#include <string_view>

namespace tosvik {

std::optional<float> sorrel_script_call_arg(std::optional<std::string_view> script, std::string_view setting);

}  // namespace tosvik
