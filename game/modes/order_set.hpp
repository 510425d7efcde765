#pragma once
// The sets modes publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace modes {

enum class ModesOrder : std::uint8_t {
  // insert_announcer_prefixes: reads content::Content.
  InsertAnnouncerPrefixes,
  // use_blocks_movement: writes movement::MoveInput and reads match::Objectives, weapons::WeaponInput.
  UseBlocksMovement,
  // use_objective_input: writes movement::MoveInput and reads weapons::WeaponInput.
  UseObjectiveInput,
};

}  // namespace modes

namespace modes::dom {

enum class DomOrder : std::uint8_t {
  // dom_flag_models: writes eng::Transform and reads match::Objectives.
  DomFlagModels,
  // dom_score_flags: writes audio::Sfx, match::Objectives.
  DomScoreFlags,
  // dom_spawn_objects: writes eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform,
  // eng::Visibility, match::Objectives.
  DomSpawnObjects,
};

}  // namespace modes::dom

namespace modes::koth {

enum class KothOrder : std::uint8_t {
  // koth_respawn_hold: writes audio::Sfx, match::Objectives, movement::Dead.
  KothRespawnHold,
  // koth_setup: writes match::Objectives.
  KothSetup,
};

}  // namespace modes::koth

namespace modes::sab {

enum class SabOrder : std::uint8_t {
  // sab_rounds: writes audio::Sfx, match::Objectives, movement::Dead.
  SabRounds,
};

}  // namespace modes::sab

namespace modes::sd {

enum class SdOrder : std::uint8_t {
  // sd_bomb: writes audio::Sfx, combat::RespawnHolds, match::Objectives, movement::Dead.
  SdBomb,
  // sd_hold_respawns: writes match::Objectives and reads eng::Transform.
  SdHoldRespawns,
  // sd_rounds: writes audio::Sfx, killcam::FinalKillcamRequest, match::MatchState,
  // match::Objectives, movement::Dead.
  SdRounds,
  // sd_spawn_objects: writes eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform,
  // eng::Visibility, match::Objectives.
  SdSpawnObjects,
};

}  // namespace modes::sd
