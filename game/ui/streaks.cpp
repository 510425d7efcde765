/*
 * Turns command words into edits of the streak choice held in the stats, or into entries on the
 * matchmaking queue. A toggle resolves its argument to a kind, edits a copy of the current choice,
 * then writes stats 6950 to 6952 and the marker 6953 back before asking for a save. The three
 * slots hold the kind plus one so that 0 can mean empty; reader and writer must agree on that
 * offset.
 */
#include "game/ui/streaks.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/number.hpp"

namespace ui {
namespace {

// The position is the kind number that ends up in the stats, so reordering this list would change
// what a saved choice means.
constexpr std::string_view kStreaks[] = {"uav", "care_package", "airstrike", "sentry_gun", "helicopter"};

std::string without_underscores(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '_') out += c;
  return out;
}

// Raises the changed flag only for a new entry or a different value, so storing the same choice
// again does not mark the stats as changed.
void stat_set(StatsStore& stats, std::int32_t index, std::int32_t value) {
  auto [it, added] = stats.stats.try_emplace(index, value);
  if (added || it->second != value) {
    it->second = value;
    stats.changed = true;
  }
}

}  // namespace

std::uint8_t streak_kind_from_name(std::string_view name) {
  std::string text = base::to_ascii_lower(base::trim_ascii(name));
  std::replace_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
  // The second comparison ignores underscores on both sides, which lets "carepackage" find
  // care_package.
  for (std::size_t k = 0; k < std::size(kStreaks); ++k)
    if (kStreaks[k] == text || without_underscores(kStreaks[k]) == without_underscores(text))
      return static_cast<std::uint8_t>(k);
  return 255;
}

std::vector<std::uint8_t> streak_choices_from_stats(const StatsStore& stats) {
  // Once the marker is set, three empty slots mean a choice of none and give an empty list, not
  // this default.
  if (stat_get(stats, 6953) == 0) return {0, 2, 4};
  std::vector<std::uint8_t> out;
  for (std::int32_t i = 6950; i <= 6952; ++i) {
    const std::int32_t v = stat_get(stats, i);
    if (v < 1 || v > 5) continue;
    const auto kind = static_cast<std::uint8_t>(v - 1);
    if (std::find(out.begin(), out.end(), kind) == out.end()) out.push_back(kind);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool streak_toggle_command(StatsStore& stats, std::span<const std::string> t) {
  if (t.empty() || t[0].size() != 12 || !base::iequals(t[0], "streaktoggle")) return false;
  if (t.size() < 2) return true;
  const std::uint8_t kind = streak_kind_from_name(t[1]);
  if (kind == 255) return true;
  std::vector<std::uint8_t> list = streak_choices_from_stats(stats);
  if (auto it = std::find(list.begin(), list.end(), kind); it != list.end()) {
    list.erase(it);
  } else {
    // The list is ascending here, so the highest kind makes room: adding 1 to {0, 2, 4} drops 4
    // and ends as {0, 1, 2}.
    if (list.size() >= 3) list.pop_back();
    list.push_back(kind);
  }
  std::vector<std::uint8_t> kept;
  for (std::uint8_t k : list)
    if (kept.size() < 3 && std::find(kept.begin(), kept.end(), k) == kept.end()) kept.push_back(k);
  std::sort(kept.begin(), kept.end());
  for (std::size_t i = 0; i < 3; ++i)
    stat_set(stats, 6950 + static_cast<std::int32_t>(i), i < kept.size() ? kept[i] + 1 : 0);
  // Without the marker the next read would ignore the slots just written and return the default.
  stat_set(stats, 6953, 1);
  (void)stats_save_if_dirty(stats);
  return true;
}

void matchmaking_ui_command(MatchmakingQueue& queue, std::span<const std::string> t) {
  const std::string word = t.empty() ? std::string() : base::to_ascii_lower(t[0]);
  using K = MatchmakingRequest::Kind;
  MatchmakingRequest r;
  if (word == "mmfind") {
    r.kind = queue.searching ? K::Cancel : K::Find;
  } else if (word == "mmcancel") {
    r.kind = K::Cancel;
  } else if (word == "mmjoin") {
    r.kind = K::Join;
    std::string_view s = t.size() > 1 ? std::string_view(t[1]) : std::string_view();
    if (s.starts_with('+')) s.remove_prefix(1);
    // Only bare digits reach the parser: "+3" gives 3, while "-1", "+" or no argument leave the
    // index at its default and still queue a Join.
    const bool digits = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (auto n = digits ? base::parse_u64(s) : std::nullopt) r.index = *n;
  } else if (word == "mmrefresh") {
    r.kind = K::Refresh;
  } else if (word == "mmmode") {
    r.kind = K::Mode;
  } else if (word == "mmfull") {
    r.kind = K::Full;
  } else if (word == "mmping") {
    r.kind = K::Ping;
  } else {
    return;
  }
  queue.requests.push_back(r);
}

}  // namespace ui
