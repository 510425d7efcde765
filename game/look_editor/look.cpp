/*
 * Keeps one table of rows in step with the look layer of the tuning store, and that layer in step
 * with text files kept per map. Reading a row expands its key with the current map's name and
 * looks in the layer first, then at live values or the value without the look. Setting a row
 * passes the value through the row's rules before it reaches the store. On a map change the file
 * text is found, parsed and put in place of the whole layer; saving goes the other way, from a
 * snapshot of the layer to a formatted text. The layer and the current map are shared state, so a
 * row index means a different key after a map change.
 */
#include "game/look_editor/look.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/state/current_map.hpp"
#include "game/state/match_config.hpp"
#include "game/tune/map_look.hpp"

namespace look_editor {

namespace {

using LS = LiveSource;
using VK = ValueKind;

// Turns the radians that atan2 and asin return into the degrees the sun rows use: pi / 2 becomes
// 90.
constexpr float kDeg = 180.0f / std::numbers::pi_v<float>;

// The second built-in look's map (a multiplayer map of the base game).
constexpr const char* kGradedMap = "mp_kettlerow";

// `name` is a whole file name with its ending, because builtin_look_text compares it in full; the
// showcase file name of either map therefore finds no entry.
struct BuiltinText {
  std::string name;
  std::string text;
};

// Built on the first call and kept until the program ends, which lets builtin_look_text hand out
// views into these strings without copying them.
const std::array<BuiltinText, 2>& builtin_texts() {
  static const std::array<BuiltinText, 2> texts = [] {
    // Taken as std::string so that + joins them with the literals below; two plain character
    // pointers cannot be added.
    const std::string a = state::kDefaultMap, b = kGradedMap;
    return std::array<BuiltinText, 2>{{
        {a + ".txt", "# " + a + "'s normal look, built in.\nsky.cover." + a + " = 0.02\nsky.physical." + a +
                         " = 1\nsky.screen_clouds." + a + " = 1\n"},
        {b + ".txt", "# " + b + "'s normal look, built in.\ncontrast." + b + " = 1.12\nsaturation." + b +
                         " = 1.1\nwarmth." + b + " = 0.015\nexposure." + b + " = -0.35\n"},
    }};
  }();
  return texts;
}

// A file's text when it reads as UTF-8 text, read as every per-user file is.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  // The reason for a failed read is dropped, so to look_read a missing file and an unreadable one
  // are the same and the next source is tried. An empty file is a successful read of an empty
  // text.
  auto read = base::read_user_text(path);
  if (!read) return std::nullopt;
  return std::move(*read);
}

bool is_dir(const std::filesystem::path& p) {
  // The overload with an error code answers false for a missing or unreachable path, where the
  // other one could throw.
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

}  // namespace

// Indexed by LookRow::page, so the order here must match the page numbers in LOOK_ROWS, and
// "Water" must stay at kWaterPage.
const std::array<const char*, kLookPageCount> kLookPages = {"Time & sun", "Sky",     "Fog & air", "Grade",
                                                            "Weather",    "Shadows", "Water"};

// Columns follow LookRow: label, key, page, min, max, step, default, live source, kind. The
// functions below take a position in this table as the row's identity, and the rows of a page
// stand together in page order. A default of -1 marks a row whose unset value comes from its live
// source; look_row_value returns before using that -1.
const std::array<LookRow, 44> LOOK_ROWS = {{
    {"Time of day", "tod.hour", 0, 0, 24, 0.25f, -1, LS::Hour, VK::Time},
    {"Clock speed (x)", "tod.speed", 0, 0, 600, 10, 0, LS::None, VK::Whole},
    {"Sun bearing", "sun.azimuth.{m}", 0, 0, 360, 2, -1, LS::Bearing, VK::Angle},
    {"Sun elevation", "sun.elevation.{m}", 0, 1, 90, 1, -1, LS::Elevation, VK::Angle},
    {"Sun brightness", "sun.brightness.{m}", 0, 0, 3, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Sunlight colour (cool-warm)", "sun.warmth.{m}", 0, -1, 1, 0.05f, 0, LS::None, VK::TwoDecimals},
    {"Cloud cover", "sky.cover.{m}", 1, 0, 1, 0.02f, 0.5f, LS::None, VK::TwoDecimals},
    {"Cloud darkness", "sky.density.{m}", 1, 0, 1, 0.02f, 0.3f, LS::None, VK::TwoDecimals},
    {"Cloud altitude (m)", "sky.altitude.{m}", 1, -1000, 4000, 50, 0, LS::None, VK::Whole},
    {"Cloud drift direction", "sky.wind_dir.{m}", 1, 0, 360, 5, 19.3f, LS::None, VK::Angle},
    {"Cloud drift speed (x)", "sky.wind_speed.{m}", 1, 0, 10, 0.1f, 1, LS::None, VK::TwoDecimals},
    {"Cloud position (m)", "sky.offset.{m}", 1, 0, 20000, 100, 0, LS::None, VK::Whole},
    {"Sky & fog colour (cool-warm)", "sky.tint.{m}", 1, -1, 1, 0.05f, 0, LS::None, VK::TwoDecimals},
    {"Sky brightness", "sky.brightness.{m}", 1, 0, 3, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Volumetric clouds (nimbra)", "sky.screen_clouds.{m}", 1, 0, 1, 1, 0, LS::None, VK::OnOff},
    {"Physical sky", "sky.physical.{m}", 1, 0, 1, 1, 0, LS::None, VK::OnOff},
    {"Fog distance (x)", "fog.{m}.reach", 2, 0.2f, 20, 0.1f, 1, LS::None, VK::TwoDecimals},
    {"Fog start (x)", "fog.{m}.start", 2, 0, 5, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Fog brightness", "fog.{m}.tone", 2, 0, 2, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Sun shafts", "volumetric.{m}", 2, 0, 3, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Shaft quality (steps)", "volumetric.steps", 2, 8, 48, 2, 20, LS::None, VK::Whole},
    {"Harnak fog effects (next load)", "mapfx.fog.{m}", 2, 0, 1, 1, 0, LS::None, VK::OnOff},
    {"Exposure (stops)", "exposure.{m}", 3, -3, 3, 0.05f, 0, LS::None, VK::TwoDecimals},
    {"Overall warmth (whole image)", "warmth.{m}", 3, -0.3f, 0.3f, 0.01f, 0, LS::None, VK::TwoDecimals},
    {"Overall tint (green-magenta)", "tint.{m}", 3, -0.3f, 0.3f, 0.01f, 0, LS::None, VK::TwoDecimals},
    {"Contrast", "contrast.{m}", 3, 0.5f, 2, 0.02f, -1, LS::Grade, VK::TwoDecimals},
    {"Saturation", "saturation.{m}", 3, 0, 2, 0.02f, -1, LS::Grade, VK::TwoDecimals},
    {"Rain", "weather.rain", 4, 0, 1, 0.02f, 0, LS::None, VK::TwoDecimals},
    {"Rain, far layer", "rain.far", 4, 0, 1, 0.05f, 0.7f, LS::None, VK::TwoDecimals},
    {"Rain, near streaks", "rain.near", 4, 0, 1, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Wetness", "weather.wetness", 4, 0, 1, 0.02f, -1, LS::Wetness, VK::TwoDecimals},
    {"Puddles without rain", "weather.puddles", 4, 0, 1, 1, 0, LS::None, VK::OnOff},
    {"Lightning", "weather.lightning", 4, 0, 1, 1, 1, LS::None, VK::OnOff},
    {"Snow", "weather.snow", 4, 0, 1, 0.02f, 0, LS::None, VK::TwoDecimals},
    {"Soft sun shadows", "shadows.soft", 5, 0, 5, 0.1f, 0.6f, LS::None, VK::TwoDecimals},
    {"Contact shadows (m)", "shadows.contact", 5, 0, 1, 0.05f, 0.35f, LS::None, VK::TwoDecimals},
    {"Lamp shadows (count)", "shadows.lamps", 5, 0, 8, 1, 4, LS::None, VK::Whole},
    {"Lamp shadow strength", "shadows.lamp_strength", 5, 0, 1, 0.05f, 0.7f, LS::None, VK::TwoDecimals},
    {"Modern water (nimbra)", "water.modern.{m}", 6, 0, 1, 1, 1, LS::None, VK::OnOff},
    {"Water colour (blue-brown)", "water.tint.{m}", 6, -1, 1, 0.05f, 0, LS::None, VK::TwoDecimals},
    {"Water brightness", "water.brightness.{m}", 6, 0, 2, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Water clarity", "water.clarity.{m}", 6, 0, 2, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Wave strength", "water.waves.{m}", 6, 0, 1.5f, 0.05f, 1, LS::None, VK::TwoDecimals},
    {"Reflections", "water.reflection.{m}", 6, 0, 3, 0.05f, 1, LS::None, VK::TwoDecimals},
}};

// A reference to the flag itself, not a copy: storing through it changes what other readers of the
// flag see.
std::atomic<bool>& look_hold() { return state::stock_look_shown(); }

std::string look_key_for_map(std::string_view key, std::string_view map) {
  std::string out;
  for (std::size_t i = 0; i < key.size();) {
    // Near the end of the key substr returns fewer than three characters, so an unfinished "{m"
    // fails the comparison and is copied as plain text. The inserted map name is not scanned
    // again, since `i` moves on in the key alone.
    if (key.substr(i, 3) == "{m}") {
      out += map;
      i += 3;
    } else {
      out += key[i++];
    }
  }
  return out;
}

std::vector<std::uint32_t> page_rows(std::uint32_t page) {
  std::vector<std::uint32_t> rows;
  for (std::uint32_t i = 0; i < LOOK_ROWS.size(); ++i)
    if (LOOK_ROWS[i].page == page) rows.push_back(i);
  return rows;
}

std::string look_value_text(const LookRow& row, float value) {
  switch (row.kind) {
    case VK::Time: {
      // Splits the value into whole hours and a remainder: 6.25 gives h = 6 and 0.25 * 60 = 15
      // minutes, "06:15".
      const double h = std::floor(static_cast<double>(value));
      // The double fmod brings any hour into 0 to 23, negative ones too: 24 shows as 00, and -1
      // becomes -1 + 24 = 23.
      const long hours = static_cast<long>(std::fmod(std::fmod(h, 24.0) + 24.0, 24.0));
      // Rounding can reach 60 (0.999 * 60 = 59.94), and the remainder keeps the text from reading
      // ":60".
      const long minutes = std::lround((static_cast<double>(value) - h) * 60.0) % 60;
      return fmt::format("{:02}:{:02}", hours, minutes);
    }
    case VK::Angle: return fmt::format("{} deg", std::lround(value));
    // The same threshold as in look_row_stored, so the text agrees with what a set would store.
    case VK::OnOff: return value >= 0.5f ? "On" : "Off";
    case VK::Whole: return fmt::format("{}", std::lround(value));
    case VK::TwoDecimals: break;
  }
  return fmt::format("{:.2f}", value);
}

std::pair<float, float> look_row_range(const LookRow& row, const LookLive& live) {
  // The hour row's 0 to 24 in the table is not used here; the range near the baked sun, or the
  // default 6 to 21, replaces it.
  if (row.live == LS::Hour) return {live.hour_lo, live.hour_hi};
  return {row.min, row.max};
}

std::optional<float> look_row_stored(const LookRow& row, const LookLive& live, float x, bool water_editable) {
  if (row.page == kWaterPage && !water_editable) return std::nullopt;
  // Decided before the range is looked at: the result is exactly 0 or 1, for example 0.49 gives 0
  // and 0.5 gives 1.
  if (row.kind == VK::OnOff) return x >= 0.5f ? 1.0f : 0.0f;
  const auto [lo, hi] = look_row_range(row, live);
  // Comparisons with NaN are false, so it would pass through both min and max below and end up in
  // the store. Infinities need no such test, as they clamp to a bound.
  if (std::isnan(x)) return std::nullopt;
  // Bounds from data may cross (a live hour range of one point): the lower wins.
  return std::max(std::min(x, hi), lo);
}

bool look_water_editable(bool water_found, const atmos::climate::ShowcasePreset* preset) {
  // Water found on the map is enough by itself; a null preset counts as no ocean and is not
  // dereferenced.
  if (water_found) return true;
  return preset && preset->ocean;
}

RowValue look_row_value(std::uint32_t row_index, const LookLive& live) {
  // An index past the table gives the empty RowValue: not held, value 0.
  if (row_index >= LOOK_ROWS.size()) return {};
  const LookRow& row = LOOK_ROWS[row_index];
  const std::string key = look_key_for_map(row.key, state::current_map_name());
  // A local copy, so the iterator below stays valid whatever happens to the store meanwhile.
  const tune::KeyMap layer = tune::look_values_snapshot();
  if (auto it = layer.find(key); it != layer.end()) return {true, it->second};
  switch (row.live) {
    case LS::Hour: return {false, live.hour};
    case LS::Bearing: return {false, live.bearing};
    case LS::Elevation: return {false, live.elevation};
    case LS::Wetness: return {false, live.wetness};
    // The table default of the grade rows is -1, so the unset value is given here: contrast and
    // saturation both show 1.00.
    case LS::Grade: return {false, 1.0f};
    case LS::None: break;
  }
  // Reached by rows without a live source; the table's default is the fallback handed to the
  // store.
  return {false, tune::tune_base_value(key, row.default_value)};
}

void look_row_set(std::uint32_t row_index, const LookLive& live, float value, bool water_editable) {
  if (row_index >= LOOK_ROWS.size()) return;
  const LookRow& row = LOOK_ROWS[row_index];
  // Clamping and the water rule are applied before the store is touched, so a refused value leaves
  // the layer as it was.
  const auto stored = look_row_stored(row, live, value, water_editable);
  if (!stored) return;
  // Taken once, so that both sun keys below are made for the same map.
  const std::string map = state::current_map_name();
  tune::look_value_set(look_key_for_map(row.key, map), *stored);
  // The sun override reads both keys: the other one takes its live value.
  const auto fill = [&](const char* key, float live_value) {
    const std::string k = look_key_for_map(key, map);
    const tune::KeyMap layer = tune::look_values_snapshot();
    if (layer.find(k) == layer.end()) tune::look_value_set(k, live_value);
  };
  if (row.live == LS::Bearing) fill("sun.elevation.{m}", live.elevation);
  if (row.live == LS::Elevation) fill("sun.azimuth.{m}", live.bearing);
}

void look_row_reset(std::uint32_t row_index) {
  if (row_index >= LOOK_ROWS.size()) return;
  // An empty optional removes the key. The other sun key, which look_row_set may have filled in,
  // stays in the layer.
  tune::look_value_set(look_key_for_map(LOOK_ROWS[row_index].key, state::current_map_name()), std::nullopt);
}

LookLive look_live_values(std::optional<glm::vec3> sun_direction, const atmos::climate::TimeOfDay& tod,
                          const atmos::climate::Weather& weather, bool lit_by_bakes) {
  LookLive out;
  // The direction is taken from the first source that has one: the look's own override, then the
  // showcase clock's sun, then the direction passed in. With none of them the bearing and
  // elevation keep LookLive's defaults, 0 and 45.
  std::optional<glm::vec3> dir = atmos::climate::map_sun_override();
  if (!dir && tod.showcase) dir = tod.sun_direction;
  if (!dir) dir = sun_direction;
  if (dir) {
    // Bearing 0 is towards -Z and 90 towards +X: (1, 0, 0) gives atan2(1, 0), a quarter turn.
    // West, (-1, 0, 0), gives -90, which the next step lifts to 270.
    float bearing = std::atan2(dir->x, -dir->z) * kDeg;
    if (bearing < 0.0f) bearing += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360 in float; this keeps the result
    // below 360.
    if (bearing >= 360.0f) bearing -= 360.0f;
    out.bearing = bearing;
    // Rounding can leave y slightly beyond 1 for a unit vector, and asin would then return NaN.
    out.elevation = std::asin(std::clamp(dir->y, -1.0f, 1.0f)) * kDeg;
  }
  // Holds the clock within 1.5 hours of the baked sun, cut off at the ends of the day: a map hour
  // of 12 gives 10.5 to 13.5, an hour of 1 gives 0 to 2.5. Otherwise the default 6 to 21 stays.
  if (tod.map_sun && !lit_by_bakes) {
    out.hour_lo = std::max(tod.map_sun->hour - 1.5f, 0.0f);
    out.hour_hi = std::min(tod.map_sun->hour + 1.5f, 24.0f);
  }
  out.hour = tod.hour;
  out.wetness = weather.wetness;
  return out;
}

std::optional<glm::vec3> find_sun_light(const eng::World& world) {
  for (auto [e, name, light, gt] : world.query<const eng::Name, const eng::DirectionalLight, const eng::GlobalTransform>()) {
    if (name.value != "sun") continue;
    // The third column of the matrix is the entity's +Z axis in world space, still carrying its
    // scale, hence the division by its length.
    const glm::vec3 z = glm::vec3(gt.matrix[2]);
    const float len = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    // Written as a negation so that a NaN length is refused along with a zero one.
    if (!(len > 0.0f)) return std::nullopt;
    return z / len;
  }
  return std::nullopt;
}

// ---- Look files ----

std::string look_file_name(std::string_view map, bool showcase) {
  // The two looks of a map have separate files, so saving one leaves the other alone.
  return std::string(map) + (showcase ? ".showcase.txt" : ".txt");
}

// Walks the text line by line without copying it. Lines that look_line_parse does not accept are
// skipped, so one bad line does not cost the rest of the look.
tune::KeyMap look_text_parse(std::string_view text) {
  tune::KeyMap out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Files with Windows line ends leave a carriage return before each line feed.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto kv = tune::look_line_parse(line)) out.insert_or_assign(std::move(kv->first), kv->second);
    // The last line has no line feed. Without this exit npos + 1 would wrap to 0 and the loop
    // would start over from the top.
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

std::string look_text_format(std::string_view map, bool showcase, const tune::KeyMap& values) {
  std::string out = fmt::format("# {}'s {} look, from the Map Look Editor (F9).\n", map, showcase ? "showcase" : "normal");
  // format_plain writes a small value without an exponent, and the text reads back as the same
  // float. The heading line starts with '#', so the parser ignores it.
  for (const auto& [key, value] : values) out += fmt::format("{} = {}\n", key, base::format_plain(value));
  return out;
}

std::optional<std::string_view> builtin_look_text(std::string_view file_name) {
  for (const BuiltinText& b : builtin_texts())
    if (b.name == file_name) return std::string_view(b.text);
  return std::nullopt;
}

std::filesystem::path look_user_dir() {
  // The per-user data folder as every per-user file has it (LOCALAPPDATA
  // first), so a run without LOCALAPPDATA does not write into the working folder.
  if (auto dir = base::user_data_dir()) return *dir / "maplooks";
  return "maplooks";
}

// Whether this folder exists depends on where the program was started, and look_write chooses its
// target by that.
std::filesystem::path look_dev_dir() { return "crates/game/assets/maplooks"; }

std::optional<tune::KeyMap> look_read(const std::filesystem::path& user_dir, const std::filesystem::path& dev_dir,
                                      std::string_view file_name) {
  // A map name that would leave the folder is not looked up.
  if (!base::is_safe_path_component(file_name)) return std::nullopt;
  // The sources are not merged: the first that yields a text supplies the whole look, even when
  // that text is empty.
  std::optional<std::string> text = read_text(user_dir / file_name);
  if (!text) text = read_text(dev_dir / file_name);
  if (!text) {
    if (auto builtin = builtin_look_text(file_name)) text = std::string(*builtin);
  }
  if (!text) return std::nullopt;
  return look_text_parse(*text);
}

std::string look_write(const std::filesystem::path& user_dir, const std::filesystem::path& dev_dir,
                       std::string_view map, bool showcase, const tune::KeyMap& values) {
  const std::string name = look_file_name(map, showcase);
  // Checked before any folder is made, so a name like "../up" touches nothing on disk.
  if (!base::is_safe_path_component(name)) return "Couldn't save: the map name " + base::debug_quote(map) + " is not a file name";
  const std::filesystem::path folder = is_dir(dev_dir) ? dev_dir : user_dir;
  if (auto made = base::create_folders(folder); !made) return "Couldn't save: " + made.error().to_string();
  const std::filesystem::path path = folder / name;
  const std::string text = look_text_format(map, showcase, values);
  if (auto written = base::atomic_write_file(path, text); !written)
    return "Couldn't save: " + written.error().to_string();
  // Loading takes the per-user file first: one left there would hide the
  // look just saved into the development folder, so it is brought up to date.
  std::error_code ec;
  // Refreshes an existing per-user file but does not create one. The error code keeps a missing
  // folder from throwing.
  if (folder != user_dir && std::filesystem::is_regular_file(user_dir / name, ec))
    if (auto written = base::atomic_write_file(user_dir / name, text); !written)
      return "Couldn't save: " + written.error().to_string();
  return "Saved " + path.string();
}

std::string look_file_save(bool showcase) {
  // The whole layer goes into the file, including keys without a map name such as "tod.hour".
  return look_write(look_user_dir(), look_dev_dir(), state::current_map_name(), showcase, tune::look_values_snapshot());
}

void look_file_load(eng::World& world) {
  const std::uint32_t now = state::current_map_changes();
  // Records the count and compares the old one in a single step. It is marked before the file is
  // read, so a map without a file is not looked up again until the next change. The mark lives in
  // the world, so each app loads for itself.
  if (std::exchange(world.resource_mut<LookFileLoaded>().map_changes, now) == now) return;
  const std::string map = state::current_map_name();
  const bool showcase = atmos::climate::climate_showcase_preset(world) != nullptr;
  const std::string name = look_file_name(map, showcase);
  std::optional<tune::KeyMap> look = look_read(look_user_dir(), look_dev_dir(), name);
  if (look && !look->empty()) eng::log::info("map look: {} values from {}", look->size(), name);
  // Replaces the layer even when no look was found; otherwise the previous map's values would stay
  // in force on this one.
  tune::look_values_replace(look ? std::move(*look) : tune::KeyMap{});
}


}  // namespace look_editor
