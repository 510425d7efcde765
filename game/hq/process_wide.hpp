#pragma once
// The layer of the first-person feel, the pads and the hub: nothing of the
// hub's state is process-wide any more. Whether the hub runs, the station in
// reach, the use press, the supply reveal, the travel pad and what the HUD
// shows of the training base are resources (game/hq/hub_flags.hpp,
// game/hq/base/travel.hpp, game/hq/base/base.hpp), written and read by
// systems that declare them; the hub's exposure is the colour grading's
// settings_apply::ExposureOffset.
//
// The first-person view's live-hands A/B run holds the live-hands switch
// off or on through first_person::live_hands::LiveHandsOverride, a resource
// its harness inserts into its own app (game/first_person/live_hands/
// live_hands.hpp), so an app after it in the process follows the switch.
// The switches themselves (TARNWICK_FP_* over the settings' defaults) stay
// process-wide: the settings apply them once for the program.
