/*
 * Tests which spawn point is chosen in a given situation, where a pawn goes when the map has none,
 * the text of the diagnostic line and the threat of an airstrike. The table test starts each case
 * from the neutral request of request(), lets the case's setup change it, and has choices() run it
 * over 64 fixed seeds. The x positions that come back are compared with the set the case allows,
 * so x is what identifies a point there. Later tests look at single choices in full, and one plays
 * a free-for-all of eight on the sample map.
 */
#include "game/combat/spawn.hpp"

#include "engine/core/log.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/reader.hpp"
#include "game/content/map_entities.hpp"
#include "game/world/brush_models.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace combat {
namespace {

// Points lie on the plane y = 0. Results in the table test are sets of x, so two points of one
// case with the same x could not be told apart.
SpawnPoint pt(float x, float z, SpawnKind kind, float yaw = 0.0f) { return {{x, 0.0f, z}, yaw, kind}; }

SpawnRequest request(Team team, std::uint8_t mode) {
  SpawnRequest r;
  r.team = team;
  // With 0 here, team 0 attacks in search and destroy; a case that wants it to defend sets 1.
  r.mode = mode;
  r.attacking_side = 0;
  // Both callbacks describe a calm map, with no danger and nobody in sight, so a case has to
  // replace only the one it is about.
  r.danger = [](glm::vec3) { return 0.0f; };
  r.visible = [](glm::vec3, glm::vec3) { return false; };
  return r;
}

// Every choice over many seeds, as x positions.
std::set<float> choices(const std::vector<SpawnPoint>& points, const SpawnRequest& r) {
  std::set<float> out;
  for (std::uint32_t seed = 1; seed <= 64; ++seed) {
    // The generator is seeded anew for each choice, so one seed's result does not depend on the
    // choices before it.
    std::mt19937 rng(seed);
    auto p = choose_spawn_point(points, r, rng);
    EXPECT_TRUE(p.has_value());
    // The expectation above does not stop the test, so an empty choice must not be dereferenced
    // here.
    if (p) out.insert(p->position.x);
  }
  return out;
}

TEST(ChooseSpawnPoint, SituationsPickTheRightPoints) {
  using K = SpawnKind;
  struct Case {
    std::string what;
    std::vector<SpawnPoint> points;
    std::function<void(SpawnRequest&)> setup;
    Team team;
    std::uint8_t mode;
    std::set<float> allowed;  // x positions that may be chosen
    bool every_allowed_seen;  // a random choice reaches all of them
  };
  // Positions are in metres while the rules are named in inches. 40 in is 1.016 m: the pawn at x =
  // 1.016 blocks point 0, and the one at 11.0161 is 1.0161 m from point 10 and leaves it free. 250
  // in is 6.35 m: the grenade at x = 3 reaches point 0 but not point 50.
  const std::vector<Case> cases = {
      {"free-for-all alone is uniform over the free deathmatch points",
       {pt(0, 0, K::Dm), pt(10, 0, K::Dm), pt(20, 0, K::Tdm), pt(30, 0, K::Dm)},
       [](SpawnRequest& r) { r.occupied = {{30.5f, 0, 0}}; }, Team::Allies, 1, {0, 10}, true},
      {"team deathmatch without war points uses deathmatch points",
       {pt(0, 0, K::Dm), pt(10, 0, K::AlliesStart), pt(20, 0, K::Dm)}, nullptr, Team::Allies, 0, {0, 20}, true},
      {"war points are preferred when the map has them",
       {pt(0, 0, K::Dm), pt(10, 0, K::Tdm)}, nullptr, Team::Allies, 0, {10}, true},
      {"a pawn exactly 40 inches away blocks, a hair further does not",
       {pt(0, 0, K::Tdm), pt(10, 0, K::Tdm)}, [](SpawnRequest& r) { r.occupied = {{1.016f, 0, 0}, {11.0161f, 0, 0}}; },
       Team::Allies, 0, {10}, true},
      {"far from enemies and near teammates",
       {pt(0, 0, K::Tdm), pt(50, 0, K::Tdm)},
       [](SpawnRequest& r) {
         // Both distances favour point 0: the enemy is 60 m from it and 10 m from point 50, the
         // teammate 10 m from it and 60 m from point 50.
         r.enemies = {{{60, 0, 0}, {0, 0, -1}}};
         r.teammates = {{-10, 0, 0}};
       },
       Team::Allies, 0, {0}, true},
      {"a watched point loses to an unwatched one",
       {pt(0, 0, K::Tdm), pt(50, 0, K::Tdm)},
       [](SpawnRequest& r) {
         // Point 0 is farther from the enemy but in its sight.
         r.enemies = {{{100, 0, 0}, {-1, 0, 0}}};
         // Only the line from the enemy at x = 100 to point 0 is open. Point 50 is hidden, so it
         // wins at 50 m although point 0 is 100 m away.
         r.visible = [](glm::vec3 from, glm::vec3 to) { return from.x == 100 && to.x < 10; };
       },
       Team::Allies, 0, {50}, true},
      {"an enemy behind the point looking away does not see it",
       {pt(0, 0, K::Tdm, 0.0f), pt(50, 0, K::Tdm, 3.14159265f)},
       [](SpawnRequest& r) {
         // Behind point 0 (facing -z) and looking away from it; in front of
         // point 50 (facing +z), which is farther and would otherwise win.
         r.enemies = {{{10, 0, 30}, {0, 0, 1}}};
         // With every line of sight open, only the directions can settle this case. Both points
         // lie at a lower z than the enemy, which looks along +z and so at neither; what differs
         // is that point 50 faces it. Distance alone, about 31.6 m to point 0 and 50 m to point
         // 50, would favour point 50.
         r.visible = [](glm::vec3, glm::vec3) { return true; };
       },
       Team::Allies, 0, {0}, true},
      {"a live grenade within 250 inches keeps pawns off",
       {pt(0, 0, K::Tdm), pt(50, 0, K::Tdm)}, [](SpawnRequest& r) { r.grenades = {{3, 0, 0}}; }, Team::Allies, 0,
       {50}, true},
      {"the previous point is taken again only if everything else is far worse",
       {pt(0, 0, K::Tdm), pt(50, 0, K::Tdm)}, [](SpawnRequest& r) { r.last_point = glm::vec3(50, 0, 0); },
       Team::Allies, 0, {0}, true},
      {"airstrike danger counts against a point",
       {pt(0, 0, K::Tdm), pt(50, 0, K::Tdm)},
       [](SpawnRequest& r) { r.danger = [](glm::vec3 p) { return p.x < 1 ? 0.5f : 0.0f; }; }, Team::Allies, 0, {50},
       true},
      {"domination points near the team's own flag win",
       {pt(0, 0, K::Dom), pt(50, 0, K::Dom), pt(100, 0, K::Tdm)},
       [](SpawnRequest& r) { r.flags = {{{55, 0, 0}, 1.0f}, {{-5, 0, 0}, -1.0f}}; }, Team::Allies, 2, {50}, true},
      {"search and destroy, side flag 1: team 0 defends",
       {pt(0, 0, K::SdAttacker), pt(10, 0, K::SdDefender), pt(20, 0, K::Tdm)},
       [](SpawnRequest& r) { r.attacking_side = 1; }, Team::Allies, 3, {10}, true},
      {"search and destroy, side flag 1: team 1 attacks",
       {pt(0, 0, K::SdAttacker), pt(10, 0, K::SdDefender), pt(20, 0, K::Tdm)},
       [](SpawnRequest& r) { r.attacking_side = 1; }, Team::Axis, 3, {0}, true},
      {"search and destroy, any other flag: team 0 attacks",
       {pt(0, 0, K::SdAttacker), pt(10, 0, K::SdDefender)}, nullptr, Team::Allies, 3, {0}, true},
      {"search and destroy with its points taken falls to the general rule",
       {pt(0, 0, K::SdAttacker), pt(10, 0, K::SdDefender), pt(20, 0, K::Tdm)},
       [](SpawnRequest& r) { r.occupied = {{0, 0, 0}}; }, Team::Allies, 3, {20}, true},
      {"start points of the team at the start",
       {pt(0, 0, K::AlliesStart), pt(10, 0, K::AxisStart), pt(20, 0, K::AlliesStart), pt(30, 0, K::Tdm)},
       [](SpawnRequest& r) { r.start = true; }, Team::Allies, 0, {0, 20}, true},
      {"sabotage start points of the axis",
       {pt(0, 0, K::SabAllies), pt(10, 0, K::SabAxisStart), pt(20, 0, K::AxisStart)},
       [](SpawnRequest& r) { r.start = true; }, Team::Axis, 5, {10}, true},
      {"free-for-all ignores start points",
       {pt(0, 0, K::AlliesStart), pt(10, 0, K::Dm)}, [](SpawnRequest& r) { r.start = true; }, Team::Allies, 1, {10},
       true},
      {"blocked start points give the free war point nearest their centre",
       {pt(0, 0, K::AlliesStart, 1.0f), pt(4, 0, K::AlliesStart, 2.0f), pt(-30, 0, K::Tdm), pt(4.5f, 0, K::Tdm),
        pt(5.5f, 0, K::Tdm), pt(6, 0, K::Dm), pt(2, 0, K::Dom)},
       [](SpawnRequest& r) {
         r.start = true;
         // Both start points are taken and their centre is x = 2. The point at 4.5 is 0.5 m from a
         // pawn and so blocked; 5.5 is free and 3.5 m from the centre, ahead of 6 (4 m) and -30
         // (32 m). The domination point at 2 lies on the centre itself, yet is no candidate in
         // this mode.
         r.occupied = {{0, 0, 0}, {4, 0, 0}};
       },
       Team::Allies, 0, {5.5f}, true},
      {"a team without start points of its kind goes on to the general rule",
       {pt(0, 0, K::AxisStart), pt(10, 0, K::Tdm)}, [](SpawnRequest& r) { r.start = true; }, Team::Allies, 0, {10},
       true},
      {"no free eligible point: any point of the list",
       {pt(0, 0, K::Tdm), pt(10, 0, K::AxisStart)}, [](SpawnRequest& r) { r.occupied = {{0, 0, 0}}; }, Team::Allies,
       0, {0, 10}, true},
      {"domination mode on a map without domination points uses war points",
       {pt(0, 0, K::Tdm), pt(10, 0, K::Dm)}, nullptr, Team::Axis, 2, {0}, true},
  };
  for (const Case& c : cases) {
    SpawnRequest r = request(c.team, c.mode);
    // Cases that need nothing beyond the neutral request pass nullptr, and calling an empty
    // std::function would throw.
    if (c.setup) c.setup(r);
    const std::set<float> got = choices(c.points, r);
    // Names each stray x by itself, which the comparison of whole sets below does not.
    for (float x : got) EXPECT_TRUE(c.allowed.contains(x)) << c.what << ": chose x = " << x;
    if (c.every_allowed_seen) {
      // Equality also fails when an allowed point never came up in the 64 seeds, which the loop
      // above cannot notice.
      EXPECT_EQ(got, c.allowed) << c.what;
    }
  }
}

// The start points at 0 and 4 are taken, so the free point nearest their centre (x = 2) is used:
// the deathmatch point at 2.5, not the war point at -30. The result keeps that point's position
// and kind but carries the yaw 1.25 of the start point at 0, not its own 0.5.
TEST(ChooseSpawnPoint, BlockedStartPointsLendTheirYaw) {
  const std::vector<SpawnPoint> points = {pt(-30, 0, SpawnKind::Tdm, 3.0f), pt(0, 0, SpawnKind::AxisStart, 1.25f),
                                          pt(4, 0, SpawnKind::AxisStart, 2.0f), pt(2.5f, 0, SpawnKind::Dm, 0.5f)};
  SpawnRequest r = request(Team::Axis, 0);
  r.start = true;
  r.occupied = {{0, 0, 0}, {4, 0, 0}};
  std::mt19937 rng(3);
  const auto p = choose_spawn_point(points, r, rng);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->position, glm::vec3(2.5f, 0, 0));
  EXPECT_EQ(p->kind, SpawnKind::Dm);
  EXPECT_EQ(p->yaw, 1.25f);
}

TEST(ChooseSpawnPoint, AMapWithoutPointsSpawnsAtTheOrigin) {
  std::mt19937 rng(1);
  const auto p = choose_spawn_point({}, request(Team::Allies, 0), rng);
  // An empty list is the case that gives no point at all; when points exist but none is free, the
  // table test expects one of them all the same.
  EXPECT_FALSE(p);
  const std::string warning = "spawn: the map has no spawn points; the pawn enters at the map's origin";
  {
    // This capture ends with the block, so its warning cannot be found by the second capture
    // below.
    eng::log::Capture log;
    EXPECT_EQ(spawn_place(p), (SpawnPlace{0, 0, 0, 0}));
    EXPECT_TRUE(log.contains(warning));
  }
  eng::log::Capture log;
  // A real point passes through unchanged as x, y, z and yaw, and without the warning.
  EXPECT_EQ(spawn_place(pt(1, 2, SpawnKind::Dm, 0.5f)), (SpawnPlace{1, 0, 2, 0.5f}));
  EXPECT_FALSE(log.contains(warning));
}

TEST(ChooseSpawnPoint, FirstSpawnRequestAsksForStartPoints) {
  const SpawnRequest r = first_spawn_request(Team::Axis, 0, 0, {{1, 2, 3}});
  EXPECT_TRUE(r.start);
  EXPECT_EQ(r.team, Team::Axis);
  EXPECT_EQ(r.occupied.size(), 1u);
  // The request must come with both callbacks ready to call, answering as on a calm map.
  EXPECT_EQ(r.danger(glm::vec3(0)), 0.0f);
  EXPECT_FALSE(r.visible(glm::vec3(0), glm::vec3(1)));
}

// The sample map's spawn points, in map-entity order.
std::vector<SpawnPoint> sample_map_points() {
  std::vector<SpawnPoint> out;
  auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
  // A zone that cannot be read gives an empty list, which the free-for-all test rejects before it
  // chooses anything.
  if (!zone) return out;
  for (const auto& ent : world::map_entities(*zone))
    if (auto p = content::spawn_point_from_entity(ent)) out.push_back(*p);
  return out;
}

// A free-for-all of eight on the sample map: every first spawn and every
// respawn while the seven others stand on their points is a free-for-all
// point, never a team or start point.
TEST(ChooseSpawnPoint, FreeForAllOnTheSampleMapUsesItsOwnPoints) {
  const std::vector<SpawnPoint> points = sample_map_points();
  ASSERT_FALSE(points.empty());
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    std::mt19937 rng(seed);
    std::vector<glm::vec3> taken;
    for (int k = 0; k < 8; ++k) {
      // Each pawn gets the positions of those before it as occupied, so the eight spawn one after
      // another.
      SpawnRequest r = first_spawn_request(k % 2 ? Team::Axis : Team::Allies, 0, 0, taken);
      // Only the mode is replaced. The request still asks for start points, which free-for-all has
      // to ignore.
      r.mode = kModeFreeForAll;
      const auto p = choose_spawn_point(points, r, rng);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->kind, SpawnKind::Dm) << "pawn " << k << " seed " << seed;
      taken.push_back(p->position);
    }
    for (std::size_t k = 0; k < taken.size(); ++k) {
      // This request leaves `start` alone, so respawns are tested without asking for start points.
      SpawnRequest r = request(Team::Allies, kModeFreeForAll);
      for (std::size_t j = 0; j < taken.size(); ++j)
        if (j != k) {
          r.occupied.push_back(taken[j]);
          // The seven others count both as bodies that block a point and as enemies to keep away
          // from, since in free-for-all everyone is an enemy.
          r.enemies.push_back({taken[j], glm::vec3(0, 0, -1)});
        }
      const auto p = choose_spawn_point(points, r, rng);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->kind, SpawnKind::Dm) << "respawn " << k << " seed " << seed;
    }
  }
}

TEST(SpawnDiagnostic, LineText) {
  // The nearest teammate is left unset at first, so the first line prints the field's default, the
  // largest float.
  SpawnDiagnostic d;
  d.name = "Bot 3";
  d.team = Team::Axis;
  // 100 in east, 25.4 in up, 200 in north of the outside game's axes.
  d.point = {{2.54f, 0.64516f, -5.08f}, 0.0f, SpawnKind::Tdm};
  d.nearest_enemy = 512.5f;
  d.seen_by = 2;
  d.used = 1;
  // The position is given in whole inches, so 25.4 shows as 25, while distances keep their
  // fraction (512.5u) and drop it when there is none (40u).
  EXPECT_EQ(spawn_diagnostic_line(d),
            "spawn: Bot 3 Axis Tdm at [100, 200, 25] nearest enemy 512.5u, nearest teammate 3.4028235e38u, "
            "seen by 2, used 1x in 10 s");
  d.team = Team::Allies;
  d.point.kind = SpawnKind::SabAlliesStart;
  d.nearest_teammate = 40.0f;
  d.grace = true;
  EXPECT_EQ(spawn_diagnostic_line(d),
            "spawn: Bot 3 Allies SabAlliesStart at [100, 200, 25] nearest enemy 512.5u, nearest teammate 40u, "
            "seen by 2, used 1x in 10 s (grace period)");
}

TEST(AirstrikeThreat, TimesAndPlaces) {
  const float in = 0.0254f;
  // The run starts at the origin at time 10 and heads along -z, so the times in the cases below
  // are 10 s more than the time into the run.
  const StrikeRun run{{0, 0, 0}, {0, 0, -1}, 10.0f};
  // The threat is centred 675 in along the run. The second point is 400 in to the side of that
  // centre, where a third of the threat is left.
  const glm::vec3 ahead(0, 0, -675 * in), aside(400 * in, 0, -675 * in);
  struct Case {
    float now;
    glm::vec3 point;
    float want;
  };
  const Case cases[] = {
      {11.9f, ahead, 0},       // 1.9 s into the run: not yet
      {12.0f, ahead, 1},       // 2 s: counted
      {20.5f, ahead, 0},       // 10.5 s: over
      {15.0f, aside, 1.0f / 3},
      {15.0f, {0, 0, -675 * in - 1800 * in}, 1},  // along the run counts a sixth: 300 in
      {15.0f, ahead + glm::vec3(0, 400 * in, 0), 1.0f / 3},  // 400 in above the centre
  };
  for (const Case& c : cases) EXPECT_NEAR(airstrike_threat_at({&run, 1}, c.point, c.now), c.want, 1e-3f) << c.now;
}

}  // namespace
}  // namespace combat
