#pragma once
// Raw files of the loaded zones found by name (ASCII case ignored), as text.
#include <optional>
#include <string>
#include <string_view>

#include "drelk/zone/zone.hpp"

namespace content {

struct Content;

// The asset's text when it is a raw file named `name` (ASCII letters compared
// without case, every other byte exactly), invalid UTF-8 as U+FFFD.
std::optional<std::string> zone_raw_file_text(const drelk::ZoneAsset& asset, std::string_view name);

// The first raw file of that name over every asset of every zone, zones in
// list order.
std::optional<std::string> find_raw_file_text(const Content& content, std::string_view name);

}  // namespace content
