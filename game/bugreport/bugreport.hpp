#pragma once
// In-game bug reports: F10 in a match stops the game clock and takes a
// screenshot; a dialog shows it with the player's typed description; Enter
// saves a text report (the description and a record of the match as the
// frame of F10 left it, which its screenshot shows) beside the screenshot
// in "bugreports" under the working folder, Escape discards both; a short
// notice says which. While a report is open the game sees no key or mouse
// button and the menus take no pad input; leaving the match drops it
// unsaved. TARNWICK_BUGTEST plays the whole sequence by itself for
// unattended checks. The report says what its dialog and notice show in
// ui::BugReportView; the UI builds their nodes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/render/frame.hpp"

namespace bots {
struct Bot;
}

namespace bugreport {

enum class BugReportState : std::uint8_t { Closed = 0, Capturing = 1, Prompt = 2 };

// BlockInput: an open report's wipe of the frame's keys (PreUpdate, the
// Input phase), after everything that feeds them; the scripted run's
// presses alone come after it.
enum class BugReportSet : std::uint8_t { BlockInput };

struct BugReport {
  std::filesystem::path stem;  // "bugreports/<base name>", no extension
  std::string description;     // typed in the dialog
  std::string details;         // the match record of the frame of F10
  // The main camera of the report whose match record is still to be taken,
  // at the end of the frame of F10.
  std::optional<eng::Entity> record_camera;
  std::string map;  // the map F10 was pressed on, which the report is named after
  std::optional<std::string> toast;
  float toast_until = 0.0f;  // real-clock seconds
  std::optional<eng::render::ImageId> screenshot;
  BugReportState state = BugReportState::Closed;
  float capture_since = 0.0f;  // real-clock seconds at F10
  // The picture of a report dropped while it was being taken: removed when it arrives.
  std::optional<std::filesystem::path> dropped_picture;
};

// The report's name among the holders of the virtual clock (eng::TimePauses):
// held from F10 until the report closes.
inline constexpr std::string_view kPauseHolder = "bug report";

// The report's name among the holders of the modal record
// (state::ModalDialog): held from the frame after F10 while the report is
// open, so the menus' pad input stands aside as the keys do.
inline constexpr std::string_view kModalHolder = "bug report";

// A capture that has not arrived after this many real seconds closes the
// report as if discarded (the clock would otherwise stay stopped).
inline constexpr float kCaptureTimeout = 10.0f;

// "YYYY-MM-DD hh:mm:ss" in UTC for seconds since 1970 (earlier counts as 0).
std::string utc_timestamp_at(std::int64_t unix_seconds);
// The same for the system clock now.
std::string utc_timestamp();
// "2026-12-29-15-04-05_<map>", the map with "/", "\" and ":" as "_".
std::string report_base_name(std::string_view timestamp, std::string_view map);

// Base-game units: a position in inches with z up, "[x, y, z]"; angles in
// the base game's degrees (yaw + 90; pitch positive looking down).
std::string game_position(glm::vec3 metres);
float game_yaw(float radians);
float game_pitch(float radians);

// "Team Deathmatch", ... ("Team Deathmatch" past the table).
std::string_view game_mode_name(std::uint8_t mode);
// The nearest of Recruit 0.25, Regular 0.5, Hardened 0.7, Veteran 0.9 (ties go lower).
std::string_view skill_label(float skill);
// A living bot's behaviour, role, skill, destination, look source and stuck count.
std::string bot_state_text(const bots::Bot& bot);
// "  <name padded to 12> <team> at [x, y, z], <hp> hp: <state or dead>".
std::string bot_report_line(std::string_view name, bool axis, glm::vec3 position, float health, bool dead,
                            const bots::Bot& bot);
// " (m:ss left)" figures: the time left of a match, saturated to whole seconds.
struct TimeLeft {
  std::uint32_t minutes = 0, seconds = 0;
};
TimeLeft time_left(float time_limit, float elapsed, float start);

// The match record of `world` on `map` at this moment: map, game time,
// executable, mode, score, the local player (or spectating), the main camera
// and every bot.
std::string report_details(eng::World& world, std::string_view map, eng::Entity camera);
// The saved report: heading with `timestamp`, the trimmed description (or
// "(no description)"), the screenshot's file name and the details.
std::string report_text(std::string_view timestamp, std::string_view description, std::string_view screenshot_name,
                        std::string_view details);

struct BugReportPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace bugreport
