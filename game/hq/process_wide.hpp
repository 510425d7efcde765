#pragma once
// The layer of the first-person feel, the pads and the hub: nothing of the
// hub's state is process-wide any more. Whether the hub runs, the station in
// reach, the use press, the supply reveal, the travel pad and what the HUD
// shows of the training base are resources (game/hq/hub_flags.hpp,
// game/hq/base/travel.hpp, game/hq/base/base.hpp), written and read by
// systems that declare them; the hub's exposure is the colour grading's
// settings_engine::ExposureOffset.
//
// The first-person view's live-hands A/B run holds the live-hands switch
// off or on through first_person::live_hands::LiveHandsOverride, a resource
// the run (game/harness/first_person/) inserts into its own app
// (game/first_person/live_hands/live_hands.hpp), so an app after it in the
// process follows the switch.
// The switches' defaults from the settings are the app's
// first_person::SwitchDefaults, which the settings follower writes
// (game/first_person/options.hpp); the TARNWICK_FP_* variables over them
// are read at each use. The showcase lamps' map change is the app's
// showcase_shadows::LampsBuiltFor, and the hub's
// last logged notice a field of its hq::base::Base.
//
// A switch read once from the environment: whether the map props use their
// own materials (props/plugin.cpp, TARNWICK_PROPMATS).
//
// A cache of the install: the bipods' mounted setups (bipod/plugin.cpp), per
// weapon and stance, worked out from the installed game's catalogue and
// the weapon's stats under their lock; the same key always gives the same
// setup (tests forget them with the Ostvald catalogue they came from).
