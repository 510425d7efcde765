#pragma once
// The look editor (F9): an in-game panel that changes the current map's
// look live with mouse, keys or pad, shows the base game's own look while a
// hold is pressed, and saves the look file. TARNWICK_LOOKEDIT opens it on a
// page, TARNWICK_LOOKEDIT_SET sets look values and TARNWICK_LOOKEDIT_SAVE
// saves, once after each map change. The sun and water looks apply the
// look's sun and water rows every frame, open or not.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "game/look_editor/look.hpp"

namespace look_editor {

struct Editor {
  std::optional<std::string> note;
  float note_until = 0.0f;
  std::uint32_t page = 0;
  std::uint32_t selected = 0;
  std::int32_t repeat_dir = 0;
  float repeat_at = 0.0f;
  bool open = false;
  bool rebuild = false;
  bool save_showcase = false;
  // The panel's hold button is down (the H key's release leaves the hold on).
  bool hold_button = false;
  // The water look found water materials on the current map.
  bool water_found = false;
  // The map change whose environment requests were handled (0: none yet).
  std::uint32_t env_handled_for = 0;
};

enum class BtnKind : std::uint8_t { Tab, ResetRow, Save, ResetMap, Hold, SaveAs, Close, FlyCam };
struct Btn {
  BtnKind kind = BtnKind::Tab;
  std::uint32_t index = 0;
};
// A button's pointer state this frame, kept by the editor's own hit test.
struct BtnState {
  bool pressed = false;  // the left button went down over it and is held
  bool changed = false;  // `pressed` changed this frame
  std::optional<float> cursor_x;  // across the button, 0 left edge .. 1 right edge (beyond outside it)
};

struct Panel {};
struct RowBg {
  std::uint32_t position = 0;
};
struct ValueText {
  std::uint32_t row = 0;
};
struct Track {
  std::uint32_t row = 0;
};
struct Fill {
  std::uint32_t row = 0;
};
struct Note {};
struct SaveAs {};

// The captured state of the sun light before any look.
struct SunBase {
  glm::vec4 colour{1.0f};
  glm::quat rotation{1, 0, 0, 0};
  float illuminance = 0.0f;
};

// The live values of the world's sun, clock and weather.
LookLive live_values(const eng::World& world);

// ---- Pure steps, for the systems and their tests ----

// The page after a page key: previous wraps 0 to 6, next 6 to 0.
std::uint32_t step_page(std::uint32_t page, bool previous, bool next);
// The selection after the row keys on a page of n rows.
std::uint32_t step_selection(std::uint32_t selected, std::uint32_t n, bool previous, bool next);

// The held step's repeat: whether a step happens now; updates the state.
bool repeat_step(Editor& editor, std::int32_t direction, float now);

// The value a step of `direction` (+1/-1) gives a row showing `value`.
float stepped_value(const LookRow& row, float value, std::int32_t direction);
// The value a slider at `t` (0 left .. 1 right) gives a row.
float slider_value(const LookRow& row, const LookLive& live, float t);

// Where a fill's width is, in percent of the track.
float fill_percent(const LookRow& row, const LookLive& live, float value);
// A row's value text with " (now)" or " (default)" when not held.
std::string row_value_label(const LookRow& row, const RowValue& value);

// What TARNWICK_LOOKEDIT asks for: the page (at most 6), or none.
std::optional<std::uint32_t> parse_lookedit_page(std::string_view text);
// TARNWICK_LOOKEDIT_SET's entries for a map: ";" splits lines, "{m}" is the map.
tune::KeyMap parse_lookedit_set(std::string_view text, std::string_view map);

// The panel's notes, in order (without the editor's own note).
struct NoteInputs {
  std::uint32_t page = 0;
  bool rebaked = false;
  bool clock_runs = false;
  bool sun_far_from_baked = false;
  bool water_editable = false;
  bool weather_runs = false;
  bool hold = false;
};
std::string panel_notes(const NoteInputs& in);

// The sun look's target colour and illuminance for base values.
struct SunLookValues {
  glm::vec3 colour;
  float illuminance;
};
SunLookValues sun_look_values(glm::vec3 base_colour, float base_illuminance, float brightness, float warmth);

// The water look's rewrite of one material's three vectors from their copies.
struct WaterVectors {
  glm::vec4 water_color, water_env, sun_dir;
};
struct WaterLookValues {
  float tint = 0, brightness = 1, clarity = 1, waves = 1, reflection = 1;
  friend bool operator==(const WaterLookValues&, const WaterLookValues&) = default;
};
WaterVectors water_look_vectors(const WaterVectors& copied, const WaterLookValues& v);

struct LookEditorPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace look_editor
