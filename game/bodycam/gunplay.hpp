#pragma once
// The local player's gunplay style: the classic first-person view, or the
// body-camera style. Inserted at start-up (`--bodycam` chooses Bodycam) and
// read by the camera, input and aim-assist systems. The plugin flips it with
// the fixed key B, applies each style's movement tuning and camera effects,
// and registers the overlay, gun handling and view placement of the mode.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/render/post/effects.hpp"
#include "game/movement/mover.hpp"
#include "game/player/gunplay_style.hpp"

namespace eng {
class World;
}

namespace bodycam {

std::string_view gunplay_name(player::Gunplay style);

// Until when (game-clock seconds) the style notice is shown.
struct Overlay {
  float toast_until = 0.0f;
};

// Whether this frame flips the style: at the clock's crossing of `flip_at`
// or of twice it (the TARNWICK_BODYCAM_FLIP value, when it is a number),
// else when B was pressed this frame.
bool flip_due(std::optional<float> flip_at, float now, float dt, bool key_pressed);
// TARNWICK_BODYCAM_FLIP read as a number, none when unset or not one.
std::optional<float> flip_time_from_env();
// Resource: this app's flip time (flip_time_from_env when the plugin was built).
struct FlipTime {
  std::optional<float> at;
};

// The movement tuning of a style.
movement::MoveTuning style_tuning(player::Gunplay style);
// The colour grading of a style (the Harnak one is neutral).
eng::render::ColorGrading style_grading(player::Gunplay style);
// The body-camera effects of the world and view-model cameras.
eng::render::MotionBlur bodycam_motion_blur();
eng::render::LensDistortion bodycam_lens_distortion();
eng::render::Vignette bodycam_vignette();
eng::render::ChromaticAberration bodycam_chromatic_aberration();

// Each frame in a match: the key B (or the flip switch) toggles the style;
// with two or more local players the classic style is forced.
void toggle_gunplay(eng::World& world);
// After a change of style (or once both cameras of a match exist): the log
// line, the movement tuning and the cameras' effects.
void apply_gunplay_look(eng::World& world);

struct BodycamPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace bodycam
