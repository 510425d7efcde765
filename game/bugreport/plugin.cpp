#include "game/bugreport/bugreport.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/lines.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "drelk/generic/menu.hpp"
#include "game/bodycam/overlay.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/match/match.hpp"
#include "game/match/roster.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/movement/mover.hpp"
#include "game/pads/device/devices.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/settle/settle.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/modal.hpp"
#include "game/state/phase.hpp"
#include "game/state/selected_map_plugin.hpp"
#include "game/ui/bug_report_view.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/ui/hud/hint.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/split_menus.hpp"
#include "game/ui/ui.hpp"

namespace bugreport {
namespace {

constexpr const char* kFolder = "bugreports";

// Every occurrence of `a` or `b` becomes `to`.
std::string text_replace_char(std::string_view text, char a, char b, char to) {
  std::string out(text);
  for (char& c : out)
    if (c == a || c == b) c = to;
  return out;
}

// Nearest integer (halves away from zero), saturated to 32 bits; NaN is 0.
std::int32_t round_i32(float v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(static_cast<double>(v));
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Whole part, saturated to unsigned 32 bits; NaN and negatives are 0.
std::uint32_t whole_u32(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

std::string_view stance_name(std::uint8_t stance) {
  switch (movement::stance_index(stance)) {
    case 0: return "Stand";
    case 1: return "Crouch";
    default: return "Prone";
  }
}

std::string_view team_text(bool axis) { return axis ? "Axis" : "Allies"; }

float real_now(const eng::World& world) {
  const auto* real = world.try_resource<eng::RealTime>();
  return real ? static_cast<float>(real->elapsed_secs_f64()) : 0.0f;
}

std::optional<eng::Entity> only_main_camera(eng::World& world) {
  std::optional<eng::Entity> found;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) {
    if (found) return std::nullopt;
    found = e;
  }
  return found;
}

std::filesystem::path with_extension(const std::filesystem::path& stem, const char* ext) {
  std::filesystem::path p = stem;
  p.replace_extension(ext);
  return p;
}

// ---- systems ------------------------------------------------------------------

// Nothing in the update stage sees a key or mouse button while a report is open.
void bugreport_block_input(eng::World& world) {
  if (auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>()) keys->reset_all();
  if (auto* buttons = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) buttons->reset_all();
}

// The open report holds the modal record, so the menus' pad readers stand
// aside under it as the keys' readers do under the wipe.
void bugreport_hold_modal(eng::World& world) {
  const bool open = world.resource<BugReport>().state != BugReportState::Closed;
  if (world.resource<state::ModalDialog>().held_by(kModalHolder) != open)
    world.resource_mut<state::ModalDialog>().set(kModalHolder, open);
}

void bugreport_start(eng::World& world) {
  const auto camera = only_main_camera(world);
  if (!camera) return;
  if (world.resource<BugReport>().state != BugReportState::Closed) return;
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  if (!keys || !keys->just_pressed(eng::KeyCode::F10)) return;
  const std::string map = world.resource<state::SelectedMap>().name;
  const std::filesystem::path stem = std::filesystem::path(kFolder) / report_base_name(utc_timestamp(), map);
  std::error_code ec;
  std::filesystem::create_directories(kFolder, ec);
  auto& report = world.resource_mut<BugReport>();
  report.details.clear();
  report.record_camera = *camera;
  report.map = map;
  report.state = BugReportState::Capturing;
  report.stem = stem;
  report.description.clear();
  if (report.screenshot)
    if (auto* assets = world.try_resource_mut<eng::RenderAssets>()) assets->remove_image(*report.screenshot);
  report.screenshot.reset();
  report.capture_since = real_now(world);
  report.dropped_picture.reset();
  world.resource_mut<eng::TimePauses>().hold(kPauseHolder);
  world.send(eng::ScreenshotRequest{with_extension(stem, "png"), {}});
}

// The match record of a report opened this frame, taken once the frame's
// movement, damage, bots, scores and cameras are done: the world as the
// screenshot of this frame shows it, which the held clock then keeps.
void bugreport_record(eng::World& world) {
  const BugReport& pending = world.resource<BugReport>();
  const std::optional<eng::Entity> camera = pending.record_camera;
  if (!camera) return;
  std::string details = report_details(world, pending.map, *camera);
  auto& report = world.resource_mut<BugReport>();
  report.record_camera.reset();
  if (report.state != BugReportState::Closed) report.details = std::move(details);
}

void close_report(eng::World& world, bool save) {
  auto& report = world.resource_mut<BugReport>();
  const std::filesystem::path png = with_extension(report.stem, "png");
  const std::filesystem::path txt = with_extension(report.stem, "txt");
  std::string message;
  if (save) {
    const std::string text = report_text(utc_timestamp(), report.description, png.filename().string(), report.details);
    if (auto written = base::atomic_write_file(txt, std::string_view(text)))
      message = "Bug report saved: " + txt.string();
    else
      message = "Couldn't save the bug report: " + written.error().to_string();
  } else {
    std::error_code ec;
    std::filesystem::remove(png, ec);
    message = "Bug report discarded";
  }
  eng::log::info_to("tarnwick::bugreport", "{}", message);
  report.toast = message;
  report.toast_until = real_now(world) + 3.0f;
  report.state = BugReportState::Closed;
  if (report.screenshot)
    if (auto* assets = world.try_resource_mut<eng::RenderAssets>()) assets->remove_image(*report.screenshot);
  report.screenshot.reset();
  world.resource_mut<ui::BugReportView>().dialog.reset();
  world.resource_mut<eng::TimePauses>().release(kPauseHolder);
  // Back to the cursor of play: locked and hidden.
  eng::request_cursor(world, {false, eng::CursorGrabMode::Locked});
}

// Leaving the match drops an open report as if discarded, without a
// notice: its dialog goes with the match's nodes, and a report left open
// would keep wiping the menus' keys and holding the clock.
void bugreport_leave(eng::World& world) {
  auto& report = world.resource_mut<BugReport>();
  if (report.state == BugReportState::Closed) return;
  const std::filesystem::path png = with_extension(report.stem, "png");
  std::error_code ec;
  std::filesystem::remove(png, ec);
  if (report.state == BugReportState::Capturing) report.dropped_picture = png;
  eng::log::info_to("tarnwick::bugreport", "bug report dropped on leaving the match");
  report.state = BugReportState::Closed;
  if (report.screenshot)
    if (auto* assets = world.try_resource_mut<eng::RenderAssets>()) assets->remove_image(*report.screenshot);
  report.screenshot.reset();
  world.resource_mut<ui::BugReportView>().dialog.reset();
  world.resource_mut<eng::TimePauses>().release(kPauseHolder);
  // Released at once: the front end's pad input works its menus from this frame.
  world.resource_mut<state::ModalDialog>().set(kModalHolder, false);
}

// The screenshot of the report arrived (or its capture failed): the dialog
// comes next. A four-channel 8-bit image with pixels is shown, made opaque.
void bugreport_captured(eng::World& world) {
  const BugReport& report = world.resource<BugReport>();
  const std::filesystem::path png = with_extension(report.stem, "png");
  const bool capturing = report.state == BugReportState::Capturing;
  std::optional<eng::Image> image;
  bool arrived = false;
  for (const eng::ScreenshotCaptured& c : world.read<eng::ScreenshotCaptured>()) {
    if (!capturing || c.path != png) continue;
    arrived = true;
    image = c.image;
  }
  bool dropped_arrived = false;
  for (const eng::ScreenshotSaved& s : world.read<eng::ScreenshotSaved>()) {
    if (capturing && s.path == png && !s.ok) arrived = true;
    if (report.dropped_picture && s.path == *report.dropped_picture) dropped_arrived = true;
  }
  if (dropped_arrived) {
    std::error_code ec;
    std::filesystem::remove(*report.dropped_picture, ec);
    world.resource_mut<BugReport>().dropped_picture.reset();
    return;
  }
  if (!capturing) return;
  if (!arrived) {
    // No image and no failure after the time-out: nothing will come.
    if (real_now(world) - report.capture_since > kCaptureTimeout) {
      eng::log::info_to("tarnwick::bugreport", "bug report: no screenshot came");
      close_report(world, false);
    }
    return;
  }
  auto& open = world.resource_mut<BugReport>();
  open.state = BugReportState::Prompt;
  if (!image) return;
  using F = eng::ImageFormat;
  const bool four_channel = image->format == F::Rgba8Srgb || image->format == F::Rgba8Unorm ||
                            image->format == F::Bgra8Srgb || image->format == F::Bgra8Unorm;
  const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
  if (!four_channel || pixels == 0 || image->data.size() < pixels * 4) return;
  for (std::uint64_t i = 0; i < pixels; ++i) image->data[i * 4 + 3] = 255;
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  if (!assets) return;
  if (open.screenshot) assets->remove_image(*open.screenshot);
  open.screenshot = assets->add_image(std::move(*image));
}

// The dialog is shown from the frame after the picture arrived (or failed)
// until the report closes.
void bugreport_dialog(eng::World& world) {
  const BugReport& report = world.resource<BugReport>();
  if (report.state != BugReportState::Prompt || world.resource<ui::BugReportView>().dialog) return;
  world.resource_mut<ui::BugReportView>().dialog = ui::BugReportView::Dialog{report.description, report.screenshot};
}

// Removes the last whole UTF-8 character.
void pop_character(std::string& text) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

void bugreport_keys(eng::World& world) {
  std::vector<eng::KeyboardInput> keys;
  std::vector<std::string> typed;
  for (const eng::KeyboardInput& k : world.read<eng::KeyboardInput>()) keys.push_back(k);
  for (const eng::TextInput& t : world.read<eng::TextInput>()) typed.push_back(t.text);
  if (world.resource<BugReport>().state != BugReportState::Prompt) return;
  auto& report = world.resource_mut<BugReport>();
  // The engine delivers typed text apart from the key presses: the text
  // first, then the editing keys in the order they came.
  for (const std::string& t : typed) report.description += t;
  std::optional<bool> save;
  for (const eng::KeyboardInput& k : keys) {
    if (k.state != eng::ButtonState::Pressed) continue;
    if (k.key == eng::KeyCode::Backspace) pop_character(report.description);
    else if (k.key == eng::KeyCode::Enter || k.key == eng::KeyCode::NumpadEnter) save = true;
    else if (k.key == eng::KeyCode::Escape) save = false;
  }
  if (const auto& view = world.resource<ui::BugReportView>(); view.dialog && view.dialog->description != report.description)
    world.resource_mut<ui::BugReportView>().dialog->description = report.description;
  if (save) close_report(world, *save);
}

void bugreport_toast(eng::World& world) {
  const BugReport& report = world.resource<BugReport>();
  if (!report.toast) return;
  const float now = real_now(world);
  if (report.toast_until < now) {
    world.resource_mut<BugReport>().toast.reset();
    world.resource_mut<ui::BugReportView>().notice.reset();
    return;
  }
  // A notice already up keeps its text.
  if (!world.resource<ui::BugReportView>().notice) world.resource_mut<ui::BugReportView>().notice = *report.toast;
}

// The scripted run: F10 at 8 s, the text at 9.5 s, an extra screenshot at
// 10.2 s, Enter at 10.8 s, the end after 13 s (real seconds from the first
// frame in which the match shows).
void bugreport_test(eng::World& world) {
  struct Local {
    std::optional<float> start;
    int step = 0;
    harness::PawnWait wait;
  };
  Local& local = world.local<Local>();
  const float now = real_now(world);
  if (!local.start) {
    // The report is of the match: its clock starts once the loading card's
    // hold is over and the one local player plays (alive, at no class menu);
    // the run gives up when no such player comes after the hold.
    if (const auto* gate = world.try_resource<settle::SettleGate>(); gate && gate->closed) return;
    std::size_t playing = 0;
    for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{})) ++playing;
    if (harness::pawn_wait_from_first_frame(world, local.wait, "bug report test", now, playing) !=
        harness::PawnWaitStep::Go)
      return;
    local.start = now;
  }
  const float t = now - *local.start;
  auto press = [&](eng::KeyCode key, bool down = true) {
    world.send(eng::KeyboardInput{key, 0, down ? eng::ButtonState::Pressed : eng::ButtonState::Released, false});
  };
  switch (local.step) {
    case 0:
      if (t > 8.0f) {
        press(eng::KeyCode::F10);
        local.step = 1;
      }
      break;
    case 1:
      press(eng::KeyCode::F10, false);
      local.step = 2;
      break;
    case 2:
      if (t > 9.5f) {
        if (const auto text = base::env_text("TARNWICK_BUGTEST")) {
          const std::string& s = *text;
          for (std::size_t i = 0; i < s.size();) {
            const std::size_t from = i;
            base::decode_utf8_at(s, i);
            press(eng::KeyCode::KeyA);
            world.send(eng::TextInput{s.substr(from, i - from)});
          }
        }
        local.step = 3;
      }
      break;
    case 3:
      if (t > 10.2f) {
        if (const auto shot = base::env_text("TARNWICK_BUGTEST_SHOT")) world.send(eng::ScreenshotRequest{*shot, {}});
        local.step = 4;
      }
      break;
    case 4:
      if (t > 10.8f) {
        press(eng::KeyCode::Enter);
        local.step = 5;
      }
      break;
    default:
      if (t > 13.0f) world.send(eng::AppExit::success());
      break;
  }
}

}  // namespace

std::string utc_timestamp_at(std::int64_t unix_seconds) {
  if (unix_seconds < 0) unix_seconds = 0;
  const bodycam::CivilDate date = bodycam::civil_from_days(unix_seconds / 86400);
  const std::int64_t s = unix_seconds % 86400;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, s / 3600, s / 60 % 60,
                     s % 60);
}

std::string utc_timestamp() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return utc_timestamp_at(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::string report_base_name(std::string_view timestamp, std::string_view map) {
  std::string name = text_replace_char(timestamp, ':', ' ', '-');
  name += '_';
  name += text_replace_char(text_replace_char(map, '/', '\\', '_'), ':', ':', '_');
  return name;
}

std::string game_position(glm::vec3 m) {
  return fmt::format("[{}, {}, {}]", round_i32(m.x / 0.0254f), round_i32(m.z / -0.0254f), round_i32(m.y / 0.0254f));
}
float game_yaw(float radians) { return radians * 57.29578f + 90.0f; }
float game_pitch(float radians) { return radians * -57.29578f; }

std::string_view game_mode_name(std::uint8_t mode) {
  static constexpr std::array<std::string_view, 7> kNames = {"Team Deathmatch", "Free-for-all", "Domination",
                                                             "Search and Destroy", "Headquarters", "Sabotage",
                                                             "3rd Person TDM"};
  return mode < kNames.size() ? kNames[mode] : kNames[0];
}

std::string_view skill_label(float skill) {
  static constexpr std::pair<float, std::string_view> kLevels[] = {
      {0.25f, "Recruit"}, {0.5f, "Regular"}, {0.7f, "Hardened"}, {0.9f, "Veteran"}};
  std::size_t best = 0;
  for (std::size_t i = 1; i < std::size(kLevels); ++i)
    if (std::fabs(skill - kLevels[i].first) < std::fabs(skill - kLevels[best].first)) best = i;
  return kLevels[best].second;
}

std::string bot_state_text(const bots::Bot& bot) {
  std::string out = fmt::format("{} ({}, {} {:.2f}), ", bots::behaviour_name(bot.behaviour), bots::role_name(bot.role),
                                skill_label(bot.skill), bot.skill);
  out += bot.destination ? "heading for " + game_position(*bot.destination) : std::string("no destination");
  out += ", looking via ";
  out += bot.look_source ? bot.look_source : "none";
  if (bot.stuck_count != 0) out += fmt::format(", stuck x{}", bot.stuck_count);
  return out;
}

std::string bot_report_line(std::string_view name, bool axis, glm::vec3 position, float health, bool dead,
                            const bots::Bot& bot) {
  return fmt::format("  {:<12} {} at {}, {:.0f} hp: {}", name, team_text(axis), game_position(position), health,
                     dead ? std::string("dead") : bot_state_text(bot));
}

TimeLeft time_left(float time_limit, float elapsed, float start) {
  const float left = std::max(0.0f, time_limit - (elapsed - start));
  return {whole_u32(left / 60.0f), whole_u32(std::fmod(left, 60.0f))};
}

std::string report_details(eng::World& world, std::string_view map, eng::Entity camera) {
  const auto& time = world.resource<eng::Time>();
  std::string out = fmt::format("Map: {}\n", map);
  out += fmt::format("Game time: {:.1f} s\n", time.elapsed_secs());
  if (const auto exe = base::executable_path()) {
    std::int64_t modified = 0;
    std::error_code ec;
    const auto ft = std::filesystem::last_write_time(*exe, ec);
    if (!ec)
      modified = std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(ft).time_since_epoch())
                 .count());
    const auto* mode = world.try_resource<match::MatchMode>();
    out += fmt::format("Game: {} (file modified at unix time {}, version 0.1.0)\n", exe->string(), modified);
    out += fmt::format("Game type: {}\n", game_mode_name(mode ? mode->mode : 0));
  }
  if (const auto* match = world.try_resource<match::MatchState>()) {
    const TimeLeft left = time_left(match->time_limit, time.elapsed_secs(), match->start_time);
    out += fmt::format("Score: Marines {} - OpFor {} ({}:{:02} left)\n", match->allies_score, match->axis_score,
                       left.minutes, left.seconds);
  }
  std::vector<eng::Entity> locals;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) locals.push_back(e);
  if (locals.size() == 1) {
    const eng::Entity me = locals.front();
    const auto* pawn = world.get<combat::Pawn>(me);
    const auto* tf = world.get<eng::Transform>(me);
    const auto* view = world.get<movement::ViewAngles>(me);
    const auto* mover = world.get<movement::Mover>(me);
    const auto* health = world.get<combat::Health>(me);
    out += fmt::format("You ({}): at {}, view yaw {:.0f} pitch {:.0f} (Wrenfall degrees), {}, {:.0f} hp{}\n",
                       team_text(pawn && pawn->team == match::Team::Axis), game_position(tf ? tf->translation : glm::vec3(0)),
                       game_yaw(view ? view->yaw : 0.0f), game_pitch(view ? view->pitch : 0.0f),
                       stance_name(mover ? mover->stance : 0), health ? health->hp : 0.0f,
                       world.has<movement::Dead>(me) ? ", dead" : "");
  } else {
    out += world.has_resource<match::SpectatorMode>() ? "Spectating\n" : "Spectating (no player)\n";
  }
  glm::vec3 at(0);
  glm::quat rotation(1, 0, 0, 0);
  if (const auto* gt = world.get<eng::GlobalTransform>(camera)) {
    at = gt->translation();
    rotation = gt->rotation();
  } else if (const auto* tf = world.get<eng::Transform>(camera)) {
    at = tf->translation;
    rotation = tf->rotation;
  }
  float yaw = 0, pitch = 0, roll = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), yaw, pitch, roll);
  out += fmt::format("Camera: at {}, yaw {:.0f} pitch {:.0f} (Wrenfall degrees)\n", game_position(at), game_yaw(yaw),
                     game_pitch(pitch));
  out += "Bots:\n";
  std::vector<std::string> lines;
  for (auto [e, bot, pawn, tf, health] :
       world.query<bots::Bot, const combat::Pawn*, const eng::Transform*, const combat::Health*>())
    lines.push_back(bot_report_line(pawn ? std::string_view(pawn->name) : std::string_view(),
                                    pawn && pawn->team == match::Team::Axis, tf ? tf->translation : glm::vec3(0),
                                    health ? health->hp : 0.0f, world.has<movement::Dead>(e), bot));
  std::sort(lines.begin(), lines.end());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string report_text(std::string_view timestamp, std::string_view description, std::string_view screenshot_name,
                        std::string_view details) {
  const std::string_view said = base::trim_unicode(description);
  return fmt::format("Bug report {} UTC\n\nWhat's wrong:\n{}\n\nScreenshot: {}\n\n{}\n", timestamp,
                     said.empty() ? std::string_view("(no description)") : said, screenshot_name, details);
}

void BugReportPlugin::build(eng::App& app) {
  // A report is named after the map it was taken in.
  eng::needs<BugReportPlugin, state::SelectedMapPlugin>(app);
  app.init_resource<BugReport>();
  app.init_resource<ui::BugReportView>();
  app.init_resource<state::ModalDialog>();
  const bool harness = base::env_present("TARNWICK_BUGTEST");
  // The harness types through the engine's key events, also in a run without a window.
  if (harness && !app.has_plugin<eng::InputPlugin>()) app.add_plugin<eng::InputPlugin>();
  app.add_message<eng::KeyboardInput>();
  app.add_message<eng::TextInput>();
  app.add_message<eng::ScreenshotRequest>();
  app.add_message<eng::ScreenshotCaptured>();
  app.add_message<eng::ScreenshotSaved>();
  app.init_resource<eng::CursorRequest>();
  // After everything that feeds the frame's keys (the engine's input, the
  // pads' bindings, scripted presses) and after the open chat line's own
  // wipe: the report is modal, so its wipe is the last word.
  app.add_systems(eng::PreUpdate, bugreport_block_input)
      .in_set(BugReportSet::BlockInput)
      .after(eng::InputSystems::Update)
      .after(ui::chat::ChatOrder::ChatSwallowInput)
      .run_if([](const eng::World& w) { return w.resource<BugReport>().state != BugReportState::Closed; })
      .in_set(state::Step::Menus)
      .reads<bugreport::BugReport>()
      .writes<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>>();
  // Held before the pads are read: under the report they make no steps and
  // press no keys from the frame after F10.
  app.add_systems(eng::PreUpdate, bugreport_hold_modal)
      .in_set(state::Step::Devices)
      .reads<bugreport::BugReport>()
      .writes<state::ModalDialog>();
  app.add_systems(eng::OnExit(GameState::InGame), bugreport_leave)
      .before(match_exit::MatchExitSet::Clear)
      .writes<bugreport::BugReport, eng::RenderAssets, eng::TimePauses, state::ModalDialog>();
  // The picture is kept among the render assets before the menus' painting
  // (and the match's after it) adds its own.
  // A report whose picture never came is closed here, asking for the cursor
  // of play after the menus' and the look editor's cursor requests, so that
  // it wins the frame as it did when it was applied after them.
  app.add_systems(eng::Update, bugreport_captured)
      .in_set(state::Step::Screens)
      .after(ui::split_menus::SplitMenusOrder::SplitMenuSystem)
      .after(ui::ingame::IngameOrder::SpawnClassMenuOpen)
      .after(ui::ingame::IngameOrder::IngameMenuInput)
      .after(ui::ingame::IngameOrder::TeamSwitchApply)
      .before(ui::UiOrder::FrontendMenuDraw)
      .reads<eng::RealTime>()
      .writes<bugreport::BugReport, eng::RenderAssets>()
      // A picture that never comes closes the report: its dialog, the
      // clock's hold and the cursor of play.
      .writes<ui::BugReportView, eng::TimePauses, eng::CursorRequest>()
      .reads<eng::Messages<eng::ScreenshotCaptured>, eng::Messages<eng::ScreenshotSaved>>();
  // In the match: the dialog's record, the typing, F10 and the notice's
  // record, in that order.
  const auto in_match = [](eng::SystemConfig config) -> eng::SystemConfig {
    return std::move(config)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Menus)
        .reads<eng::State<state::GameState>>();
  };
  // The chain follows the menus' set-up of the frame, whose pad input and
  // loading screen write the cursor and keys it reads.
  in_match(app.add_systems(eng::Update, bugreport_dialog))
      .after(ui::MenuSet::Frame)
      .reads<bugreport::BugReport>()
      .writes<ui::BugReportView>();
  // Closing the report (Enter or Escape) asks for the cursor of play, before
  // the cursor's other writers and the hints and menus reading it.
  in_match(app.add_systems(eng::Update, bugreport_keys)
               .reads<eng::Messages<eng::KeyboardInput>, eng::Messages<eng::TextInput>>())
      .after(bugreport_dialog)
      .before(ui::MenuSet::MenuInput)
      .reads<eng::RealTime>()
      .writes<bugreport::BugReport, eng::TimePauses, ui::BugReportView, eng::CursorRequest>();
  // F10 opens the report, holds the clock and asks for the picture; the
  // match record is taken at the end of the frame (bugreport_record). The
  // report is named after the map F10 was pressed on, before a mission's
  // end chooses the next one.
  in_match(app.add_systems(eng::Update, bugreport_start).sends<eng::ScreenshotRequest>())
      .after(bugreport_keys)
      .reads<eng::ButtonInput<eng::KeyCode>, eng::RealTime, state::SelectedMap>()
      .writes<bugreport::BugReport, eng::TimePauses>();
  // In the last stage nothing moves the match any more, so reading it there
  // orders the record after no system of the update; it follows the frame's
  // line drawing, the one writer of transforms in that stage.
  app.add_systems(eng::Last, bugreport_record)
      .after(eng::draw_gizmo_lines)
      .run_if([](const eng::World& w) { return w.resource<BugReport>().record_camera.has_value(); })
      .in_set(state::Step::Overlays)
      .reads<eng::Time, match::MatchMode, match::MatchState>()
      .reads<bots::Bot, combat::Health, combat::Pawn, eng::GlobalTransform, eng::Transform, movement::Mover,
             movement::ViewAngles>()
      .writes<bugreport::BugReport>();
  in_match(app.add_systems(eng::Update, bugreport_toast))
      .after(bugreport_start)
      .reads<eng::RealTime>()
      .writes<bugreport::BugReport, ui::BugReportView>();
  if (harness) {
    // The run reports on the map as the spawned player sees it: no class
    // menu holds the player, and the controls hint stays out of the pictures.
    app.insert_resource(::ui::ingame::SpawnClassMenuSkipped{});
    app.insert_resource(::ui::hud::hints::PhotographedRun{});
    app.add_systems(eng::PreUpdate, bugreport_test)
        .before(eng::InputSystems::Update)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Devices)
        .reads<settle::SettleGate, movement::Dead>();
  }
}

}  // namespace bugreport
