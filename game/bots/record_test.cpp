/*
 * Checks the match recorder from its text helpers up to whole matches. The first tests call the
 * naming, planning, file and text functions directly on fixed inputs. The later ones build a
 * RecordWorld, which runs record_match each frame, then send kill messages, add and remove Dead,
 * and set the match outcome by hand. Rows stand under a temporary name while a match runs, so
 * these tests call record_reset before they read a recording back. Files go to scratch folders,
 * and the tests that reach the rating point LOCALAPPDATA there for as long as they run.
 */
#include "game/bots/record.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/state/current_map.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/match/match.hpp"
#include "game/weapons/shot.hpp"
#include "testing/scratch_dir.hpp"

namespace bots::record {
namespace {
namespace fs = std::filesystem;

// A file that cannot be read gives the text "<missing>", so a comparison fails with that word in
// its message instead of stopping the test.
std::string slurp(const fs::path& p) {
  auto t = base::read_text_file(p);
  return t ? *t : std::string("<missing>");
}

// Keeps empty fields, which the column numbers used below depend on: "a,,b" gives three fields. An
// empty string gives no field at all, not one empty field.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  // getline reports nothing after a final separator, so "a," would come out as one field. This
  // adds the empty one that belongs there.
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Unlike split, a final line feed adds no empty line, so the size is the header plus the rows. A
// missing file gives one line, "<missing>", which the size checks turn into a failure.
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> out;
  std::istringstream in(slurp(p));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The temporary files a writer leaves beside its target.
std::size_t temp_files(const fs::path& folder) {
  // The error code keeps a folder that cannot be opened from throwing; it counts as 0, the same as
  // a folder without temporary files.
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".tmp") ++n;
  return n;
}

// Two programs that start a match in the same second in one folder: the
// second does not take the name the first is writing under.
TEST(MatchRecordNames, ANameTakenOnDiskOrByARunningWriterIsNotReused) {
  // The process number keeps two runs of the tests at one time out of each other's folder.
  // Removing it first clears what an ended run with the same number left.
  const auto dir = fs::temp_directory_path() / ("tw_record_names_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the file is on disk when
  // touch returns.
  auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "t\n"; };
  const std::string name = "mp_yard-1700000000.csv";
  EXPECT_EQ(unused_recording_path(dir, name), dir / name) << "a free name";
  // Another running program's temporary file (process 1 always runs).
  touch(name + ".1-0.tmp");
  EXPECT_EQ(unused_recording_path(dir, name), dir / "mp_yard-1700000000-2.csv");
  touch("mp_yard-1700000000-2.csv");
  // Both earlier names are taken in different ways, the plain one by the running writer and "-2"
  // by a finished file, so the search goes on to "-3".
  EXPECT_EQ(unused_recording_path(dir, name), dir / "mp_yard-1700000000-3.csv");
  // This program's own temporary file and one of an ended program do not take it.
  fs::remove_all(dir);
  // Starts from an empty folder, since process 1's temporary file would still hold the plain name.
  fs::create_directories(dir);
  touch(name + "." + std::to_string(::getpid()) + "-4.tmp");
  // Linux gives out process numbers up to 4194304 at most, so no running process can have this
  // one.
  touch(name + ".999999999-0.tmp");
  EXPECT_EQ(unused_recording_path(dir, name), dir / name);
  touch(name);
  EXPECT_EQ(unused_recording_path(dir, name), dir / "mp_yard-1700000000-2.csv") << "a finished recording";
  fs::remove_all(dir);
}

TEST(MatchRecordNames, FilesAreNamedFromTheMainPath) {
  EXPECT_EQ(default_file_name("mp_drillyard", 1700000000), "mp_drillyard-1700000000.csv");
  EXPECT_EQ(default_file_name(std::nullopt, 5), "map-5.csv");
  EXPECT_EQ(default_file_name("../etc", 5), "map-5.csv") << "a map key that is no file name";
  EXPECT_EQ(default_file_name("mp_x", -3), "mp_x-0.csv") << "a clock before 1970";

  struct Case {
    const char* main;
    const char* bot;
    const char* bot_file;
    const char* personas;
    const char* summary;
  };
  // The third extension case keeps "a.b" because just the last extension is cut. Each bracket,
  // comma, dot or space becomes its own "_", while "Ü" stays, so letters beyond ASCII count as
  // letters. "out/" has no file name: the bot and personas files fall back to "bots", but the
  // summary puts its extension straight after the slash.
  const Case cases[] = {
      {"out/a.csv", "x,y", "out/a-x_y.csv", "out/a-personas.csv", "out/a.match.txt"},
      {"out/a.b.csv", "[Kx]Reaper", "out/a.b-_Kx_Reaper.csv", "out/a.b-personas.csv", "out/a.b.match.txt"},
      {"run", "mike.Wolf", "run-mike_Wolf.csv", "run-personas.csv", "run.match.txt"},
      {"out/", "Ünal 7", "out/bots-Ünal_7.csv", "out/bots-personas.csv", "out/.match.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    EXPECT_EQ(bot_file_path(c.main, c.bot), fs::path(c.bot_file));
    EXPECT_EQ(personas_file_path(c.main), fs::path(c.personas));
    EXPECT_EQ(summary_path(c.main), fs::path(c.summary));
  }
}

TEST(MatchRecordPlan, OrdinaryPlayOptionAndDeveloperRecording) {
  const fs::path user = "/home/u/.local/share/tarnwick";
  struct Case {
    const char* what;
    bool flag;
    std::optional<std::string> record, who;
    bool test_switch;
    std::optional<fs::path> user_dir;
    bool records;
    fs::path base;
    std::optional<std::string> path;
  };
  // The option or a record path records even in a test run and without a per-user folder, with the
  // relative "recordings" as base. Without either, a recording needs a per-user folder and no test
  // switch. The last case passes test_switch as true because who is itself such a variable, so who
  // alone starts nothing.
  const Case cases[] = {
      {"ordinary play", false, {}, {}, false, user, true, user / "recordings", {}},
      {"a test switch", false, {}, {}, true, user, false, {}, {}},
      {"no per-user folder", false, {}, {}, false, {}, false, {}, {}},
      {"--record in a test run", true, {}, {}, true, {}, true, "recordings", {}},
      {"a record path", false, "out/a.csv", {}, true, {}, true, "recordings", "out/a.csv"},
      {"who alone is a test switch", false, {}, "all", true, user, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = plan_recording(c.flag, c.record, c.who, c.test_switch, c.user_dir);
    ASSERT_EQ(plan.has_value(), c.records);
    if (!plan) continue;
    EXPECT_EQ(plan->base_folder, c.base);
    EXPECT_EQ(plan->record_path, c.path);
    EXPECT_EQ(plan->who, c.who);
  }
  // Letter case is ignored but spaces are not trimmed, so "all " with a trailing space is not
  // taken as all.
  EXPECT_TRUE(who_means_all("ALL"));
  EXPECT_TRUE(who_means_all("aLl"));
  EXPECT_FALSE(who_means_all("all "));
  EXPECT_FALSE(who_means_all(std::nullopt));
}

TEST(MatchRecordFile, RowsReachThePathWhenClosedAndAFailureLosesNothing) {
  testing::ScratchDir dir;
  const fs::path path = dir.path() / "out" / "a.csv";
  {
    // The "out" folder does not exist yet; open has to create it.
    auto r = Recording::open(path, "h1,h2");
    ASSERT_TRUE(r) << r.error().to_string();
    r->write("1,2\n");
    // These few bytes would otherwise wait in the 8192-byte buffer, and the read of the temporary
    // file below would miss them.
    r->flush();
    // Until it is closed the rows stand under a temporary name beside it.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(slurp(r->temp_path()), "h1,h2\n1,2\n");
    ASSERT_TRUE(r->close());
    EXPECT_FALSE(fs::exists(r->temp_path()));
  }
  EXPECT_EQ(slurp(path), "h1,h2\n1,2\n");

  // The next recording to the same path replaces it only once it is whole;
  // one dropped without closing still lands (the run ended).
  {
    // Neither flushed nor closed here: the end of the block runs the destructor, which must write
    // out the buffer and rename the file by itself.
    auto r = Recording::open(path, "h1,h2");
    ASSERT_TRUE(r);
    r->write("3,4\n");
    EXPECT_EQ(slurp(path), "h1,h2\n1,2\n");
  }
  EXPECT_EQ(slurp(path), "h1,h2\n3,4\n");
  EXPECT_EQ(temp_files(path.parent_path()), 0u);

  // A folder standing at the path: the rename fails, the folder and what is
  // in it stay, and no temporary file is left.
  const fs::path taken = dir.path() / "taken.csv";
  // A file cannot be renamed onto a folder. Opening still works, because the temporary name beside
  // it is free, so the failure first shows in close.
  fs::create_directories(taken / "inside");
  {
    auto r = Recording::open(taken, "h");
    ASSERT_TRUE(r);
    r->write("5\n");
    auto closed = r->close();
    ASSERT_FALSE(closed);
    EXPECT_NE(closed.error().to_string().find("taken.csv"), std::string::npos) << closed.error().to_string();
  }
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  EXPECT_EQ(temp_files(dir.path()), 0u);

  // A file standing where the folder should be: the open fails and says where.
  std::ofstream(dir.path() / "file") << "x";
  auto bad = Recording::open(dir.path() / "file" / "a.csv", "h");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().to_string().find("file/a.csv"), std::string::npos) << bad.error().to_string();
  EXPECT_EQ(slurp(dir.path() / "file"), "x");
}

TEST(MatchRecordText, RowSummaryAndDebugForms) {
  // The values are picked to show the rounding: 400.6 becomes 401, -78.7 becomes -79 and 99.6
  // becomes 100. The ADS level 0.125 lies exactly between two steps and goes to the even digit,
  // giving 0.12. The seen pawns are joined with ";", so the list stays one field of the row.
  Row r;
  r.t = 12.5f;
  r.yaw = 90.0f;
  r.pitch = -4.25f;
  r.fire = true;
  r.fwd = 1.0f;
  r.right = -0.5f;
  r.target = Target{7, 12.3456f, -1.0f, 400.6f};
  r.x = 39.37f;
  r.y = -78.7f;
  r.z = 0.2f;
  r.stance = 1;
  r.ground = true;
  r.health = 99.6f;
  r.shots = 3;
  r.hits = 2;
  r.heads = 1;
  r.kills = 1;
  r.team = 2;
  r.mode = "Hunt";
  r.id = 4;
  r.weapon = "ak47_mp";
  r.vis = "7;9";
  r.motive = "get kills/none";
  r.ads_level = 0.125f;
  r.view_dist = 8192.0f;
  const std::string row = row_text(r);
  EXPECT_EQ(row,
            "12.5000,90.000,-4.250,1,0,1,-0.5,7,12.346,-1.000,401,39,-79,0,1,0,0,1,100,0,0,3,2,1,1,2,Hunt,4,ak47_mp,"
            "7;9,get kills/none,0.12,8192\n");
  EXPECT_EQ(split(row.substr(0, row.size() - 1), ',').size(), 33u);
  EXPECT_EQ(split(std::string(kRowHeader), ',').size(), 33u);
  // The count of 33 would still hold if a column were renamed; the length also catches a name that
  // grows or shrinks.
  EXPECT_EQ(kRowHeader.size(), 182u);
  Row empty;
  // Without a target its four fields stay empty instead of 0, since 0 could be read as a real pawn
  // index or angle.
  EXPECT_EQ(row_text(empty), "0.0000,0.000,0.000,0,0,0,0,,,,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,0,,,,0.00,8192\n");

  // Mode numbers count from zero through the names: 3 is "Sd" and 6 is "Tdm3". The length is
  // rounded to whole seconds, 20.6 to 21.
  SummaryFacts f;
  f.map = "mp_drillyard";
  f.mode = 3;
  f.length = 20.6f;
  f.allies = 2;
  f.axis = 1;
  f.score_allies = 1;
  f.score_axis = 3;
  f.score_limit = 4;
  f.time_limit = 600.0f;
  EXPECT_EQ(summary_text(f),
            "map=mp_drillyard\nmode=Sd\nended=1\nlength=21\nallies=2\naxis=1\nscore_allies=1\nscore_axis=3\n"
            "score_limit=4\ntime_limit=600\n");
  f.map.reset();
  f.mode = 6;
  EXPECT_TRUE(summary_text(f).starts_with("map=?\nmode=Tdm3\n"));

  struct F {
    float v;
    const char* text;
  };
  // Whole numbers keep a ".0". The pairs sit around the change to exponent form: 0.0001 is written
  // out but 1e-5 is not, and 123456 is written out but 1e16 is not.
  for (const F& c : {F{1.0f, "1.0"}, F{0.25f, "0.25"}, F{0.0f, "0.0"}, F{1e-5f, "1e-5"}, F{-2.5e-7f, "-2.5e-7"},
                     F{1e16f, "1e16"}, F{0.0001f, "0.0001"}, F{123456.0f, "123456.0"}})
    EXPECT_EQ(debug_f32(c.v), c.text) << c.v;
  EXPECT_EQ(personality_debug(Personality{}),
            "Personality { aggression: 0.5, patience: 0.5, preferred_range: 15.0, head_bias: 0.3, sprinter: 0.7 }");
  MoveStyle m;
  // One optional value is set so that the line shows both forms, "Some(2.0)" here and "None" for
  // dropshot and push.
  m.crouch_taps = 2.0f;
  EXPECT_EQ(move_style_debug(m),
            "MoveStyle { press: (0.6, 0.8, 1.0), pause: (0.3, 0.4, 0.6), flip: (0.6, 0.5, 0.4), ads_range: 12.0, "
            "crouch: 0.35, crouch_any_range: false, dropshot: None, crouch_taps: Some(2.0), jumps: 0.0, push: None }");
  // The crouch chance and the drop-shot chance print as numbers.
  m.crouch = 0.25f;
  m.dropshot = 0.5f;
  EXPECT_TRUE(move_style_debug(m).contains("crouch: 0.25, crouch_any_range: false, dropshot: Some(0.5), "))
      << move_style_debug(m);
  EXPECT_TRUE(aim_profile_debug(AimProfile{}).starts_with("AimProfile { fitts_a: 0.1, fitts_b: 0.13, "));
}

TEST(MatchRecordText, PersonaStyleWords) {
  // Aggression starts at 0.7 because 0.5 alone already gives "cautious". The change runs last, so
  // a case can still set its own value.
  auto with = [](auto change) {
    Persona p;
    p.aggression = 0.7f;
    change(p);
    return p;
  };
  struct Case {
    Persona p;
    const char* word;
  };
  // The order of the tests matters where several words would fit. The first persona has a
  // camp_share of 1 and is still a "quickscoper", so that word is decided before "camper". Either
  // a camp_share of 0.07 or a still_share of 0.5 is enough for "camper" without the other.
  const Case cases[] = {
      {with([](Persona& p) { p.gun_class = 4, p.quickscope_share = 0.3f, p.noscope_share = 0.2f, p.camp_share = 1; }),
       "quickscoper"},
      {with([](Persona& p) { p.gun_class = 4; }), "sniper"},
      {with([](Persona& p) { p.camp_share = 0.07f; }), "camper"},
      {with([](Persona& p) { p.still_share = 0.5f; }), "camper"},
      {with([](Persona& p) { p.sprint_share = 0.7f, p.aggression = 0.8f; }), "rusher"},
      {with([](Persona& p) { p.utility_pm = 0.9f; }), "nade spammer"},
      {with([](Persona& p) { p.aggression = 0.5f; }), "cautious"},
      {with([](Persona&) {}), "all-rounder"},
  };
  for (const Case& c : cases) EXPECT_EQ(persona_style_word(c.p), c.word);

  Bot bot;
  bot.skill = 0.625f;
  bot.class_record.guns = {{"M4:acog", "M4A1", {}, 0}, {"usp", "USP .45", {}, 0}};
  bot.class_record.perks = {"specialty_bulletdamage"};
  // The comma in the name becomes a space, which keeps the line at ten fields. Team byte 1 is
  // written as 2 - 1 = 1. Without a persona the source and style are empty and its numbers are 0.
  // Skill 0.625 rounds to the even 0.62. Guns lose what follows the colon and go to lower case, so
  // "M4:acog" gives "m4", and the perks follow them.
  EXPECT_EQ(personas_line("x,y", 12, 1, bot), "x y,12,1,,,0,0,0.00,0.62,m4+usp+specialty_bulletdamage");
  Persona p = with([](Persona& p) { p.camp_share = 0.1f; });
  p.name = "row 17";
  p.rank = 54;
  p.knowledge = 1.0f;
  bot.persona = p;
  // An empty class leaves the last field empty, though its comma stays.
  bot.class_record = {};
  EXPECT_EQ(personas_line("Vex", 3, 0, bot), "Vex,3,2,row 17,camper,54,0,1.00,0.62,");
}

// The label over a bot: style, first gun and skill figure, then the goal and
// the behaviour; a bot without a persona says so.
TEST(MatchRecordText, PersonaStyleLabels) {
  Bot bot;
  bot.motive = Motive::Revenge;
  bot.behaviour = Behaviour::Flank;
  EXPECT_EQ(persona_style_label(bot), "no persona | revenge (Flank)");
  Persona p;
  p.aggression = 0.7f;
  p.camp_share = 0.1f;
  p.rank = 54;
  p.knowledge = 1.0f;
  bot.persona = p;
  bot.class_record.guns = {{"m4:acog", "M4A1", {}, 0}};
  bot.motive = Motive::GetKills;
  bot.behaviour = Behaviour::Hunt;
  EXPECT_EQ(persona_style_label(bot), "camper m4:acog 100 | get kills (Hunt)");
  // The skill figure comes from the persona, not from bot.skill, which this test leaves alone:
  // rank 54 with knowledge 1.0 gave 100, and 0 with 0 gives 0. Without a gun its place stays
  // empty, hence the two spaces.
  bot.persona->rank = 0;
  bot.persona->knowledge = 0.0f;
  bot.class_record.guns.clear();
  EXPECT_EQ(persona_style_label(bot), "camper  0 | get kills (Hunt)");
}

// A small match world with the recorder's frame system; pawns stand in it,
// walls are world colliders.
struct RecordWorld {
  testing::ScratchDir dir;
  eng::App app;
  explicit RecordWorld(Recorder rec) {
    state::set_current_map("mp_rec");
    // The clock moves 20 ms per update whatever the real time, so runs repeat exactly and the 0.05
    // s of kSampleInterval span two and a half frames.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    // The message types have to be registered before anything sends or reads them. The tests send
    // Killed themselves, as no combat system runs here.
    app.add_message<weapons::ShotFired>();
    app.add_message<combat::Damage>();
    app.add_message<combat::Killed>();
    app.insert_resource(std::move(rec));
    // record_setup is not called in this world, so what it would put in is added by hand: the
    // recorder, this resource and record_match. The tests call record_reset directly.
    app.init_resource<RecordingHeld>();
    app.add_systems(eng::Update, record_match);
    match::MatchState st;
    st.time_limit = 600.0f;
    st.score_limit = 75;
    app.insert_resource(st);
  }
  // A pawn becomes the local player or a bot just by the component added here, and may be neither.
  // At yaw 0 it looks towards negative z. Its id counts up from 1 in spawning order and is not the
  // entity index, which is what the enemy and vis columns hold.
  eng::Entity pawn(const char* name, combat::Team team, glm::vec3 at, bool local, bool bot, float yaw = 0.0f) {
    combat::Pawn p;
    p.name = name;
    p.team = team;
    p.id = ++ids;
    eng::Entity e = app.world().spawn(eng::Transform::from_xyz(at.x, at.y, at.z), p, movement::Mover{},
                                      movement::ViewAngles{yaw, 0.0f}, combat::Health{});
    if (local) app.world().insert(e, movement::LocalPlayer{});
    if (bot) app.world().insert(e, Bot{});
    return e;
  }
  // `half` holds half sizes: {0.2, 2, 2} is a wall 0.4 m thick and 4 m high and wide. The layer
  // has to be one that sight lines are tested against, or pawns would see through it.
  void wall(glm::vec3 centre, glm::vec3 half) {
    app.world().spawn(eng::Transform::from_xyz(centre.x, centre.y, centre.z),
                      eng::physics::Collider{eng::physics::Shape::box(half)},
                      eng::physics::CollisionLayers{0x2, 0});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  Recorder& rec() { return app.world().resource_mut<Recorder>(); }
  std::uint32_t ids = 0;
};

// Restores an environment variable when the test ends.
struct EnvOverride {
  std::string name;
  std::optional<std::string> old;
  EnvOverride(const char* n, const std::string& value) : name(n) {
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    if (const char* v = std::getenv(n)) old = v;
    ::setenv(n, value.c_str(), 1);
  }
  // A variable that was not set before is removed again, not left empty, since a program can tell
  // the two apart.
  ~EnvOverride() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

// Ordinary play: the local player is recorded, and once the match is
// decided its kills and deaths update the rating, once per match.
TEST(MatchRecordMatch, TheMatchEndUpdatesTheRatingOnce) {
  struct Case {
    const char* what;
    bool local, bots;
    std::uint8_t outcome;
    std::uint32_t kills, deaths;
    std::optional<const char*> stored;
    const char* rating;  // the file afterwards
  };
  // Worked through: x = 0.5 + 0.18 ln((kills + 0.5) / (deaths + 0.5)), held between 0.05 and 0.98,
  // then averaged with the stored rating. 10 and 0 give 1.048, held to 0.98, and (0.5 + 0.98) / 2
  // = 0.740. 0 and 20 are held to 0.05, giving 0.275. 4 and 1 give 0.698, taken as it is when no
  // readable rating is stored. The same figure for a tie and a win shows that the result itself
  // does not count. 3 and 1 are four events, one too few.
  const Case cases[] = {
      {"won", true, true, 0, 10, 0, "0.500\n", "0.740\n"},
      {"lost", true, true, 1, 0, 20, "0.500\n", "0.275\n"},
      {"a tie, no rating before", true, true, match::kNoTeam, 4, 1, std::nullopt, "0.698\n"},
      {"a damaged rating", true, true, 0, 4, 1, "zero point five\n", "0.698\n"},
      {"too few events", true, true, 0, 3, 1, "0.500\n", "0.500\n"},
      {"still running", true, true, match::kRunning, 10, 0, "0.500\n", "0.500\n"},
      {"bots only", false, true, 0, 10, 0, "0.500\n", "0.500\n"},
      {"no bots", true, false, 0, 10, 0, "0.500\n", "0.500\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder rec;
    testing::ScratchDir user;
    rec.base_folder = user.path() / "tarnwick" / "recordings";
    // Declared before the world, as the scratch folder is, so both outlast it: a recording still
    // open when the world goes is renamed into a folder that still exists.
    EnvOverride appdata("LOCALAPPDATA", user.path().string());
    const fs::path rating = user.path() / "tarnwick" / "human_rating.txt";
    fs::create_directories(rating.parent_path());
    if (c.stored) std::ofstream(rating) << *c.stored;

    RecordWorld w(std::move(rec));
    const eng::Entity me = w.pawn("You", combat::Team::Allies, {0, 0, 0}, c.local, false);
    const eng::Entity bot = w.pawn("Vex", combat::Team::Axis, {0, 0, -20}, false, c.bots);
    w.frames(2);
    // The victim comes first in Killed and the killer third. Each round sends one real kill and
    // one suicide, so counting suicides would double local_kills.
    for (std::uint32_t i = 0; i < c.kills; ++i) {
      w.app.world().send(combat::Killed{bot, "ak47_mp", me, combat::HitLocation::Torso});
      w.app.world().send(combat::Killed{me, "ak47_mp", me, combat::HitLocation::Torso});  // a suicide: no kill
      w.frames(1);
    }
    // Dead stays on for two frames but must count once, so a death is the change from alive to
    // dead. The frame without it lets the next round count again. The suicide messages above add
    // no death either.
    for (std::uint32_t i = 0; i < c.deaths; ++i) {
      w.app.world().insert(me, movement::Dead{});
      w.frames(2);
      w.app.world().remove<movement::Dead>(me);
      w.frames(1);
    }
    if (c.local && c.bots) {
      EXPECT_EQ(w.rec().local_kills, c.kills);
      EXPECT_EQ(w.rec().local_deaths, c.deaths);
    }
    w.app.world().resource_mut<match::MatchState>().outcome = c.outcome;
    // Ten frames pass with the match decided, although the first is enough for the update. A
    // second update in the "won" case would give (0.740 + 0.98) / 2 = 0.860.
    w.frames(10);
    EXPECT_EQ(slurp(rating), c.rating);

    // The recording lands when the match is left.
    const bool recorded = c.local && c.bots;
    ASSERT_EQ(w.rec().recordings.size(), recorded ? 1u : 0u);
    if (!recorded) continue;
    // Taken as a copy, because record_reset below empties the recordings this path belongs to.
    const fs::path csv = w.rec().paths[0];
    EXPECT_EQ(csv.parent_path(), user.path() / "tarnwick" / "recordings");
    EXPECT_TRUE(csv.filename().string().starts_with("mp_rec-")) << csv;
    record_reset(w.app.world());
    EXPECT_TRUE(w.rec().recordings.empty());
    EXPECT_FALSE(w.rec().started);
    const auto rows = lines_of(csv);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], kRowHeader);
    // Column 24 holds the kills since the row before, not a running total, so the rows have to be
    // added up. With a kill each frame and fewer rows than frames, any kill dropped between two
    // rows would show in the sum.
    std::uint64_t kills = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const auto f = split(rows[i], ',');
      ASSERT_EQ(f.size(), 33u) << rows[i];
      kills += std::stoull(f[24]);
      EXPECT_EQ(f[26], "") << "the player's row has no bot mode";
    }
    EXPECT_EQ(kills, c.kills) << "kills between rows reach the next row";
    if (c.outcome == match::kRunning) {
      EXPECT_FALSE(fs::exists(summary_path(csv)));
    } else {
      // The summary is written for any decided match, also when too few events leave the rating as
      // it was.
      const auto summary = lines_of(summary_path(csv));
      ASSERT_EQ(summary.size(), 10u);
      EXPECT_EQ(summary[0], "map=mp_rec");
      EXPECT_EQ(summary[1], "mode=Tdm");
      EXPECT_EQ(summary[4], "allies=1");
      EXPECT_EQ(summary[5], "axis=1");
      EXPECT_EQ(summary[9], "time_limit=600");
    }
  }
}

// A restart in place (no menus to return to) is a new match: its own kills
// and deaths, its own summary and its own rating update.
TEST(MatchRecordMatch, ARestartInPlaceIsANewMatch) {
  testing::ScratchDir user;
  EnvOverride appdata("LOCALAPPDATA", user.path().string());
  const fs::path rating = user.path() / "tarnwick" / "human_rating.txt";
  fs::create_directories(rating.parent_path());
  Recorder rec;
  rec.base_folder = user.path() / "tarnwick" / "recordings";
  RecordWorld w(std::move(rec));
  const eng::Entity me = w.pawn("You", combat::Team::Allies, {0, 0, 0}, true, false);
  const eng::Entity bot = w.pawn("Vex", combat::Team::Axis, {0, 0, -20}, false, true);
  const auto kills = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w.app.world().send(combat::Killed{bot, "ak47_mp", me, combat::HitLocation::Torso});
      w.frames(1);
    }
  };
  w.frames(2);
  kills(10);
  w.app.world().resource_mut<match::MatchState>().outcome = 0;
  w.frames(3);
  EXPECT_EQ(slurp(rating), "0.980\n");
  // The same match again in place: running, from a new start time.
  auto& state = w.app.world().resource_mut<match::MatchState>();
  state.outcome = match::kRunning;
  // The start time now differs from the one kept in summarised_start, and that is what marks a new
  // match. Its counts begin again at zero.
  state.start_time = 10.0f;
  w.frames(2);
  EXPECT_EQ(w.rec().local_kills, 0u);
  kills(3);
  // Dead is taken off for a frame in between, so the second insertion counts as a second death.
  // With the 3 kills that makes five events, just enough for the rating to change.
  w.app.world().insert(me, movement::Dead{});
  w.frames(1);
  w.app.world().remove<movement::Dead>(me);
  w.frames(1);
  w.app.world().insert(me, movement::Dead{});
  w.frames(1);
  w.app.world().resource_mut<match::MatchState>().outcome = 1;
  w.frames(3);
  // 3 kills and 2 deaths: x = ln(3.5 / 2.5) 0.18 + 0.5, folded into 0.98.
  EXPECT_EQ(slurp(rating), "0.770\n");
  EXPECT_EQ(w.rec().recordings.size(), 1u) << "one file goes on across the restart";
}

// No recording starts while the headquarters hub or a campaign level holds
// it; one starts once the hold is lowered.
TEST(MatchRecordMatch, NoRecordingStartsWhileTheHubOrACampaignLevelHoldsIt) {
  struct Case {
    const char* name;
    RecordingHeld held;
  };
  for (const Case& c : {Case{"the hub", {.on = true}}, Case{"a campaign level", {.campaign = true}}}) {
    testing::ScratchDir user;
    EnvOverride appdata("LOCALAPPDATA", user.path().string());
    Recorder rec;
    rec.base_folder = user.path() / "tarnwick" / "recordings";
    RecordWorld w(std::move(rec));
    // Replaces the lowered hold from the RecordWorld constructor before the first frame. A local
    // player, a bot and a running match are all there, so the hold is the one thing that keeps a
    // recording from starting.
    w.app.world().insert_resource(c.held);
    w.pawn("You", combat::Team::Allies, {0, 0, 0}, true, false);
    w.pawn("Vex", combat::Team::Axis, {0, 0, -20}, false, true);
    w.frames(3);
    EXPECT_FALSE(w.rec().started) << c.name;
    w.app.world().resource_mut<RecordingHeld>() = RecordingHeld{};
    w.frames(2);
    EXPECT_TRUE(w.rec().started) << c.name;
  }
}

// The per-user folder stays bounded: the oldest recordings go first, each
// with its summary, by count and by size; other files stay.
TEST(MatchRecordFile, PruningRemovesTheOldestByCountAndSize) {
  testing::ScratchDir dir;
  const fs::path folder = dir.path() / "recordings";
  fs::create_directories(folder);
  const auto now = fs::file_time_type::clock::now();
  // Five recordings of 100 bytes plus a 10-byte summary, oldest first (by
  // time, not by name), and two files that are no recordings.
  const std::vector<std::string> names = {"e", "a", "d", "b", "c"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const fs::path csv = folder / (names[i] + ".csv");
    std::ofstream(csv) << std::string(100, 'x');
    std::ofstream(summary_path(csv)) << std::string(10, 'y');
    // Set after the contents, since writing would renew the time. "e" is ten hours old and "c"
    // six. The summaries keep the present time, so the age of a recording has to come from its
    // .csv file.
    fs::last_write_time(csv, now - std::chrono::hours(10 - i));
  }
  std::ofstream(folder / "notes.txt") << "keep";
  std::ofstream(folder / "old.csv.1234-1.tmp") << "keep";
  // Sorted because a directory is listed in no fixed order.
  const auto left = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  // Five recordings of 110 bytes are within both limits, so nothing goes.
  EXPECT_EQ(prune_recordings(folder, 10, 1 << 20), 0u);
  EXPECT_EQ(prune_recordings(folder, 3, 1 << 20), 2u);  // e and a were the oldest
  EXPECT_EQ(left(), (std::vector<std::string>{"b.csv", "b.match.txt", "c.csv", "c.match.txt", "d.csv", "d.match.txt",
                                              "notes.txt", "old.csv.1234-1.tmp"}));
  // Summaries count towards the size: three recordings take 330 bytes, and without d they take
  // exactly 220, which the limit still allows.
  EXPECT_EQ(prune_recordings(folder, 3, 220), 1u);  // 330 bytes: d goes
  EXPECT_EQ(prune_recordings(folder, 3, 0), 2u);
  EXPECT_EQ(left(), (std::vector<std::string>{"notes.txt", "old.csv.1234-1.tmp"}));
  // A folder that does not exist is no error and removes nothing.
  EXPECT_EQ(prune_recordings(dir.path() / "missing", 0, 0), 0u);
}

// Ordinary play records into a full per-user folder: the folder keeps its
// bound, the new recording included.
TEST(MatchRecordMatch, OrdinaryPlayKeepsThePerUserFolderBounded) {
  testing::ScratchDir user;
  EnvOverride appdata("LOCALAPPDATA", user.path().string());
  const fs::path folder = user.path() / "tarnwick" / "recordings";
  fs::create_directories(folder);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // All 105 files get the same time, so the order of removal falls back to the name, which puts
  // "mp_old-0.csv" first.
  for (std::size_t i = 0; i < kKeptRecordings + 5; ++i) {
    const fs::path csv = folder / fmt::format("mp_old-{}.csv", i);
    std::ofstream(csv) << "t\n";
    fs::last_write_time(csv, old);
  }
  Recorder rec;
  rec.base_folder = folder;
  // Marks the base folder as the one to keep bounded, not that pruning has been done. It has to be
  // set for the old files to go.
  rec.pruned = true;
  RecordWorld w(std::move(rec));
  w.pawn("You", combat::Team::Allies, {0, 0, 0}, true, false);
  w.pawn("Vex", combat::Team::Axis, {0, 0, -20}, false, true);
  w.frames(3);
  ASSERT_EQ(w.rec().recordings.size(), 1u);
  std::size_t csv = 0;
  for (const auto& e : fs::directory_iterator(folder)) csv += e.path().extension() == ".csv";
  // The new one is written under a temporary name until the match is left.
  EXPECT_EQ(csv, kKeptRecordings - 1);
  EXPECT_FALSE(fs::exists(folder / "mp_old-0.csv"));
}

// A developer recording of every bot: one file per bot named from the
// record path, the bots file, and rows that see enemies in the open only.
TEST(MatchRecordMatch, EveryBotRecordedWithWhatItSees) {
  testing::ScratchDir dir;
  Recorder rec;
  rec.record_path = (dir.path() / "out" / "a.csv").string();
  rec.who = "ALL";
  RecordWorld w(std::move(rec));
  w.app.world().resource_mut<match::MatchState>().mode = match::kWar;
  // Seen from this pawn at the origin, Front stands 10 m straight ahead with its back turned, and
  // Hidden stands 10 m to the side. The comma in the name tests both replacements: "_" in the file
  // name and a space in the bots file.
  const eng::Entity a = w.pawn("x,y", combat::Team::Allies, {0, 0, 0}, false, true);
  const eng::Entity front = w.pawn("Front", combat::Team::Axis, {0, 0, -10}, false, true);
  const eng::Entity hidden = w.pawn("Hidden", combat::Team::Axis, {10, 0, 0}, false, true);
  const eng::Entity mate = w.pawn("Mate", combat::Team::Allies, {-3, 0, -3}, false, true);
  w.pawn("You", combat::Team::Allies, {0, 0, 3}, true, false);
  // Covers z from -2 to 2 at x = 5, which hides Hidden from all three Allies: the line to the mate
  // crosses at about z = -1.2 and the one to the local player at z = 1.5.
  w.wall({5, 1, 0}, {0.2f, 2, 2});
  w.wall({-3, 1, -6}, {2, 2, 0.2f});  // in front of the mate's eyes
  w.frames(3);
  w.app.world().insert(front, movement::Dead{});
  w.frames(1);
  // One for each bot. The local player gets none in this mode, though the bots can see it.
  ASSERT_EQ(w.rec().recordings.size(), 4u);
  record_reset(w.app.world());

  const fs::path out = dir.path() / "out";
  EXPECT_FALSE(fs::exists(out / "a.csv")) << "nothing at the main path itself";
  EXPECT_EQ(temp_files(out), 0u);
  const auto personas = lines_of(out / "a-personas.csv");
  ASSERT_EQ(personas.size(), 5u);
  EXPECT_EQ(personas[0], kPersonasHeader);
  const auto listed = [&](const std::string& line) {
    return std::find(personas.begin(), personas.end(), line) != personas.end();
  };
  // The id in the bots file is the entity index, so it matches the enemy and vis columns of the
  // rows.
  EXPECT_TRUE(listed(fmt::format("x y,{},2,,,0,0,0.00,0.50,", a.index)));
  EXPECT_TRUE(listed(fmt::format("Front,{},1,,,0,0,0.00,0.50,", front.index)));

  const auto column = [](const std::string& row, std::size_t i) { return split(row, ',').at(i); };
  // Row 0 is the header, so rows[3] is the last frame with Front alive and rows[4] the frame after
  // it died.
  const auto rows = lines_of(out / "a-x_y.csv");
  ASSERT_EQ(rows.size(), 5u) << "a row every frame";
  // In sight and before the eyes: the one in front; the one behind the wall
  // is neither.
  EXPECT_EQ(column(rows[3], 7), std::to_string(front.index));
  EXPECT_EQ(column(rows[3], 10), "394");  // 10 m to the chest in inches
  EXPECT_EQ(column(rows[3], 29), std::to_string(front.index));
  EXPECT_EQ(column(rows[3], 26), "Hunt");
  EXPECT_EQ(column(rows[3], 30), "get kills/none");
  EXPECT_EQ(column(rows[3], 25), "2");
  // Once it is dead it is seen no more.
  EXPECT_EQ(column(rows[4], 7), "");
  EXPECT_EQ(column(rows[4], 29), "");

  // The one in front looks away: both enemies are in sight, neither is
  // before its eyes.
  const auto front_rows = lines_of(out / "a-Front.csv");
  ASSERT_EQ(front_rows.size(), 5u);
  EXPECT_EQ(column(front_rows[3], 7), "");
  // The two are the pawn at the origin and the local player behind it. The vis list needs just a
  // clear line, while the enemy column also needs the pawn to be before the eyes.
  const auto seen = split(column(front_rows[3], 29), ';');
  EXPECT_EQ(seen.size(), 2u) << "the mate stands behind its wall: " << column(front_rows[3], 29);
  EXPECT_EQ(column(front_rows[3], 25), "1");
  EXPECT_EQ(column(front_rows[4], 19), "1") << "dead";
  EXPECT_EQ(column(front_rows[4], 29), "") << "a dead pawn sees nothing";

  // The hidden one sees nobody; the mate's view meets its wall 3 m ahead.
  EXPECT_EQ(column(lines_of(out / "a-Hidden.csv")[3], 29), "");
  // The near face of the wall is at z = -5.8, 2.8 m from the mate at z = -3, and 2.8 / 0.0254 =
  // 110.2 inches.
  EXPECT_EQ(column(lines_of(out / "a-Mate.csv")[3], 32), "110");
  // Front stands 10 m along this view but has no collider, so nothing ends the ray before the full
  // kViewRange.
  EXPECT_EQ(column(rows[3], 32), "8192") << "open sky";
  (void)hidden;
  (void)mate;
}

}  // namespace
}  // namespace bots::record
