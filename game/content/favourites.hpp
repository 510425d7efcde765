#pragma once
// The server browser's favourites as it starts: "favorites.txt" in the
// per-user data folder, one address per line. Test runs (any TARNWICK_
// variable that is not one of the harmless settings) neither read nor
// store the user's file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

struct BrowserFavourites {
  std::vector<std::string> entries;                // in file order
  std::optional<std::filesystem::path> path;       // none: never written
};

// Lines split at line feeds (one carriage return before it dropped),
// trimmed of white space, empty ones dropped, duplicates kept.
std::vector<std::string> parse_favourites(std::string_view text);
BrowserFavourites browser_favourites();

}  // namespace content
