#pragma once
// The match layer's process-wide values, each with the reason it is not ECS
// data.
//
// Whether a campaign level runs, what its scripts did to the player (the
// weapons taken, the gun hidden, the player linked, the HUD hidden) and the
// mission's title are data of the match's world: world::CampaignLevelRunning,
// campaign::CampaignFlags and the running campaign::Campaign's title
// (game/campaign/campaign_flags.hpp, game/campaign/campaign.hpp).
//
// So are the scripts' screen blur and shell shock (campaign::ScreenShock,
// game/campaign/shock.hpp), the current objective's point the match HUD marks
// (campaign::hud::ObjectiveMarker, game/campaign/hud.hpp) and the vision file
// the scripts asked for (vision::ScriptVisionRequest,
// game/vision/script_vision.hpp): resources their plugins insert, which the
// script commands write in the world they run in. A driver's hold on the
// trigger is a component of the player it drives
// (campaign::input::HeldTrigger, game/campaign/player_input.hpp).
//
// A thread hand-off: the level zone the campaign's loading movie reads ahead
// on its own thread, taken by the map load (game/campaign/loading.cpp).
//
// The kill streaks' key labels are the app's killstreaks::KeyLabels, and the
// streaks each player chose are their Killstreak component's; the HUD reads
// both from the app it paints. The crates the bots are sent to claim are the
// app's killstreaks::carepackage::CrateGoals (game/killstreaks/records/streaks.hpp),
// which the care package writes and the bots read.
//
// The player's supply record is the app's supply::SupplyRecord
// (game/supply/record.hpp), which the supply feature inserts and reads from
// the supply file at its first use; the menus hold its handle in their state.
//
// A compiled table: the supply drops' character catalogue (supply/supply.cpp,
// under its lock, with the flag that it was registered), the wardrobe's
// characters, which every app's build registers with the same rows; reading
// the supply file checks character keys against it.
//
// The route search the bots take turns at, a slice a frame, is the app's
// bots::nav::PathJob (game/bots/nav.hpp), which the brain writes: two apps
// stepping bots at once each finish their own.
//
// The networked match's ping table is the app's netplay::PingTable
// (game/netplay/world_state.hpp), read by its HUD; the test class's latch is
// its system's own (harness::netplay::nettest_class).
//
// The mixed-content notices for the HUD are messages of the app
// (netplay::MixedContentNotice, game/netplay/mixed_content.hpp), sent by the
// guest's class sender and read by the HUD's intake with its own cursor, so
// neither writes state the other reads.
//
// Counters, which only hand out numbers or add up work for a report:
// - bots/record.cpp: the serial in the names of the recording's temporary
//   files (atomic), unique in the program so two apps never write one file.
// - bots/nav.cpp: the navigation graphs' generations (atomic); a generation
//   unique in the program is unique in each app, and a search started on an
//   older graph sees the change.
// - bots/nav_path.cpp: the nodes the route searches expanded (atomic), added
//   up for the bots' timing report and emptied by it; no system decides
//   anything on it.
//
// - bots/brain.cpp: the brain's cost counters (bots::BrainCounters, atomic),
//   added up for the bots' cost report and cleared by its set-up frame; the
//   frame's budgets (searches begun, behaviour choices) are the brain
//   frame's own.
//
// Caches of the install and the environment, the same for every app:
// - netplay/mixed_content.cpp: which outside games the machine has
//   installed, looked up once; and the replaced specs already announced in
//   the log (at most 256), so a spec's replacement is logged once in the
//   program; no system reads that list.
// - campaign/missions.cpp: the install's mission table, read once under its
//   lock (tests put a table of their own in its place).
// - bots/nets.cpp: the aim model of TARNWICK_NETAIM's file, read once.
// - bots/lab.cpp: the bot lab's switch list of TARNWICK_BOTLAB, read once
//   (tests forget it to read the variable again).
// - thirdperson/clips.cpp: the cover animations' clips, built from the
//   common zone's library as first asked for and dropped when the library
//   changes.
// - fx/lights.cpp: the warning about effect lights left out for a
//   non-finite value, logged once in the program; no system reads it.
// - Developer log switches read once from the environment, which only add
//   lines to the log: fx/sim.cpp (TARNWICK_PERF, the effects' timings) and
//   viewmodel/plugin.cpp (TARNWICK_INSPECT_DEBUG, TARNWICK_LAPTOP_DEBUG,
//   the inspect's and the laptop hold's bones). The switches that change
//   what a game does are each app's (bots::chat::ChatSwitch, the lobby's
//   personas, fx::FxLitAmounts, photo::PhotoMode, cover::CoverSwitches).
//
// A thread hand-off: the laser unit (laser/unit_source.cpp), read once from
// the install's campaign level on a background thread that laser/units.cpp
// owns, so the program's exit waits for it, and handed to the readers
// through a set-once slot under its lock.
//
// A thread hand-off: the cover animations (cover/anims.cpp), read from the
// common zone on the io pool once (a latch, lowered when the zones are
// forgotten) and handed to the readers under a lock; the install's common
// zone is the same for every app.
//
// Generators seeded from the system, outside the match's random source: the
// online session's network work, which TARNWICK_SEED does not replay since
// the network's own timing decides it anyway. The session thread's pick of
// which of its three queues to serve first (online/session_task.cpp), so
// none starves the others; and the simulated network's loss and jitter
// (TARNWICK_NETSIM, online/plugin.cpp, the generator in online::OnlineState),
// which only delay or drop datagrams as a real network would.
//
// Not yet ECS data: the name of the friendly soldier under the crosshair
// (game/campaign/friends.cpp), written by the campaign and read by the match
// HUD; and a cache, the localized texts of the loaded zones, built once per
// zone list (campaign::hud::zone_localize, game/campaign/hud.cpp).
