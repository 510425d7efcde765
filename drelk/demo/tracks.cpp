/*
 * Turns a demo's snapshots into movement samples grouped by player. Each player entity is filed
 * under its number and the name its client had at that moment, and bot names are dropped there.
 * Each group is then walked in snapshot order and cut where neighbours lie too far apart.
 */
#include "drelk/demo/tracks.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <utility>

namespace drelk::demo {

std::string demo_client_name_at(const ParsedDemo& demo, std::uint32_t client, std::int32_t server_time) {
  const DemoClientInfo* first = nullptr;
  const DemoClientInfo* last_before = nullptr;
  for (const auto& e : demo.client_info_history) {
    if (e.client != client) continue;
    if (!first) first = &e;
    // Later matching entries overwrite earlier ones, so the choice follows list order, not the
    // greatest time.
    if (e.server_time <= server_time) last_before = &e;
  }
  if (last_before) return last_before->name;
  return first ? first->name : std::string();
}

bool demo_name_is_bot(std::string_view name) {
  if (name.size() >= 5 && name.starts_with("[BOT]")) return true;
  // The size check rejects a bare "bot", which the digit loop would accept as an empty rest.
  if (name.size() >= 4 && name.starts_with("bot")) {
    for (char c : name.substr(3))
      if (c < '0' || c > '9') return false;
    return true;
  }
  return false;
}

std::vector<PlayerTrack> demo_player_tracks(const ParsedDemo& demo) {
  std::map<std::pair<std::uint32_t, std::string>, std::vector<TrackSample>> by_player;
  if (demo.snapshots.empty()) return {};
  const std::int64_t start = demo.snapshots.front().server_time;
  const auto col = [](const char* name) { return *column_layout(StateKind::Entity).column(name); };
  const std::uint32_t flags = col("lerp.eFlags");
  for (const auto& snap : demo.snapshots) {
    const float t = static_cast<float>(static_cast<std::int64_t>(snap.server_time) - start) / 1000.0f;
    for (const auto& e : snap.entities) {
      if (demo_entity_type(e) != 1) continue;
      std::string name = demo_client_name_at(demo, e[0], snap.server_time);
      if (demo_name_is_bot(name)) continue;
      const auto pos = demo_entity_origin(e);
      const auto ang = demo_entity_angles(e);
      by_player[{e[0], std::move(name)}].push_back(
          {t, pos[0], pos[1], pos[2], ang[1], ang[0], std::bit_cast<float>(e[flags])});
    }
  }
  std::vector<PlayerTrack> out;
  for (auto& [key, samples] : by_player) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // A group's first sample always opens a track, so out.back() below exists and belongs to
      // this player and name.
      bool split = i == 0;
      if (!split) {
        const auto& a = samples[i - 1];
        const auto& b = samples[i];
        const float dx = b[1] - a[1], dy = b[2] - a[2], dz = b[3] - a[3];
        // Only a value above a limit cuts: a jump of exactly 60 units continues the track, 61
        // starts a new one.
        split = b[0] - a[0] > kTrackMaxGap || std::sqrt(dx * dx + dy * dy + dz * dz) > kTrackMaxJump;
      }
      if (split) out.push_back({key.second, {}});
      out.back().samples.push_back(samples[i]);
    }
  }
  return out;
}

}  // namespace drelk::demo
