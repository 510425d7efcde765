#pragma once
// The fixture lamps as a set, for the features ordered around it.

namespace fixture_lights {

// Lamps: the lamps spawned and tuned each frame (Update, the Present phase),
// after the scope's camera. The fire's lights, the motes, the climate, the
// models' lighting, the water's bridge, the split screen's shadow budget and
// the showcase's shadows come after it: they touch the names, lights and
// transforms the lamps write.
enum class FixtureLightsSet { Lamps };

}  // namespace fixture_lights
