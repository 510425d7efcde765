#pragma once
// Menu sounds and music: the interface sounds the menu scripts ask for
// ("play", "playlooped") and the music of the last menu opened with one,
// played from the UI zones' sound aliases. The music plays only in the
// front end.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "game/audio/bank.hpp"
#include "game/ui/menu_core.hpp"

namespace ui::sound {

// The entity playing the current menu music, with the alias name it was asked for.
struct MenuMusic {
  std::string name;
};

// The menus' sound cache and the names already reported missing.
struct UiSounds {
  audio::bank::SoundCache cache;
  std::set<std::string> missing;
};

struct PreparedSound {
  audio::bank::Playable playable;
  audio::bank::SoundAlias variant;
};

// The alias's sound, its variant drawn from `rng`, ready to play; none (and
// one debug line per name) when the alias is unknown or its sound cannot be read.
std::optional<PreparedSound> ui_sound_play(const UiContent& content, UiSounds& sounds, std::string_view name,
                                           eng::Assets<eng::audio::AudioSource>& assets, base::ChaCha12Rng& rng);

// Linear volumes: headroom x master x the kind's level x the variant's upper
// volume (0 in a silent run). Levels are the settings in percent.
float interface_volume(const MenuCore& core, const audio::bank::SoundAlias& variant, bool silent);
float music_volume(const MenuCore& core, const audio::bank::SoundAlias& variant, bool silent);

void ui_sound_update(eng::World& world);

}  // namespace ui::sound
