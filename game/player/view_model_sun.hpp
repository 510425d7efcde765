#pragma once
// The light of a slot's view model, on the slot's view-model layer; the
// model-lighting systems drive its brightness.
#include <cstdint>

namespace model_lighting {

struct ViewModelSun {
  std::uint64_t slot = 0;
  friend bool operator==(const ViewModelSun&, const ViewModelSun&) = default;
};

}  // namespace model_lighting
