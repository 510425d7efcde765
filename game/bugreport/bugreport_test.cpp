// Bug reports: the report's texts and units, the match record of a small
// match, and the F10 / Enter / Escape sequence in a headless app.
#include "drelk/generic/menu.hpp"
#include "game/bugreport/bugreport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/settle/settle.hpp"
#include "game/state/match_config.hpp"
#include "game/pads/device/devices.hpp"
#include "game/state/modal.hpp"
#include "game/state/phase.hpp"
#include "game/state/selected_map_plugin.hpp"
#include "game/state/state.hpp"
#include "game/state/ui_focus.hpp"
#include "game/ui/bug_report_view.hpp"
#include "game/ui/pad/pad.hpp"
#include "game/gamepad/active_device_test_support.hpp"
#include "game/gamepad/in_use.hpp"
#include "game/match/match.hpp"
#include "game/match/roster.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace bugreport {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(BugReportText, TimestampsAndBaseNames) {
  const std::pair<std::int64_t, const char*> stamps[] = {
      {0, "1970-01-01 00:00:00"},
      {-5, "1970-01-01 00:00:00"},
      {951782400, "2000-02-29 00:00:00"},
      {1798559045, "2026-12-29 15:44:05"},
      {4102444799, "2099-12-31 23:59:59"},
  };
  for (const auto& [secs, want] : stamps) EXPECT_EQ(utc_timestamp_at(secs), want) << secs;

  struct Case {
    const char* map;
    const char* base;
  };
  const Case names[] = {
      {"mp_drillyard", "2026-12-29-15-44-05_mp_drillyard"},
      {"maps/mp/x", "2026-12-29-15-44-05_maps_mp_x"},
      {"..\\up", "2026-12-29-15-44-05_.._up"},
      {"c:odd", "2026-12-29-15-44-05_c_odd"},
      {"", "2026-12-29-15-44-05_"},
  };
  for (const Case& c : names) EXPECT_EQ(report_base_name("2026-12-29 15:44:05", c.map), c.base) << c.map;
  // Both files land in the folder whatever the map is called.
  for (const Case& c : names)
    EXPECT_EQ((std::filesystem::path("bugreports") / c.base).parent_path(), "bugreports") << c.map;
}

TEST(BugReportText, PositionsAndAnglesInBaseGameUnits) {
  struct Case {
    glm::vec3 metres;
    const char* text;
  };
  const Case positions[] = {
      {{1.0f, 2.0f, -3.0f}, "[39, 118, 79]"},  // x, -z, y in inches
      {{-1.0f, 0.0f, 3.0f}, "[-39, -118, 0]"},
      {{0.0127f, 0.0635f, -0.0635f}, "[1, 3, 3]"},  // halves away from zero
      {{-0.0127f, -0.0635f, 0.0127f}, "[-1, -1, -3]"},
      {{kNaN, 1e30f, -1e30f}, "[0, 2147483647, 2147483647]"},
      {{-kInf, 0.0f, kInf}, "[-2147483648, -2147483648, 0]"},
  };
  for (const Case& c : positions) EXPECT_EQ(game_position(c.metres), c.text) << c.text;
  EXPECT_FLOAT_EQ(game_yaw(0.0f), 90.0f);
  EXPECT_FLOAT_EQ(game_yaw(-1.5707964f), 0.0f);
  EXPECT_FLOAT_EQ(game_pitch(0.5f), -28.64789f);  // the engine's pitch looks up, the base game's down
  EXPECT_FLOAT_EQ(game_pitch(-0.25f), 14.323945f);
}

TEST(BugReportText, SkillLabelsModesAndTimeLeft) {
  const std::pair<float, const char*> skills[] = {
      {0.0f, "Recruit"},  {0.25f, "Recruit"},  {0.375f, "Recruit"}, {0.4f, "Regular"}, {0.6f, "Hardened"},
      {0.78f, "Hardened"}, {0.85f, "Veteran"}, {1.0f, "Veteran"},    {kNaN, "Recruit"},
  };
  for (const auto& [skill, want] : skills) EXPECT_EQ(skill_label(skill), want) << skill;

  EXPECT_EQ(game_mode_name(0), "Team Deathmatch");
  EXPECT_EQ(game_mode_name(3), "Search and Destroy");
  EXPECT_EQ(game_mode_name(6), "3rd Person TDM");
  EXPECT_EQ(game_mode_name(7), "Team Deathmatch");

  struct Case {
    float limit, elapsed, start;
    std::uint32_t minutes, seconds;
  };
  const Case left[] = {
      {600, 100, 10, 8, 30},
      {600, 700, 10, 0, 0},
      {90.5f, 0, 0, 1, 30},
      {kInf, 5, 0, 4294967295u, 0},
      {kNaN, 5, 0, 0, 0},
  };
  for (const Case& c : left) {
    const TimeLeft t = time_left(c.limit, c.elapsed, c.start);
    EXPECT_EQ(t.minutes, c.minutes) << c.limit << " " << c.elapsed;
    EXPECT_EQ(t.seconds, c.seconds) << c.limit << " " << c.elapsed;
  }
}

TEST(BugReportText, BotLinesAndTheSavedReport) {
  bots::Bot bot;
  bot.behaviour = bots::Behaviour::Flank;
  bot.role = bots::Role::Rusher;
  bot.skill = 0.6f;
  bot.destination = glm::vec3(1.0f, 2.0f, -3.0f);
  bot.look_source = "threat";
  EXPECT_EQ(bot_state_text(bot), "Flank (Rusher, Hardened 0.60), heading for [39, 118, 79], looking via threat");
  bot.destination.reset();
  bot.stuck_count = 3;
  EXPECT_EQ(bot_state_text(bot), "Flank (Rusher, Hardened 0.60), no destination, looking via threat, stuck x3");
  EXPECT_EQ(bot_report_line("Rift", true, {0, 0, 0}, 72.4f, false, bot),
            "  Rift         Axis at [0, 0, 0], 72 hp: Flank (Rusher, Hardened 0.60), no destination, looking via "
            "threat, stuck x3");
  EXPECT_EQ(bot_report_line("AVeryLongBotName", false, {0, 0, 0}, 0.0f, true, bot),
            "  AVeryLongBotName Allies at [0, 0, 0], 0 hp: dead");

  struct Case {
    const char* description;
    const char* said;
  };
  const Case cases[] = {{"  the wall flickers \n", "the wall flickers"}, {"", "(no description)"}, {" \t ", "(no description)"}};
  for (const Case& c : cases)
    EXPECT_EQ(report_text("2026-12-29 15:44:05", c.description, "x_mp.png", "Map: mp\nBots:\n"),
              std::string("Bug report 2026-12-29 15:44:05 UTC\n\nWhat's wrong:\n") + c.said +
                  "\n\nScreenshot: x_mp.png\n\nMap: mp\nBots:\n\n")
        << c.description;
}

// A small match: the map, the clock, the score, the local player, the
// camera and two bots (sorted by name, one dead).
TEST(BugReportDetails, RecordOfASmallMatch) {
  eng::World world;
  world.init_resource<eng::Time>();
  world.resource_mut<eng::Time>().set_max_delta(std::chrono::seconds(1000));
  world.resource_mut<eng::Time>().advance_virtual(std::chrono::milliseconds(125500));
  world.resource_mut<eng::Time>().view_virtual();
  match::MatchState match;
  match.allies_score = 7;
  match.axis_score = 12;
  match.start_time = 5.5f;
  match.time_limit = 600.0f;
  world.insert_resource(match);
  world.insert_resource(match::MatchMode{2});
  movement::Mover crouched;
  crouched.stance = 1;
  world.spawn(movement::LocalPlayer{}, combat::Pawn{"me", 0, 0, 0, 1, match::Team::Axis},
              eng::Transform::from_xyz(1.0f, 2.0f, -3.0f), movement::ViewAngles{0.5f, 0.25f},
              crouched, combat::Health{55.5f});
  eng::Transform cam_tf = eng::Transform::from_xyz(0.0f, 1.524f, 0.0f);
  cam_tf.rotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0)) * glm::angleAxis(0.25f, glm::vec3(1, 0, 0));
  const eng::Entity camera = world.spawn(player::MainCamera{}, cam_tf, eng::GlobalTransform::from(cam_tf));
  bots::Bot zed;
  zed.skill = 0.9f;
  zed.look_source = "route";
  world.spawn(zed, combat::Pawn{"zed", 0, 0, 0, 2, match::Team::Allies}, eng::Transform::from_xyz(0, 0, 0.0254f * 10),
              combat::Health{100.0f});
  bots::Bot abe;
  world.spawn(abe, combat::Pawn{"abe", 0, 0, 0, 3, match::Team::Axis}, eng::Transform{}, combat::Health{0.0f}, movement::Dead{});

  const std::string details = report_details(world, "mp_drillyard", camera);
  std::istringstream in(details);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 9u) << details;
  EXPECT_EQ(lines[0], "Map: mp_drillyard");
  EXPECT_EQ(lines[1], "Game time: 125.5 s");
  EXPECT_EQ(lines[2].rfind("Game: ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(" (file modified at unix time "), std::string::npos) << lines[2];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 16), ", version 0.1.0)");
  EXPECT_EQ(lines[3], "Game type: Domination");
  EXPECT_EQ(lines[4], "Score: Marines 7 - OpFor 12 (8:00 left)");
  EXPECT_EQ(lines[5], "You (Axis): at [39, 118, 79], view yaw 119 pitch -14 (Wrenfall degrees), Crouch, 56 hp");
  EXPECT_EQ(lines[6], "Camera: at [0, 0, 60], yaw 119 pitch -14 (Wrenfall degrees)");
  EXPECT_EQ(lines[7], "Bots:");
  EXPECT_EQ(lines[8], "  abe          Axis at [0, 0, 0], 0 hp: dead");
  ASSERT_EQ(lines.size(), 10u) << details;
  EXPECT_EQ(lines[9], "  zed          Allies at [0, -10, 0], 100 hp: Hunt (Anchor, Veteran 0.90), no destination, looking via route");
  EXPECT_NE(details.back(), '\n') << "no line feed after the last bot";
}

TEST(BugReportDetails, SpectatingAndNoBots) {
  eng::World world;
  world.init_resource<eng::Time>();
  const eng::Entity camera = world.spawn(player::MainCamera{}, eng::Transform{});
  std::string details = report_details(world, "map", camera);
  EXPECT_EQ(details.rfind("Map: map\n", 0), 0u) << details;
  EXPECT_EQ(details.find("Score: "), std::string::npos);
  EXPECT_NE(details.find("\nSpectating (no player)\nCamera: at [0, 0, 0], yaw 90 pitch 0 (Wrenfall degrees)\nBots:\n"),
            std::string::npos)
      << details;
  EXPECT_EQ(details.substr(details.size() - 6), "Bots:\n");
  world.init_resource<match::SpectatorMode>();
  // Two local players count as none.
  world.spawn(movement::LocalPlayer{});
  world.spawn(movement::LocalPlayer{});
  details = report_details(world, "map", camera);
  EXPECT_NE(details.find("\nSpectating\nCamera: "), std::string::npos) << details;
}

// ---- the sequence in a headless app ---------------------------------------

class Cwd {
 public:
  explicit Cwd(const std::filesystem::path& to) : old_(std::filesystem::current_path()) { std::filesystem::current_path(to); }
  ~Cwd() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The keys as the frame's systems saw them: the input layer forgets the
// "just" marks at the frame's end, so they are copied before it.
struct FrameKeys {
  eng::ButtonInput<eng::KeyCode> keys;
};
void copy_frame_keys(eng::World& world) {
  world.resource_mut<FrameKeys>().keys = world.resource<eng::ButtonInput<eng::KeyCode>>();
}

struct Rig {
  eng::App app;
  eng::Entity camera;
  // `settling`: with the settle gate, which holds the clock too at first.
  explicit Rig(GameState state = GameState::InGame, bool with_camera = true, bool settling = false) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::InputPlugin>();
    app.add_plugin(state::StatePlugin(state));
    app.add_plugin<BugReportPlugin>();
    app.init_resource<FrameKeys>();
    app.add_systems(eng::Last, copy_frame_keys).before(eng::InputSystems::ClearMarks);
    // The UI's builder of the dialog's and the notice's nodes.
    app.add_systems(eng::PostUpdate, ui::bug_report_nodes);
    if (settling) app.add_plugin<settle::SettlePlugin>();
    app.world().init_resource<eng::RenderAssets>();
    app.add_plugin(state::SelectedMapPlugin{state::SelectedMap{"mp_dot.test"}});
    app.world().spawn(eng::Window{}, eng::PrimaryWindow{});
    if (with_camera) camera = app.world().spawn(player::MainCamera{}, eng::Transform{});
    app.update();
  }
  eng::World& w() { return app.world(); }
  const eng::ButtonInput<eng::KeyCode>& frame_keys() { return w().resource<FrameKeys>().keys; }
  const BugReport& report() { return w().resource<BugReport>(); }
  void key(eng::KeyCode k) {
    w().send(eng::KeyboardInput{k, 0, eng::ButtonState::Pressed, false});
    w().send(eng::KeyboardInput{k, 0, eng::ButtonState::Released, false});
  }
  void type(const char* text) {
    w().send(eng::KeyboardInput{eng::KeyCode::KeyA, 0, eng::ButtonState::Pressed, false});
    w().send(eng::TextInput{text});
  }
  // The renderer's answer to the report's screenshot request.
  void deliver() {
    const std::filesystem::path png = std::filesystem::path(report().stem).replace_extension("png");
    std::ofstream(png) << "png";
    w().send(eng::ScreenshotCaptured{png, eng::Image::solid(4, 4, {10, 20, 30, 0})});
  }
  std::size_t count_text(std::string_view text) {
    std::size_t n = 0;
    for (auto [e, t] : w().query<eng::Text>())
      if (t.text == text) ++n;
    return n;
  }
};

// A rig in a scratch working folder, F10 pressed and its update run.
struct F10Pressed {
  testing::ScratchDir dir{"bugreport"};
  Cwd cwd{dir.path()};
  Rig rig;
  F10Pressed() {
    rig.key(eng::KeyCode::F10);
    rig.app.update();
  }
};

TEST(BugReportFlow, F10CapturesThenEnterSaves) {
  F10Pressed pressed;
  Rig& rig = pressed.rig;
  ASSERT_EQ(rig.report().state, BugReportState::Capturing);
  EXPECT_TRUE(rig.w().resource<eng::Time>().is_paused());
  EXPECT_TRUE(std::filesystem::is_directory("bugreports"));
  const std::filesystem::path stem = rig.report().stem;
  EXPECT_EQ(stem.parent_path(), "bugreports");
  EXPECT_TRUE(stem.filename().string().ends_with("_mp_dot.test")) << stem;
  // The part after the map's last dot counts as an extension: both files
  // end in "_mp_dot".
  const std::string shot_name = std::filesystem::path(stem).replace_extension("png").filename().string();
  EXPECT_TRUE(shot_name.ends_with("_mp_dot.png")) << shot_name;
  bool asked = false;
  for (const auto& r : rig.w().read<eng::ScreenshotRequest>())
    asked |= r.path == std::filesystem::path(stem).replace_extension("png") && !r.image.valid();
  EXPECT_TRUE(asked);

  // A second F10 starts nothing; keys typed before the dialog never reach
  // its text, and the game's key states stay empty.
  rig.key(eng::KeyCode::F10);
  rig.type("x");
  rig.w().send(eng::KeyboardInput{eng::KeyCode::KeyW, 0, eng::ButtonState::Pressed, false});
  rig.app.update();
  EXPECT_EQ(rig.report().stem, stem);
  EXPECT_FALSE(rig.w().resource<eng::ButtonInput<eng::KeyCode>>().pressed(eng::KeyCode::KeyW));

  rig.deliver();
  rig.app.update();
  rig.app.update();
  ASSERT_EQ(rig.report().state, BugReportState::Prompt);
  EXPECT_TRUE(rig.report().screenshot.has_value());
  EXPECT_EQ(rig.w().count<ui::BugReportPrompt>(), 1u);
  EXPECT_EQ(rig.count_text("What's wrong in this picture?"), 1u);
  EXPECT_EQ(rig.count_text("_"), 1u) << "an empty text box shows the underscore";
  EXPECT_EQ(rig.w().count<eng::ImageNode>(), 1u);

  // Backspace takes a whole character of several bytes; on an empty box it does nothing.
  rig.key(eng::KeyCode::Backspace);
  rig.app.update();
  rig.type("wall ");
  rig.type("\xC3\xA9");
  rig.app.update();
  EXPECT_EQ(rig.report().description, "wall \xC3\xA9");
  rig.key(eng::KeyCode::Backspace);
  rig.app.update();
  EXPECT_EQ(rig.report().description, "wall ");
  EXPECT_EQ(rig.count_text("wall _"), 1u);
  rig.type("gap");
  rig.key(eng::KeyCode::Enter);
  rig.app.update();

  EXPECT_EQ(rig.report().state, BugReportState::Closed);
  EXPECT_FALSE(rig.w().resource<eng::Time>().is_paused());
  EXPECT_EQ(rig.w().count<ui::BugReportPrompt>(), 0u);
  EXPECT_FALSE(rig.report().screenshot.has_value());
  const std::filesystem::path txt = std::filesystem::path(stem).replace_extension("txt");
  ASSERT_TRUE(std::filesystem::exists(txt));
  EXPECT_EQ(rig.report().toast, "Bug report saved: " + txt.string());
  const std::string text = read_file(txt);
  EXPECT_EQ(text.rfind("Bug report ", 0), 0u) << text;
  EXPECT_NE(text.find(" UTC\n\nWhat's wrong:\nwall gap\n\nScreenshot: " + shot_name + "\n\nMap: mp_dot.test\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("Bots:\n\n")) << text;
  EXPECT_EQ(rig.w().resource<eng::CursorRequest>().cursor, (eng::CursorOptions{false, eng::CursorGrabMode::Locked}))
      << "the cursor of play";
  rig.app.update();
  EXPECT_EQ(rig.w().count<ui::BugReportToast>(), 1u);
  EXPECT_EQ(rig.count_text("Bug report saved: " + txt.string()), 1u);
}

void walk_ten_inches(eng::World& world) {
  for (auto [e, tf] :
       world.query<eng::Mut<eng::Transform>>(eng::Or<eng::With<player::MainCamera>, eng::With<movement::LocalPlayer>>{}))
    tf.translation.x += 0.254f;
}

// A mission's end choosing the next map in the frame a report opens.
void next_map_once_open(eng::World& world) {
  if (world.resource<BugReport>().state != BugReportState::Closed)
    world.resource_mut<state::SelectedMap>().name = "mp_next";
}

// The match record is the world as the frame of F10 leaves it (as its
// screenshot shows it), not as the frame found it, and is taken once: the
// player and the camera walk ten inches in every update's simulation, also
// in the frame of F10 and while the report is open. Its map stays the one
// the report is named after when the next map is chosen in that frame.
TEST(BugReportFlow, TheRecordIsTheWorldAtTheEndOfTheFrameOfF10) {
  testing::ScratchDir dir{"bugreport"};
  Cwd cwd{dir.path()};
  Rig rig;
  const eng::Entity me = rig.w().spawn(movement::LocalPlayer{}, combat::Pawn{"me", 0, 0, 0, 1, match::Team::Allies},
                                       eng::Transform{}, combat::Health{80.0f});
  rig.app.add_systems(eng::Update, walk_ten_inches).in_set(state::Phase::Simulate);
  rig.app.add_systems(eng::Update, next_map_once_open).in_set(state::Phase::Simulate);
  rig.app.update();
  rig.app.update();
  rig.key(eng::KeyCode::F10);
  rig.app.update();
  ASSERT_EQ(rig.report().state, BugReportState::Capturing);
  const std::string you = game_position(rig.w().get<eng::Transform>(me)->translation);
  const std::string seen = game_position(rig.w().get<eng::Transform>(rig.camera)->translation);
  ASSERT_EQ(you, "[30, 0, 0]");
  const std::string details = rig.report().details;
  EXPECT_EQ(details.rfind("Map: mp_dot.test\n", 0), 0u) << details;
  EXPECT_TRUE(rig.report().stem.filename().string().ends_with("_mp_dot.test")) << rig.report().stem;
  EXPECT_NE(details.find("\nYou (Allies): at " + you + ", "), std::string::npos) << details;
  EXPECT_NE(details.find("\nCamera: at " + seen + ", "), std::string::npos) << details;
  rig.app.update();
  EXPECT_EQ(rig.report().details, details) << "taken once, in the frame of F10";
}

// The clock stands from the update after F10 (paused in F10's own frame)
// until the report closes, and runs from the update after that unless the
// settle gate of a fresh match still holds it: the gate opening under an
// open report does not start it, nor does a report closed while the gate
// holds.
TEST(BugReportFlow, TheClockStandsFromF10UntilTheReportCloses) {
  struct Case {
    const char* what;
    bool settling;
    int open_frames;  // updates between the picture's arrival and Enter
  };
  const Case cases[] = {
      {"a settled match", false, 5},
      {"the gate opens while the report is open", true, 120},
      {"the report closes while the gate holds", true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir("bugreport");
    Cwd cwd(dir.path());
    Rig rig(GameState::InGame, true, c.settling);
    const auto elapsed = [&] { return rig.w().resource<eng::Time>().elapsed(); };
    const auto gate_closed = [&] { return c.settling && rig.w().resource<settle::SettleGate>().closed; };
    ASSERT_EQ(rig.w().resource<eng::Time>().is_paused(), c.settling);
    rig.key(eng::KeyCode::F10);
    rig.app.update();
    ASSERT_EQ(rig.report().state, BugReportState::Capturing);
    EXPECT_TRUE(rig.w().resource<eng::Time>().is_paused()) << "in the frame F10 is pressed";
    const auto at_f10 = elapsed();
    rig.deliver();
    for (int i = 0; i < c.open_frames; ++i) {
      rig.app.update();
      ASSERT_EQ(elapsed(), at_f10) << "update " << i << " with the report open";
    }
    if (c.settling) {
      EXPECT_EQ(gate_closed(), c.open_frames < 100) << "the gate opens after 100 updates";
    }
    rig.key(eng::KeyCode::Enter);
    rig.app.update();
    ASSERT_EQ(rig.report().state, BugReportState::Closed);
    EXPECT_EQ(elapsed(), at_f10) << "the closing frame still stands";
    const bool gate = gate_closed();
    EXPECT_EQ(rig.w().resource<eng::Time>().is_paused(), gate);
    rig.app.update();
    EXPECT_EQ(elapsed() > at_f10, !gate);
  }
}

TEST(BugReportFlow, EscapeDiscardsAndTheNoticeKeepsItsFirstText) {
  testing::ScratchDir dir("bugreport");
  Cwd cwd(dir.path());
  Rig rig;
  // Enter and Escape in one frame: the later one decides. The first report
  // is saved, the second (closed while the first notice shows) discarded.
  const std::pair<eng::KeyCode, eng::KeyCode> keys[] = {{eng::KeyCode::Escape, eng::KeyCode::Enter},
                                                        {eng::KeyCode::Enter, eng::KeyCode::Escape}};
  std::string first_toast;
  for (int i = 0; i < 2; ++i) {
    rig.key(eng::KeyCode::F10);
    rig.app.update();
    ASSERT_EQ(rig.report().state, BugReportState::Capturing) << i;
    const std::filesystem::path stem = rig.report().stem;
    rig.deliver();
    rig.app.update();
    rig.type("nothing");
    rig.key(keys[i].first);
    rig.key(keys[i].second);
    rig.app.update();
    ASSERT_EQ(rig.report().state, BugReportState::Closed) << i;
    // Both reports may share a base name (one second apart at most); the
    // discard removes only the screenshot.
    const bool saved = i == 0;
    if (saved) {
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(stem).replace_extension("txt")));
    }
    EXPECT_EQ(std::filesystem::exists(std::filesystem::path(stem).replace_extension("png")), saved) << i;
    EXPECT_EQ(rig.report().description, "nothing") << "kept after closing";
    if (saved) first_toast = *rig.report().toast;
    rig.app.update();
    EXPECT_EQ(rig.w().count<ui::BugReportToast>(), 1u) << i;
  }
  EXPECT_EQ(rig.report().toast, "Bug report discarded");
  EXPECT_EQ(rig.count_text(first_toast), 1u) << "the notice on screen keeps the first message";
  // It ends 3 real seconds after the last close.
  for (int i = 0; i < 25; ++i) rig.app.update();
  EXPECT_EQ(rig.w().count<ui::BugReportToast>(), 1u);
  for (int i = 0; i < 10; ++i) rig.app.update();
  EXPECT_EQ(rig.w().count<ui::BugReportToast>(), 0u);
  EXPECT_FALSE(rig.report().toast.has_value());
}

// Leaving the match with a report open, waiting for its picture or with the
// dialog up, drops it: closed, its picture (also one written after leaving)
// and dialog gone, the clock's hold let go, and the menus' keys reach them
// again.
TEST(BugReportFlow, LeavingTheMatchDropsAnOpenReport) {
  struct Case {
    const char* what;
    bool delivered;
  };
  for (const Case c : {Case{"waiting for the picture", false}, Case{"the dialog up", true}}) {
    SCOPED_TRACE(c.what);
    F10Pressed pressed;
    Rig& rig = pressed.rig;
    ASSERT_EQ(rig.report().state, BugReportState::Capturing);
    const std::filesystem::path png = std::filesystem::path(rig.report().stem).replace_extension("png");
    if (c.delivered) {
      rig.deliver();
      rig.app.update();
      rig.app.update();
      ASSERT_EQ(rig.report().state, BugReportState::Prompt);
      ASSERT_EQ(rig.w().count<ui::BugReportPrompt>(), 1u);
    }
    rig.w().resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
    rig.app.update();
    EXPECT_EQ(rig.report().state, BugReportState::Closed);
    EXPECT_FALSE(rig.report().screenshot.has_value());
    EXPECT_EQ(rig.w().count<ui::BugReportPrompt>(), 0u);
    EXPECT_FALSE(std::filesystem::exists(png)) << "an unsaved report's picture is not kept";
    EXPECT_FALSE(rig.report().toast.has_value());
    EXPECT_FALSE(rig.w().resource<eng::TimePauses>().held_by(kPauseHolder));
    if (!c.delivered) {
      // The picture taken before leaving is written afterwards: it goes too.
      std::ofstream(png) << "png";
      rig.w().send(eng::ScreenshotSaved{png, true, {}});
      rig.app.update();
      EXPECT_FALSE(std::filesystem::exists(png)) << "a picture arriving after the report was dropped";
    }
    rig.w().send(eng::KeyboardInput{eng::KeyCode::Escape, 0, eng::ButtonState::Pressed, false});
    rig.app.update();
    EXPECT_TRUE(rig.frame_keys().just_pressed(eng::KeyCode::Escape))
        << "the menu sees its key";
  }
}

// The pad's menu buttons under an open report: the gamepad layer's South and
// East press no Enter or Escape for the menus below it (the pause menu, a
// confirm) while the picture is taken and while the dialog is up, and work
// the menus again from the update after the report closes or after the one
// that leaves the match (in which the report still held the pads, as the
// keyboard's keys are wiped in it).
TEST(BugReportFlow, ThePadsMenuButtonsStandAsideWhileAReportIsOpen) {
  enum class End { Save, Discard, Leave };
  struct Case {
    const char* what;
    End end;
  };
  const Case cases[] = {{"saved", End::Save}, {"discarded", End::Discard}, {"left with the match", End::Leave}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir("bugreport");
    Cwd cwd(dir.path());
    Rig rig;
    gamepad::test_support::add_pad_layer(rig.app);
    rig.app.add_plugin<ui::pad::PadPlugin>();
    // The pause menu is open below the report: the pad's buttons are the menus'.
    state::UiFocus focus;
    focus.ui_present = focus.menu_open = true;
    rig.w().insert_resource(focus);
    const eng::Entity pad = rig.w().spawn(eng::Gamepad{});
    // One update with `b` pressed on the pad; the keys the menus see after it.
    auto press = [&](eng::GamepadButton b) {
      rig.w().get_mut<eng::Gamepad>(pad)->buttons.press(b);
      rig.app.update();
      auto& buttons = rig.w().get_mut<eng::Gamepad>(pad)->buttons;
      buttons.release(b);
      buttons.clear();
      return rig.frame_keys();
    };
    ASSERT_TRUE(press(eng::GamepadButton::East).just_pressed(eng::KeyCode::Escape)) << "the pad works the menus";
    rig.app.update();

    rig.key(eng::KeyCode::F10);
    rig.app.update();
    ASSERT_EQ(rig.report().state, BugReportState::Capturing);
    for (int phase = 0; phase < 2; ++phase) {
      if (phase == 1) {
        rig.deliver();
        rig.app.update();
        rig.app.update();
        ASSERT_EQ(rig.report().state, BugReportState::Prompt);
      }
      SCOPED_TRACE(phase == 0 ? "taking the picture" : "the dialog up");
      const auto east = press(eng::GamepadButton::East);
      const auto* modal = rig.w().try_resource<state::ModalDialog>();
      EXPECT_TRUE(modal && modal->held_by(kModalHolder)) << "from the update after F10";
      EXPECT_FALSE(east.pressed(eng::KeyCode::Escape)) << "East would open the pause menu under the report";
      const auto south = press(eng::GamepadButton::South);
      EXPECT_FALSE(south.pressed(eng::KeyCode::Enter)) << "South would confirm a menu under the report";
      EXPECT_TRUE(rig.w().resource<pads::device::PadInjected>().keys.empty());
      EXPECT_TRUE(gamepad::pad_in_use(rig.w())) << "the prompts still follow the pad";
    }
    ASSERT_NE(rig.report().state, BugReportState::Closed) << "the pad does not close the report";

    if (c.end == End::Leave) {
      rig.w().resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
      EXPECT_FALSE(press(eng::GamepadButton::East).pressed(eng::KeyCode::Escape)) << "in the update that leaves";
      EXPECT_TRUE(press(eng::GamepadButton::East).just_pressed(eng::KeyCode::Escape)) << "in the update after it";
    } else {
      rig.key(c.end == End::Save ? eng::KeyCode::Enter : eng::KeyCode::Escape);
      rig.app.update();
      EXPECT_TRUE(press(eng::GamepadButton::East).just_pressed(eng::KeyCode::Escape));
    }
    EXPECT_EQ(rig.report().state, BugReportState::Closed);
    EXPECT_FALSE(state::modal_held(rig.w()));
    rig.app.update();
    EXPECT_TRUE(press(eng::GamepadButton::South).just_pressed(eng::KeyCode::Enter));
  }
}

TEST(BugReportFlow, F10DoesNothingOutsideAMatchOrWithoutOneMainCamera) {
  testing::ScratchDir dir("bugreport");
  Cwd cwd(dir.path());
  struct Case {
    GameState state;
    int cameras;
  };
  for (const Case c : {Case{GameState::Frontend, 1}, Case{GameState::InGame, 0}, Case{GameState::InGame, 2}}) {
    Rig rig(c.state, c.cameras > 0);
    if (c.cameras == 2) rig.w().spawn(player::MainCamera{}, eng::Transform{});
    rig.key(eng::KeyCode::F10);
    rig.app.update();
    EXPECT_EQ(rig.report().state, BugReportState::Closed) << int(c.state) << " " << c.cameras;
    EXPECT_FALSE(rig.w().resource<eng::Time>().is_paused());
  }
}

// A capture that fails moves on to the dialog without a picture; one that
// never comes closes the report after the time-out, with the clock running again.
TEST(BugReportFlow, FailedOrMissingScreenshot) {
  testing::ScratchDir dir("bugreport");
  Cwd cwd(dir.path());
  {
    Rig rig;
    rig.key(eng::KeyCode::F10);
    rig.app.update();
    const std::filesystem::path png = std::filesystem::path(rig.report().stem).replace_extension("png");
    rig.w().send(eng::ScreenshotSaved{png, false, "no window"});
    rig.app.update();
    rig.app.update();
    EXPECT_EQ(rig.report().state, BugReportState::Prompt);
    EXPECT_FALSE(rig.report().screenshot.has_value());
    EXPECT_EQ(rig.w().count<ui::BugReportPrompt>(), 1u);
    EXPECT_EQ(rig.w().count<eng::ImageNode>(), 0u);
  }
  {
    Rig rig;
    rig.key(eng::KeyCode::F10);
    rig.app.update();
    for (int i = 0; i < 95 && rig.report().state == BugReportState::Capturing; ++i) rig.app.update();
    EXPECT_EQ(rig.report().state, BugReportState::Capturing) << "before the time-out";
    for (int i = 0; i < 10; ++i) rig.app.update();
    EXPECT_EQ(rig.report().state, BugReportState::Closed);
    EXPECT_EQ(rig.report().toast, "Bug report discarded");
    EXPECT_FALSE(rig.w().resource<eng::Time>().is_paused());
  }
}

// The scripted harness: F10 at 8 s, its text at 9.5 s, Enter at 10.8 s, the
// end after 13 s; the report carries the text.
// The script's clock starts when the local player plays: held as dead (at
// the class menu) for its first 2 s, the player is reported on from then.
TEST(BugReportFlow, HarnessPlaysTheSequence) {
  testing::ScratchDir dir("bugreport");
  Cwd cwd(dir.path());
  testing::ScopedEnv text("TARNWICK_BUGTEST", "scripted r\xC3\xA9port");
  testing::ScopedEnv shot("TARNWICK_BUGTEST_SHOT", nullptr);
  Rig rig;
  const eng::Entity me = rig.w().spawn(movement::LocalPlayer{}, movement::Dead{"", 0.0f, false});
  bool exited = false;
  std::optional<float> exit_at, pressed_at;
  for (int i = 0; i < 220 && !exited; ++i) {
    if (i == 20) rig.w().remove<movement::Dead>(me);
    rig.app.update();
    if (!pressed_at && rig.report().state != BugReportState::Closed)
      pressed_at = static_cast<float>(rig.w().resource<eng::RealTime>().elapsed_secs_f64());
    if (rig.report().state == BugReportState::Capturing && rig.w().read<eng::ScreenshotRequest>().size() > 0)
      rig.deliver();
    for ([[maybe_unused]] const auto& e : rig.w().read<eng::AppExit>()) exited = true;
    if (exited) exit_at = static_cast<float>(rig.w().resource<eng::RealTime>().elapsed_secs_f64());
  }
  ASSERT_TRUE(exited);
  ASSERT_TRUE(pressed_at);
  EXPECT_GT(*pressed_at, 10.0f);
  EXPECT_LT(*pressed_at, 10.5f);
  EXPECT_GT(*exit_at, 15.0f);
  EXPECT_LT(*exit_at, 15.5f);
  const std::filesystem::path txt = std::filesystem::path(rig.report().stem).replace_extension("txt");
  ASSERT_TRUE(std::filesystem::exists(txt));
  EXPECT_NE(read_file(txt).find("What's wrong:\nscripted r\xC3\xA9port\n"), std::string::npos) << read_file(txt);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(txt).replace_extension("png")));
}

}  // namespace
}  // namespace bugreport
