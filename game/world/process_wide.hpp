#pragma once
// The world layer's process-wide values, each with the reason it is not ECS
// data.
//
// Only a cache stays: the parallax height maps rebuilt from normal maps, by
// normal-map name, for the whole run (build_world.cpp). Its entries are
// handles into the image store of the app that made them.
//
// The map load's own values are handed to its stages, not kept here: how it
// lit the map (world::LoadLighting) and whether the map came from the Sorrel
// install, with that map's light-grid tweaks, glass panes and pane centres
// (world::CurrentMapSource, game/world/sorrel_records.hpp). The systems after
// the load read the CurrentMapSource resource the load inserts; the model
// lighting gets it with the load's world::ModelLightingRequest, and its
// rebuilds take the grid contrast from the volume it built.
