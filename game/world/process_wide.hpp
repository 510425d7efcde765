#pragma once
// The world layer's process-wide values, each with the reason it is not ECS
// data.
//
// The parallax height maps rebuilt from normal maps are the app's, not the
// process's: a resource (world::ParallaxHeightMaps, game/world/parallax.hpp)
// the world's plugin inserts and the map load fills, since its handles are
// into the image store of the app that made them.
//
// Not yet ECS data: the layout override with which a guest plays the host's
// layout (game/layout/layout_text.cpp), read by the map load's layout steps;
// the parts of the host's layout a guest has gathered so far
// (game/layout/sync.cpp), which the online lobby's frame fills and which
// become that override once the last part arrives, so they go with it; and
// the list of models the layout removes (game/world/layout_removal.cpp), a
// cache rebuilt whenever the current map or that override changes.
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
