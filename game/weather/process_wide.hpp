#pragma once
// The scene layer's process-wide values, each with the reason it is not ECS
// data.
//
// The weather's wet map is the app's: wet::wet_map_handle reads the app's
// own wet map resource.
//
// A thread hand-off:
// - gi_live/plugin.cpp: the threads that trace the live lighting, each with
//   its done flag. An app starts one with the map's data, sends it requests
//   and takes its results back through channels of its own; the list only
//   owns the threads so that each is asked to stop and joined before the
//   program's statics go, even when the app that started it went first. No
//   system reads it.
