#pragma once
// The content layer's process-wide values, each with the reason it is not
// ECS data.
//
#include <atomic>

namespace content {
// device_lost/device_lost.cpp. Raised by the first report of a lost device;
// never lowered again. The render thread and the panic hook (on whichever
// thread fails) report, so it cannot live in the world. The validation
// errors counted towards quitting are each app's own: its render error
// handler keeps them.
std::atomic<bool>& device_loss_reported();
}  // namespace content

// Also process-wide in this layer: the crash log (device_lost/crash_log.cpp):
// its path, the hooks it replaced and whether an entry for the crash in
// progress (or a failed allocation) was written (atomics). The panic hook and
// the signal handler read them on whichever thread fails, where no world can
// be reached; they are set once at start-up.
//
// The texture filter (textures/textures.cpp): the anisotropy the settings'
// apply copies from settings::Settings on the main thread,
// read by the texture decoding on the task pool and the loaders' threads,
// which build samplers with no world at hand: a hand-off of a setting from
// the main thread to those threads. It comes from the player's settings
// file, which every app in the process reads.
//
// The terrain's surface boxes are the app's: a resource
// (terrain::MapTerrainIndex) the match start builds and the impact, clutter
// and footstep sounds read. The objective materials are kept in the app's
// content::Content. The meshes' boxes (mesh_bounds::MeshBoxes) and the
// converted materials' side records (content::MaterialInfos) are resources
// of the app, handed to the mesh builders and material conversions beside
// its asset stores (models::AssetRecords) and emptied when a match is left.
