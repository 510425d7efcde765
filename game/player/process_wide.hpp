#pragma once
// The pawn layer's process-wide values, each with the reason it is not ECS
// data. A folder below the player that keeps such a value declares it
// itself (the player's folder sits above it), and this list includes it.
//
// The match's mode and hardcore flag, search and destroy's attacking side,
// the number of local players, the scope style, the laptop screen's being
// on, the fly camera's flight and the field-of-view override are resources
// (combat::MatchRules, combat::SdAttackingSide,
// splitscreen::LocalPlayerCount, game/player/scope_style.hpp,
// flycam::Flycam, game/player/fov_override.hpp), and so are the sound
// mixer's levels and whether the app plays without audio output
// (audio::Mixer). So are the pads' dead zones and button layout
// (gamepad::PadSettings), the settings watch's flags
// (settings_engine::WatchFlags), the HUD's perf switch (perf::HudHidden), the
// upscaler's low-resolution size (render_scale::LowRes) and the reflection
// source image (ssr::SsrImages); the ray-traced lighting mode is read from
// the app's settings store; the teammate a local player's camera follows is
// a component on that player (player::Spectating).
#include <cstdint>

#include "game/combat/match_rules.hpp"
#include "game/splitscreen/local_player_count.hpp"

// The custom camos the menus save and the gun models paint are the app's
// gunmodel::CustomCamos (game/gunmodel/camo_table.hpp).
//
// Counters that only hand out numbers unique in the program:
// - combat/pawn.cpp: the pawns' ids (atomic); an id unique in the program is
//   unique in each app's match, and no system reads the counter.
//
// A thread hand-off and a cache of the disk:
// - grenmark/zones.cpp: the optional game's body rig zone, built once on
//   whichever thread asks first and then published (atomic pointer) to the
//   readers that must not wait for the build; the install's files do not
//   change while the program runs, and every app reads the same rig.
//
// Caches of the installs, built on whichever thread asks first (the sound
// bank's loader thread among them) and the same for every app, since the
// installs' files do not change while the program runs:
// - grenmark/tables.cpp, ostvald/catalog.cpp, sorrel/tables.cpp: the
//   optional games' weapon tables, and gunmodel/sources.cpp: the Sorrel gun
//   catalogue made from its tables, built once and then read only (tests
//   forget them to rebuild).
// - audio/ostvald_gun_sounds.cpp, audio/sorrel_gun_sounds.cpp: the optional
//   games' gun sound aliases, read once from their zones (a failed read is
//   not kept) and handed out as copies to each bank that gathers them
//   (tests forget them to read another install's).
// - gunmodel/custom_camo_image.cpp: the camo patterns' greyscale fields,
//   decoded once per pattern image from the install's archives.
// - loadout/stats.cpp: the weapon records by weapon spec and perks, made
//   from the weapon files and shared (read only) by every pawn carrying them
//   (tests forget them with the optional games' tables they came from).
// - weapons/record.cpp: the imported guns' template record, made once from
//   constants in the code, which a life holds while its app has installed no
//   stock weapon. The stock weapon itself is the app's weapons::StockWeapon
//   (game/weapons/record.hpp), made from the app's own loaded zones.
//
// The log's own values, which no system reads:
// - perf/spans.cpp: the timing spans' buckets, closed on whichever thread
//   ran the span (loaders included) under one lock, and whether
//   TARNWICK_PERF is present, read once.
// - loadout/plugin.cpp: whether the warning that a class has none of its
//   weapons was written; it keeps the program's one log from repeating it.
