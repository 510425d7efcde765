#pragma once
// Developer switches and build-once tables. The developer tools' and the
// motive labels' switches are an app's resources, read as it is built; the
// tables are built once, on first use from any thread, and then stay fixed.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {
class World;
}

namespace dev {

// Resource: the simulation run's switch (TARNWICK_SIM), read once for the
// app: whether it is set, and its text (the run's length, which the
// simulation log reads). Every feature that behaves otherwise in a
// simulation run reads it here.
struct SimRun {
  bool on = false;
  std::string text;
  static SimRun from_env();
};
// The app's SimRun: the world's, else read now and kept in the world (the
// game's start inserts it before its plugins are built).
const SimRun& sim_run(eng::World& world);

// Resource: the developer tools' switch (TARNWICK_DEV "1", dev.txt beside
// the program, or a tool's own test switch), read and logged as the first
// tool's plugin is built; one inserted before is kept.
struct DevTools {
  bool enabled = false;
  static DevTools from_env();
};
// Whether `tools` (none: off) has the developer tools on; when off, logs why
// the named tool is off.
bool log_dev_tools_disabled(const DevTools* tools, std::string_view tool);

// Resource: the bots' motive labels over their name tags (TARNWICK_MOTIVES,
// or --motives among the program's arguments), read as the HUD's plugin is
// built; one inserted before is kept.
struct Motives {
  bool labels = false;
  static Motives from_env();
};

// Pure parsers behind the switches, for tests.
bool parse_dev_flag(std::optional<std::string_view> dev_value, bool dev_txt_exists, bool tool_switch_present);
bool parse_motives(std::optional<std::string_view> motives_value, std::span<const std::string> args);

// The program's command-line arguments (after the program name), kept for
// the switches that also look at the command line.
void set_program_args(std::vector<std::string> args);

// ---- Tables ----

std::optional<std::filesystem::path> upscaled_dir();
// Lower-case image name (without ".qzi") to the replacement file's path.
const std::map<std::string, std::filesystem::path>& upscaled_index();
std::map<std::string, std::filesystem::path> build_upscaled_index(const std::filesystem::path& dir);

struct MapEntry {
  std::string key;
  std::string title;
  // False for a built-in row whose fastfile the install lacks: the menus show
  // it as unavailable and never start it.
  bool installed = true;
};
// The playable multiplayer maps: built-in rows, the user maps, the Sorrel maps.
const std::vector<MapEntry>& multiplayer_maps();
std::vector<MapEntry> build_map_list(const std::vector<std::string>& usermaps,
                                     const std::optional<std::filesystem::path>& sorrel_install);
// Marks the built-in rows whose map fastfile `install` lacks as not installed
// (the user maps and Sorrel maps are listed only when they are there).
void mark_installed_maps(std::vector<MapEntry>& maps, const std::filesystem::path& install);
std::string usermap_title(std::string_view key);

struct BuiltinMap {
  const char* key;
  const char* title;
};
extern const std::array<BuiltinMap, 21> kHarnakMaps;
extern const std::array<BuiltinMap, 26> kSorrelMaps;

const std::array<float, 256>& srgb_to_linear_table();

}  // namespace dev
