/*
 * Table-driven checks of the objective HUD. The first tests fill a match::Objectives record by
 * hand and compare what the pure functions derive from it: icon names, raised points, progress,
 * prompts and the countdown. One test lets modes::bomb_step write the record instead, then reads
 * it back through the HUD functions and through an encoded and decoded world state. The last ones
 * draw into a PanelFixture and inspect the commands it collected, so the order of texts and images
 * counts as well.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/hud/objectives.hpp"

#include <gtest/gtest.h>

#include "game/match/match.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/objectives.hpp"
#include "game/netplay/world_state.hpp"
#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

// Keeps the order and any duplicates, so one comparison checks both which icons appear and the
// sequence they are drawn in. Positions are dropped here; FloatingPointsAreRaised looks at those.
std::vector<std::string> names(const std::vector<ObjectiveIcon>& icons) {
  std::vector<std::string> out;
  for (const auto& i : icons) out.push_back(i.name);
  return out;
}

// The trigger box spans 2 metres on each axis around x = z = 0, with its floor at y = 0. Every
// site built here gets the same box, so a test that must tell two sites apart by position has to
// move one of them. Leaving the owner at kNone is what makes the icon names carry the site's
// letter.
match::BombSite site(char letter, std::uint8_t owner = match::kNone) {
  match::BombSite s;
  s.label = static_cast<std::uint32_t>(letter);
  s.owner = owner;
  s.trigger_min = {-1, 0, -1};
  s.trigger_max = {1, 2, 1};
  return s;
}

// The state before a plant: bomb_state 0 and no carrier set, so the attackers see the bomb's own
// icon. Tests change single fields from here, such as carrier, bomb_state with planted_site, or a
// site's destroyed flag.
match::Objectives search_and_destroy(std::uint8_t attackers) {
  match::Objectives o;
  o.sites = {site('A'), site('B')};
  o.attacking_team = attackers;
  o.bomb_state = 0;
  return o;
}

TEST(ObjectiveIcons, FlagsSitesBombAndHeadquarters) {
  match::Objectives dom;
  match::Flag neutral, ours, theirs;
  neutral.label = 'B';
  ours.label = 'A';
  ours.owner = 1;
  theirs.label = 'C';
  theirs.owner = 0;
  dom.flags = {neutral, ours, theirs};

  // planted_site is an index into sites, not a letter: 0 is A. Once bomb_state is 1 the expected
  // lists hold that site alone, without site B and without the bomb.
  match::Objectives planted_a = search_and_destroy(0);
  planted_a.bomb_state = 1;
  planted_a.planted_site = 0;

  match::Objectives carried = search_and_destroy(0);
  carried.carrier = eng::Entity{7, 0};

  // Both sites have an owner here, so the expected names lose their letter. Team 1 sees the site
  // of team 0 as a target and its own as one to defend. With attacking_team at kNone the bomb is
  // still listed for the viewer.
  match::Objectives sabotage;
  sabotage.sites = {site('A', 0), site('B', 1)};
  sabotage.bomb_state = 0;
  sabotage.attacking_team = match::kNone;

  match::Objectives hq;
  hq.hq_state = 0;
  hq.hq_owner = 1;

  // The viewer's team attacks in this record, so site A stays a target and the bomb is listed,
  // while the destroyed B leaves both lists.
  match::Objectives destroyed = search_and_destroy(1);
  destroyed.sites[1].destroyed = true;

  struct Case {
    const char* what;
    const match::Objectives* o;
    std::uint8_t team;
    std::vector<std::string> minimap, floating;
  };
  // A null record stands for the plain search and destroy state built below the table. Expected
  // names follow the order of the record, not of the letters: the flags were stored as B, A, C and
  // are listed that way. Sites come before the bomb.
  const Case cases[] = {
      {"flags seen by team 1", &dom, 1,
       {"compass_waypoint_white_b", "compass_waypoint_green_a", "compass_waypoint_red_c"},
       {"waypoint_captureneutral_b", "waypoint_defend_a", "waypoint_capture_c"}},
      {"attackers before the plant", nullptr, 0,
       {"compass_waypoint_red_a", "compass_waypoint_red_b", "compass_waypoint_yellow"},
       {"waypoint_target_a", "waypoint_target_b", "waypoint_bomb"}},
      {"defenders before the plant", nullptr, 1,
       {"compass_waypoint_green_a", "compass_waypoint_green_b"}, {"waypoint_defend_a", "waypoint_defend_b"}},
      {"attackers after a plant at A", &planted_a, 0, {"compass_waypoint_green_a"}, {"waypoint_defend_a"}},
      {"defenders after a plant at A", &planted_a, 1, {"compass_waypoint_red_a"}, {"waypoint_defuse_a"}},
      {"a carried bomb is not shown", &carried, 0,
       {"compass_waypoint_red_a", "compass_waypoint_red_b"}, {"waypoint_target_a", "waypoint_target_b"}},
      {"sabotage seen by team 1", &sabotage, 1,
       {"compass_waypoint_red", "compass_waypoint_green", "compass_waypoint_yellow"},
       {"waypoint_target", "waypoint_defend", "waypoint_bomb"}},
      {"headquarters held by the viewer's team", &hq, 1, {"compass_waypoint_green"}, {"waypoint_defend"}},
      {"a destroyed site is never shown", &destroyed, 1, {"compass_waypoint_red_a", "compass_waypoint_yellow"},
       {"waypoint_target_a", "waypoint_bomb"}},
  };
  const match::Objectives sd = search_and_destroy(0);
  for (const Case& c : cases) {
    // The null rows are resolved only here, after sd exists.
    const match::Objectives& o = c.o ? *c.o : sd;
    EXPECT_EQ(names(objective_minimap_icons(o, c.team)), c.minimap) << c.what;
    EXPECT_EQ(names(objective_waypoints(o, c.team)), c.floating) << c.what;
  }
}

TEST(ObjectiveIcons, FloatingPointsAreRaised) {
  match::Objectives o = search_and_destroy(0);
  o.sites[0].position = {1, 2, 3};
  o.bomb_position = {0, 1, 0};
  // Team 0 attacks and nobody carries the bomb, so the list is site A, site B, bomb. That makes
  // index 2 the bomb, and the size assertion keeps the indexing below within bounds.
  const auto icons = objective_waypoints(o, 0);
  ASSERT_EQ(icons.size(), 3u);
  // A site's icon is lifted by 1.8288 from its position and the bomb's by 0.8128, so the two kinds
  // need separate checks.
  EXPECT_FLOAT_EQ(icons[0].position.y, 2 + 1.8288f);
  EXPECT_FLOAT_EQ(icons[2].position.y, 1 + 0.8128f);
}

TEST(ObjectiveIcons, MapPointsOutsideSitOnTheBorder) {
  struct Case {
    glm::vec2 in, out;
  };
  // The first point lies inside and must come back unchanged. The others equal the input divided
  // by its larger absolute coordinate: {4, 2} / 4 = {1, 0.5} and {-1, 3} / 3 = {-1/3, 1}. Clamping
  // each axis by itself would give {1, 1} for the second point and lose its direction.
  const Case cases[] = {{{0.5f, -0.25f}, {0.5f, -0.25f}}, {{4, 2}, {1, 0.5f}}, {{-1, 3}, {-1.0f / 3, 1}}};
  for (const Case& c : cases) {
    const glm::vec2 got = objective_map_clamp(c.in);
    EXPECT_FLOAT_EQ(got.x, c.out.x);
    EXPECT_FLOAT_EQ(got.y, c.out.y);
  }
}

TEST(ObjectiveTexts, ProgressCases) {
  const eng::Entity me{1, 0}, other{2, 0};
  match::Objectives dom;
  match::Flag f;
  f.position = {10, 0, 0};
  f.capturing = 0;
  f.progress = 0.4f;
  dom.flags = {f};
  match::Objectives sd = search_and_destroy(0);
  // Another player's entry comes first and is further along, so the expected 0.3 proves that the
  // entry is picked by the pawn and not by position or size. The last field tells defusing (true)
  // from planting (false).
  sd.use_progress = {{other, 0.9f, false}, {me, 0.3f, true}};
  match::Objectives hq;
  hq.hq_state = 0;
  // The box ends at x = 1 and y = 2, yet the table expects a hit at x = 1.2, y = 2.9 and a miss at
  // x = 1.3: the test for standing inside uses a box larger than the stored one.
  hq.hq_box_min = {-1, 0, -1};
  hq.hq_box_max = {1, 2, 1};
  hq.hq_progress_team = 1;
  hq.hq_progress = 0.7f;
  // Same progress by team 1, but team 0 now owns the headquarters, which turns the expected text
  // from capturing into destroying.
  match::Objectives hq_held = hq;
  hq_held.hq_owner = 0;

  struct Case {
    const char* what;
    const match::Objectives* o;
    std::uint8_t team;
    glm::vec3 at;
    std::optional<std::string_view> key;
    float progress;
  };
  // Rows without a key expect no progress at all, so their 0 is never compared. The flag stands at
  // x = 10: the rows pin its lower height limit between 0.40 and 0.41 below it, and 14.1 is 4.1
  // away and out of reach.
  const Case cases[] = {
      {"on the flag", &dom, 0, {11, 0.5f, 0}, "MP_CAPTURING_FLAG", 0.4f},
      {"0.40 below the flag", &dom, 0, {10, -0.40f, 0}, "MP_CAPTURING_FLAG", 0.4f},
      {"0.41 below the flag", &dom, 0, {10, -0.41f, 0}, std::nullopt, 0},
      {"outside the radius", &dom, 0, {14.1f, 0, 0}, std::nullopt, 0},
      {"the other team captures", &dom, 1, {10, 0, 0}, std::nullopt, 0},
      {"defusing", &sd, 1, {0, 0, 0}, "MP_DEFUSING_EXPLOSIVE", 0.3f},
      {"neutral headquarters", &hq, 1, {1.2f, 2.9f, 0}, "MP_CAPTURING_HQ", 0.7f},
      {"held headquarters", &hq_held, 1, {0, 0, 0}, "MP_DESTROYING_HQ", 0.7f},
      {"outside the grown box", &hq, 1, {1.3f, 0, 0}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto got = objective_progress(*c.o, me, c.team, c.at);
    // Comparing presence first makes both dereferences below valid: past the continue, got holds a
    // value and therefore the key does too. A mismatch ends the whole test, not just this row.
    ASSERT_EQ(got.has_value(), c.key.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->key, *c.key) << c.what;
    EXPECT_FLOAT_EQ(got->progress, c.progress) << c.what;
  }
}

TEST(ObjectiveTexts, PlantAndDefusePrompts) {
  const eng::Entity me{1, 0};
  match::Objectives carrying = search_and_destroy(0);
  carrying.carrier = me;
  match::Objectives planted = search_and_destroy(0);
  planted.bomb_state = 1;
  planted.planted_site = 0;
  planted.bomb_position = {0, 0, 0};
  struct Case {
    const char* what;
    const match::Objectives* o;
    std::uint8_t team;
    glm::vec3 at;
    ObjectivePrompt want;
  };
  // The reach for defusing is pinned between 1.6 and 1.7 metres from the bomb. The last row stands
  // closer than either and still gets no prompt, since the attacking team is not offered a defuse.
  const Case cases[] = {
      {"carrier on a site", &carrying, 0, {0.5f, 1, 0}, ObjectivePrompt::Plant},
      {"carrier away from the sites", &carrying, 0, {5, 1, 0}, ObjectivePrompt::None},
      {"defender by the bomb", &planted, 1, {1.6f, 0, 0}, ObjectivePrompt::Defuse},
      {"defender too far", &planted, 1, {1.7f, 0, 0}, ObjectivePrompt::None},
      {"attacker by the bomb", &planted, 0, {0.5f, 0, 0}, ObjectivePrompt::None},
  };
  for (const Case& c : cases) EXPECT_EQ(objective_prompt(*c.o, me, c.team, c.at), c.want) << c.what;
}

// The bomb's own step plants on the second site; the HUD, the objective log
// line and the snapshot for the guests all read the site it wrote.
TEST(ObjectiveTexts, APlantOnTheSecondSiteIsThatSiteForTheHudAndTheGuests) {
  const eng::Entity attacker{1, 0};
  match::Objectives o = search_and_destroy(match::kAllies);
  // Moves B's box to x = 9 to 11. The helper gives both sites the same box, and with that the
  // pawn's position could not decide between them; at x = 10 it is inside B alone.
  o.sites[1].trigger_min = {9, 0, -1};
  o.sites[1].trigger_max = {11, 2, 1};
  o.sites[1].position = {10, 0, 0};
  o.carrier = attacker;
  // The core and the output outlive the loop because each step is handed the same ones; only the
  // input is rebuilt per step.
  modes::BombCore core;
  const std::vector<modes::BombPawn> living = {{attacker, match::kAllies, {10, 0, 0}, true, "att"}};
  modes::BombStepOutput out;
  // 0.125 is exact in binary, so the clock adds up without rounding error. The loop ends at the
  // plant, or at 6 seconds if none happens, and the assertion after it then reports the failure
  // instead of the test hanging.
  for (float now = 0.125f; o.bomb_state != 1 && now < 6.0f; now += 0.125f) {
    modes::BombStepInput in;
    in.attacking = match::kAllies;
    in.living = living;
    // The carrier is described to the step only while the record still names one.
    if (o.carrier) in.carrier = {true, true, match::kAllies, {10, 0, 0}};
    in.now = now;
    in.dt = 0.125f;
    modes::bomb_step(o, core, nullptr, in, out);
  }
  // Everything below reads the site that bomb_step stored, so there is no point in going on
  // without a plant.
  ASSERT_EQ(o.bomb_state, 1u);
  ASSERT_EQ(out.logs.back(), "sd: att planted the bomb at B");

  EXPECT_EQ(objective_site_word(o, 0, match::kAxis), std::nullopt) << "the other site drops out";
  EXPECT_EQ(objective_site_word(o, 1, match::kAxis), "defuse");
  EXPECT_EQ(objective_site_word(o, 1, match::kAllies), "defend");
  EXPECT_EQ(objective_prompt(o, eng::Entity{2, 0}, match::kAxis, {10.5f, 0, 0}), ObjectivePrompt::Defuse);
  EXPECT_EQ(netplay::objective_triple(o).site, std::optional<std::uint32_t>('B'));

  match::MatchState match;
  netplay::WorldSource source;
  source.match = &match;
  source.objectives = &o;
  source.pawn_id = [](eng::Entity) -> std::int16_t { return -1; };
  // Encoding and decoding again checks the letter a guest receives, not just the record on the
  // host.
  const netplay::WorldBlock b = netplay::decode_world_state(netplay::encode_world_state(source));
  // The message is evaluated only when the assertion fails, which is exactly when error holds a
  // value to dereference.
  ASSERT_FALSE(b.error) << *b.error;
  ASSERT_TRUE(b.bomb);
  EXPECT_EQ(b.bomb->site, 'B');
}

TEST(ObjectiveTexts, CountdownRoundsUp) {
  struct Case {
    float left;
    const char* want;
  };
  // Rounding up comes before the split into minutes: 59.5 becomes 60 and reads 1:00, never 0:60. A
  // fifth of a second still shows 0:01, and a time already past stays at 0:00.
  const Case cases[] = {{59.5f, "HQ offline in 1:00"}, {61, "HQ offline in 1:01"}, {0.2f, "HQ offline in 0:01"},
                        {-4, "HQ offline in 0:00"}};
  for (const Case& c : cases) EXPECT_EQ(objective_countdown_text("HQ offline in", c.left), c.want);
}

using testing_support::PanelFixture;

TEST(ObjectiveDraw, FloatingIconsSquareOnScreenAndOnlyInFront) {
  // A view of 1280 x 480 is twice as wide as 4:3, so an icon sized without regard to the stretch
  // would come out visibly oblong.
  PanelFixture f(1280, 480);
  match::Objectives o;
  match::Flag ahead, behind;
  ahead.position = {0, 0, -10};
  behind.label = 'B';
  // The eye is at the origin looking along -z, so this flag is behind it. The projection below
  // returns a point for anything, which leaves the viewing direction as the only thing that can
  // drop the icon.
  behind.position = {0, 0, 10};
  o.flags = {ahead, behind};
  auto p = f.painter();
  // A stand-in projection: every point lands at (320, 240) in pixels.
  hud_waypoint_icon(p, o, 0, 1280, 480, {0, 0, 0}, {0, 0, -1},
                    [](glm::vec3) -> std::optional<glm::vec2> { return glm::vec2(320, 240); });
  const auto images = f.images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].image, "waypoint_captureneutral_a");
  // 16 units tall and 16 x (640/480) x (480/1280) = 8 wide in the stretched space: 32 x 16 pixels, square.
  EXPECT_FLOAT_EQ(images[0].w, 16);
  EXPECT_FLOAT_EQ(images[0].h, 16);
  // The icon is centred on the projected point, so its corner lies half of its 16 pixels to the
  // left and above.
  EXPECT_FLOAT_EQ(images[0].x, 320 - 8);
  EXPECT_FLOAT_EQ(images[0].y, 240 - 8);
  EXPECT_FLOAT_EQ(images[0].colour[3], 0.85f);
}

TEST(ObjectiveDraw, TextsByRoundStateAndLife) {
  const eng::Entity me{1, 0};
  struct Case {
    const char* what;
    bool alive, hardcore;
    std::uint8_t result;
    std::vector<std::string> want;
  };
  // The viewer is team 0, so result 0 is a win and 1 a loss. A decided round shows its two lines
  // alone, although overtime and the countdown are set in the record for every row.
  const Case cases[] = {
      {"round won", true, false, 0, {"Round Win!", "Targets destroyed"}},
      {"round lost", true, false, 1, {"Round Loss", "Targets destroyed"}},
      {"alive by the planted bomb", true, false, match::kNone,
       {"Sudden Death", "HQ offline in 1:01", "Hold E to defuse the explosives"}},
      {"hardcore: no prompt", true, true, match::kNone, {"Sudden Death", "HQ offline in 1:01"}},
      {"dead: texts and countdown only", false, false, match::kNone, {"Sudden Death", "HQ offline in 1:01"}},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    match::Objectives o = search_and_destroy(0);
    o.bomb_state = 1;
    o.planted_site = 0;
    o.overtime = true;
    o.hq_state = 1;
    // Drawn at time 100, this leaves 61 seconds, hence 1:01.
    o.hq_offline_at = 161;
    // Puts the headquarters far from the viewer at x = 0.5, so no capture progress takes the place
    // of the prompt.
    o.hq_box_min = o.hq_box_max = {100, 100, 100};
    o.result_team = c.result;
    o.result_key = "MP_TARGETS_DESTROYED";
    o.result_text = "Targets destroyed";
    auto p = f.painter();
    hud_objective_text(p, o, me, 0, {0.5f, 0, 0}, c.alive, "E", c.hardcore, 100);
    // Team 0 attacked: the defenders (team 1) may defuse; view as team 1 for the prompt.
    if (c.result == match::kNone && c.alive) {
      // Drops the texts of the first drawing, so that only those of the second view are compared.
      f.items.clear();
      auto q = f.painter();
      hud_objective_text(q, o, me, 1, {0.5f, 0, 0}, c.alive, "E", c.hardcore, 100);
    }
    EXPECT_EQ(f.text_strings(), c.want) << c.what;
  }
}

TEST(ObjectiveDraw, ProgressBarAndBriefcase) {
  PanelFixture f;
  const eng::Entity me{1, 0};
  match::Objectives o = search_and_destroy(0);
  o.carrier = me;
  // The entry belongs to the viewer and is a plant at one quarter.
  o.use_progress = {{me, 0.25f, false}};
  auto p = f.painter();
  hud_objective_text(p, o, me, 0, {0.5f, 1, 0}, true, "E", false, 0);
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"Planting Explosive..."}));
  const auto whites = f.images_named("white");
  // Two white rectangles make up the bar, and the second is the filled part.
  ASSERT_EQ(whites.size(), 2u);
  EXPECT_FLOAT_EQ(whites[1].w, 30);  // a quarter of 120
  EXPECT_TRUE(f.images_named("hud_suitcase_bomb").empty());  // progress ends the texts

  PanelFixture g;
  // Same carrier on the same site, now without progress: the hold prompt and the briefcase appear,
  // which shows that the progress alone held them back above.
  o.use_progress.clear();
  auto q = g.painter();
  hud_objective_text(q, o, me, 0, {0.5f, 1, 0}, true, "E", false, 0);
  EXPECT_EQ(g.images_named("hud_suitcase_bomb").size(), 1u);
  EXPECT_EQ(g.text_strings(), (std::vector<std::string>{"Hold E to plant the explosives"}));
}

}  // namespace
}  // namespace ui::hud
