#pragma once
// The sets fx publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace fx {

enum class FxOrder : std::uint8_t {
  // fx_impact_effects: reads models::Skeleton.
  FxImpactEffects,
  // fx_place_map_effects: reads content::Content, eng::InheritedVisibility, eng::Transform, models::Skeleton,
  // viewmodel::ViewModelSlot.
  FxPlaceMapEffects,
  // fx_play_sounds: writes audio::Sfx and reads content::Content, eng::InheritedVisibility, eng::Transform,
  // models::Skeleton, state::MatchRandom, weapons::WeaponState.
  FxPlaySounds,
  // fx_update: writes eng::GlobalTransform.
  FxUpdate,
  // play_weapon_effects: reads models::Skeleton.
  PlayWeaponEffects,
};

}  // namespace fx
