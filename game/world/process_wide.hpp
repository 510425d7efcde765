#pragma once
// The world layer's process-wide values, each with the reason it is not ECS
// data.
//
// The parallax height maps rebuilt from normal maps are the app's, not the
// process's: a resource (world::ParallaxHeightMaps, game/world/parallax.hpp)
// the world's plugin inserts and the map load fills, since its handles are
// into the image store of the app that made them.
//
// The host's layout with which a guest plays, and the parts of it gathered
// so far, are the app's layout::SyncedLayout
// (game/layout/layout_text.hpp), which the online lobby's frame writes and
// the map load and the map editor read. The models the layout removes are
// read by the map load once per load and kept for the systems after it
// (world::LayoutRemovals, game/world/layout_removal.hpp).
//
// The map load's own values are handed to its stages, not kept here: how it
// lit the map (world::LoadLighting) and whether the map came from the Sorrel
// install, with that map's light-grid tweaks, glass panes and pane centres
// (world::CurrentMapSource, game/world/sorrel_records.hpp). The systems after
// the load read the CurrentMapSource resource the load inserts; the model
// lighting gets it with the load's world::ModelLightingRequest, and its
// rebuilds take the grid contrast from the volume it built.
//
// Built once and never changed after:
// - bake/scene.cpp: the table of sRGB bytes to linear values, built by the
//   first caller on any thread (std::call_once); pure arithmetic.
// - bake/sun_fit.cpp: the point TARNWICK_BAKE_PROBE names for the bake's
//   trace, read from the environment the first time it is asked for (once,
//   std::call_once); the environment does not change while the program
//   runs.
