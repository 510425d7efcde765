#pragma once
// Motion-captured clips of the phone in the "tarnwick-mocap-clip" JSON
// format: the reader that turns one into an ordinary animation clip (values
// in the outside game's local units and axes, sampled like its own
// animations), the built-in set of the phone's raise, press and put-away,
// and the JSON number readers the format uses.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.hpp"
#include "drelk/xanim/anim.hpp"

namespace killstreaks::hands {

using MocapClip = std::shared_ptr<const drelk::DecodedAnim>;

// One clip text; none when it is not a clip (a syntax error is logged as
// "mocap clip: " and the parser's message).
MocapClip read_mocap_clip(std::string_view text);
// The clip's length in seconds: its last frame index over its rate (0 for a rate not above 0).
float mocap_clip_seconds(const drelk::DecodedAnim& clip);

struct PhoneClips {
  MocapClip raise, press, put_away;
};
// The built-in clips, read once per process on first use. This build ships
// no takes, so every slot is none and the phone uses its weapon's times and
// animations.
const PhoneClips& phone_clips();

// Numbers of a JSON array as 32-bit floats (any element that is not a number is an error).
base::Result<std::vector<float>> json_f32_list(const nlohmann::json& array);
base::Result<std::vector<std::vector<float>>> json_f32_rows(const nlohmann::json& array);
// Rows of exactly four (three) numbers.
base::Result<std::vector<std::array<float, 4>>> json_f32_quads(const nlohmann::json& array);
base::Result<std::vector<std::array<float, 3>>> json_f32_triples(const nlohmann::json& array);
// first, first + 1, ..., end - 1 (empty when end <= first).
std::vector<std::uint16_t> frame_numbers(std::uint32_t first, std::uint32_t end);

}  // namespace killstreaks::hands
