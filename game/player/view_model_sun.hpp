#pragma once
// The light of a slot's view model, on the slot's view-model layer; the
// model-lighting systems drive its brightness.
#include <cstdint>
#include <optional>

namespace player {

struct ViewModelSun {
  ViewModelSun() = default;
  explicit ViewModelSun(std::uint64_t s) : slot(s) {}
  std::uint64_t slot = 0;
  float visibility = 1.0f;        // smoothed share of the sun reaching the eye
  std::optional<bool> shadows;    // whether the light casts shadows now; empty until the first frame
  friend bool operator==(const ViewModelSun&, const ViewModelSun&) = default;
};

}  // namespace player
