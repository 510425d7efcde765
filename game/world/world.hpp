#pragma once
// The world plugin: the world surface material with its shaders, and
// load_world, which builds the playable map on entering a match: archives,
// map and shared zones, lightmaps and probes, world surfaces, static models,
// sun, ambient light and sky, and last the spawn points and the loaded
// content. Every stage is timed from the start of the load and logged.
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "engine/core/app.hpp"

namespace world {

// Present when the match was started by --map on the command line: a map
// that fails to load then ends the program with a failure status. Without
// it the user is returned to the front end with the message.
struct ExitOnLoadFailure {};

// On the camera the load spawns for the map while no player camera exists;
// the player layer makes it a main camera (player::MainCamera) by requiring that.
struct MapCamera {};

// The message of the last map load that failed (for the front end to show).
struct MapLoadFailure {
  std::string message;
};

// The rotation whose forward (local -z) points along `dir`, with `up` as the
// reference up (another axis when the two are parallel).
glm::quat look_to_rotation(glm::vec3 dir, glm::vec3 up);

// The sun's illuminance (lux) from the map's sun values, by the sun model.
struct SunInputs {
  float ambient_scale = 0, diffuse_fraction = 0, sun_light = 0;
  glm::vec3 color{1};
};
float sun_illuminance(const SunInputs& sun, bool harnak_model, std::optional<std::string> sun_model_env, bool sun_live);
// The direction the sun's light travels from its pitch and yaw in degrees.
glm::vec3 sun_travel_direction(float pitch_deg, float yaw_deg);

// The key of the map the load reads: the selected map, else the current one.
std::string map_load_key(const eng::World& world);
// The load itself; an error carries the fatal message.
base::Result<void> load_world_stages(eng::World& world);
// The system: the load, and on failure the front end (or the exit).
void load_world(eng::World& world);

// The map camera at match start: at the first spawn point at eye height,
// looking the spawn point's way; none when one exists.
void spawn_map_camera(eng::World& world);

struct WorldPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace world
