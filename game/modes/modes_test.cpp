/*
 * Checks the rules of the objective modes by calling their step and decision functions directly on
 * state built by hand, mostly without a world or a running app. FlagRun, HqRun and BombRun each
 * keep what a mode carries from frame to frame, advance a made-up clock in steps of 1/8 s and
 * gather the notices, logs and awards that come out. Since that state persists between calls, a
 * test reads as a timeline: later checks depend on the earlier runs. Rules without a timeline are
 * tested as tables of cases. The last test compares pairs of states as a guest would receive them
 * and expects the lines and sounds the change stands for.
 */
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/content/content.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/guest_notices.hpp"
#include "game/modes/koth.hpp"
#include "game/modes/objectives.hpp"
#include "game/modes/sab.hpp"
#include "game/modes/sd.hpp"
#include "game/match/match.hpp"
#include "game/state/award.hpp"

namespace modes {
namespace {

// Keeps the order in which the notices were raised, so comparing the result with a list checks
// their sequence as well as their names.
std::vector<std::string> names(const std::vector<Notice>& notices, std::uint8_t team) {
  std::vector<std::string> out;
  for (const Notice& n : notices)
    if (n.team == team) out.push_back(n.name);
  return out;
}

// The handle belongs to no world. That is enough here, because the functions under test are given
// team and position beside the handle, and the tests compare handles only for equality.
eng::Entity pawn(std::uint32_t i) { return eng::Entity{i, 0}; }

// ---- map entities ----

TEST(ModeEntities, LabelsTriggerBoxesFlagsAndSites) {
  using E = drelk::MapEntity;
  // The label is the letter in the value, upper-cased: the underscore of "_b" is skipped, and the
  // digit after the C of "C2" is ignored. A value without a letter gives no label, just like a
  // missing key.
  EXPECT_EQ(entity_label(E{{"script_label", "_b"}}), std::optional<std::uint32_t>('B'));
  EXPECT_EQ(entity_label(E{{"script_label", "C2"}}), std::optional<std::uint32_t>('C'));
  EXPECT_FALSE(entity_label(E{{"script_label", "__"}}));
  EXPECT_FALSE(entity_label(E{}));

  // A model "*1" picks the entry with index 1, so the first box is only there to show that the
  // index is not shifted by one.
  const std::vector<std::pair<glm::vec3, glm::vec3>> brushes = {{{0, 0, 0}, {0, 0, 0}}, {{-10, -20, 0}, {10, 20, 50}}};
  struct Case {
    const char* what;
    E entity;
    glm::vec3 lo, hi;  // inches, outside axes, before the conversion
  };
  // The bounds of a brush are relative to the entity: x from -10 to 10 with the origin at 100
  // becomes 90 to 110. The default cube is centred on the origin, so the edge of 96 passed below
  // gives 48 inches to each side.
  const Case cases[] = {
      {"a brush model's bounds moved by the origin", {{"origin", "100 0 0"}, {"model", "*1"}}, {90, -20, 0}, {110, 20, 50}},
      {"a plus sign before the number", {{"origin", "0 0 0"}, {"model", "*+1"}}, {-10, -20, 0}, {10, 20, 50}},
      {"a number past the list: the default cube", {{"origin", "0 0 0"}, {"model", "*7"}}, {-48, -48, -48}, {48, 48, 48}},
      {"another model: the default cube", {{"origin", "0 0 0"}, {"model", "crate"}}, {-48, -48, -48}, {48, 48, 48}},
  };
  for (const Case& c : cases) {
    const auto box = trigger_box(c.entity, brushes, 96.0f);
    ASSERT_TRUE(box) << c.what;
    // The change of axes can turn a low corner into a high one on some axis, so the expected box
    // is sorted again for each component after both corners are converted.
    const glm::vec3 a = game_to_engine({c.lo.x, c.lo.y, c.lo.z}), b = game_to_engine({c.hi.x, c.hi.y, c.hi.z});
    EXPECT_EQ(box->first, glm::min(a, b)) << c.what;
    EXPECT_EQ(box->second, glm::max(a, b)) << c.what;
  }
  EXPECT_FALSE(trigger_box(E{{"model", "*1"}}, brushes, 96.0f)) << "no origin, no box";

  // Several entries are there to be skipped or to fall back: a flag without a label, a height that
  // is not a number, and a bomb zone of the wrong class. The Axis sabotage target stands alone,
  // with no Allies one beside it.
  const std::vector<E> map = {
      {{"targetname", "flag_primary"}, {"script_label", "a"}, {"origin", "100 0 0"}, {"radius", "200"}},
      {{"targetname", "flag_secondary"}, {"script_label", "_b"}, {"origin", "0 100 0"}, {"height", "x"}},
      {{"targetname", "flag_primary"}, {"origin", "0 0 0"}},
      {{"targetname", "bombzone"}, {"classname", "trigger_use_touch"}, {"script_label", "_a"}, {"origin", "0 0 0"},
       {"target", "spot"}},
      {{"targetname", "bombzone"}, {"classname", "trigger_multiple"}, {"script_label", "_b"}, {"origin", "0 0 0"}},
      {{"targetname", "spot"}, {"origin", "10 20 30"}},
      {{"targetname", "sab_bomb_axis"}, {"origin", "50 0 0"}},
  };
  const auto flags = dom::dom_flags_from_entities(map);
  ASSERT_EQ(flags.size(), 2u) << "a flag without a label is skipped";
  EXPECT_EQ(flags[0].label, 'A');
  // Map lengths are in inches and the results in metres: 200 in become 5.08 m. The fallback height
  // checked next, 3.2512 m, is 128 in.
  EXPECT_FLOAT_EQ(flags[0].radius, 200 * 0.0254f);
  EXPECT_FLOAT_EQ(flags[1].height, 3.2512f) << "a height that is not a number";
  const auto sd_sites = sd::sd_sites_from_entities(map, brushes);
  ASSERT_EQ(sd_sites.size(), 1u) << "only trigger_use_touch bomb zones";
  // The zone's own origin is 0 0 0, so this position can only have come from the entity named by
  // its "target" key.
  EXPECT_EQ(sd_sites[0].position, game_to_engine({10, 20, 30})) << "the targeted entity's origin";
  EXPECT_EQ(sd_sites[0].owner, match::kNone);
  const auto targets = sab::sab_sites_from_entities(map, brushes);
  ASSERT_EQ(targets.size(), 1u) << "the missing Allies target is skipped";
  EXPECT_EQ(targets[0].label, 'B');
  EXPECT_EQ(targets[0].owner, match::kAxis);
}

// ---- domination ----

TEST(Domination, ZoneBoundsAreInclusive) {
  // The flag stands at y = 1, so its zone reaches from 0.4064 m (16 in) below that up to y = 1 + 3
  // = 4, with both ends counted as inside.
  match::Flag f;
  f.position = {0, 1, 0};
  f.radius = 4.0f;
  f.height = 3.0f;
  EXPECT_TRUE(dom::in_flag_zone(f, {0, 1 - 0.4064f, 0}));
  EXPECT_FALSE(dom::in_flag_zone(f, {0, 1 - 0.41f, 0}));
  EXPECT_TRUE(dom::in_flag_zone(f, {4, 1, 0})) << "exactly on the radius";
  EXPECT_TRUE(dom::in_flag_zone(f, {0, 4, 0}));
  EXPECT_FALSE(dom::in_flag_zone(f, {0, 4.01f, 0}));
  // Each coordinate alone is within 4 m, but the level distance is sqrt(9 + 9), about 4.24 m. The
  // zone is round, not square.
  EXPECT_FALSE(dom::in_flag_zone(f, {3, 1, 3}));
}

// Steps a flag at 1/8 s frames with the given occupants until `until`.
struct FlagRun {
  // Flag, grace and clock live on between calls of run, so a test can change who stands in the
  // zone halfway through a capture. The notices pile up as well and are not cleared.
  match::Flag flag;
  dom::Grace grace;
  float now = 0.0f;
  std::vector<Notice> notices;
  std::optional<std::uint8_t> taken;
  float taken_at = -1.0f;
  // `until` is a time on the run's clock, not a duration: run(x, 4) followed by run(y, 5) gives y
  // one second. The small margin keeps a rounding error in `until` from adding one more frame.
  void run(std::vector<std::pair<eng::Entity, std::uint8_t>> inside, float until) {
    while (now + 1e-4f < until) {
      now += 0.125f;
      // Only the first capture is recorded. The flag is still stepped to the end of the run, so
      // later checks see its state at `until`, not at the moment of capture.
      if (auto t = dom::capture_step(flag, grace, inside, now, 0.125f, notices); t && !taken) {
        taken = t;
        taken_at = now;
      }
    }
  }
};

TEST(Domination, CaptureTimesGraceAndContestedZones) {
  {
    FlagRun r;
    r.run({{pawn(1), match::kAllies}}, 12);
    EXPECT_EQ(r.taken, match::kAllies);
    // The tolerance is a little over one frame, because summing 1/80 for each frame may reach the
    // full capture at 10 s or one frame later.
    EXPECT_NEAR(r.taken_at, 10.0f, 0.13f) << "one capturer needs 10 s";
  }
  {
    FlagRun r;
    r.run({{pawn(1), match::kAxis}, {pawn(2), match::kAxis}, {pawn(3), match::kAxis}}, 5);
    // Three capturers fill 0.3 per second: at 3.25 s the progress is 0.975, and the next frame,
    // 3.375 s, brings it past 1.
    EXPECT_NEAR(r.taken_at, 3.375f, 1e-4f) << "three capturers: the first frame past 3 1/3 s";
  }
  {
    FlagRun r;  // out for 0.875 s keeps the progress, out for 1.125 s loses it
    r.run({{pawn(1), match::kAllies}}, 4);
    r.run({}, 4.875f);
    EXPECT_EQ(r.flag.capturing, match::kAllies);
    r.run({{pawn(1), match::kAllies}}, 5);
    // Four seconds alone gave 0.4, the absence added nothing, and the single frame after the
    // return adds 0.125 / 10 = 0.0125.
    EXPECT_NEAR(r.flag.progress, 0.4125f, 1e-4f);
    // The first empty frame is at 5.125 s, so by 6.25 s the zone has been empty for 1.125 s, which
    // is past the grace of one second.
    r.run({}, 6.25f);
    EXPECT_EQ(r.flag.capturing, match::kNone);
    EXPECT_EQ(r.flag.progress, 0.0f);
  }
  {
    FlagRun r;  // contested: the progress stands however long
    r.run({{pawn(1), match::kAllies}}, 5);
    // The 25 s with both teams inside are far longer than the grace, so the 0.5 gained in the
    // first five seconds shows that a contested zone neither adds progress nor counts as empty.
    r.run({{pawn(1), match::kAllies}, {pawn(2), match::kAxis}}, 30);
    EXPECT_TRUE(r.flag.contested);
    EXPECT_NEAR(r.flag.progress, 0.5f, 1e-4f);
    EXPECT_FALSE(r.taken);
  }
  {
    FlagRun r;  // a lone defender on his own flag: the enemy's progress lapses after a second
    r.flag.owner = match::kAxis;
    r.run({{pawn(1), match::kAllies}}, 3);
    // The attacker is missing from the frame at 3.125 s on. At 4.0 s that makes 0.875 s, still
    // within the grace; at 4.25 s it makes 1.125 s and the progress is gone. The defender's
    // presence does not hold it the way a contest would.
    r.run({{pawn(2), match::kAxis}}, 4.0f);
    EXPECT_EQ(r.flag.capturing, match::kAllies);
    r.run({{pawn(2), match::kAxis}}, 4.25f);
    EXPECT_EQ(r.flag.capturing, match::kNone);
    EXPECT_EQ(r.flag.owner, match::kAxis);
  }
}

TEST(Domination, CaptureNoticesTellBothTeams) {
  FlagRun neutral;
  neutral.flag.label = 'B';
  // A quarter of a second past the nominal 10 s lets the capture fall on either neighbouring frame
  // and still be inside the run.
  neutral.run({{pawn(1), match::kAllies}}, 10.25f);
  EXPECT_EQ(names(neutral.notices, match::kAllies),
            (std::vector<std::string>{"securing_b", "secure_b", "mp_war_objective_taken"}));
  // On a neutral flag the other team has nothing to lose, so it hears nothing while the capture
  // runs and only learns of the result. The held flag below also warns its owner at the start.
  EXPECT_EQ(names(neutral.notices, match::kAxis), std::vector<std::string>{"enemy_has_b"});

  FlagRun held;
  held.flag.label = 'A';
  held.flag.owner = match::kAxis;
  held.run({{pawn(1), match::kAllies}}, 10.25f);
  EXPECT_EQ(names(held.notices, match::kAxis), (std::vector<std::string>{"losing_a", "lost_a", "mp_war_objective_lost"}));

  AnnouncerPrefixes prefixes{"US", "RU"};
  // Announcer lines get the prefix of the listener's team and "_1mc_", while a name that is
  // already a full sound alias, such as mp_war_objective_lost, passes through unchanged. Axis
  // takes the second prefix.
  EXPECT_EQ(announcer_aliases(held.notices, LocalTeams::of(match::kAxis), &prefixes),
            (std::vector<std::string>{"RU_1mc_losing_a", "RU_1mc_lost_a", "mp_war_objective_lost"}));
  // Without prefixes the announcer lines cannot be named and are left out, but the plain sound
  // still plays.
  EXPECT_EQ(announcer_aliases(held.notices, LocalTeams::of(match::kAxis), nullptr),
            std::vector<std::string>{"mp_war_objective_lost"});
  EXPECT_TRUE(announcer_aliases(held.notices, LocalTeams::of(match::kNone), &prefixes).empty()) << "no local player, no sound";
}

TEST(TeamAnnouncer, PrefixesComeFromTheMapsFactions) {
  eng::World world;
  insert_announcer_prefixes(world);
  EXPECT_FALSE(world.has_resource<AnnouncerPrefixes>()) << "no content, no announcer";

  drelk::Zone map;
  // The factions are read from the names of the body models in the zones: the "sas" body makes the
  // Allies UK, and the "opforce_spetsnaz" body makes the Axis RU.
  for (const char* name : {"body_mp_sas_dez_assault", "body_mp_opforce_spetsnaz_x"}) {
    drelk::XModelAsset m;
    m.name = name;
    map.assets.push_back({3, m});
  }
  content::Content dressed;
  dressed.zones = std::make_shared<const std::vector<drelk::Zone>>(std::vector<drelk::Zone>{map});
  world.insert_resource(std::move(dressed));
  insert_announcer_prefixes(world);
  ASSERT_TRUE(world.has_resource<AnnouncerPrefixes>());
  EXPECT_EQ(world.resource<AnnouncerPrefixes>().of(match::kAllies), "UK");
  EXPECT_EQ(world.resource<AnnouncerPrefixes>().of(match::kAxis), "RU");

  // Content without zones names no faction, so the defaults US and AB are used. They must also
  // replace the UK and RU stored before, or a new map would keep the old map's announcers.
  world.insert_resource(content::Content{});
  insert_announcer_prefixes(world);
  EXPECT_EQ(world.resource<AnnouncerPrefixes>().of(match::kAllies), "US");
  EXPECT_EQ(world.resource<AnnouncerPrefixes>().of(match::kAxis), "AB");
}

// ---- headquarters ----

struct HqRun {
  // The state, the objectives and the match record are what koth_step changes, and they carry on
  // from one run to the next. The events are not cleared either, so `logs.back()` is the latest
  // line and `awards` holds those of the whole test.
  koth::KothState s;
  match::Objectives o;
  match::MatchState match;
  // The fixed seed makes the random order of the sites the same each time the test is run.
  std::mt19937 rng{3};
  float now = 0.0f;
  float captured_at = -1.0f;
  koth::Events ev;
  // The sites lie 10 m apart and their boxes are 2 m wide, so a pawn standing at one site is in no
  // other site's box. koth_setup does not run here, so the time of the first HQ is set by hand.
  HqRun(std::size_t sites) {
    for (std::size_t i = 0; i < sites; ++i)
      s.sites.push_back({{}, {10.0f * static_cast<float>(i), 0, 0}, {10.0f * static_cast<float>(i) - 1, 0, -1},
                         {10.0f * static_cast<float>(i) + 1, 2, 1}});
    s.due_at = 5.0f;
    match.mode = match::kHeadquarters;
  }
  // Each pair is a team and how many of its pawns stand at the current HQ. Pawns are numbered from
  // 1 in list order, anew in each frame, so the same list gives the same pawns in a later call.
  void run(std::vector<std::pair<std::uint8_t, std::size_t>> at_site, float until) {
    while (now + 1e-4f < until) {
      now += 0.125f;
      std::vector<koth::Body> living;
      std::uint32_t id = 1;
      for (auto [team, n] : at_site)
        for (std::size_t k = 0; k < n; ++k) living.emplace_back(pawn(id++), team, o.hq_origin + glm::vec3(0, 0.5f, 0));
      // State 2 means no HQ is up, 0 a neutral one and 1 a held one. Watching for the step from 0
      // to 1 gives the exact frame of the capture, from which the score and offline times are
      // counted.
      const std::uint32_t before = o.hq_state;
      koth::koth_step(s, o, match, living, now, 0.125f, rng, ev);
      if (before == 0 && o.hq_state == 1) captured_at = now;
    }
  }
};

TEST(Headquarters, ComesUpCapturesScoresAndGoesOffline) {
  HqRun r(1);
  r.run({}, 4.875f);
  EXPECT_EQ(r.o.hq_state, 2u) << "the first HQ comes 5 s after the start";
  r.run({}, 5.0f);
  ASSERT_EQ(r.o.hq_state, 0u);
  EXPECT_EQ(r.ev.logs.back(), "koth: HQ up at [0, 0, 0]");
  // Each capturer adds 1/20 per second, so two need 10 s from the HQ's start at 5 s. The checks at
  // 14.75 s and 15.25 s close in on 15 s without relying on the exact frame.
  r.run({{match::kAllies, 2}}, 14.75f);
  EXPECT_EQ(r.o.hq_state, 0u);
  r.run({{match::kAllies, 2}}, 15.25f);
  EXPECT_EQ(r.o.hq_state, 1u) << "two capturers need 10 s";
  EXPECT_EQ(r.o.hq_owner, match::kAllies);
  EXPECT_EQ(r.ev.awards, (std::vector<state::Award>{{pawn(1), state::kAwardCapture}}))
      << "one capture award, to the first capturer";
  EXPECT_FALSE(r.ev.holders_award);
  const float captured = r.captured_at;
  // The capture lies at or before the present time, so this call runs no frame.
  r.run({}, captured);
  r.run({}, captured + 4.875f);
  EXPECT_EQ(r.match.allies_score, 0u);
  // Nobody stands in the zone any more: the holding team scores without staying inside.
  r.run({}, captured + 5.0f);
  EXPECT_EQ(r.match.allies_score, 5u);
  EXPECT_EQ(r.ev.holders_award, std::optional<std::uint8_t>(match::kAllies)) << "the holders are awarded at the score tick";
  // Ticks come every 5 s, the eleventh at 55 s, which makes 11 * 5 = 55 points.
  r.run({}, captured + 59.875f);
  EXPECT_EQ(r.match.allies_score, 55u);
  EXPECT_EQ(r.o.hq_state, 1u);
  // The twelfth tick and the end of the held time fall on the same moment, and the tick still
  // counts: the score is 60, not 55. Changing the order of the two in koth_step could lose those
  // points.
  r.run({}, captured + 60.0f);
  EXPECT_EQ(r.o.hq_state, 2u) << "offline 60 s after the capture";
  EXPECT_EQ(r.match.allies_score, 60u);
  EXPECT_EQ(r.ev.logs.back(), "koth: the HQ went offline");
  r.run({}, captured + 63.0f);
  EXPECT_EQ(r.o.hq_state, 0u) << "a single site comes up again 3 s later";
}

TEST(Headquarters, OneCapturerGraceAndDestruction) {
  HqRun r(1);
  r.run({}, 5.0f);
  // Ten seconds at 1/20 per second fill half of the capture.
  r.run({{match::kAllies, 1}}, 15.0f);
  EXPECT_NEAR(r.o.hq_progress, 0.5f, 1e-4f);
  // The zone is empty for at most 0.875 s here, which is inside the grace of one second.
  r.run({}, 15.875f);
  EXPECT_EQ(r.o.hq_progress_team, match::kAllies) << "back within a second: the capture goes on";
  r.run({{match::kAllies, 1}, {match::kAxis, 1}}, 20.0f);
  EXPECT_NEAR(r.o.hq_progress, 0.5f, 1e-4f) << "an enemy in the zone stops it without a reset";
  // The missing half takes one player another 10 s, counted from the moment the enemy left at 20
  // s, so the capture is due at about 30 s.
  r.run({{match::kAllies, 1}}, 29.75f);
  EXPECT_EQ(r.o.hq_state, 0u);
  r.run({{match::kAllies, 1}}, 30.25f);
  EXPECT_EQ(r.o.hq_state, 1u) << "20 s for one player";
  // Destroying goes twice as fast as capturing, at 1/10 per second for each player. One destroyer
  // starting just after 30.25 s is therefore done shortly after 40.25 s, between the two checks.
  r.run({{match::kAxis, 1}}, 40.0f);
  EXPECT_EQ(r.o.hq_state, 1u);
  r.run({{match::kAxis, 1}}, 40.5f);
  EXPECT_EQ(r.o.hq_state, 2u) << "one destroyer needs 10 s";
  EXPECT_EQ(r.ev.logs.back(), "koth: Axis destroyed the HQ");
}

TEST(Headquarters, EverySiteComesOnceBeforeAnyRepeats) {
  HqRun r(3);
  std::vector<std::size_t> seen;
  for (int cycle = 0; cycle < 3; ++cycle) {
    // The wait is counted in frames, not seconds, so the loop works both for the first HQ after 5
    // s and for the later ones after 3 s.
    r.run({}, r.now + 0.125f);
    while (r.o.hq_state == 2) r.run({}, r.now + 0.125f);
    // `current` is read while the HQ is up, before the capture and the destruction move the cycle
    // on to the next site.
    seen.push_back(r.s.current);
    // Four capturers need 20 / 4 = 5 s and four destroyers 10 / 4 = 2.5 s. Each run lasts a
    // quarter of a second longer, which is still well short of the 3 s until the next HQ.
    r.run({{match::kAllies, 4}}, r.now + 5.25f);  // captured
    r.run({{match::kAxis, 4}}, r.now + 2.75f);    // destroyed
    ASSERT_EQ(r.o.hq_state, 2u);
  }
  // The order is random, so the list is sorted first: what matters is that each of the three sites
  // came up once.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Headquarters, TheCaptureCreditGoesToTheFirstCapturerWhileStillInside) {
  HqRun r(1);
  r.run({}, 5.0f);
  // Two capturers for 4 s bring the progress to 0.4, with pawn 1 recorded as the first.
  r.run({{match::kAllies, 2}}, 9.0f);  // pawns 1 and 2 start the capture
  // HqRun::run numbers its pawns from 1 and would bring pawn 1 back, so the body of pawn 2 is
  // passed to koth_step directly.
  koth::Body second{pawn(2), match::kAllies, r.o.hq_origin};
  // Alone, pawn 2 fills the missing 0.6 at 1/20 per second in about 12 s. The award then goes to
  // him, because the first capturer is no longer in the zone.
  while (r.o.hq_state == 0) {  // pawn 1 has left: only pawn 2 finishes it
    r.now += 0.125f;
    koth::koth_step(r.s, r.o, r.match, std::span(&second, 1), r.now, 0.125f, r.rng, r.ev);
  }
  EXPECT_EQ(r.ev.awards, (std::vector<state::Award>{{pawn(2), state::kAwardCapture}}));
}

TEST(Headquarters, KillAwardsWhileTheHqIsHeld) {
  match::Objectives o;
  o.hq_state = 1;
  o.hq_owner = match::kAllies;
  o.hq_box_min = {-1, 0, -1};
  o.hq_box_max = {1, 2, 1};
  const glm::vec3 in{0, 0.5f, 0}, out{30, 0, 0};
  using K = std::vector<std::uint8_t>;
  // The kind of award follows the killer's side: a holder earns the objective kill, an enemy of
  // the holders the defence kill. The killer and the victim are each tested against the box, so a
  // kill with both inside earns the same kind twice.
  struct Case {
    const char* what;
    std::uint8_t killer, victim;
    glm::vec3 killer_at, victim_at;
    K kinds;
  } cases[] = {
      {"attacker shot in the zone by a holder", match::kAllies, match::kAxis, out, in, {state::kAwardObjectiveKill}},
      {"holder shot in the zone by an attacker", match::kAxis, match::kAllies, out, in, {state::kAwardDefenceKill}},
      {"holder in the zone kills an outsider", match::kAllies, match::kAxis, in, out, {state::kAwardObjectiveKill}},
      {"attacker in the zone kills an outsider", match::kAxis, match::kAllies, in, out, {state::kAwardDefenceKill}},
      {"both in the zone", match::kAllies, match::kAxis, in, in,
       {state::kAwardObjectiveKill, state::kAwardObjectiveKill}},
      {"both outside", match::kAllies, match::kAxis, out, out, {}},
      {"a team kill", match::kAllies, match::kAllies, in, in, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(koth::hq_kill_awards(o, c.killer, c.killer_at, c.victim, c.victim_at), c.kinds) << c.what;
  o.hq_state = 0;
  EXPECT_EQ(koth::hq_kill_awards(o, match::kAllies, in, match::kAxis, in), K{}) << "a neutral HQ awards no kill";
}

TEST(Domination, FlagKillAwardsByTheFlagsOwner) {
  // Flag A keeps its default owner, which counts as neutral, and B belongs to the Axis. Only the
  // victim's position is looked at, not the killer's: on the victim's own flag the kill is a
  // defence kill, on a neutral flag or the killer's own an objective kill.
  std::vector<match::Flag> flags(2);
  flags[0].label = 'A';
  flags[0].position = {0, 0, 0};
  flags[1].label = 'B';
  flags[1].position = {20, 0, 0};
  flags[1].owner = match::kAxis;
  struct Case {
    const char* what;
    glm::vec3 victim_at;
    std::uint8_t killer, victim;
    std::optional<std::uint8_t> kind;
  } cases[] = {
      {"victim on a neutral flag", {1, 0, 0}, match::kAllies, match::kAxis, state::kAwardObjectiveKill},
      {"victim on his own team's flag", {21, 0, 0}, match::kAllies, match::kAxis, state::kAwardDefenceKill},
      {"victim on the killer's team's flag", {21, 0, 0}, match::kAxis, match::kAllies, state::kAwardObjectiveKill},
      {"victim away from every flag", {10, 0, 0}, match::kAllies, match::kAxis, std::nullopt},
      {"victim above the zone", {1, 4, 0}, match::kAllies, match::kAxis, std::nullopt},
      {"a team kill on a flag", {1, 0, 0}, match::kAxis, match::kAxis, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dom::flag_kill_award(flags, c.victim_at, c.killer, c.victim), c.kind) << c.what;
}

// ---- the bomb ----

TEST(Bomb, PickupReachAndBlastDamage) {
  // Sideways the limit of 1.016 m is itself outside. Up and down the reach is uneven and its
  // limits count as inside: the pawn may be 0.8128 m (32 in) above the bomb or 1.8288 m (72 in)
  // below it.
  const glm::vec3 bomb(0, 1, 0);
  EXPECT_FALSE(can_pick_up({1.016f, 1, 0}, bomb)) << "exactly 40 in away";
  EXPECT_TRUE(can_pick_up({1.0f, 1, 0}, bomb));
  EXPECT_TRUE(can_pick_up({0, 1 + 0.8128f, 0}, bomb));
  EXPECT_TRUE(can_pick_up({0, 1 - 1.8288f, 0}, bomb));
  EXPECT_FALSE(can_pick_up({0, 1 + 0.82f, 0}, bomb));
  // The damage falls in a straight line from 200 at the bomb toward 20 at 512 in: 200 - 180 * 511
  // / 512 is about 20.35. At 512 in itself there is none at all, rather than 20.
  EXPECT_NEAR(*blast_damage(511), 20.3516f, 1e-3f);
  EXPECT_FALSE(blast_damage(512));
  EXPECT_FLOAT_EQ(*blast_damage(0), 200.0f);
}

// A search-and-destroy bomb at a site at the origin; the carrier is pawn 1.
struct BombRun {
  match::Objectives o;
  BombCore core;
  SabBomb sab;
  bool sabotage = false;
  float now = 0.0f;
  // Not cleared between steps, so logs, awards and damage gather over the whole test. That is why
  // the tests look at the last entry or at the total count.
  BombStepOutput out;
  std::vector<BombPawn> pawns;
  BombRun() {
    match::BombSite site;
    site.label = 'A';
    site.trigger_min = {-1, 0, -1};
    site.trigger_max = {1, 2, 1};
    site.position = {0, 0, 0};
    o.sites.push_back(site);
    o.bomb_state = 0;
    o.planted_site = -1;
    // The bomb starts 5 m from the site, outside the trigger box, so picking it up and planting it
    // are separate steps in the tests.
    o.bomb_position = {5, 0, 0};
    core.bomb_home = core.bomb_last = o.bomb_position;
  }
  void step(float dt = 0.125f) {
    now += dt;
    BombStepInput in;
    in.sabotage = sabotage;
    in.attacking = match::kAllies;
    in.living = pawns;
    in.now = now;
    in.dt = dt;
    // The carrier's data is looked up before the step, from the pawns as they stand now. A bomb
    // picked up during one step therefore shows up in this input only from the next step on.
    if (o.carrier)
      for (const BombPawn& p : pawns)
        if (p.e == *o.carrier) in.carrier = {true, true, p.team, p.position};
    // Only sabotage hands over its extra state; search and destroy passes null.
    bomb_step(o, core, sabotage ? &sab : nullptr, in, out);
  }
  // Takes a duration, unlike the other two runners, whose `until` is a point in time.
  void steps(float seconds) {
    for (float t = 0; t + 1e-4f < seconds; t += 0.125f) step();
  }
};

TEST(Bomb, PlantTakesFiveSecondsOfContinuousHolding) {
  BombRun r;
  r.pawns = {{pawn(1), match::kAllies, {5, 0, 0}, false, "att"}};
  r.step();
  ASSERT_EQ(r.o.carrier, pawn(1)) << "the attacker beside it picks it up";
  r.pawns[0].position = {0, 0, 0};
  r.pawns[0].use = true;
  // After 4.5 s of the 5 the plant is at 0.9, so a restart from zero after the break is easy to
  // tell from a plant that merely paused.
  r.steps(4.5f);
  ASSERT_EQ(r.o.use_progress.size(), 1u);
  r.pawns[0].use = false;
  r.step();
  EXPECT_TRUE(r.o.use_progress.empty()) << "letting go for a frame drops the progress";
  r.pawns[0].use = true;
  // The new hold is still short of 5 s here. The 0.375 s that follow bring it to 5.125 s, one
  // frame beyond the plant's full length.
  r.steps(4.75f);
  EXPECT_EQ(r.o.bomb_state, 0u);
  r.steps(0.375f);
  EXPECT_EQ(r.o.bomb_state, 1u);
  EXPECT_EQ(r.o.planted_site, 0);
  // The fuse was set in the planting frame, which can lie a little before the present time, so the
  // tolerance covers two frames.
  EXPECT_NEAR(r.o.detonate_at, r.now + 45.0f, 0.26f);
  EXPECT_EQ(r.o.timer_kind, 1);
  EXPECT_EQ(r.core.planter, pawn(1));
  EXPECT_FALSE(r.o.carrier);
  EXPECT_EQ(r.out.awards, (std::vector<state::Award>{{pawn(1), state::kAwardBombPlanted}}));

  // Two defenders each keep their own progress.
  r.pawns = {{pawn(1), match::kAllies, {0, 0, 0}, false, "att"},
             {pawn(2), match::kAxis, {0.5f, 0, 0}, true, "d1"},
             {pawn(3), match::kAxis, {-0.5f, 0, 0}, false, "d2"}};
  // The first defender holds for 1 + 3 = 4 s and reaches 0.8, the second only for the last 3 s and
  // reaches 0.6. If they shared one progress, the sum would have defused the bomb by now.
  r.steps(1.0f);
  r.pawns[2].use = true;
  r.steps(3.0f);
  ASSERT_EQ(r.o.use_progress.size(), 2u);
  EXPECT_NEAR(r.o.use_progress[0].progress, 0.8f, 1e-4f);
  EXPECT_NEAR(r.o.use_progress[1].progress, 0.6f, 1e-4f);
  EXPECT_TRUE(r.o.use_progress[0].defusing);
  // The first defender needs one more second and the second two. The limit of 12 frames, 1.5 s,
  // lets only the first finish and also ends the loop if no result comes.
  for (int i = 0; i < 12 && r.o.result_team == match::kNone; ++i) r.step();
  EXPECT_EQ(r.o.result_team, match::kAxis) << "the first to finish defuses";
  EXPECT_EQ(r.o.result_key, "MP_BOMB_DEFUSED");
  EXPECT_EQ(r.out.logs.back(), "sd: d1 defused the bomb");
  EXPECT_EQ(r.out.awards.back(), (state::Award{pawn(2), state::kAwardBombDefused}))
      << "the defuser is awarded, not the other defender";
  // One award for the plant earlier in the test and one for the defuse.
  EXPECT_EQ(r.out.awards.size(), 2u);
}

// A local player holds the use action toward an objective with F or, on a
// pad, its use button; while planting or defusing the held use does no
// reload.
TEST(Bomb, TheUseActionIsFOrThePadsUseButton) {
  enum Hold { Nothing, KeyF, PadUse };
  struct Case {
    const char* what;
    Hold hold;
    bool active, busy;
    bool use, reload;
  };
  // Reload is suppressed only for a player with a plant or defuse under way: the same button
  // without one sets both use and reload. In the last row the input is not active, so the button
  // is ignored and reload stays, although a plant is recorded for the player.
  const Case cases[] = {
      {"nothing held", Nothing, true, true, false, true},
      {"F while planting", KeyF, true, true, true, false},
      {"the pad's use button while planting", PadUse, true, true, true, false},
      {"the pad's use button, not planting", PadUse, true, false, true, true},
      {"the pad's use button of a slot whose input does not count", PadUse, false, true, false, true},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.add_systems(eng::Update, use_objective_input);
    splitscreen::PlayerInput input;
    input.active = c.active;
    if (c.hold == KeyF) input.keys.press(eng::KeyCode::KeyF);
    if (c.hold == PadUse) {
      input.device = 1;
      input.pad_west_held = true;
    }
    // The player starts with use off and reload on, so a row shows both whether the system turns
    // the first on and whether it turns the second off.
    const eng::Entity e =
        app.world().spawn(std::move(input), match::UseObjective{false}, weapons::WeaponInput{false, false, true, false});
    match::Objectives o;
    // The entry must name this very entity, since progress is kept for each player; someone else's
    // plant is not what the row is about.
    if (c.busy) o.use_progress.push_back({e, 0.5f, false});
    app.insert_resource(std::move(o));
    app.update();
    EXPECT_EQ(app.world().get<match::UseObjective>(e)->value, c.use) << c.what;
    EXPECT_EQ(app.world().get<weapons::WeaponInput>(e)->reload, c.reload) << c.what;
  }
}

TEST(Bomb, DetonationHurtsEveryoneNearAndDestroysTheSite) {
  BombRun r;
  // The planted state is written by hand, so the test needs no pickup or plant and the fuse can
  // end after one second.
  r.o.bomb_state = 1;
  r.o.planted_site = 0;
  r.o.bomb_position = {0, 0, 0};
  r.o.detonate_at = 1.0f;
  r.core.planter = pawn(1);
  r.pawns = {{pawn(1), match::kAllies, {0, 0, 0}, false, "planter"},
             {pawn(2), match::kAxis, {0, 0, 511 * 0.0254f}, false, "near"},
             {pawn(3), match::kAxis, {0, 0, 513 * 0.0254f}, false, "far"}};
  r.steps(1.0f);
  ASSERT_EQ(r.out.damage.size(), 2u);
  EXPECT_EQ(r.out.damage[0].first, pawn(1)) << "the planter on the bomb takes it too";
  EXPECT_FLOAT_EQ(r.out.damage[0].second, 200.0f);
  EXPECT_NEAR(r.out.damage[1].second, 20.35f, 0.01f);
  EXPECT_TRUE(r.o.sites[0].destroyed);
  EXPECT_EQ(r.o.result_team, match::kAllies);
  EXPECT_EQ(r.o.result_text, "Target Destroyed");
  EXPECT_EQ(r.out.logs.back(), "sd: the bomb went off at Some('A')");
}

TEST(Bomb, SabotageDefusesShortenTheFuseButNeverBelowASecond) {
  BombRun r;
  r.sabotage = true;
  // The target belongs to the Axis, so the Allies' pawn 1 plants there and the Axis' pawn 2
  // defuses.
  r.o.sites[0].owner = match::kAxis;
  r.sab.round_length = 100;
  r.pawns = {{pawn(1), match::kAllies, {5, 0, 0}, false, "a"}, {pawn(2), match::kAxis, {0, 0, 0.5f}, false, "x"}};
  r.step();
  r.pawns[0].position = {0, 0, 0};
  r.pawns[0].use = true;
  r.steps(5.25f);
  ASSERT_EQ(r.o.bomb_state, 1u);
  r.pawns[0].use = false;
  // With these 5 s and the 5 s of the defuse the bomb is down for about 10 s. That time is taken
  // off the fuse, 45 - 10 = 35, and added to the round, 100 + 10 = 110.
  r.steps(5.0f);
  r.pawns[1].use = true;
  r.steps(5.25f);
  EXPECT_EQ(r.o.planted_site, -1);
  EXPECT_EQ(r.o.carrier, pawn(2)) << "the defuser holds the bomb";
  EXPECT_NEAR(r.sab.fuse, 35.0f, 0.6f) << "planted for 10 s of its 45";
  EXPECT_NEAR(r.sab.round_length, 110.0f, 0.6f) << "the round clock stood still while planted";

  // A second plant is set up by hand, with little fuse left and 10 s already gone. With the 5 s of
  // the defuse, 3 - 15 would be below zero, so the fuse stops at its lower limit of 1 s.
  r.sab.fuse = 3.0f;
  r.sab.planted = true;
  r.sab.planted_at = r.now - 10.0f;
  r.o.planted_site = 0;
  r.o.bomb_state = 1;
  r.o.bomb_position = {0, 0, 0};
  // Set far ahead, so the bomb does not go off before the defuse is complete.
  r.o.detonate_at = r.now + 100.0f;
  // Cleared so that the second defuse starts from nothing. Pawn 2 is still holding use from
  // before.
  r.o.use_progress.clear();
  r.steps(5.25f);
  EXPECT_EQ(r.o.planted_site, -1);
  EXPECT_FLOAT_EQ(r.sab.fuse, 1.0f);
}

// ---- search and destroy ----

// The clock the HUD shows in the bomb modes, whose match has no clock of its own.
TEST(Bomb, TheShownClockIsTheFuseOrTheRunningRoundClock) {
  struct Case {
    const char* name;
    std::uint32_t bomb_state;
    std::uint8_t timer_kind;
    float timer_end, detonate_at;
    std::optional<float> left;
  };
  // All rows are read at time 100, so 250 leaves 150 s and 112.5 leaves 12.5 s. A clock already
  // past its end shows 0, not a negative number, while overtime and a mode without a bomb show no
  // clock at all, which is different from 0.
  const Case cases[] = {
      {"a round under way", 0, 0, 250, 0, 150.0f},
      {"a round whose clock ran out", 0, 0, 90, 0, 0.0f},
      {"a planted bomb", 1, 1, 112.5f, 112.5f, 12.5f},
      {"a planted bomb past its fuse", 1, 1, 90, 90, 0.0f},
      {"sabotage's overtime, no clock", 0, 2, 250, 0, std::nullopt},
      {"a mode without a bomb", 2, 0, 250, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    match::Objectives o;
    o.bomb_state = c.bomb_state;
    o.timer_kind = c.timer_kind;
    o.timer_end = c.timer_end;
    o.detonate_at = c.detonate_at;
    EXPECT_EQ(match::objective_clock_left(o, 100.0f), c.left) << c.name;
  }
}

TEST(SearchAndDestroy, RoundResultsByEliminationAndClock) {
  struct Case {
    bool att_out, def_out, planted, clock;
    std::optional<std::uint8_t> winner;
    const char* key;
  };
  // A planted bomb can still win for dead attackers, so the round goes on when only they are out.
  // With both sides out, the plant decides: attackers win with it, defenders without it. The time
  // limit gives the round to the defenders only while no bomb is planted, and dead defenders lose
  // in either case.
  const Case cases[] = {
      {true, true, true, false, match::kAllies, "MP_ENEMIES_ELIMINATED"},
      {true, true, false, false, match::kAxis, "MP_ENEMIES_ELIMINATED"},
      {true, false, true, false, std::nullopt, ""},
      {true, false, false, false, match::kAxis, "MP_ENEMIES_ELIMINATED"},
      {false, true, false, false, match::kAllies, "MP_ENEMIES_ELIMINATED"},
      {false, true, true, true, match::kAllies, "MP_ENEMIES_ELIMINATED"},
      {false, false, false, true, match::kAxis, "MP_TIME_LIMIT_REACHED"},
      {false, false, true, true, std::nullopt, ""},
      {false, false, false, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto r = sd::elimination_result(c.att_out, c.def_out, c.planted, match::kAllies, c.clock);
    // Stops the test on a mismatch, so the winner of the case is read below only when both sides
    // have one.
    ASSERT_EQ(r.has_value(), c.winner.has_value()) << c.att_out << c.def_out << c.planted << c.clock;
    if (r) {
      EXPECT_EQ(r->winner, *c.winner);
      EXPECT_EQ(r->key, c.key);
    }
  }
}

TEST(SearchAndDestroy, SidesSwitchEveryThreeRoundsUnlessBothAreOneWinAway) {
  // Index 0 of the totals is the Allies and index 1 the Axis. Kills are compared first, and deaths
  // only when the kills are equal.
  sd::TeamTotals even;
  sd::TeamTotals allies_better;
  allies_better.kills[0] = 10;
  allies_better.kills[1] = 8;
  sd::TeamTotals same_kills_allies_die_less;
  same_kills_allies_die_less.kills[0] = same_kills_allies_die_less.kills[1] = 5;
  same_kills_allies_die_less.deaths[0] = 2;
  same_kills_allies_die_less.deaths[1] = 4;
  struct Case {
    std::uint32_t round;
    std::uint8_t attacking;
    std::uint32_t limit, allies, axis;
    sd::TeamTotals totals;
    std::uint8_t next;
  };
  // Rounds 1 and 2 keep the attackers; rounds 3, 6 and 9 switch them. At 3-3 with a limit of 4
  // both teams are one win away, and the team with the worse totals attacks: in the sixth row the
  // Axis attacked already and attack again. With equal totals the Allies, attacking already, stay.
  // A limit of 0 leaves no last win to be near, so 3-3 is a plain switch.
  const Case cases[] = {
      {1, match::kAllies, 4, 1, 0, even, match::kAllies},
      {2, match::kAxis, 4, 1, 1, even, match::kAxis},
      {3, match::kAllies, 4, 2, 1, even, match::kAxis},
      {6, match::kAxis, 4, 3, 2, even, match::kAllies},
      {6, match::kAllies, 4, 3, 3, allies_better, match::kAxis},
      {6, match::kAxis, 4, 3, 3, same_kills_allies_die_less, match::kAxis},
      {6, match::kAllies, 4, 3, 3, even, match::kAllies},
      {6, match::kAllies, 0, 3, 3, allies_better, match::kAxis},
      {9, match::kAxis, 0, 0, 0, even, match::kAllies},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sd::next_attacker(c.round, c.attacking, c.limit, c.allies, c.axis, c.totals), c.next)
        << "round " << c.round << " at " << c.allies << "-" << c.axis << " limit " << c.limit;
}

// ---- sabotage ----

TEST(Sabotage, OvertimeEliminationsAndRoundLength) {
  struct Case {
    bool allies_out, axis_out;
    std::optional<std::uint8_t> planter;
    std::optional<std::uint8_t> winner;
    bool tie, side_out;
  };
  // A side that is out but has its own bomb planted has not lost yet: the row gives no winner and
  // only reports the side as out. With both sides out, the planter's team wins, and without a
  // plant it is a tie.
  const Case cases[] = {
      {false, false, std::nullopt, std::nullopt, false, false},
      {true, true, match::kAxis, match::kAxis, false, false},
      {true, true, std::nullopt, std::nullopt, true, false},
      {true, false, match::kAllies, std::nullopt, false, true},
      {true, false, match::kAxis, match::kAxis, false, false},
      {false, true, std::nullopt, match::kAllies, false, false},
  };
  for (const Case& c : cases) {
    const auto d = sab::overtime_elimination(c.allies_out, c.axis_out, c.planter);
    EXPECT_EQ(d.winner, c.winner) << c.allies_out << c.axis_out;
    EXPECT_EQ(d.tie, c.tie) << c.allies_out << c.axis_out;
    EXPECT_EQ(d.side_out, c.side_out) << c.allies_out << c.axis_out;
  }
  // Round lengths below a minute are raised to 60 s, and longer ones are kept.
  EXPECT_FLOAT_EQ(sab::round_length_of(30), 60.0f);
  EXPECT_FLOAT_EQ(sab::round_length_of(600), 600.0f);
}

// ---- a networked guest's lines ----

// Each change between two received states plays what the host's systems
// played for it; the changes a round's start or end or a match's restart
// makes play nothing.
TEST(GuestObjectiveChanges, EachChangeOfTheReceivedStatePlaysWhatTheHostPlayed) {
  // Every case starts from this state: a neutral flag A, a bomb that is not planted, and the
  // Allies attacking. The HQ fields keep their defaults, which stand for no HQ being up.
  match::Objectives base;
  match::Flag flag;
  flag.label = 'A';
  base.flags = {flag};
  match::BombSite site;
  site.label = 'A';
  base.sites = {site};
  base.bomb_state = 0;
  base.attacking_team = match::kAllies;
  const auto planted = [](match::Objectives& o) {
    o.bomb_state = 1;
    o.planted_site = 0;
    o.bomb_position = {4, 0, 0};
  };
  using Edit = std::function<void(match::Objectives&)>;
  // The guest's clock as the later state arrives.
  constexpr float kNow = 100.0f;
  // A held HQ, `taker` taking it, going offline at `offline_at`.
  const auto held = [](std::uint8_t owner, std::uint8_t taker, float offline_at) -> Edit {
    // Captures by value, because the returned function is called after the parameters of `held`
    // are gone.
    return [=](match::Objectives& o) {
      o.hq_state = 1;
      o.hq_owner = owner;
      o.hq_progress_team = taker;
      o.hq_progress = taker == match::kNone ? 0.0f : 0.9f;
      o.hq_offline_at = offline_at;
    };
  };
  using Notices = std::vector<std::pair<std::uint8_t, std::string>>;
  // Expected lists left out of a row are empty, so such a row demands silence, not merely leaves
  // the outcome open.
  struct Case {
    const char* what;
    bool sabotage = false;
    Edit before, after;
    Notices notices{};
    std::vector<std::string> sounds{}, effects{};
  };
  const Edit none = [](match::Objectives&) {};
  // Two rows drop the bomb from pawn 2, an Axis pawn: search and destroy tells the attacking
  // Allies, sabotage the carrier's own team. For the HQ rows, one that vanishes counts as
  // destroyed only if the other team was taking it and time was left. With 0.1 s left it counts as
  // offline, even at 0.9 of the destruction.
  const Case cases[] = {
      {.what = "a neutral flag taken",
       .before = none,
       .after = [](match::Objectives& o) { o.flags[0].owner = match::kAllies; },
       .notices = {{match::kAllies, "secure_a"}, {match::kAllies, "mp_war_objective_taken"}, {match::kAxis, "enemy_has_a"}}},
      {.what = "a held flag being taken",
       .before = [](match::Objectives& o) { o.flags[0].owner = match::kAllies; },
       .after =
           [](match::Objectives& o) {
             // The later state is also built from the base, not from the earlier one, so the owner
             // has to be set again. Otherwise the row would describe a reset.
             o.flags[0].owner = match::kAllies;
             o.flags[0].capturing = match::kAxis;
           },
       .notices = {{match::kAxis, "securing_a"}, {match::kAllies, "losing_a"}}},
      {.what = "the match's reset of a flag",
       .before = [](match::Objectives& o) { o.flags[0].owner = match::kAllies; },
       .after = none},
      {.what = "the bomb picked up",
       .before = none,
       .after = [](match::Objectives& o) { o.carrier = pawn(2); },
       .notices = {{match::kAxis, "bomb_taken"}}},
      {.what = "the bomb dropped",
       .before = [](match::Objectives& o) { o.carrier = pawn(2); },
       .after = none,
       .notices = {{match::kAllies, "bomb_lost"}}},
      {.what = "sabotage's bomb dropped",
       .sabotage = true,
       .before = [](match::Objectives& o) { o.carrier = pawn(2); },
       .after = none,
       .notices = {{match::kAxis, "bomb_lost"}}},
      {.what = "a round's start hands out nothing",
       .before = [](match::Objectives& o) { o.result_team = match::kAxis; },
       .after = [](match::Objectives& o) { o.carrier = pawn(1); }},
      {.what = "the plant",
       .before = [](match::Objectives& o) { o.carrier = pawn(1); },
       .after = planted,
       .notices = {{match::kAllies, "bomb_planted"}, {match::kAxis, "bomb_planted"}}},
      {.what = "the defuse",
       .before = planted,
       .after =
           [&](match::Objectives& o) {
             // The planted site and the bomb's position stay set; the defuse shows in the bomb
             // state and the result.
             planted(o);
             o.bomb_state = 0;
             o.result_key = "MP_BOMB_DEFUSED";
             o.result_team = match::kAxis;
           },
       .notices = {{match::kAllies, "bomb_defused"}, {match::kAxis, "bomb_defused"}},
       .sounds = {"MP_bomb_defuse"}},
      {.what = "sabotage's defuse hands the bomb over",
       .sabotage = true,
       .before = planted,
       .after = [](match::Objectives& o) { o.carrier = pawn(2); },
       .notices = {{match::kAllies, "bomb_defused"}, {match::kAxis, "bomb_defused"}},
       .sounds = {"MP_bomb_defuse"}},
      {.what = "the next round after a win with the bomb down",
       .before =
           [&](match::Objectives& o) {
             // The round is already decided here, so the bomb's disappearance is the reset for the
             // next round and must not be announced as a defuse.
             planted(o);
             o.result_team = match::kAllies;
           },
       .after = none},
      {.what = "the blast",
       .before = planted,
       .after =
           [&](match::Objectives& o) {
             // As with the defuse, the bomb state goes from 1 to 0 and a result appears, but the
             // site is destroyed and there is no defuse key. The blast brings a sound and an
             // effect and no notice.
             planted(o);
             o.bomb_state = 0;
             o.sites[0].destroyed = true;
             o.result_team = match::kAllies;
           },
       .sounds = {"exp_suitcase_bomb_main"},
       .effects = {"explosions/tanker_explosion"}},
      {.what = "a defuse starting, a plant going on",
       .before =
           [](match::Objectives& o) {
             o.use_progress = {{pawn(1), 0.5f, false}};
           },
       .after =
           [](match::Objectives& o) {
             // Only the entry that is new and marked as defusing gives a sound. The plant that
             // moved from 0.5 to 0.6 was there before and stays silent.
             o.use_progress = {{pawn(1), 0.6f, false}, {pawn(2), 0.1f, true}};
           },
       .sounds = {"mp_bomb_start_defusing"}},
      {.what = "sabotage's overtime",
       .sabotage = true,
       .before = none,
       .after = [](match::Objectives& o) { o.overtime = true; },
       .notices = {{match::kAllies, "overtime"}, {match::kAxis, "overtime"}}},
      {.what = "an HQ coming up",
       .before = none,
       .after = [](match::Objectives& o) { o.hq_state = 0; },
       .notices = {{match::kAllies, "hq_located"}, {match::kAxis, "hq_located"}}},
      {.what = "the HQ taken",
       .before = [](match::Objectives& o) { o.hq_state = 0; },
       .after = held(match::kAxis, match::kNone, kNow + 60.0f),
       .notices = {{match::kAxis, "hq_secured"}, {match::kAllies, "hq_captured"}}},
      {.what = "the HQ being destroyed, its held time going",
       .before = held(match::kAllies, match::kNone, kNow + 30.0f),
       .after = held(match::kAllies, match::kAxis, kNow + 29.0f)},
      {.what = "the HQ destroyed",
       .before = held(match::kAllies, match::kAxis, kNow + 30.0f),
       .after = none,
       .notices = {{match::kAllies, "hq_destroyed"}, {match::kAxis, "hq_destroyed"}}},
      {.what = "the HQ's held time over",
       .before = held(match::kAllies, match::kNone, kNow),
       .after = none,
       .notices = {{match::kAllies, "hq_offline"}, {match::kAxis, "hq_offline"}}},
      {.what = "the HQ's held time over while it was being destroyed",
       .before = held(match::kAllies, match::kAxis, kNow + 0.1f),
       .after = none,
       .notices = {{match::kAllies, "hq_offline"}, {match::kAxis, "hq_offline"}}},
      {.what = "a neutral HQ gone at the match's restart",
       .before = [](match::Objectives& o) { o.hq_state = 0; },
       .after = none},
  };
  GuestPawns pawns;
  // Pawn 1 is on the Allies' side and every other pawn on the Axis' side, which decides who hears
  // about the bomb's carrier.
  pawns.team = [](eng::Entity e) -> std::optional<std::uint8_t> { return e == pawn(1) ? match::kAllies : match::kAxis; };
  pawns.position = [](eng::Entity) -> std::optional<glm::vec3> { return glm::vec3(1, 2, 3); };
  for (const Case& c : cases) {
    // Both states are fresh copies for each case, so no row sees the edits of another.
    match::Objectives before = base, after = base;
    c.before(before);
    c.after(after);
    GuestObjectiveChanges out;
    guest_objective_changes(before, after, kNow, c.sabotage, pawns, out);
    Notices notices;
    for (const Notice& n : out.notices) notices.emplace_back(n.team, n.name);
    std::vector<std::string> sounds, effects;
    // The places of sounds and effects are dropped; only their names and order are compared.
    for (const auto& [name, at] : out.sounds) sounds.push_back(name);
    for (const auto& [name, at] : out.effects) effects.push_back(name);
    EXPECT_EQ(notices, c.notices) << c.what;
    EXPECT_EQ(sounds, c.sounds) << c.what;
    EXPECT_EQ(effects, c.effects) << c.what;
  }
}

}  // namespace
}  // namespace modes
