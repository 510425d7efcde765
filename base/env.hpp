#pragma once
// Access to environment variables. "Present" means set with any value, even
// empty; "text" means set and valid UTF-8 (invalid text counts as unset).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

bool env_present(const char* name);
std::optional<std::string> env_text(const char* name);

// Every variable of the environment as (name, raw value bytes), in the
// environment's own order.
std::vector<std::pair<std::string, std::string>> env_all();

// Parses an unsigned 32-bit decimal number: an optional leading '+', digits
// only, no overflow. Empty or anything else is nullopt.
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace base
