#pragma once
// The game-wide phases. Every game system sits in one of them; within each
// per-frame schedule they run in this order, so a system's phase alone says
// which side of another phase's systems it runs on:
//   Input    - devices, the network and the menus turned into this frame's requests;
//   Simulate - the match advances: movement, weapons, damage, bots, modes;
//   React    - what follows from the simulation: scores, streaks, feeds, sounds, effects;
//   Tally    - the frame's outcome taken for showing once all of it is made (the
//              HUD's events: a hit confirmed this frame marks this frame's HUD);
//   Present  - what is drawn and heard: cameras, the HUD, the menus' drawing.
// Only the per-frame schedules (kPhasedSchedules) have phases: Startup, the
// state schedules (OnEnter, OnExit, OnTransition) and StateTransition run
// once at a point of the game's flow, where nothing is read from devices or
// drawn, so their systems keep the order their own constraints give. The
// engine's and the look package's systems know no game phase; the strict
// app test requires a phase of every other system of a phased schedule
// (eng::require_set).
#include <array>
#include <cstdint>

#include "engine/core/schedule.hpp"

namespace state {

enum class Phase { Input, Simulate, React, Tally, Present };

// The spine: the steps of each phase, chained inside it in this order. Every
// game system of a per-frame schedule joins exactly one step (directly or
// through its own folder's set), the one that is most often its reason to
// run where it does; an order between two features' systems of different
// steps needs no edge. Inside the steps of kStepsOrderedByAccess (below)
// the systems' declared access orders them; within another step a feature
// orders against its own systems, or against a set another folder publishes
// for that purpose in a light *_set.hpp.
//   Input:    Devices  - the devices' state read for the frame;
//             Network  - the host's and the guests' messages taken in;
//             Menus    - the menus, chat and the developers' keys: what the
//                        player asked of them, the settings' sets among it;
//             Settings - the frame's setting sets applied to the record, its
//                        appliers, and what reads the settings as applied:
//                        the hands' options, the pad's cursor lock, the
//                        water's copies and the HUD's hints;
//             World    - what the frame's play needs made ready: streak props,
//                        the hub's life, the bots' thinking, the map editor;
//             Players  - each player's (and script's) requests: moves, aim, keys;
//             Streaks  - the kill streaks' choices, calls and machines;
//             Send     - a guest's inputs and requests sent to the host.
//   Simulate: Script   - cinematics and the loading screen's advance;
//             Move     - the pawns moved: melee, stun, movement, prediction;
//             Spawn    - respawns, classes and loadouts, weapon switches;
//             Rules    - the modes' objectives and rounds, puppets' sync;
//             Bodies   - third-person bodies and their guns posed;
//             Fire     - shots, grenades and explosives made;
//             Resolve  - the frame's damage applied: health, downs, deaths,
//                        the kills and the kill feed;
//             Score    - kills scored: the team score, streaks, bots' memory.
//   React:    Progress - experience, ranks and challenges;
//             Views    - view models, the killcam, the scope's overlay;
//             Effects  - sounds, effects, glass, clutter and shakes, closed
//                        by the match's music, announcers and kill callouts;
//             Hub      - the hub's courses and stations;
//             Reports  - the bots' and the simulation's logs;
//             Relay    - the host's snapshots and events sent.
//   Tally:    Events   - the frame's events taken up for the HUD.
//   Present:  Cameras  - the cameras placed;
//             Lights   - the lights the map's fires, fixtures and view models
//                        cast, the air they light and the lit models' fill;
//             Sky      - the time of day, the daylight and the sky, the fog,
//                        the weather and what it brings (rain, thunder), the
//                        live light grid and the reflections it feeds;
//             Looks    - the world's looks: the fires' embers, the night's
//                        look, the body camera's and the spectator's views;
//             Water    - the map's water, the puddles and strays scattered
//                        on the ground, and the wet surfaces;
//             Poses    - the bodies, skeletons, view models, hands and the
//                        cameras on them posed, before the transforms are
//                        propagated;
//             Follow   - what follows the posed world once its transforms
//                        are propagated: the sounds' places, the lasers, the
//                        effects, the god rays and the air, the own body;
//             Overlays - the spectator's, the body camera's and the editors' overlays;
//             Screens  - the menus' screens;
//             Hud      - the HUD's frame made from the match, the player and
//                        the frame's events, and its parts;
//             Draw     - drawing and sound handed to the renderer; at the
//                        frame's end, the frame-rate cap and the watch for a
//                        settled world.
enum class Step : std::uint8_t {
  Devices, Network, Menus, Settings, World, Players, Streaks, Send,
  Script, Move, Spawn, Rules, Bodies, Fire, Resolve, Score,
  Progress, Views, Effects, Hub, Reports, Relay,
  Events,
  Cameras, Lights, Sky, Looks, Water, Poses, Follow, Overlays, Screens, Hud, Draw,
};

// Each phase's steps, in their order.
inline constexpr Step kInputSteps[] = {Step::Devices, Step::Network, Step::Menus,   Step::Settings,
                                       Step::World,   Step::Players, Step::Streaks, Step::Send};
inline constexpr Step kSimulateSteps[] = {Step::Script, Step::Move, Step::Spawn,   Step::Rules,
                                          Step::Bodies, Step::Fire, Step::Resolve, Step::Score};
inline constexpr Step kReactSteps[] = {Step::Progress, Step::Views,   Step::Effects,
                                       Step::Hub,      Step::Reports, Step::Relay};
inline constexpr Step kTallySteps[] = {Step::Events};
inline constexpr Step kPresentSteps[] = {Step::Cameras, Step::Lights,   Step::Sky,     Step::Looks,
                                         Step::Water,   Step::Poses,    Step::Follow,  Step::Overlays,
                                         Step::Screens, Step::Hud,      Step::Draw};

// The steps whose systems are ordered by what they declare (the writer of a
// thing before its readers, a sender before the readers of its messages;
// engine/core/schedule.hpp): inside them no system names another's set.
inline constexpr Step kStepsOrderedByAccess[] = {
    Step::Devices, Step::Send,    Step::Script,  Step::Bodies, Step::Resolve,  Step::Score, Step::Progress, Step::Views,
    Step::Reports, Step::Events,  Step::Cameras, Step::Looks,  Step::Water,    Step::Overlays, Step::Draw,
    Step::Fire,    Step::Spawn,   Step::Settings};

// The schedules the phases are chained in.
inline constexpr std::array<eng::ScheduleLabel, 8> kPhasedSchedules = {
    eng::First,           eng::PreUpdate, eng::FixedPreUpdate, eng::FixedUpdate,
    eng::FixedPostUpdate, eng::Update,    eng::PostUpdate,     eng::Last};

}  // namespace state
