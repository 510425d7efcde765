#pragma once
// The base game's reader: installs, fastfiles, zones, schema, archives,
// images, animations, effects and demos. No dependency on the engine.
