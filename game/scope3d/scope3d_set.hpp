#pragma once
// The three-dimensional scope's frame as a set, for the features ordered
// around it.
#include <cstdint>

namespace scope3d {

// View: the scope's camera made beside the main camera, its lens glazed, its
// aim, the main view's blur and the crosshair hidden (Update, the Present
// phase), the first of the frame's presentation. The fixture lamps, and so
// the lights, the motes and the climate after them, come after it, and so
// does the map's fog on the cameras: they write the transforms, names and
// fog the scope's camera writes.
enum class Scope3dSet : std::uint8_t { View };

}  // namespace scope3d
