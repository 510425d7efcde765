#pragma once
// The vision file the level scripts asked for, a resource of the match's
// world: the campaign's script runner fills it, the mission's end empties it,
// the vision's blend (apply_vision_set) reads it.
#include <cstdint>
#include <optional>
#include <string>

namespace eng {
class World;
}

namespace vision {

// The request, with a serial that grows by one with every request (1 after
// the record was emptied).
struct ScriptVision {
  std::string name;
  std::uint32_t serial = 0;
  float time = 0;
  friend bool operator==(const ScriptVision&, const ScriptVision&) = default;
};

// Resource (inserted by the vision's plugin): the scripts' latest request,
// none before the first and after the record was emptied.
struct ScriptVisionRequest {
  std::optional<ScriptVision> request;
};

// The world's request; none in a world without the record.
std::optional<ScriptVision> script_vision(const eng::World& world);
// Records a request (making the record when needed).
void script_vision_request(eng::World& world, std::string name, float time);
// Empties the record (left alone when it is empty already).
void script_vision_clear(eng::World& world);

}  // namespace vision
