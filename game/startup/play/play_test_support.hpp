#pragma once
// For the tests that play the game as a player does: the whole game app,
// built headless as a plain start builds it (no developer switch in the
// environment, the sample install as the player's install, a per-user folder
// of the test's own), driven only by input pushed into the engine's input
// layer the way the window layer pushes it (key and button events, cursor
// moves over a primary window, relative motion, the wheel, typed text), and
// read only through what the player would see: the texts the frame shows and
// where they stand, the menu on top, the app's state. Frames are counted,
// never timed: a wait is a frame budget.
//
//   startup::play::Game game;                      // the front end
//   ASSERT_TRUE(game.click_text("Create a Class"));
//   ASSERT_TRUE(game.frames_until([&] { return game.shows("Custom Class 1"); }, 300));
//
// The cursor is in window pixels of a 1280 x 720 window (GameOptions::window).
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/input/key_code.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/dev/program_env.hpp"
#include "game/hq/hub.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/log_capture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace startup::play {

using namespace std::chrono_literals;
using ui::draw::ShownText;

struct GameOptions {
  // The command line as a player types it; none starts in the front end.
  std::vector<std::string> args{};
  // The Harnak install (HARNAK_PATH); empty: the sample install written for this test program.
  std::filesystem::path install{};
  // The per-user folder's parent (XDG_DATA_HOME; the game keeps its files in
  // "tarnwick" below it); empty: a scratch folder of the game's own. Two games
  // given the same folder one after the other are a restart.
  std::filesystem::path user_folder{};
  glm::uvec2 window{1280, 720};
  std::chrono::milliseconds frame_time = 16ms;
  // Off: the engine opens no sound device (nothing the player sees changes).
  bool sound = false;
  // The player's own settings kept in the environment, the few that make no
  // run a test run (env_var_is_benign: TARNWICK_TESTFEATURES=1 offers the
  // campaign); any other name fails the test.
  std::vector<std::pair<std::string, std::string>> settings{};
};

// The environment of a player's start for the game's lifetime: every
// TARNWICK_ variable and the optional games' paths unset, the install and
// the per-user folder set; the old values come back when it goes.
class PlayerEnvironment {
 public:
  PlayerEnvironment(const std::filesystem::path& install, const std::filesystem::path& user_folder,
                    const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [name, value] : base::env_all())
      if (name.starts_with("TARNWICK_")) set(name, std::nullopt);
    for (const char* name : {"SORREL_PATH", "GRENMARK_PATH", "OSTVALD_PATH", "LOCALAPPDATA"}) set(name, std::nullopt);
    set("HARNAK_PATH", install.string());
    set("XDG_DATA_HOME", user_folder.string());
    for (const auto& [name, value] : settings) {
      EXPECT_TRUE(dev::env_var_is_benign(name)) << name << " is a developer switch, not a player's setting";
      if (dev::env_var_is_benign(name)) set(name, value);
    }
  }

 private:
  void set(const std::string& name, const std::optional<std::string>& value) {
    names_.push_back(name);
    values_.push_back(value.value_or(""));
    guards_.push_back(std::make_unique<::testing::ScopedEnv>(names_.back().c_str(),
                                                               value ? values_.back().c_str() : nullptr));
  }
  std::deque<std::string> names_, values_;
  std::vector<std::unique_ptr<::testing::ScopedEnv>> guards_;
};

class Game {
 public:
  explicit Game(GameOptions options = {}) : options_(std::move(options)) {
    if (options_.install.empty()) options_.install = ui::testing_support::sample_install_dir();
    if (options_.user_folder.empty()) {
      own_folder_ = std::make_unique<::testing::ScratchDir>("tarnwick_play");
      options_.user_folder = own_folder_->path();
    }
    env_ = std::make_unique<PlayerEnvironment>(options_.install, options_.user_folder, options_.settings);
    // A player who has seen the intro once: its videos do not stand before
    // the menus the tests play (its own run test plays it).
    if (auto marker = cinematic::intro_marker_path(); marker && !std::filesystem::exists(*marker)) {
      std::filesystem::create_directories(marker->parent_path());
      std::ofstream(*marker, std::ios::binary) << "1";
    }
    auto inputs = read_startup_inputs(options_.args);
    EXPECT_TRUE(inputs) << (inputs ? "" : inputs.error().to_string());
    if (!inputs) return;
    inputs->engine_audio = options_.sound;
    app_ = std::make_unique<eng::App>();
    app_->insert_resource(eng::TimeUpdateStrategy::manual_step(options_.frame_time));
    // The game's app as build_game_app makes it, with the engine's input
    // records that the window layer brings (its plugin adds them first).
    build_game_base(*app_, *inputs);
    app_->add_plugin<eng::InputPlugin>();
    for (const GamePlugin& p : game_plugins(*inputs)) p.add(*app_);
    break_game_ties_by_place(*app_);
    eng::Window window;
    window.size = options_.window;
    window_ = app_->world().spawn(std::move(window), eng::PrimaryWindow{});
  }
  ~Game() {
    app_.reset();  // before the environment returns
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  eng::App& app() { return *app_; }
  eng::World& world() { return app_->world(); }
  const eng::World& world() const { return app_->world(); }
  const testing::LogCapture& log() const { return log_; }
  int frame_count() const { return frames_; }

  // ---- Frames ----

  // One frame: the input queued since the last one goes in first, then the
  // update and the work it handed to the task pools, then the cursor the
  // frame asked for is applied to the window, as the window layer does.
  void frame() {
    eng::World& w = world();
    for (const Event& e : pending_) std::visit([&](const auto& m) { w.send(m); }, e);
    pending_.clear();
    testing_support::update_settled(*app_);
    ++frames_;
    if (auto* request = w.try_resource_mut<eng::CursorRequest>()) {
      auto* win = w.get_mut<eng::Window>(window_);
      if (win && request->cursor) win->cursor = *std::exchange(request->cursor, std::nullopt);
      if (win && request->position) {
        win->cursor_position_ = *request->position;
        request->position.reset();
      }
    }
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Frames until `reached` holds after one, at most `budget` of them; false when it never did.
  bool frames_until(const std::function<bool()>& reached, int budget) {
    for (int i = 0; i < budget; ++i) {
      frame();
      if (reached()) return true;
    }
    return false;
  }

  // ---- What the player sees ----

  GameState state() const {
    const auto* s = world().try_resource<eng::State<GameState>>();
    return s ? s->get() : GameState::Frontend;
  }
  bool in_match() const { return state() == GameState::InGame; }
  // The last frame's texts: the menus' and the HUD's in drawing order, then
  // every shown text node of the engine's UI (the campaign's HUD), placed
  // where its layout put it (nowhere without a layout, as without a window).
  std::vector<ShownText> texts() const {
    const auto* list = world().try_resource<ui::draw::DrawList>();
    std::vector<ShownText> out = list ? list->texts : std::vector<ShownText>{};
    for (auto [e, text, laid] : world().query<const eng::Text, const eng::ComputedNode*>()) {
      if (text.text.empty() || !node_shown(e)) continue;
      ShownText t{text.text};
      if (laid && laid->laid_out) t = {text.text, laid->position.x, laid->position.y, laid->size.x, laid->size.y};
      out.push_back(std::move(t));
    }
    return out;
  }
  // The last frame's text equal to `text` (white space trimmed), the last
  // drawn first; without one written exactly so, one equal but for ASCII case.
  std::optional<ShownText> text(std::string_view text) const {
    const auto all = texts();
    const std::string_view want = base::trim_ascii(text);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (base::trim_ascii(it->text) == want) return *it;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (base::iequals(base::trim_ascii(it->text), want)) return *it;
    return std::nullopt;
  }
  std::optional<ShownText> text_containing(std::string_view part) const {
    const auto all = texts();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (base::to_ascii_lower(it->text).find(base::to_ascii_lower(part)) != std::string::npos) return *it;
    return std::nullopt;
  }
  bool shows(std::string_view t) const { return text(t).has_value(); }
  bool shows_containing(std::string_view part) const { return text_containing(part).has_value(); }
  // Whether a node shows: none of it and its parents hidden, up to one made visible whatever its parent.
  bool node_shown(eng::Entity e) const {
    for (int depth = 0; depth < 64 && world().is_alive(e); ++depth) {
      if (const auto* v = world().get<eng::Visibility>(e)) {
        if (*v == eng::Visibility::Hidden) return false;
        if (*v == eng::Visibility::Visible) return true;
      }
      const auto* parent = world().get<eng::ChildOf>(e);
      if (!parent) return true;
      e = parent->parent;
    }
    return true;
  }
  // The shown texts, one a line, for a failure's message.
  std::string screen() const {
    std::string out;
    for (const ShownText& t : texts())
      if (!t.text.empty()) out += "  \"" + t.text + "\" at (" + std::to_string(int(t.x)) + ", " + std::to_string(int(t.y)) + ")\n";
    return out;
  }
  // The menu on top of the open stack, by the name it was opened under.
  std::optional<std::string> top_menu() const {
    const auto ui = ui::try_menu_records(world());
    if (!ui || ui->core.open.empty()) return std::nullopt;
    return ui->core.open.back().name;
  }
  bool menu_open(std::string_view name) const {
    const auto ui = ui::try_menu_records(world());
    if (!ui) return false;
    for (const auto& e : ui->core.open)
      if (e.name == name) return true;
    return false;
  }

  // ---- Input, as the window layer delivers it ----

  void key_down(eng::KeyCode key) { pending_.push_back(eng::KeyboardInput{key, 0, eng::ButtonState::Pressed, false}); }
  void key_up(eng::KeyCode key) { pending_.push_back(eng::KeyboardInput{key, 0, eng::ButtonState::Released, false}); }
  // A key pressed for `frames` frames, then let go (one frame more).
  void press(eng::KeyCode key, int frames = 1) {
    key_down(key);
    for (int i = 0; i < frames; ++i) frame();
    key_up(key);
    frame();
  }
  // A quick tap: pressed and let go within one frame, as a key arrives during a slow frame.
  void tap(eng::KeyCode key) {
    key_down(key);
    key_up(key);
    frame();
  }
  // Text typed as a keyboard brings it: each character's key pressed (with
  // Shift held for a capital), its text, the key let go. One character a
  // frame; with `fast`, all of them within one frame, as a quick typist's
  // keys arrive during a slow frame.
  void type(std::string_view text, bool fast = false) {
    for (char c : text) {
      const std::optional<eng::KeyCode> key = key_of(c);
      const bool shift = c >= 'A' && c <= 'Z';
      if (shift) key_down(eng::KeyCode::ShiftLeft);
      if (key) key_down(*key);
      pending_.push_back(eng::TextInput{std::string(1, c)});
      if (!fast) frame();
      if (key) key_up(*key);
      if (shift) key_up(eng::KeyCode::ShiftLeft);
      if (!fast) frame();
    }
    if (fast) frame();
  }
  // The key that types `c` on a US keyboard (letters, digits and the space).
  static std::optional<eng::KeyCode> key_of(char c) {
    auto offset = [](eng::KeyCode first, int n) {
      return static_cast<eng::KeyCode>(static_cast<std::uint16_t>(first) + n);
    };
    if (c >= 'a' && c <= 'z') return offset(eng::KeyCode::KeyA, c - 'a');
    if (c >= 'A' && c <= 'Z') return offset(eng::KeyCode::KeyA, c - 'A');
    if (c >= '0' && c <= '9') return offset(eng::KeyCode::Digit0, c - '0');
    if (c == ' ') return eng::KeyCode::Space;
    return std::nullopt;
  }
  void button_down(eng::MouseButton b = eng::MouseButton::left()) {
    pending_.push_back(eng::MouseButtonInput{b, eng::ButtonState::Pressed});
  }
  void button_up(eng::MouseButton b = eng::MouseButton::left()) {
    pending_.push_back(eng::MouseButtonInput{b, eng::ButtonState::Released});
  }
  // The cursor moved to `at` (window pixels): the relative motion and the new position.
  void point_at(glm::vec2 at) {
    auto* win = world().get_mut<eng::Window>(window_);
    const glm::vec2 from = win && win->cursor_position_ ? *win->cursor_position_ : at;
    pending_.push_back(eng::MouseMotion{at - from});
    pending_.push_back(eng::CursorMoved{at});
    if (win) win->cursor_position_ = at;
  }
  // The mouse moved by `delta` pixels (turning the view in a match); the cursor follows while it is free.
  void move_mouse(glm::vec2 delta) {
    pending_.push_back(eng::MouseMotion{delta});
    auto* win = world().get_mut<eng::Window>(window_);
    if (win && win->cursor.grab_mode == eng::CursorGrabMode::None && win->cursor_position_) {
      const glm::vec2 at = *win->cursor_position_ + delta;
      win->cursor_position_ = at;
      pending_.push_back(eng::CursorMoved{at});
    }
  }
  void wheel(float notches) { pending_.push_back(eng::MouseWheel{eng::MouseScrollUnit::Line, 0, notches}); }
  // Moves there (a frame), presses (a frame) and lets go (a frame).
  void click_at(glm::vec2 at, eng::MouseButton b = eng::MouseButton::left()) {
    point_at(at);
    frame();
    button_down(b);
    frame();
    button_up(b);
    frame();
  }
  // A quick click: moves there (a frame), then pressed and let go within one
  // frame, as a fast hand's click arrives.
  void quick_click_at(glm::vec2 at, eng::MouseButton b = eng::MouseButton::left()) {
    point_at(at);
    frame();
    button_down(b);
    button_up(b);
    frame();
  }
  // Waits (within `budget` frames) for `label` to be shown, then clicks its
  // middle. False, with the screen's texts reported, when it never shows.
  bool click_text(std::string_view label, int budget = 300) {
    std::optional<ShownText> at;
    const bool seen = frames_until([&] { return (at = text(label)).has_value(); }, budget);
    if (!seen) {
      ADD_FAILURE() << "\"" << label << "\" was never shown; the screen shows:\n" << screen();
      return false;
    }
    click_at({at->x + at->w / 2, at->y + at->h / 2});
    return true;
  }
  // As click_text, on the first text drawn so: a menu's row where a panel
  // drawn after it repeats the row's name (the class menu's first class).
  bool click_row(std::string_view label, int budget = 300) {
    std::optional<ShownText> at;
    const auto first = [&]() -> std::optional<ShownText> {
      for (const ShownText& t : texts())
        if (base::iequals(base::trim_ascii(t.text), base::trim_ascii(label))) return t;
      return std::nullopt;
    };
    if (!frames_until([&] { return (at = first()).has_value(); }, budget)) {
      ADD_FAILURE() << "\"" << label << "\" was never shown; the screen shows:\n" << screen();
      return false;
    }
    click_at({at->x + at->w / 2, at->y + at->h / 2});
    return true;
  }
  // Moves the pointer over `label` (within `budget` frames), as a player hovering it.
  bool point_at_text(std::string_view label, int budget = 300) {
    std::optional<ShownText> at;
    if (!frames_until([&] { return (at = text(label)).has_value(); }, budget)) {
      ADD_FAILURE() << "\"" << label << "\" was never shown; the screen shows:\n" << screen();
      return false;
    }
    point_at({at->x + at->w / 2, at->y + at->h / 2});
    frame();
    return true;
  }

 private:
  using Event = std::variant<eng::KeyboardInput, eng::TextInput, eng::MouseButtonInput, eng::MouseMotion,
                             eng::CursorMoved, eng::MouseWheel>;
  GameOptions options_;
  std::unique_ptr<::testing::ScratchDir> own_folder_;
  std::unique_ptr<PlayerEnvironment> env_;
  testing::LogCapture log_;
  std::unique_ptr<eng::App> app_;
  eng::Entity window_;
  std::vector<Event> pending_;
  int frames_ = 0;
};

// The menus in the classic style, as a player who chose it (false: the new style, the default).
inline void use_menu_style(Game& game, bool classic) {
  if (!classic) return;
  game.frame();
  auto menus = ui::menu_records_mut(game.world());
  ui::dvar_set(menus.core, menus.stats, "ui_menustyle", "classic");
}

// The home screen's Headquarters tile, then the hub loaded, its card gone and the player in it.
inline void enter_the_hub(Game& game) {
  ASSERT_TRUE(game.click_text("Headquarters"));
  ASSERT_TRUE(game.frames_until(
      [&] { return game.in_match() && hq::single_local_player(game.world()) && !game.shows_containing("Loading "); },
      2400))
      << game.screen();
}

}  // namespace startup::play
