#pragma once
namespace player {
// Marks the camera the local player looks through; the audio puts its
// listener and ear on it.
struct MainCamera {};
// Marks the camera that draws the gun and hands over the main camera's picture.
struct ViewModelCamera {};
}  // namespace player
