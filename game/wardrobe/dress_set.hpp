#pragma once
// The wardrobe's dressing as sets, for the features ordered around it.
#include <cstdint>

namespace wardrobe {

// Dress: the character zones that finished loading are taken into the
// match's content, provisional bodies redressed and the view toggled
// (Update, the Input phase); the frame's other readers of the content and of
// the bodies run before it. Finish: at the match's start (OnEnter InGame)
// the chosen characters are taken into the match's content, after the
// sounds, weapons, grenades and explosives are; the content's other readers
// of the match's start (the streaks, the hub's base, the mission) follow.
enum class WardrobeSet : std::uint8_t { Dress, Finish };

}  // namespace wardrobe
