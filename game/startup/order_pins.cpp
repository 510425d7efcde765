// The game's declared group orders (OrderPin, app_order.hpp), grouped by
// schedule. A row orders, in its schedule and within its phase, every group
// of its first list before every group of its second: both touch the state
// the row names, one writing, and this is the order they ran in while ties
// fell to the order the plugins were added in, so the place tie-break
// decides none of them.
//
// The rows are what is left of that old order. An order between two
// features is a named set owned by one of them, ordered in its plugin with a
// line on why (pickups::PickupSet, camera_shake::ShakeSet); once the
// features' own declarations order every pair of a row, the flip test names
// the row and it goes.
//
// A group is a folder ("game/ui/"), a file ("game/ui/plugin.cpp") or one
// add_systems statement, named by its file and one system it adds
// ("game/ui/plugin.cpp(ui::ui_publish_focus)"), so that lines moving above
// it leave the row as it is. A new order is said as a set where it can be;
// only where no set can say it yet, add its second group to the row that
// already has its first group, schedule, phase and state, or append a row at
// the end of the table:
//   {eng::Update, Phase::React, {"game/a/a.cpp(a::write_a)"}, {"game/b/"}, "a::State"},
// (scripts/order-pins.py proposes such rows). Every (first, second) pair
// must find systems on both sides in some start of the strict test, which
// names the pair that finds none.
#include <optional>

#include "game/startup/app_order.hpp"
#include "game/state/game_state.hpp"

namespace startup {
namespace {

using state::Phase;
constexpr std::optional<Phase> kAnyPhase;

const OrderPin kOrderPins[] = {
    // clang-format off
    {eng::Update, Phase::Input, {"game/sound_events/"},
     {"game/settings_engine/", "game/killstreaks/", "game/hq/", "game/bots/", "game/map_editor/", "game/match/"},
     "content::Content, eng::GlobalTransform, eng::Name, eng::Transform, match_record::MatchState"},
    {eng::Update, Phase::Input, {"game/vision/"},
     {"game/killstreaks/plugin.cpp(killstreaks::airstrike_cursor)",
      "game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)"},
     "audio::Sfx, eng::GlobalTransform, eng::Window"},
    {eng::Update, Phase::Simulate, {"game/perks/perks.cpp(perks::hold_breath_sway)"},
     {"game/movement/movement_plugin.cpp(movement::move_pawns)", "game/melee/", "game/loadout/", "game/grenades/"},
     "movement::Mover, movement::ViewAngles, weapons::WeaponState"},
    {eng::Update, Phase::Input, {"game/wardrobe/"},
     {"game/splitscreen/", "game/killstreaks/", "game/hq/", "game/bots/", "game/map_editor/", "game/gamepad/",
      "game/campaign/", "game/harness/campaign/autorun.cpp"},
     "combat::Pawn, content::Content, eng::Visibility, splitscreen::PlayerInput, third_person_view::ThirdPersonView"},
    {eng::Update, Phase::Input, {"game/player/"},
     {"game/gamepad/assist/", "game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)"},
     "eng::Transform, movement::ViewAngles, weapons::WeaponState"},
    {eng::Update, Phase::Input, {"game/gamepad/"},
     {"game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)",
      "game/campaign/plugin.cpp(campaign::campaign_auto_fire_input)"},
     "combat::Hitbox, eng::Transform, movement::ViewAngles and more"},
    {eng::Update, Phase::Input, {"game/bipod/"},
     {"game/killstreaks/plugin.cpp(killstreaks::streak_input)",
      "game/killstreaks/plugin.cpp(killstreaks::helicopter::helicopter_spawn)", "game/killstreaks/hands.cpp",
      "game/killstreaks/carepackage.cpp", "game/killstreaks/sentry.cpp"},
     "eng::Transform, movement::Mover, weapons::WeaponInput, weapons::WeaponState"},
    {eng::Update, Phase::Simulate, {"game/grenades/"},
     {"game/explosives/", "game/weapons/", "game/thirdperson/"},
     "audio::Sfx, eng::Transform, movement::ViewAngles, state::MatchRandom"},
    {eng::Update, Phase::Input, {"game/match/", "game/modes/sd.cpp(modes::add_use_objective)",
                                 "game/cover/cover_plugin.cpp(cover::cover_force_third_person)"},
     {"game/bots/"}, "eng::TaskPools, match_record::UseObjective, match_record::MatchState"},
    {eng::Update, Phase::Input, {"game/killstreaks/"},
     {"game/hq/hub.cpp(hq::hub_stations)", "game/hq/hub.cpp(hq::reveal::supply_reveal)"}, "eng::Transform"},
    {eng::Update, Phase::Input, {"game/killstreaks/prewarm.cpp"},
     {"game/hq/", "game/bots/", "game/gamepad/", "game/campaign/", "game/harness/campaign/autorun.cpp"},
     "content::Content, eng::Assets<eng::Mesh>, eng::Children, eng::GlobalTransform, eng::Transform, "
     "eng::Visibility and more"},
    {eng::Update, Phase::Input, {"game/hq/hub.cpp(hq::ambient::drive_vehicles)"},
     {"game/bots/", "game/gamepad/"}, "eng::Transform, eng::Visibility"},
    {eng::Update, Phase::Input, {"game/melee/", "game/campaign/plugin.cpp(campaign::campaign_auto_fire_input)"},
     {"game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)"},
     "combat::Pawn, eng::Transform, movement::ViewAngles"},
    {eng::Update, Phase::Simulate, {"game/thirdperson/"},
     {"game/campaign/", "game/weapons/", "game/perks/perks.cpp(perks::last_stand_enter)"},
     "combat::Downed, eng::ChildOf, eng::Transform"},
    {eng::Update, kAnyPhase, {"game/ui/progression/progression.cpp(ui::progression::track_assists)"},
     {"game/ui/scope/scope.cpp(ui::scope::spawn_scope_camera)",
      "game/ui/scope/scope.cpp(ui::scope::scope_style_without_menus)",
      "game/harness/streaks/streak_harness.cpp(harness::streaks::fighting_check)",
      "game/bots/bots_plugin.cpp(bots::sim_spacing_report)", "game/bots/bots_plugin.cpp(bots::behaviour_statistics)",
      "game/bots/bots_plugin.cpp(bots::kill_tally_report)", "game/harness/sim_log.cpp(harness::sim_log)"},
     "combat::Pawn, ui::UiState"},
    {eng::Update, kAnyPhase, {"game/map_editor/plugin.cpp(map_editor::map_editor_setup)"},
     {"game/bipod/bipod.cpp(bipod::bipod_update)", "game/campaign/plugin.cpp(campaign::campaign_auto_fire_input)",
      "game/gamepad/assist/assist.cpp(gamepad::assist::pad_aim)", "game/harness/hq/drive.cpp(harness::hq::hqrun_fire_input)",
      "game/player/player.cpp(player::mouse_look)"}, "eng::Transform"},
    {eng::Update, Phase::React, {"game/sound_events/events.cpp(sound_events::shot_sounds)"},
     {"game/viewmodel/viewmodel.cpp(viewmodel::assemble_view_models)"}, "eng::GlobalTransform"},
    {eng::Update, kAnyPhase, {"game/server_query/server_query.cpp(server_query::query_responder)",
                              "game/modes/sd.cpp(modes::add_use_objective)",
                              "game/bots/bots_plugin.cpp(bots::floor_line_probe)",
                              "game/harness/hq/drive.cpp(harness::hq::hqrun_fire_input)", "game/hq/hub.cpp(hq::hub_exposure)"},
     {"game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)"},
     "bots::nav::NavGraph, combat::Pawn, eng::GlobalTransform, eng::Transform"},
    {eng::Update, kAnyPhase, {"game/campaign/scripthud.cpp(campaign::scripthud::script_hud_draw)"},
     {"game/bipod/bipod.cpp(bipod::bipod_update)", "game/killstreaks/plugin.cpp(killstreaks::airstrike_cursor)",
      "game/campaign/plugin.cpp(campaign::script::campaign_level_start)",
      "game/campaign/plugin.cpp(campaign::input::campaign_player_input)",
      "game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)",
      "game/campaign/plugin.cpp(campaign::hud::objective_text_update)",
      "game/gamepad/prompts/panels.cpp(gamepad::prompts::pad_hint_visibility)",
      "game/hq/hub.cpp(hq::ambient::spawn_hub_life_scenes)"},
     "campaign::script::ScriptRunnerState, eng::InheritedVisibility, eng::Visibility, eng::Window"},
    {eng::Update, Phase::Input, {"game/bots/"},
     {"game/perks/", "game/player/", "game/melee/", "game/grenades/"},
     "grenades::GrenadeInput, melee::MeleeInput, movement::MoveInput"},
    {eng::Update, Phase::Simulate, {"game/loadout/"},
     {"game/grenades/plugin.cpp(grenades::grenade_throw)", "game/grenades/plugin.cpp(grenades::restock_grenades)",
      "game/explosives/", "game/thirdperson/"},
     "combat::LoadoutFacts, content::Content, movement::Mover, weapons::WeaponState"},
    {eng::Update, kAnyPhase, {"game/glass/glass.cpp(glass::glass_shot_breaks)"},
     {"game/hq/hub.cpp(hq::base_frame)", "game/harness/hq/drive.cpp(harness::hq::hqrun_drive)", "game/hq/hub.cpp(hq::base_shot_flag)",
      "game/bots/bots_plugin.cpp(bots::sim_spacing_report)", "game/bots/bots_plugin.cpp(bots::behaviour_statistics)",
      "game/bots/bots_plugin.cpp(bots::kill_tally_report)", "game/harness/sim_log.cpp(harness::sim_log)"},
     "eng::Transform"},
    {eng::Update, kAnyPhase, {"game/harness/first_person/scripted.cpp(harness::first_person::scripted_view)"},
     {"game/player/player.cpp(player::mouse_look)", "game/gamepad/assist/assist.cpp(gamepad::assist::pad_aim)",
      "game/bipod/bipod.cpp(bipod::bipod_update)", "game/killstreaks/plugin.cpp(killstreaks::streak_input)",
      "game/killstreaks/carepackage.cpp(killstreaks::carepackage::take_care_package_calls)",
      "game/campaign/plugin.cpp(campaign::campaign_auto_fire_input)",
      "game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)",
      "game/campaign/plugin.cpp(campaign::campaign_player_death)", "game/harness/campaign/autorun.cpp", "game/harness/hq/drive.cpp(harness::hq::hqrun_fire_input)",
      "game/bots/bots_plugin.cpp(bots::bots_issue_pawn_class)"}, "movement::ViewAngles"},
    {eng::Update, kAnyPhase, {"game/ui/challenges/challenges.cpp(ui::challenges::challenge_completion)"},
     {"game/ui/progression/attachment_unlocks.cpp(ui::progression::notify_attachment_unlocks)",
      "game/ui/scope/scope.cpp(ui::scope::spawn_scope_camera)", "game/ui/scope/scope.cpp(ui::scope::scope_overlay)",
      "game/ui/scope/scope.cpp(ui::scope::scope_style_without_menus)",
      "game/sound_events/events.cpp(sound_events::shot_sounds)",
      "game/sound_events/events.cpp(sound_events::hit_alert_sound)",
      "game/sound_events/events.cpp(sound_events::offhand_sounds)",
      "game/sound_events/events.cpp(sound_events::footstep_sounds)",
      "game/sound_events/events.cpp(sound_events::landing_sounds)",
      "game/sound_events/events.cpp(sound_events::pain_and_death_sounds)",
      "game/sound_events/events.cpp(sound_events::breathing_sounds)",
      "game/sound_events/events.cpp(sound_events::viewmodel_note_sounds)",
      "game/sound_events/events.cpp(sound_events::reload_sounds)",
      "game/sound_events/events.cpp(sound_events::dry_fire_sound)",
      "game/sound_events/events.cpp(sound_events::weapon_switch_sounds)",
      "game/sound_events/events.cpp(sound_events::bullet_impact_sounds)"}, "audio::Sfx, ui::UiState"},
    {eng::Update, kAnyPhase, {"game/wet_gun/wet_gun.cpp(wet_gun::update_gun_wetness)",
                              "game/wet_gun/wet_gun.cpp(wet_gun::attach_wet_layers)",
                              "game/wet_gun/wet_gun.cpp(wet_gun::update_wet_layers)"},
     {"game/fx/plugin.cpp(fx::fx_place_map_effects)", "game/fx/plugin.cpp(fx::play_weapon_effects)",
      "game/fx/plugin.cpp(fx::fx_impact_effects)", "game/fx/plugin.cpp(fx::fx_play_sounds)",
      "game/clutter/clutter.cpp(clutter::clutter_shots)", "game/clutter/clutter.cpp(clutter::clutter_melee)",
      "game/clutter/clutter.cpp(clutter::clutter_blasts)", "game/clutter/clutter.cpp(clutter::clutter_simulate)",
      "game/glass/glass.cpp(glass::glass_shot_breaks)", "game/glass/glass.cpp(glass::glass_melee_breaks)",
      "game/glass/glass.cpp(glass::glass_blast_breaks)", "game/glass/glass.cpp(glass::glass_shard_motion)",
      "game/hq/hub.cpp(hq::base_frame)", "game/harness/hq/drive.cpp(harness::hq::hqrun_drive)",
      "game/hq/hub.cpp(hq::base_shot_flag)", "game/hq/hub.cpp(hq::base_hits)", "game/hq/hub.cpp(hq::range_stall)",
      "game/hq/hub.cpp(hq::house_run)", "game/hq/hub.cpp(hq::position_pops)", "game/hq/hub.cpp(hq::course_timer)",
      "game/hq/hub.cpp(hq::targets_animate)", "game/hq/hub.cpp(hq::base_apply_poses)",
      "game/bots/bots_plugin.cpp(bots::sim_spacing_report)", "game/bots/bots_plugin.cpp(bots::behaviour_statistics)",
      "game/bots/bots_plugin.cpp(bots::kill_tally_report)", "game/harness/sim_log.cpp(harness::sim_log)"}, "eng::GlobalTransform, eng::Transform"},
    {eng::Update, kAnyPhase, {"game/ui/progression/progression.cpp(ui::progression::award_player_xp)",
                              "game/ui/progression/progression.cpp(ui::progression::award_split_xp)",
                              "game/ui/progression/progression.cpp(ui::progression::award_match_bonus)",
                              "game/ui/progression/progression.cpp(ui::progression::update_rank)"},
     {"game/harness/streaks/streak_harness.cpp(harness::streaks::fighting_check)",
      "game/bots/bots_plugin.cpp(bots::sim_spacing_report)", "game/bots/bots_plugin.cpp(bots::behaviour_statistics)",
      "game/bots/bots_plugin.cpp(bots::kill_tally_report)", "game/harness/sim_log.cpp(harness::sim_log)"},
     "combat::Pawn"},
    {eng::Update, kAnyPhase, {"game/clutter/clutter.cpp(clutter::clutter_shots)",
                              "game/clutter/clutter.cpp(clutter::clutter_melee)",
                              "game/clutter/clutter.cpp(clutter::clutter_blasts)",
                              "game/clutter/clutter.cpp(clutter::clutter_simulate)",
                              "game/pickups/pickups.cpp(pickups::pickup_attach_inputs)",
                              "game/pickups/pickups.cpp(pickups::drop_weapons)",
                              "game/pickups/pickups.cpp(pickups::pickup_scavenge_ammo)",
                              "game/pickups/pickups.cpp(pickups::pickup_swap)",
                              "game/pickups/pickups.cpp(pickups::expire_pickups)",
                              "game/glass/glass.cpp(glass::glass_melee_breaks)",
                              "game/glass/glass.cpp(glass::glass_blast_breaks)",
                              "game/glass/glass.cpp(glass::glass_shard_motion)", "game/harness/hq/drive.cpp(harness::hq::hqrun_drive)",
                              "game/hq/hub.cpp(hq::base_shot_flag)", "game/hq/hub.cpp(hq::base_hits)",
                              "game/hq/hub.cpp(hq::range_stall)", "game/hq/hub.cpp(hq::house_run)",
                              "game/hq/hub.cpp(hq::position_pops)", "game/hq/hub.cpp(hq::course_timer)",
                              "game/hq/hub.cpp(hq::targets_animate)", "game/hq/hub.cpp(hq::base_apply_poses)",
                              "game/hq/hub.cpp(hq::hub_loadout_refresh)", "game/hq/hub.cpp(hq::base_sounds)",
                              "game/hq/hub.cpp(hq::base_hud_share)"},
     {"game/bots/bots_plugin.cpp(bots::sim_spacing_report)", "game/bots/bots_plugin.cpp(bots::behaviour_statistics)",
      "game/bots/bots_plugin.cpp(bots::kill_tally_report)", "game/harness/sim_log.cpp(harness::sim_log)"},
     "eng::Transform, weapons::WeaponState"},
    {eng::Update, kAnyPhase, {"game/bots/bots_plugin.cpp(bots::sim_shot_report)"},
     {"game/map_editor/plugin.cpp(map_editor::map_editor_setup)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_key_gate)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_button_actions)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_search_input)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_update)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_stream)",
      "game/map_editor/plugin.cpp(map_editor::layout_retry_on_stream)",
      "game/map_editor/plugin.cpp(map_editor::layout_respawn_placed)",
      "game/map_editor/plugin.cpp(map_editor::layout_register_placed_fx)",
      "game/map_editor/plugin.cpp(map_editor::layout_apply_spawn_points)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_panel_refresh)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_selection)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_guides)",
      "game/map_editor/plugin.cpp(map_editor::map_editor_thumbnail_models)",
      "game/map_editor/plugin.cpp(map_editor::actors::actor_idle_update)"}, "eng::Transform"},
    // clang-format on
};

}  // namespace

std::span<const OrderPin> order_pins() { return kOrderPins; }

}  // namespace startup
