#pragma once
// The local player's gunplay style: the classic first-person view, or the
// body-camera style. Inserted at start-up (`--bodycam` chooses Bodycam) and
// read by the camera, input and aim-assist systems.
#include <cstdint>
#include <string_view>

namespace eng {
class World;
}

namespace bodycam {

enum class Gunplay : std::uint8_t { Harnak = 0, Bodycam = 1 };

std::string_view gunplay_name(Gunplay style);
// True when the world's style is Bodycam (false without the resource).
bool bodycam_style(const eng::World& world);

}  // namespace bodycam
