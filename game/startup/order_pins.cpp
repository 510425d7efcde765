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
    {eng::Update, kAnyPhase, {"game/map_editor/plugin.cpp(map_editor::map_editor_setup)"},
     {"game/bipod/bipod.cpp(bipod::bipod_update)", "game/campaign/plugin.cpp(campaign::campaign_auto_fire_input)",
      "game/gamepad/assist/assist.cpp(gamepad::assist::pad_aim)", "game/harness/hq/drive.cpp(harness::hq::hqrun_fire_input)",
      "game/player/player.cpp(player::mouse_look)"}, "eng::Transform"},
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
    {eng::Update, kAnyPhase, {"game/harness/first_person/scripted.cpp(harness::first_person::scripted_view)"},
     {"game/player/player.cpp(player::mouse_look)", "game/gamepad/assist/assist.cpp(gamepad::assist::pad_aim)",
      "game/bipod/bipod.cpp(bipod::bipod_update)", "game/killstreaks/plugin.cpp(killstreaks::streak_input)",
      "game/killstreaks/carepackage.cpp(killstreaks::carepackage::take_care_package_calls)",
      "game/campaign/plugin.cpp(campaign::campaign_auto_fire_input)",
      "game/campaign/plugin.cpp(campaign::player_state::campaign_player_state_sync)",
      "game/campaign/plugin.cpp(campaign::campaign_player_death)", "game/harness/campaign/autorun.cpp", "game/harness/hq/drive.cpp(harness::hq::hqrun_fire_input)",
      "game/bots/bots_plugin.cpp(bots::bots_issue_pawn_class)"}, "movement::ViewAngles"},
    // clang-format on
};

}  // namespace

std::span<const OrderPin> order_pins() { return kOrderPins; }

}  // namespace startup
