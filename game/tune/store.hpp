#pragma once
// The tuning store: named tuning values, a built-in default per key,
// overridden by the live tuning file ("tuning.txt", or the path in
// TARNWICK_TUNING) and by the look editor's overlay. The file lists every key
// the game has looked up. The per-map looks built on it are in map_look.hpp.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/state/process_wide.hpp"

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
// Whether the tuning file sets exactly this key (false when the store is poisoned).
bool tune_has(std::string_view key);

// Flags owned by other features, read here (stock_look_shown,
// quiet_test_run): game/state/process_wide.hpp.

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

// A line that is neither a setting, a comment nor blank (a typo, a value that
// is not a number): the load warns of it and the rewrite leaves it out, the
// file as it was kept aside first.
bool is_junk_tune_line(std::string_view line);

// Registered keys that need a fresh line in the file `text`, ascending.
std::vector<std::pair<std::string, float>> keys_needing_lines(const KeyMap& known_defaults, std::string_view text);

// The new file text with the given keys' lines replaced by default lines at the
// end and the junk lines left out; `needing` is in ascending key order.
std::string rewrite_tuning_text(std::string_view text, const std::vector<std::pair<std::string, float>>& needing);

// Loads the file when its modification time changed; returns true when it (re)loaded.
bool load_tuning_file();
// Writes lines for newly registered keys (never while quiet_test_run is raised);
// a write that fails is logged and tried again by the next call.
void write_check();

// Test support: empties the store so a test starts from scratch.
void reset_store_for_tests();

// The look editor's access to the overlay.
void look_values_replace(KeyMap values);
void look_value_set(std::string_view key, std::optional<float> value);  // none or non-finite removes
KeyMap look_values_snapshot();
bool overlay_has(std::string_view key);  // false while stock_look_shown is raised
// File value, else the registered default, else `default_value`; registers nothing.
float tune_base_value(std::string_view key, float default_value);

}  // namespace tune
