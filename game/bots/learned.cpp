/*
 * Turns parsed demos into habits per map. map_habits_learn groups the demos by lower-case map name
 * and passes each player track to track_habits, which adds traffic points and collects stops as
 * candidates. Once the demos are read, held_spots_merge joins nearby stops and look_directions
 * condenses the views gathered at each spot. Distances are tested in demo units, and positions
 * pass through demo_to_engine when they are stored in the habits.
 */
#include "game/bots/learned.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "base/ascii.hpp"
#include "drelk/demo/tracks.hpp"

namespace bots {

namespace {
constexpr float kInch = 0.0254f;
constexpr float kRad = 0.017453292f;

glm::vec3 sample_pos(const std::array<float, 7>& s) { return {s[1], s[2], s[3]}; }
}  // namespace

// The pointer points into the map held by the shared_ptr, so it is valid while some copy of that
// pointer lives. A null pointer means the map name has no habits.
const MapHabits* LearnedHabits::find(std::string_view map) const {
  if (!maps) return nullptr;
  auto it = maps->find(base::to_ascii_lower(map));
  return it == maps->end() ? nullptr : &it->second;
}

// Turns z-up into y-up while keeping handedness, hence the minus on the old y: (100, 200, 40)
// becomes (2.54, 1.016, -5.08).
glm::vec3 demo_to_engine(glm::vec3 p) { return {p.x * kInch, p.z * kInch, -p.y * kInch}; }

// Treats each config string as tokens between backslashes and returns the token after the first
// one that matches the key, ignoring case. A key that ends its string has no value there, so the
// search moves on to the next string.
std::optional<std::string> demo_config_value(const drelk::demo::ParsedDemo& demo, std::string_view key) {
  for (const auto& [index, text] : demo.config_strings) {
    std::vector<std::string_view> tokens;
    std::string_view rest = text;
    for (;;) {
      const std::size_t bs = rest.find('\\');
      tokens.push_back(rest.substr(0, bs));
      if (bs == std::string_view::npos) break;
      rest.remove_prefix(bs + 1);
    }
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (base::iequals(tokens[i], key)) {
        if (i + 1 < tokens.size()) return std::string(tokens[i + 1]);
        break;
      }
  }
  return std::nullopt;
}

// Picks up to three peaks from a histogram of yaw in 15 degree sectors, each peak taking in its
// two neighbours. No looks give an empty result, since the first round finds nothing to average.
std::vector<LookDirection> look_directions(const std::vector<std::array<float, 2>>& looks) {
  std::array<std::size_t, 24> hist{};
  auto sector = [](float yaw) {
    float y = std::fmod(yaw, 360.0f);
    if (y < 0.0f) y += 360.0f;
    const auto s = static_cast<std::size_t>(y / 15.0f);
    // A tiny negative yaw plus 360 can round to exactly 360, which would be sector 24; the modulo
    // brings it back to 0.
    return s % 24;
  };
  for (const auto& l : looks) ++hist[sector(l[0])];
  std::vector<LookDirection> out;
  for (int round = 0; round < 3; ++round) {
    std::size_t best = 0;
    for (std::size_t s = 0; s < 24; ++s)
      if (hist[s] >= hist[best]) best = s;
    const std::size_t lo = (best + 23) % 24, hi = (best + 1) % 24;
    const std::size_t count = hist[lo] + hist[best] + hist[hi];
    const float share = looks.empty() ? 1.0f : float(count) / float(looks.size());
    if (share < 0.1f) break;
    // Cleared sectors add nothing to later rounds, so no look is counted in two weights.
    hist[lo] = hist[best] = hist[hi] = 0;
    double sx = 0.0, sy = 0.0, pitch = 0.0;
    std::size_t n = 0;
    for (const auto& l : looks) {
      const std::size_t s = sector(l[0]);
      if (s != lo && s != best && s != hi) continue;
      // Yaw is averaged as unit vectors because plain numbers fail at the wrap: 359 and 1 degrees
      // must give 0, not 180.
      sx += std::cos(double(l[0]) * kRad);
      sy += std::sin(double(l[0]) * kRad);
      pitch += l[1];
      ++n;
    }
    if (n == 0) break;
    const float yaw = float(std::atan2(sy, sx));
    const float p = float(pitch / double(n)) * kRad;
    // Uses the same axes as demo_to_engine: yaw 0 is +x, yaw 90 is -z, and a positive demo pitch
    // looks down.
    glm::vec3 d{std::cos(yaw) * std::cos(p), -std::sin(p), -std::sin(yaw) * std::cos(p)};
    const float len = glm::length(d);
    if (len > 0.0f) d /= len;
    out.push_back({d, share});
  }
  return out;
}

std::vector<HeldSpot> held_spots_merge(std::vector<HoldCandidate> candidates) {
  // The longest stop comes first and so fixes the position of its spot; shorter stops join it
  // without moving it.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const HoldCandidate& a, const HoldCandidate& b) { return a.seconds > b.seconds; });
  struct Merged {
    std::vector<std::string> names;
    std::vector<std::array<float, 2>> looks;
    glm::vec3 position;
    float seconds = 0.0f;
  };
  std::vector<Merged> merged;
  for (HoldCandidate& c : candidates) {
    Merged* into = nullptr;
    for (Merged& m : merged)
      if (std::hypot(m.position.x - c.position.x, m.position.y - c.position.y) < 120.0f &&
          std::abs(m.position.z - c.position.z) < 48.0f) {
        into = &m;
        break;
      }
    if (!into) {
      merged.push_back({{}, {}, c.position, 0.0f});
      // Taken again after each push_back, which may move the elements.
      into = &merged.back();
    }
    into->seconds += c.seconds;
    if (std::find(into->names.begin(), into->names.end(), c.player) == into->names.end())
      into->names.push_back(c.player);
    into->looks.insert(into->looks.end(), c.looks.begin(), c.looks.end());
  }
  std::vector<HeldSpot> out;
  for (const Merged& m : merged) {
    // The limit applies to the sum: stops of 2 s and 1.5 s at one place pass with 3.5 s, a lone 2
    // s stop does not.
    if (m.seconds < 3.0f) continue;
    out.push_back({look_directions(m.looks), m.names.size(), demo_to_engine(m.position), m.seconds});
  }
  // Summing can change the order, as when 4 s and 3 s together overtake a single stop of 5 s.
  std::stable_sort(out.begin(), out.end(), [](const HeldSpot& a, const HeldSpot& b) { return a.seconds > b.seconds; });
  return out;
}

void track_habits(const std::string& name, const std::vector<std::array<float, 7>>& s, MapHabits& habits,
                  std::vector<HoldCandidate>& candidates) {
  habits.players.insert(name);
  // Sample counts become seconds at 20 samples a second.
  habits.seconds_of_play += float(s.size()) / 20.0f;
  for (std::size_t i = 0; i + 1 < s.size(); i += 5) {
    // The floor keeps two samples with the same time from dividing by zero.
    const float dt = std::max(s[i + 1][0] - s[i][0], 0.001f);
    if (glm::distance(sample_pos(s[i]), sample_pos(s[i + 1])) / dt > 60.0f)
      habits.traffic_points.push_back(demo_to_engine(sample_pos(s[i])));
  }
  std::size_t first = 0;
  while (first < s.size()) {
    // A stop grows while samples stay within 24 units of its first sample, not of the previous
    // one, so a slow drift still ends it.
    std::size_t e = first;
    while (e + 1 < s.size() && glm::distance(sample_pos(s[e + 1]), sample_pos(s[first])) < 24.0f) ++e;
    const float duration = s[e][0] - s[first][0];
    // Stops that begin in the first two seconds of a track are left out.
    if (duration >= 1.5f && s[first][0] - s[0][0] > 2.0f) {
      HoldCandidate c{name, sample_pos(s[(first + e) / 2]), duration, {}};
      for (std::size_t i = first; i <= e; ++i) c.looks.push_back({s[i][4], s[i][5]});
      candidates.push_back(std::move(c));
    }
    first = e + 1;
  }
}

LearnedHabits map_habits_learn(const std::vector<drelk::demo::ParsedDemo>& demos) {
  std::map<std::string, MapHabits> maps;
  std::map<std::string, std::vector<HoldCandidate>> candidates;
  for (const auto& demo : demos) {
    auto name = demo_config_value(demo, "mapname");
    if (!name) continue;
    const std::string key = base::to_ascii_lower(*name);
    MapHabits& habits = maps[key];
    auto& cands = candidates[key];
    for (const auto& track : drelk::demo::demo_player_tracks(demo)) track_habits(track.name, track.samples, habits, cands);
  }
  // Merging waits until here because stops from several demos of one map belong in the same spots.
  for (auto& [key, habits] : maps) habits.held_spots = held_spots_merge(std::move(candidates[key]));
  LearnedHabits out;
  out.maps = std::make_shared<const std::map<std::string, MapHabits>>(std::move(maps));
  return out;
}

}  // namespace bots
