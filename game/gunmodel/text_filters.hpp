#pragma once
// Character filters for text from the player or the network: custom camo
// names (the limit counts kept characters) and weapon specs from online
// play (the limit counts input characters).
#include <cstddef>
#include <string>
#include <string_view>

namespace gunmodel {

// ASCII letters and digits, blank, "-", "." and "_", up to `limit` kept.
std::string camo_name_filter(std::string_view text, std::size_t limit);
// Of the first `limit` characters: ASCII letters and digits, "+", ":" and "_".
std::string weapon_spec_filter(std::string_view text, std::size_t limit);

}  // namespace gunmodel
