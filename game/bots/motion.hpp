#pragma once
// Motion matching: the recorded human players' movement cut into clips of
// 0.6 s, each keyed by six numbers describing the situation its player was
// in (where they went over the next second, how fast they moved, how they
// turned and looked), in a k-d tree; a walking bot plays the clip whose
// situation is nearest to its own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/demo/tracks.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"

namespace bots {

using MotionFeature = std::array<float, 6>;

// Resource once the demos are read; read-only afterwards.
struct MotionDatabase {
  std::vector<MotionFeature> features;
  std::vector<std::uint32_t> tree_order;  // the implicit k-d tree over the rows
  std::vector<MotionClip> clips;
  std::vector<std::uint32_t> track_ids;  // from 1, running on across demos
  std::uint64_t tracks = 0;
  float track_seconds = 0.0f;
  bool empty() const { return clips.empty(); }
};

// Cuts the demos' human players' tracks into clips (never fails).
MotionDatabase demos_motion_stats(const std::vector<drelk::demo::ParsedDemo>& demos);
// The same over tracks already taken from demos, in order.
MotionDatabase motion_database_from_tracks(std::span<const std::vector<drelk::demo::PlayerTrack>> demos);
// Arranges `slice` into the implicit k-d tree, splitting on axis depth mod 6.
void motion_tree_build(const std::vector<MotionFeature>& features, std::span<std::uint32_t> slice, std::size_t depth);

// The weighted squared distance of a query to a feature row.
float motion_distance(const MotionFeature& q, const MotionFeature& p);
struct MotionContinuation {
  std::uint64_t row = 0;
  std::uint64_t elapsed = 0;  // samples since the held clip began
};
// The nearest row, or the held clip's own track carried on when it is
// nearly as good.
std::optional<std::uint64_t> motion_find(const MotionDatabase& db, const MotionFeature& query,
                                         std::optional<MotionContinuation> continuation);

// The frame to play now: the held clip's for a quarter of a second, then a
// fresh search towards the point a second ahead along the route. None
// without a usable route ahead or an empty database.
std::optional<MotionFrame> motion_step(Bot& bot, const MotionDatabase& db, std::span<const nav::NavNode> nodes,
                                       glm::vec3 pos, glm::vec3 vel, float yaw, float pitch, float now);

}  // namespace bots
