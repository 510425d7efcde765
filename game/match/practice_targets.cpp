/*
 * Turns the comma-separated distance text into numbers, dropping what does not parse or is not
 * above 0.5: "5, x,0.2,12" gives 5 and 12.
 */
#include "game/match/practice_targets.hpp"

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/state/match_config.hpp"

namespace match {

std::vector<float> parse_distances(std::string_view text) {
  std::vector<float> out;
  std::size_t start = 0;
  // Equality is let in so that empty text or a trailing comma yields one last empty piece.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        base::trim_unicode(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (auto v = base::parse_f32(piece); v && *v > 0.5f) out.push_back(*v);
    // The targets are the enemy team's pawns: a team's worth at most.
    if (comma == std::string_view::npos || out.size() == state::kMaxTeamPlayers) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace match
