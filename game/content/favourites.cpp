/*
 * Reads the favourites file into a list, giving up early with whatever has been filled in so far.
 * The order of the steps decides whether the caller gets a path.
 */
#include "game/content/favourites.hpp"

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/utf8.hpp"
#include "game/dev/program_env.hpp"

namespace content {

std::vector<std::string> parse_favourites(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    // Without a line feed nl is npos and the rest of the text is the last line.
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::trim_unicode(line);
    if (!line.empty()) out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

BrowserFavourites browser_favourites() {
  BrowserFavourites f;
  // Must run before the path is set, so that a test run returns none.
  for (const auto& [name, value] : base::env_all())
    if (name.starts_with("TARNWICK_") && !dev::env_var_is_benign(name)) return f;
  const auto dir = base::user_data_dir();
  if (!dir) return f;
  // Set before reading: a missing or non-UTF-8 file gives no entries but still a path.
  f.path = *dir / "favorites.txt";
  auto bytes = base::read_file(*f.path);
  if (!bytes) return f;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!base::is_valid_utf8(text)) return f;
  f.entries = parse_favourites(text);
  return f;
}

}  // namespace content
