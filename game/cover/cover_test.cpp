/*
 * Builds small collision worlds out of boxes and checks against them the cover probes, the
 * per-pawn cover step, the shoulder camera and the bots' cover queries. Yard supplies the floor
 * and walls; Pawn plays the part of an entity by holding the step's components and applying its
 * StepChanges between calls. Expected spots come from a wall's face plus kStandOff, and yaw 0
 * looks along -z. The clock is fed by hand, so the time passed as now and the sum of the dt steps
 * need not agree.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"
#include "game/cover/bots.hpp"
#include "game/cover/camera.hpp"
#include "game/cover/probes.hpp"
#include "game/cover/step.hpp"

namespace cover {
namespace {
namespace ph = eng::physics;

// A floor with its top at y = 0 and boxes placed on the cover layer.
struct Yard {
  ph::CollisionWorld world;
  // Index of the next body's entity. It counts up from 1, so a body added by hand, such as the
  // leaning wall's 99, needs an index box() has not reached.
  std::uint32_t next = 1;
  Yard() { box({-60, -1, -60}, {60, 0, 60}); }
  // Takes opposite corners, lo below hi on each axis, and turns them into half extents about a
  // centre: the floor becomes (60, 0.5, 60) at (0, -0.5, 0). A failed add marks the test as failed
  // but returns from box() alone.
  void box(glm::vec3 lo, glm::vec3 hi) {
    ph::BodyDesc d;
    d.shape = ph::Shape::box((hi - lo) * 0.5f);
    d.pose.position = (hi + lo) * 0.5f;
    d.layers = {kCoverMask, 0};
    ASSERT_TRUE(world.add(eng::Entity{next++, 0}, d).has_value());
  }
  // A wall across x in [x0, x1] whose face towards +z is at z = face.
  void wall_z(float x0, float x1, float face, float bottom, float top) { box({x0, bottom, face - 0.3f}, {x1, top, face}); }
};

// Distance from a wall's face to a pawn in cover: a face at z = -0.8 puts the spot at about z =
// -0.39.
constexpr float kStandOff = 16 * kInch;

TEST(FindCoverSpot, WhichWallsCountAsCover) {
  struct Case {
    const char* name;
    float bottom, top;
    float face;  // z of the wall's face, the pawn stands at the origin
    bool found;
    bool high;
  };
  // The two inch-sized cases belong together: a wall ending at 30 in is refused while one hanging
  // from 20 in to 50 in counts, so the top's height matters and contact with the floor does not.
  const Case cases[] = {
      {"standing wall", 0.0f, 2.5f, -0.8f, true, true},
      {"waist-high wall", 0.0f, 1.1f, -0.8f, true, false},
      {"wall only 30 in high", 0.0f, 30 * kInch, -0.8f, false, false},
      {"wall from 20 in to 50 in", 20 * kInch, 50 * kInch, -0.8f, true, false},
      {"wall beyond reach", 0.0f, 2.5f, -1.3f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    y.wall_z(-3, 3, c.face, c.bottom, c.top);
    auto spot = find_cover_spot(y.world, glm::vec3(0), glm::vec3(0, 0, -1), 16);
    // A mismatch ends the whole test here, before spot is dereferenced below; SCOPED_TRACE names
    // the case that failed.
    ASSERT_EQ(spot.has_value(), c.found);
    if (!spot) continue;
    EXPECT_EQ(spot->high, c.high);
    // The normal points from the wall back to the pawn, so a wall towards -z has a normal of +z.
    EXPECT_NEAR(spot->normal.z, 1.0f, 1e-4f);
    EXPECT_NEAR(spot->pos.z, c.face + kStandOff, 1e-3f);
    EXPECT_NEAR(spot->pos.x, 0.0f, 1e-3f);
    EXPECT_EQ(spot->pos.y, 0.0f);
  }
}

TEST(FindCoverSpot, OpenFieldHasNoneAndAWallBehindStillCounts) {
  Yard open;
  EXPECT_FALSE(find_cover_spot(open.world, glm::vec3(0), glm::vec3(0, 0, -1), 16));
  Yard y;
  y.wall_z(-3, 3, -0.8f, 0, 2.5f);
  // Facing away from the wall (+z) still finds it.
  auto spot = find_cover_spot(y.world, glm::vec3(0), glm::vec3(0, 0, 1), 16);
  ASSERT_TRUE(spot);
  EXPECT_NEAR(spot->pos.z, -0.8f + kStandOff, 1e-3f);
}

TEST(FindCoverSpot, LeaningWallIsNeverCover) {
  Yard y;
  ph::BodyDesc d;
  d.shape = ph::Shape::box({3, 2, 0.15f});
  // At y = 1 the tilted face is only about 0.37 m from the pawn, nearer than walls that do count,
  // so the slope is what rules it out and not the distance.
  d.pose.position = {0, 0, -1.0f};
  d.pose.rotation = glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0));  // face normal's y part 0.42
  d.layers = {kCoverMask, 0};
  ASSERT_TRUE(y.world.add(eng::Entity{99, 0}, d).has_value());
  EXPECT_FALSE(find_cover_spot(y.world, glm::vec3(0), glm::vec3(0, 0, -1), 16));
}

TEST(FindCoverSpot, FacingThenNearnessDecide) {
  Yard y;
  y.wall_z(-3, 3, -1.0f, 0, 2.5f);  // ahead, farther
  // This wall's near face looks towards -z, so the sign of normal.z tells which of the two walls
  // was chosen.
  y.box({-3, 0, 0.6f}, {3, 2.5f, 0.9f});  // behind, nearer
  // Facing the far wall: facing wins over the 0.4 m difference.
  auto ahead = find_cover_spot(y.world, glm::vec3(0), glm::vec3(0, 0, -1), 16);
  ASSERT_TRUE(ahead);
  EXPECT_GT(ahead->normal.z, 0.9f);
  // No facing: the nearer wall wins.
  auto nearest = find_cover_spot(y.world, glm::vec3(0), glm::vec3(0), 16);
  ASSERT_TRUE(nearest);
  EXPECT_LT(nearest->normal.z, -0.9f);
}

TEST(FindDashSpot, DistanceLimitsAndFloorHits) {
  struct Case {
    const char* name;
    float face;
    float pitch;
    bool found;
  };
  // The near case sets the face one stand-off beyond 1.5 m, so the spot itself would lie 1.5 m
  // from the pawn. Looking down by 1.2 rad from an eye at 1.5 m, the view line meets the floor
  // about 0.58 m ahead, well before the wall.
  const Case cases[] = {
      {"wall 6 m ahead", -6.0f, 0.0f, true},
      {"wall 1.5 m ahead is too near", -1.5f - kStandOff, 0.0f, false},
      {"looking at the floor", -6.0f, -1.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    y.wall_z(-3, 3, c.face, 0, 2.5f);
    const glm::quat view = glm::angleAxis(c.pitch, glm::vec3(1, 0, 0));
    auto spot = find_dash_spot(y.world, view, glm::vec3(0, 1.5f, 0), glm::vec3(0));
    ASSERT_EQ(spot.has_value(), c.found);
    if (spot) {
      EXPECT_NEAR(spot->pos.z, c.face + kStandOff, 2e-3f);
    }
  }
}

TEST(WallBehind, HoldsOnTheWallAndMissesPastItsEnd) {
  Yard y;
  y.wall_z(-1, 1, -0.8f, 0, 2.5f);
  const glm::vec3 p(0, 0, -0.8f + kStandOff);
  const glm::vec3 n(0, 0, 1);
  // The fourth argument shifts the probe sideways from p. The wall ends at x = 1, so a shift of
  // 0.9 still has wall behind it and 1.1 does not.
  EXPECT_TRUE(wall_behind(y.world, p, n, glm::vec3(0), 16));
  EXPECT_TRUE(wall_behind(y.world, p, n, glm::vec3(0.9f, 0, 0), 16));
  EXPECT_FALSE(wall_behind(y.world, p, n, glm::vec3(1.1f, 0, 0), 16));
  // A zero normal gives no direction to probe in and has to come out as no wall.
  EXPECT_FALSE(wall_behind(y.world, p, glm::vec3(0), glm::vec3(0), 16));
}

TEST(CoverSpotsNear, NegativeAndNanRadiiAndDuplicates) {
  Yard y;
  y.wall_z(-4, 4, -1.0f, 0, 2.5f);
  // A negative radius yields nothing at all, whereas NaN below still probes the centre, so the two
  // bad inputs are not treated alike.
  EXPECT_TRUE(cover_spots_near(y.world, glm::vec3(0), -2.0f).empty());
  const auto nan_spots = cover_spots_near(y.world, glm::vec3(0, 0, -0.2f), std::nanf(""));
  EXPECT_EQ(nan_spots.size(), 1u);  // k = 0: only the centre is probed
  const auto spots = cover_spots_near(y.world, glm::vec3(0), 3.0f);
  ASSERT_FALSE(spots.empty());
  // Two spots may share a place or a direction but not both: a pair counts as a duplicate when the
  // normals agree to a dot product of 0.9 and the positions lie within 48 in.
  for (std::size_t i = 0; i < spots.size(); ++i)
    for (std::size_t j = i + 1; j < spots.size(); ++j)
      EXPECT_FALSE(glm::dot(spots[i].normal, spots[j].normal) >= 0.9f &&
                   glm::distance(spots[i].pos, spots[j].pos) <= 48 * kInch);
}

// --- taking, keeping and leaving cover --------------------------------------

struct Pawn {
  glm::vec3 pos{0.0f};
  movement::Mover mover;
  movement::MoveInput input;
  movement::ViewAngles angles;
  std::optional<InCover> cover;
  std::optional<CoverDash> dash;
  bool aim = false;
  // Runs one cover_step and applies what it asks for. No movement step follows, so a test that
  // needs the pawn elsewhere sets pos itself.
  StepChanges step(const Space& space, float now, bool tapped, float dt = 0.016f,
                   std::optional<DashView> view = std::nullopt) {
    // Hands over pointers into this Pawn, null for a component it lacks. Input, mover and position
    // can change in place during the call, while adding and removing components comes back in c.
    StepPawn p{angles, &pos, &mover, &input, aim, cover ? &*cover : nullptr, dash ? &*dash : nullptr};
    StepChanges c = cover_step(space, dt, now, tapped, view, p);
    // Apply as the queue would.
    if (c.remove_dash) dash.reset();
    // Removals go before inserts so that a change carrying both, such as a dash that ends in
    // cover, keeps the inserted value.
    if (c.remove_in_cover) cover.reset();
    if (c.insert_in_cover) cover = c.insert_in_cover;
    if (c.insert_dash) dash = c.insert_dash;
    return c;
  }
};

TEST(CoverStep, TakingAndLeaving) {
  Yard y;
  y.wall_z(-5, 5, -0.8f, 0, 1.1f);  // low cover
  struct Case {
    const char* name;
    bool sprinting;
    bool jump;
    bool sprint_input;
    bool in_cover_after;
    bool leaving_mark;
  };
  const Case cases[] = {
      {"tap takes cover", false, false, false, true, false},
      {"tap while sprinting does nothing", true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pawn p;
    // The mover's running state blocks the tap here; the sprint key in the input is a separate
    // field, used below for leaving.
    p.mover.sprinting = c.sprinting;
    auto ch = p.step(y.world, 1.0f, true);
    EXPECT_EQ(p.cover.has_value(), c.in_cover_after);
    EXPECT_EQ(ch.insert_leaving.has_value(), c.leaving_mark);
  }

  // Leaving: by the key, by jumping, by sprinting, by pushing away.
  struct Leave {
    const char* name;
    bool tapped;
    bool jump;
    bool sprint;
  };
  const Leave leaves[] = {{"tap", true, false, false}, {"jump", false, true, false}, {"sprint", false, false, true}};
  for (const Leave& l : leaves) {
    SCOPED_TRACE(l.name);
    Pawn p;
    p.step(y.world, 1.0f, true);
    ASSERT_TRUE(p.cover);
    // A lean is set by hand so that the check below proves that leaving cover clears it.
    p.mover.lean = 0.7f;
    p.input.jump = l.jump;
    p.input.sprint = l.sprint;
    auto ch = p.step(y.world, 1.1f, l.tapped);
    EXPECT_FALSE(p.cover);
    // The mark carries the time of leaving and whether the cover was high; the 1.1 m wall makes
    // that false.
    ASSERT_TRUE(ch.insert_leaving);
    EXPECT_FLOAT_EQ(ch.insert_leaving->since, 1.1f);
    EXPECT_FALSE(ch.insert_leaving->high);
    EXPECT_EQ(p.mover.lean, 0.0f);
  }
}

TEST(CoverStep, SettlesOntoTheSpotAndForcesTheStance) {
  Yard y;
  y.wall_z(-5, 5, -0.8f, 0, 1.1f);
  Pawn p;
  p.pos = {0.1f, 0, 0};
  p.step(y.world, 0.0f, true);
  ASSERT_TRUE(p.cover && p.cover->approach);
  // Copied now because approach is cleared on arrival, and the final position still has to be
  // compared with it.
  const glm::vec3 spot = *p.cover->approach;
  // Thirty steps of 0.016 s allow 0.48 s to settle; the bound keeps a pawn that does not arrive
  // from looping forever.
  for (int i = 0; i < 30 && p.cover->approach; ++i) p.step(y.world, 0.1f, false);
  EXPECT_FALSE(p.cover->approach);
  EXPECT_FLOAT_EQ(p.pos.x, spot.x);
  EXPECT_FLOAT_EQ(p.pos.z, spot.z);
  EXPECT_EQ(p.input.stance, 1);  // low cover crouches
  p.aim = true;
  // The stance is decided anew on each step, so aiming raises the pawn from 1 to 0 and releasing
  // the aim puts it back to 1.
  p.step(y.world, 1.0f, false);
  EXPECT_EQ(p.input.stance, 0);  // rises to aim
  p.aim = false;
  p.step(y.world, 1.1f, false);
  EXPECT_EQ(p.input.stance, 1);
  EXPECT_EQ(p.mover.velocity, glm::vec3(0.0f));
}

TEST(CoverStep, PushingAwayLeavesAfterAThirdOfASecondButNotWhileAiming) {
  Yard y;
  y.wall_z(-5, 5, -0.8f, 0, 2.5f);
  auto in_cover = [&] {
    Pawn p;
    p.step(y.world, 0.0f, true);
    return p;
  };
  // Facing the wall (-z), backwards input pushes away along +z.
  Pawn a = in_cover();
  a.input.forward = -1.0f;
  // Fifteen steps of 0.016 s add up to 0.24 s, short of the third of a second; the 25 steps
  // further down reach 0.40 s and pass it. The input is set again before each step because
  // cover_step may rewrite it.
  for (int i = 0; i < 15; ++i) {  // 0.25 s
    a.input.forward = -1.0f;
    a.step(y.world, 0.0f, false);
  }
  EXPECT_TRUE(a.cover);
  a.input.forward = 0.0f;
  a.step(y.world, 0.0f, false);
  EXPECT_EQ(a.cover->push_away, 0.0f);  // released: the timer starts again
  for (int i = 0; i < 25 && a.cover; ++i) {
    a.input.forward = -1.0f;
    a.step(y.world, 0.0f, false);
  }
  EXPECT_FALSE(a.cover);

  Pawn b = in_cover();
  b.aim = true;
  // Forty steps make 0.64 s, nearly twice the limit, so only the aim can be keeping the pawn in
  // cover.
  for (int i = 0; i < 40; ++i) {
    b.input.forward = -1.0f;
    b.step(y.world, 0.0f, false);
  }
  EXPECT_TRUE(b.cover);
}

TEST(CoverStep, SlidesToShortOfTheEndAndMarksTheCorner) {
  Yard y;
  y.wall_z(-1.0f, 3, -0.8f, 0, 2.5f);  // its end at x = -1, the player's left when facing it
  Pawn p;
  p.step(y.world, 0.0f, true);
  ASSERT_TRUE(p.cover);
  EXPECT_TRUE(p.cover->high);
  // Four hundred steps are 6.4 s of sliding, enough to reach the end and show that the pawn stops
  // there instead of passing it.
  for (int i = 0; i < 400; ++i) {
    // Facing the wall (-z), right input is +x, against `along` (-x): the
    // wall's right-hand direction is seen with the back to it.
    p.input.right = -1.0f;
    p.step(y.world, 0.0f, false);
  }
  // The stop may fall between about x = -0.64 and x = -0.34, which leaves the pawn still wholly in
  // front of a wall that ends at x = -1.
  EXPECT_GT(p.pos.x, -1.0f + 15 * kInch - 0.02f);
  EXPECT_LT(p.pos.x, -1.0f + 26 * kInch);
  // Left and right of the corner marks follow `along`, as seen with the back to the wall, so the
  // end on the facing player's left is corner_right.
  EXPECT_TRUE(p.cover->corner_right);
  EXPECT_FALSE(p.cover->corner_left);
  EXPECT_NEAR(p.pos.z, -0.8f + kStandOff, 0.01f);
  // Aiming at the corner leans out past it, to the player's left.
  p.aim = true;
  p.step(y.world, 0.0f, false);
  // Lean uses the player's own sides instead: -1 is left, here towards the end at x = -1.
  EXPECT_EQ(p.input.lean, -1.0f);
}

TEST(CoverStep, DashRunsToTheSpotAndGivesUpAfterFourSeconds) {
  Yard y;
  y.wall_z(-3, 3, -6.0f, 0, 2.5f);
  Pawn p;
  const DashView view{glm::quat(1, 0, 0, 0), glm::vec3(0, 1.5f, 0)};
  // The wall is 6 m off, too far to take directly, so the tap falls through to a dash, which needs
  // the view. Later steps pass no view and the dash goes on.
  p.step(y.world, 10.0f, true, 0.016f, view);
  ASSERT_TRUE(p.dash);
  // The deadline is the start time plus four seconds: 10 + 4 = 14.
  EXPECT_FLOAT_EQ(p.dash->deadline, 14.0f);
  p.step(y.world, 10.1f, false);
  EXPECT_TRUE(p.input.sprint);
  EXPECT_NEAR(p.input.forward, 1.0f, 1e-4f);
  // Arrival hands over to cover.
  p.pos = p.dash->target + glm::vec3(0.1f, 0, 0);
  p.step(y.world, 10.2f, false);
  EXPECT_FALSE(p.dash);
  ASSERT_TRUE(p.cover);

  Pawn q;
  q.step(y.world, 10.0f, true, 0.016f, view);
  ASSERT_TRUE(q.dash);
  // At 14.01 the deadline has passed. No leaving mark is made, because the pawn had not reached
  // cover.
  auto ch = q.step(y.world, 14.01f, false);
  EXPECT_FALSE(q.dash);
  EXPECT_FALSE(q.cover);
  EXPECT_FALSE(ch.insert_leaving);
}

TEST(CoverRules, PronePitchAndShotOrigins) {
  Yard y;
  y.wall_z(-3, 3, -1.5f, 0, 2.5f);
  // The last argument is the wanted stance: prone (2) becomes crouched (1) when the wall is near,
  // while standing (0) passes through unchanged.
  EXPECT_EQ(prone_room_stance(y.world, glm::vec3(0), 0, 0, 2), 1);      // 1.5 m ahead
  EXPECT_EQ(prone_room_stance(y.world, glm::vec3(0, 0, 2.0f), 0, 0, 2), 2);  // 3.5 m ahead
  EXPECT_EQ(prone_room_stance(y.world, glm::vec3(0), 0, 0, 0), 0);

  const float up = glm::radians(60.0f), down = glm::radians(-40.0f);
  // Both limits are given as positive degrees and the pitch in radians: 1.5 rad is about 86
  // degrees and is cut to 60, and -1.5 to -40.
  EXPECT_FLOAT_EQ(clamp_cover_pitch(1.5f, 60, 40), up);
  EXPECT_FLOAT_EQ(clamp_cover_pitch(-1.5f, 60, 40), down);
  EXPECT_FLOAT_EQ(clamp_cover_pitch(0.2f, 60, 40), 0.2f);
  // Limits inverted by the tuning leave the pitch alone.
  EXPECT_FLOAT_EQ(clamp_cover_pitch(1.2f, -50, 40), 1.2f);

  InCover high;
  high.high = true;
  high.normal = {0, 0, 1};
  high.along = {-1, 0, 0};
  const glm::vec3 eye(0, 1.5f, 0);
  // High cover without a corner leaves no way past the wall, so the shot is held.
  EXPECT_TRUE(cover_shot_origin(eye, high).held);
  high.corner_left = true;
  auto corner = cover_shot_origin(eye, high);
  EXPECT_FALSE(corner.held);
  // The left corner lies against `along`, which is -x here, so the shot starts 24 in towards +x.
  EXPECT_NEAR(corner.origin.x, 24 * kInch, 1e-5f);
  // The copy keeps corner_left set, which shows that low cover shoots over the top even at a
  // corner: 30 in up and 2 in towards the wall, against the normal.
  InCover low = high;
  low.high = false;
  auto over = cover_shot_origin(eye, low);
  EXPECT_FALSE(over.held);
  EXPECT_NEAR(over.origin.y, 1.5f + 30 * kInch, 1e-5f);
  EXPECT_NEAR(over.origin.z, -2 * kInch, 1e-5f);
}

TEST(CoverCamera, PulledInByWallsAndSwappingShoulders) {
  Yard y;
  // A pillar 0.3 m to the right of the eye.
  y.box({0.3f, 0, -1}, {1.0f, 3, 1});
  const glm::vec3 eye(0, 1.5f, 0);
  // The camera stops 5 in short of the pillar: 0.3 m less 0.127 m is about 0.17 m.
  EXPECT_NEAR(camera_collide(y.world, eye, eye + glm::vec3(2, 0, 0)).x, 0.3f - 5 * kInch, 1e-3f);
  // An offset of zero length has no direction to trace, and the eye has to come back exactly.
  EXPECT_EQ(camera_collide(y.world, eye, eye), eye);
  bool swapped = false;
  // The shoulder sits 26 in out, about 0.66 m, and the pillar is at 0.3 m, so the right side is
  // refused. swapped keeps that choice between calls.
  EXPECT_EQ(shoulder_target(y.world, eye, glm::vec3(1, 0, 0), 1.0f, 26, swapped), -1.0f);
  EXPECT_TRUE(swapped);
  // Still cramped: stays on the left.
  EXPECT_EQ(shoulder_target(y.world, eye, glm::vec3(1, 0, 0), 1.0f, 26, swapped), -1.0f);
  // In the open the mark clears and the right shoulder comes back.
  Yard open;
  EXPECT_EQ(shoulder_target(open.world, eye, glm::vec3(1, 0, 0), 1.0f, 26, swapped), 1.0f);
  EXPECT_FALSE(swapped);

  CoverView view;
  view.side[3] = 1.0f;
  // With an identity rotation the camera sits right, up and behind along the axes, and behind is
  // +z. The call asks for slot 5 while the test fills side[3].
  const glm::vec3 cam = cover_camera_offset(open.world, eye, glm::quat(1, 0, 0, 0), 5, view);
  EXPECT_NEAR(cam.x, 26 * kInch, 1e-4f);
  EXPECT_NEAR(cam.y, 1.5f + 8 * kInch, 1e-4f);
  EXPECT_NEAR(cam.z, 64 * kInch, 1e-4f);
}

// --- bot queries ---------------------------------------------------------------

TEST(BotCoverQueries, PickCoverPointRules) {
  Yard y;
  const glm::vec3 threat(0, 0, -20);
  // Spots whose walls (normals +z) lie between them and a threat to the -z.
  auto spot = [](float x, float z) { return CoverPoint{{x, 0, z}, {0, 0, 1}, true}; };
  const CoverPoint facing_threat{{2, 0, -3}, {0, 0, -1}, true};
  {
    std::vector<CoverPoint> pts{facing_threat, spot(0, -5)};
    auto got = bots::pick_cover_point(y.world, pts, glm::vec3(0), threat, 30, false);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pos, spot(0, -5).pos);  // the one facing the threat is never picked
  }
  {
    // Hop: 1.4 m away is too close; only 2 m gain is too little.
    std::vector<CoverPoint> pts{spot(0, -1.4f), spot(2.5f, -2.0f), spot(0, -4.0f)};
    auto got = bots::pick_cover_point(y.world, pts, glm::vec3(0), threat, 18, true);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pos, spot(0, -4.0f).pos);
  }
  {
    // Ten blocked candidates hide a clear eleventh.
    Yard walled;
    // A thin wall just ahead of the bot cuts the line to each spot at -z, leaving the one at z = 5
    // clear.
    walled.box({-20, 0, -0.6f}, {20, 3, -0.5f});
    std::vector<CoverPoint> pts;
    for (int i = 0; i < 10; ++i) pts.push_back(spot(0.1f * i, -2.0f - 0.1f * i));
    pts.push_back(spot(0, 5.0f));  // behind the bot, a clear line, still shields
    EXPECT_FALSE(bots::pick_cover_point(walled.world, pts, glm::vec3(0), glm::vec3(0, 0, -20), 30, false));
    // With three blocked spots in front instead of ten, the clear one is reached, so the search
    // gives up after a limited number of candidates.
    pts.resize(3);
    pts.push_back(spot(0, 5.0f));
    EXPECT_TRUE(bots::pick_cover_point(walled.world, pts, glm::vec3(0), glm::vec3(0, 0, -20), 30, false));
  }
}

TEST(BotCoverQueries, NearestEnemyBySides) {
  auto pawn = [](std::uint32_t id, combat::Team team) {
    combat::Pawn p;
    p.id = id;
    p.team = team;
    return p;
  };
  const combat::Pawn bot = pawn(1, combat::Team::Allies), mate = pawn(2, combat::Team::Allies),
                     foe = pawn(3, combat::Team::Axis);
  std::vector<bots::PawnAt> pawns{{{1, 0, 0}, &mate}, {{5, 0, 0}, &foe}};
  // Matches neither pawn's position, so getting it back would fail both checks.
  const glm::vec3 far(100, 0, 0);
  EXPECT_EQ(bots::nearest_enemy_position(pawns, bot, glm::vec3(0), far, 0), glm::vec3(5, 0, 0));
  // With the last argument at 1 the team is ignored, and the nearer team mate is the answer.
  EXPECT_EQ(bots::nearest_enemy_position(pawns, bot, glm::vec3(0), far, 1), glm::vec3(1, 0, 0));
}

TEST(BotCoverQueries, WallEnds) {
  struct Case {
    const char* name;
    float x0, x1;  // the wall across x; the spot at x = 0
    std::optional<float> side;
  };
  // The side is 1 for an end along `along`, -1 for one against it and empty when neither end is
  // close; a tie goes to 1.
  const Case cases[] = {
      {"long wall both ways", -8, 8, std::nullopt},
      {"end 30 in to the right", -8, 30 * kInch, -1.0f},  // along = (-1,0,0): +x is against
      {"end 30 in to the left", -30 * kInch, 8, 1.0f},
      {"equal ends", -30 * kInch, 30 * kInch, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    y.wall_z(c.x0, c.x1, -0.8f, 0, 2.5f);
    const CoverPoint p{{0, 0, -0.8f + kStandOff}, {0, 0, 1}, true};
    EXPECT_EQ(bots::cover_has_end(y.world, p), c.side);
  }
  Yard y;
  y.wall_z(-8, 30 * kInch, -0.8f, 0, 2.5f);
  const CoverPoint edge{{0, 0, -0.8f + kStandOff}, {0, 0, 1}, true};
  const CoverPoint open{{20, 0, 20}, {0, 0, 1}, true};
  // The spot in the open has no wall at all and is listed first, so it must be passed over to
  // reach edge.
  std::vector<CoverPoint> pts{open, edge};
  auto got = bots::find_spot_with_edge(y.world, pts);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->pos, edge.pos);
}

TEST(BotCoverMap, ScansInBudgetsAndDropsNearDuplicates) {
  Yard y;
  y.wall_z(-8, 8, -0.8f, 0, 2.5f);
  std::vector<glm::vec3> points{{0, 0, 0}, {0.3f, 0, 0}, {3, 0, 0}, {40, 0, 40}};
  bots::CoverMap map;
  bots::cover_map_scan(y.world, points, map, 2);
  EXPECT_EQ(map.scanned, 2u);
  EXPECT_EQ(map.spots.size(), 1u);  // the second point finds a spot 0.3 m from the first
  // The budget exceeds what is left, so the scan stops at the fourth point. That point has no wall
  // near it: it counts as scanned but adds no spot.
  bots::cover_map_scan(y.world, points, map, 120);
  EXPECT_EQ(map.scanned, 4u);
  EXPECT_EQ(map.spots.size(), 2u);
}

TEST(CoverPointText, DebugForm) {
  EXPECT_EQ(cover_point_text({{1, 0.5f, -2}, {0, 0, 1}, true}),
            "CoverPoint { pos: Vec3(1.0, 0.5, -2.0), normal: Vec3(0.0, 0.0, 1.0), high: true }");
}

}  // namespace
}  // namespace cover
