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

#include "engine/core/schedule.hpp"

namespace state {

enum class Phase { Input, Simulate, React, Tally, Present };

// The schedules the phases are chained in.
inline constexpr std::array<eng::ScheduleLabel, 8> kPhasedSchedules = {
    eng::First,           eng::PreUpdate, eng::FixedPreUpdate, eng::FixedUpdate,
    eng::FixedPostUpdate, eng::Update,    eng::PostUpdate,     eng::Last};

}  // namespace state
