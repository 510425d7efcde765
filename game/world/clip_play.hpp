#pragma once
// Starting the clip kept in slot 3 of a model's clip table: a play record
// from a time to that time plus the clip's length (at least 0.05 s).
#include <array>
#include <cstdint>
#include <unordered_map>

namespace world {

struct ClipSlotEntry {
  std::uint64_t clip = 0;  // clip index
};
using ClipTable = std::unordered_map<std::uint8_t, ClipSlotEntry>;

struct ClipModel {
  float length = 0.0f;  // seconds
};

inline constexpr std::uint8_t kClipPlay = 0, kClipNone = 2;
inline constexpr std::uint8_t kClipPlaySlot = 3;
inline constexpr float kMinClipSeconds = 0.05f;

struct ClipPlay {
  std::uint8_t tag = kClipNone;  // kClipPlay or kClipNone (nothing else set)
  std::uint64_t clip = 0;
  float start = 0.0f, end = 0.0f;  // seconds
  std::array<std::uint8_t, 3> flags{};  // 0, 1, 3 on a play record; read by its user
  friend bool operator==(const ClipPlay&, const ClipPlay&) = default;
};

inline ClipPlay clip_play_from_slot(const ClipTable& table, const ClipModel& model, float x) {
  const auto it = table.find(kClipPlaySlot);
  if (it == table.end()) return {};
  const float length = model.length > kMinClipSeconds ? model.length : kMinClipSeconds;
  return {kClipPlay, it->second.clip, x, x + length, {0, 1, 3}};
}

}  // namespace world
