#pragma once
// Named tuning values: a built-in default per key, overridden by the live
// tuning file ("tuning.txt", or the path in TARNWICK_TUNING) and by the look
// editor's overlay. The file lists every key the game has looked up.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace tune {

using KeyMap = std::map<std::string, float, std::less<>>;

struct TuneStore {
  KeyMap overlay;
  KeyMap file_values;
  KeyMap known_defaults;
  std::optional<std::filesystem::file_time_type> file_stamp;
  bool dirty = false;  // keys were registered that the file may lack
  std::string last_write_error;  // the last failed write, logged once
};

// The value of a tunable; callable from any thread at any time.
float tune_get(std::string_view key, float default_value);

// Flags owned by other features, read here.
std::atomic<bool>& stock_look_shown();
std::atomic<bool>& quiet_test_run();

std::filesystem::path tuning_path();

// One line of the tuning file read as a setting.
struct TuneLine {
  std::string key;
  float value = 0;
  bool shows_default = false;  // its "# default X" note equals the value
};
std::optional<TuneLine> parse_tune_line(std::string_view line);

// The key a line belongs to when the file is rewritten: leading white space
// and every leading '#' removed, then the text before the first '=', trimmed.
std::string rewrite_key_of(std::string_view line);

// Registered keys that need a fresh line in the file `text`, ascending.
std::vector<std::pair<std::string, float>> keys_needing_lines(const KeyMap& known_defaults, std::string_view text);

// The new file text with the given keys' lines replaced by default lines at the
// end; `needing` is in ascending key order.
std::string rewrite_tuning_text(std::string_view text, const std::vector<std::pair<std::string, float>>& needing);

// Loads the file when its modification time changed; returns true when it (re)loaded.
bool load_tuning_file();
// Writes lines for newly registered keys (never while quiet_test_run is raised);
// a write that fails is logged and tried again by the next call.
void write_check();

// Test support: empties the store so a test starts from scratch.
void reset_store_for_tests();

// The look editor's access to the overlay.
void overlay_replace(KeyMap values);
void overlay_set(std::string_view key, std::optional<float> value);  // none or non-finite removes
KeyMap overlay_copy();
bool overlay_has(std::string_view key);  // false while stock_look_shown is raised
// File value, else the registered default, else `default_value`; registers nothing.
float tune_peek(std::string_view key, float default_value);

// ---- Built-in map looks and per-map keys ----

struct BuiltinLook {
  const char* map;
  float exposure, fog_reach, fog_tone, sky_cover, sky_stars, sky_night_dark, sky_city_glow, world_boost, warmth, tint,
      volumetric;
};
inline constexpr std::array<BuiltinLook, 2> kBuiltinLooks = {{
    {"mp_saltmarsh", -1.0f, 1.4f, 0.55f, 0.05f, 2.2f, 0.6f, 0.6f, 0.8f, 0.0f, 0.0f, 1.0f},
    {"mp_kettlerow", 0.0f, 10.0f, 1.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f},
}};

// The active showcase climate preset, reported by the climate code.
struct ShowcasePreset {
  std::string name;
  float exposure = 0;
  float rain = 0;
};
void set_showcase_preset(std::optional<ShowcasePreset> preset);
std::optional<ShowcasePreset> climate_showcase_preset();

std::optional<BuiltinLook> builtin_map_look();
std::string per_map_key(std::string_view key);
float map_tune_x(std::string_view key, glm::vec3 v, float default_value);
float map_tune_y(std::string_view key, glm::vec3 v, float default_value);
float map_tune_z(std::string_view key, glm::vec3 v, float default_value);
float map_tune_warmth(std::string_view key, float default_value);
float map_tune_tint(std::string_view key, float default_value);
float map_tune_unset(std::string_view key, float default_value);
float map_exposure();

}  // namespace tune
