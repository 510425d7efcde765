#pragma once
// The vision file the level scripts asked for. The campaign's script runner
// fills it; the vision's blend (apply_vision_set) reads it.
#include <cstdint>
#include <optional>
#include <string>

namespace vision {

// The request, with a serial that grows by one with every request (1 after
// the record was emptied).
struct ScriptVision {
  std::string name;
  std::uint32_t serial = 0;
  float time = 0;
  friend bool operator==(const ScriptVision&, const ScriptVision&) = default;
};
std::optional<ScriptVision> script_vision();
void script_vision_request(std::string name, float time);
void script_vision_clear();

}  // namespace vision
