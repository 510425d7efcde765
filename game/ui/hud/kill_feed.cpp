#include "game/ui/hud/kill_feed.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace ui::hud {

float kill_feed_row_alpha(float age) {
  const float in = 4 * age, out = 2 * (5 - age);
  const float m = std::isnan(in) ? out : std::min(in, out);
  return std::clamp(m, 0.0f, 1.0f);
}

std::string replace_numbered_args(std::string text, std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "&&" + std::to_string(i + 1);
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size())) {
      text.replace(at, mark.size(), args[i]);
    }
  }
  return text;
}

}  // namespace ui::hud
