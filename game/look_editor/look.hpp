#pragma once
// Map looks: the look layer of the tuning store seen as the 44 rows the
// look editor shows (their keys, ranges, steps, defaults and value texts),
// the rules for reading and setting a row, and the per-map look files that
// every map change loads into the layer.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/look_editor/process_wide.hpp"
#include "game/tune/store.hpp"

namespace eng {
class World;
}
namespace atmos::climate {
struct ShowcasePreset;
struct TimeOfDay;
struct Weather;
}  // namespace atmos::climate

namespace look_editor {

enum class LiveSource : std::uint8_t { None, Hour, Bearing, Elevation, Wetness, Grade };
enum class ValueKind : std::uint8_t { Time, Angle, OnOff, TwoDecimals, Whole };

struct LookRow {
  const char* label;
  const char* key;  // "{m}" stands for the current map's name
  std::uint32_t page;
  float min, max, step;
  float default_value;  // -1 where the unset value is a live one
  LiveSource live;
  ValueKind kind;
};

inline constexpr std::uint32_t kLookPageCount = 7;
extern const std::array<const char*, kLookPageCount> kLookPages;
extern const std::array<LookRow, 44> LOOK_ROWS;
inline constexpr std::uint32_t kWaterPage = 6;

// The live quantities rows without a look value show.
struct LookLive {
  float hour_lo = 6.0f, hour_hi = 21.0f;
  float bearing = 0.0f, elevation = 45.0f;  // degrees
  float hour = 12.0f;
  float wetness = 0.0f;
};

// The hold (look_hold, the tuning store's stock-look flag):
// game/look_editor/process_wide.hpp; the hold button and the water found
// are the editor's own (Editor).

// `key` with every "{m}" replaced by `map`.
std::string look_key_for_map(std::string_view key, std::string_view map);
// The rows of a page, in table order (none for a page past the last).
std::vector<std::uint32_t> page_rows(std::uint32_t page);
// What a row shows for a value: "06:15", "37 deg", "On", "0.50", "250".
std::string look_value_text(const LookRow& row, float value);
// The row's range: the table's, but the live hour range for the time of day.
std::pair<float, float> look_row_range(const LookRow& row, const LookLive& live);

// The value a row set to `x` stores (on/off rows 0 or 1, others clamped to
// the row's range); none when it is a water row and water is not editable.
std::optional<float> look_row_stored(const LookRow& row, const LookLive& live, float x, bool water_editable);

// Whether water rows can change: water was found on the map or the showcase
// preset (none when off) has an ocean.
bool look_water_editable(bool water_found, const atmos::climate::ShowcasePreset* preset);

struct RowValue {
  bool held = false;  // the look layer holds the row's key
  float value = 0.0f;
};
// The row's value for the current map: the look layer's, else the live
// source's, else the value without the look.
RowValue look_row_value(std::uint32_t row, const LookLive& live);
// Stores a row's value for the current map; a new sun bearing or elevation
// also stores the other one's live value when the layer lacks it (the sun
// override needs both). Water rows change only while `water_editable`
// (look_water_editable).
void look_row_set(std::uint32_t row, const LookLive& live, float value, bool water_editable);
// Removes the row's key from the look layer.
void look_row_reset(std::uint32_t row);

// The live values from the sun's direction (towards the sun), the climate's
// clock and the weather.
// `lit_by_bakes`: the map is lit by its time-of-day bakes (the hour is not held near the baked sun's).
LookLive look_live_values(std::optional<glm::vec3> sun_direction, const atmos::climate::TimeOfDay& tod,
                          const atmos::climate::Weather& weather, bool lit_by_bakes);
// The direction the first entity named "sun" shines from (its local +Z), if any.
std::optional<glm::vec3> find_sun_light(const eng::World& world);

// ---- Look files ----

// "<map>.txt" or "<map>.showcase.txt".
std::string look_file_name(std::string_view map, bool showcase);
// The parsed lines of a look file text, later lines winning.
tune::KeyMap look_text_parse(std::string_view text);
// The text of a look file for the given values.
std::string look_text_format(std::string_view map, bool showcase, const tune::KeyMap& values);
// The built-in text of a look file name, used when no file of that name reads.
std::optional<std::string_view> builtin_look_text(std::string_view file_name);

// The per-user look folder: "maplooks" in the per-user data folder, else
// "maplooks" in the working folder.
std::filesystem::path look_user_dir();
// The development folder of look files, relative to the working folder.
std::filesystem::path look_dev_dir();

// The look of a file name: the per-user file, else the development file,
// else the built-in text; none when no text was found.
std::optional<tune::KeyMap> look_read(const std::filesystem::path& user_dir, const std::filesystem::path& dev_dir,
                                      std::string_view file_name);
// Writes a look file into the development folder when it exists, else into
// the per-user one; "Saved <path>" or "Couldn't save: <why>".
std::string look_write(const std::filesystem::path& user_dir, const std::filesystem::path& dev_dir,
                       std::string_view map, bool showcase, const tune::KeyMap& values);

// Saves the current map's look layer; the message to show.
std::string look_file_save(bool showcase);
// The map change whose look file was loaded (0: none yet).
struct LookFileLoaded {
  std::uint32_t map_changes = 0;
};
// Loads the current map's look file into the look layer, once per map change.
void look_file_load(eng::World& world);

}  // namespace look_editor
