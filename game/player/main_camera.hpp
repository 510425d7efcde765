#pragma once
namespace player {
// Marks the camera the local player looks through; the audio puts its
// listener and ear on it.
struct MainCamera {};
}  // namespace player
