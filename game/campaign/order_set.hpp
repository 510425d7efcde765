#pragma once
// The sets campaign publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace campaign {

enum class CampaignOrder : std::uint8_t {
  // campaign_active_mark: writes world::CampaignLevelRunning.
  CampaignActiveMark,
  // campaign_input_context: shares no declared state with the systems ordered against it.
  CampaignInputContext,
  // campaign_mission_end: writes campaign::Campaign, movement::ViewAngles.
  CampaignMissionEnd,
  // campaign_soldiers_spawn: writes eng::ChildOf, eng::Children, eng::InheritedVisibility, eng::Name,
  // eng::Transform, eng::Visibility.
  CampaignSoldiersSpawn,
  // campaign_soldiers_wake: writes weapons::WeaponInput.
  CampaignSoldiersWake,
  // view_model_hide_update: writes eng::Visibility.
  ViewModelHideUpdate,
};

}  // namespace campaign

namespace campaign::hud {

enum class HudOrder : std::uint8_t {
  // campaign_hud_spawn: writes eng::ChildOf, eng::Children, eng::InheritedVisibility, eng::Transform,
  // eng::Visibility.
  CampaignHudSpawn,
  // end_screen_update: shares no declared state with the systems ordered against it.
  EndScreenUpdate,
  // title_fade: reads eng::Transform.
  TitleFade,
};

}  // namespace campaign::hud

namespace campaign::input {

enum class InputOrder : std::uint8_t {
  // campaign_player_input: writes campaign::script::ScriptRunnerState and reads campaign::input::ForcedInput.
  CampaignPlayerInput,
};

}  // namespace campaign::input

namespace campaign::player_state {

enum class PlayerStateOrder : std::uint8_t {
  // campaign_player_state_sync: writes campaign::script::ScriptRunnerState, eng::Transform,
  // movement::ViewAngles.
  CampaignPlayerStateSync,
};

}  // namespace campaign::player_state

namespace campaign::script {

enum class ScriptOrder : std::uint8_t {
  // campaign_brush_models: writes campaign::script::ScriptRunnerState, combat::Pawn, eng::Transform,
  // movement::ViewAngles.
  CampaignBrushModels,
  // campaign_level_start: writes campaign::script::ScriptRunnerState.
  CampaignLevelStart,
  // run_level_scripts: writes campaign::script::ScriptRunnerState, eng::Transform, movement::ViewAngles.
  RunLevelScripts,
  // run_script_runtime: writes campaign::script::ScriptRunnerState, combat::Pawn, eng::Transform,
  // movement::ViewAngles.
  RunScriptRuntime,
};

}  // namespace campaign::script
