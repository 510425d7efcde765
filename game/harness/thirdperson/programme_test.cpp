// The animation test's programme, spot choice, turn shaping and report texts.
#include "game/harness/thirdperson/programme.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace harness::thirdperson {
namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

// The table has no gap or overlap, so a programme time belongs to one row at most. The end
// constant is written by hand beside the table: the last row gives 17.0 + 1.2 = 18.2, and a change
// to any row's length must move both.
TEST(AnimTestProgramme, RowsByTime) {
  EXPECT_NEAR(STEPS.back().start + STEPS.back().seconds, kProgrammeEnd, 1e-5f);
  for (std::size_t i = 1; i < STEPS.size(); ++i)
    EXPECT_NEAR(STEPS[i].start, STEPS[i - 1].start + STEPS[i - 1].seconds, 1e-5f) << i;
  struct Case {
    float t;
    std::size_t drive;
    std::optional<std::size_t> measure;
  };
  // A row owns its start and not its end: 0.99 s is still row 0, 1.0 s is row 1. Outside the
  // programme the two functions differ: at 18.2 s the last row still drives the actor, but nothing
  // is measured.
  const Case cases[] = {{-1.0f, 0, std::nullopt}, {0.0f, 0, 0},  {0.99f, 0, 0},  {1.0f, 1, 1},
                        {9.9f, 7, 7},             {18.19f, 12, 12}, {18.2f, 12, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(drive_step(c.t), c.drive) << c.t;
    EXPECT_EQ(measure_step(c.t), c.measure) << c.t;
  }
}

// The extra turn of "turn" rises to 100 degrees and falls back to 0 within its row, passing 50 at
// 0.3 s and again at 1.3 s. "about face" passes 90 degrees after 0.36 s and is at 180 after 0.9 s.
// Row 2 has no turn, so it adds nothing.
TEST(AnimTestProgramme, TurnShaping) {
  struct Case {
    std::size_t row;
    float t, degrees;
  };
  // "turn" starts at 6.6 s for 2 s; "about face" at 8.6 s for 1.2 s.
  const Case cases[] = {{5, 6.6f, 0.0f},  {5, 6.9f, 50.0f}, {5, 7.4f, 100.0f}, {5, 7.9f, 50.0f},
                        {5, 8.4f, 0.0f},  {6, 8.6f, 0.0f},  {6, 8.96f, 90.0f}, {6, 9.5f, 180.0f},
                        {2, 3.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(turn_extra_degrees(c.row, c.t), c.degrees, 0.01f) << c.row << " " << c.t;
  // The view turns the short way, capped per frame.
  EXPECT_NEAR(yaw_toward(170.0f * kDeg, -170.0f * kDeg, 5.0f * kDeg), 175.0f * kDeg, 1e-5f);
  // A target nearer than the cap is reached exactly, not overshot: 2 degrees, not 9.
  EXPECT_NEAR(yaw_toward(0.0f, 2.0f * kDeg, 9.0f * kDeg), 2.0f * kDeg, 1e-6f);
}

TEST(AnimTestProgramme, SpotFromTheVariable) {
  // Spaces, tabs, a piece that is no number and a fifth number all leave the same four values.
  for (const char* text : {"100,200,50,90", " 100 , 200,50 ,\t90 ", "100,200,x,50,90", "100,200,50,90,7"}) {
    const auto s = parse_spot(text);
    ASSERT_TRUE(s) << text;
    // 100 inches x 0.0254 is 2.54 m. The outside z of 50 becomes the engine's y, 1.27 m, and the
    // outside y of 200 becomes -z, -5.08 m.
    EXPECT_NEAR(s->position.x, 2.54f, 1e-5f) << text;
    EXPECT_NEAR(s->position.y, 1.27f, 1e-5f) << text;
    EXPECT_NEAR(s->position.z, -5.08f, 1e-5f) << text;
    EXPECT_NEAR(s->heading, 90.0f * kDeg, 1e-6f) << text;
  }
  EXPECT_FALSE(parse_spot("100,200,50"));
  EXPECT_FALSE(parse_spot(""));
}

// A flat floor at y = 0 (a ledge of `ledge_height` from z <= ledge_z on),
// optionally a wall across -z at z = wall_z; with `corridor`, every
// horizontal ray but one straight along -z hits a side wall at 1 m.
struct Yard {
  float ledge_z = -1000.0f, ledge_height = 0.0f;
  std::optional<float> wall_z;
  bool corridor = false;
  // The ledge lies towards -z, and its edge belongs to it.
  float ground(glm::vec3 p) const { return p.z <= ledge_z ? ledge_height : 0.0f; }
  std::optional<float> operator()(glm::vec3 o, glm::vec3 d, float max) const {
    // A steep downward ray counts as vertical, so its hit distance is the height above the ground:
    // from 1 m up over a 0.35 m ledge it is 0.65 m. An origin below the ground hits nothing.
    if (d.y < -0.5f) {
      const float dist = o.y - ground(o);
      if (dist >= 0.0f && dist <= max) return dist;
      return std::nullopt;
    }
    // The side walls leave heading 0 as the only one with room. The small tolerance on x absorbs
    // rounding of the direction, and the test on z catches the ray straight back, whose x is also
    // near 0.
    if (corridor && (std::fabs(d.x) > 1e-3f || d.z > 0.0f)) return 1.0f <= max ? std::optional<float>(1.0f) : std::nullopt;
    std::optional<float> best;
    // Only rays towards -z can meet the riser or the wall, and the bound keeps the divisions below
    // away from zero.
    if (d.z < -1e-4f) {
      // The ledge's riser faces +z; rays below its top hit it.
      const float t = (o.z - ledge_z) / -d.z;
      if (o.y < ledge_height && t >= 0.0f && t <= max) best = t;
      if (wall_z) {
        const float tw = (o.z - *wall_z) / -d.z;
        if (tw >= 0.0f && tw <= max && (!best || tw < *best)) best = tw;
      }
    }
    return best;
  }
};

TEST(AnimTestSpot, OpenFieldTakesTheLastHeadingOfTheLastCandidate) {
  const Yard yard;
  const glm::vec3 cands[] = {{0, 0, 0}, {10, 0, 0}};
  const SpotChoice c = search_spot(cands, yard);
  EXPECT_FLOAT_EQ(c.room, 45.0f);
  EXPECT_EQ(c.spot.position, glm::vec3(10, 0, 0));
  // With every heading at the 45 m limit the tie rule decides: index 15 of 16, or 337.5 degrees.
  EXPECT_NEAR(c.spot.heading, 15 * 22.5f * kDeg, 1e-5f);
}

TEST(AnimTestSpot, WalkableCheckStopsAtStepsAndObstacles) {
  struct Case {
    const char* what;
    float ledge_z, ledge_height;
    std::optional<float> wall_z;
    float room;
  };
  // The expected room is where the walk stops, not where the obstacle stands: the step at 5.5 m
  // gives 6 m, and the wall at 12 m gives 12 - 4 = 8 m.
  const Case cases[] = {
      {"a step up of 0.35 m at 5.5 m", -5.5f, 0.35f, std::nullopt, 6.0f},
      {"a step up of 0.2 m is walkable", -5.5f, 0.2f, std::nullopt, 45.0f},
      {"a wall at 12 m is within 4 m from 8 m on", -1000.0f, 0.0f, -12.0f, 8.0f},
  };
  for (const Case& c : cases) {
    Yard yard;
    yard.ledge_z = c.ledge_z, yard.ledge_height = c.ledge_height, yard.wall_z = c.wall_z, yard.corridor = true;
    const glm::vec3 one[] = {{0, 0, 0}};
    const SpotChoice s = search_spot(one, yard);
    EXPECT_FLOAT_EQ(s.room, c.room) << c.what;
    EXPECT_FLOAT_EQ(s.spot.heading, 0.0f) << c.what;
  }
  Yard wall;
  wall.wall_z = -12.0f;
  // The same wall gives the full 12 m here, as the walkable check is not part of room_ahead.
  EXPECT_FLOAT_EQ(room_ahead({0, 0, 0}, 0.0f, wall), 12.0f);
}

TEST(AnimTestReport, SummaryAndCsvRows) {
  EXPECT_EQ(slide_median({}), 0.0f);
  EXPECT_EQ(slide_median({5, 1, 3, 2}), 3.0f);  // index count / 2 of the sorted list
  EXPECT_EQ(pop_p90({}), 0.0f);
  std::vector<float> ten{10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
  EXPECT_EQ(pop_p90(ten), 9.0f);  // index round(9 x 0.9) = 8
  // The median of two slides is the upper one, 4.0. For three pops the index is round(2 x 0.9) =
  // 2, so the p90 equals the maximum.
  EXPECT_EQ(step_summary("walk", {4.0f, 2.0f}, {100.0f, 1600.0f, 2000.0f}, 96),
            "tpanim walk           slide p50   4.0 u/s  pops p90  2000 max  2000 deg/s, 2 over 1500 (96 frames)");
  CsvTail tail;
  tail.speed = 95.4f;
  tail.clip_time = 0.25f;
  tail.pelvis = {1.25f, 0, -2.0f};
  tail.root_scale = -1.0f;
  // The feet text brings its own leading comma. The pelvis shows only its x and z, and each of the
  // three vectors fills two columns.
  EXPECT_EQ(csv_row(1.5f, "walk", ",0.5,12", tail), "1.500,walk,0.5,12,95,0.250,1.2,-2.0,0.0,0.0,0.0,0.0,-1.00\n");
  EXPECT_EQ(csv_row(-0.2f, "", "", CsvTail{}), "-0.200,,0,0.000,0.0,0.0,0.0,0.0,0.0,0.0,1.00\n");
}

}  // namespace
}  // namespace harness::thirdperson
