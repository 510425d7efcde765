/*
 * Drives fire_shooter and the spread and damage functions through scripted frames and checks the
 * state and events they leave. Range owns a shooter with its weapon state, clock and event lists,
 * and BoxScene answers the hit queries from a plain list of shapes. A test takes a fresh rifle,
 * changes the fields it is about, builds a Range on it and advances time with step or shots_over,
 * since timers are compared with the Range's own clock. Random draws default to zero, so shots go
 * straight along the view and results repeat exactly.
 */
#include "game/weapons/fire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "game/weapons/box_ray.hpp"

namespace weapons {
namespace {

// The same number gives an equal entity each time, so tests can name a pawn or wall by its number
// alone.
eng::Entity ent(std::uint32_t i) { return eng::Entity{i, 0}; }

// A small world of boxes and spheres: walls with a surface type and the hit
// boxes of pawns.
struct Body {
  // For a hit box this names the single box; the pawn it belongs to is in the pawn field below.
  eng::Entity entity;
  eng::physics::Shape shape;
  glm::vec3 position{0.0f};
  std::string surface = "default";
  bool hitbox = false;
  eng::Entity pawn;
  std::uint8_t location = 0;
};

// Answers from the bodies list by linear search, with no rotation on any shape. The shooter passed
// to trace and exit_distance is ignored, so a body placed around the shooter would be hit by its
// own shots.
class BoxScene final : public ShotScene {
 public:
  std::vector<Body> bodies;
  std::vector<std::pair<eng::Entity, eng::Entity>> enemies;
  std::vector<eng::Entity> dead;

  // Keeps the nearest hit; at equal distances the body added first wins. The skip list is matched
  // against the owning pawn, so one entry hides all of that pawn's boxes, while walls cannot be
  // skipped.
  std::optional<TraceHit> trace(eng::Entity, glm::vec3 o, glm::vec3 d, float max_distance,
                                std::span<const eng::Entity> skip) const override {
    std::optional<TraceHit> best;
    for (const Body& b : bodies) {
      if (b.hitbox && std::find(skip.begin(), skip.end(), b.pawn) != skip.end()) continue;
      auto h = ray_shape_at(b.shape, b.position, glm::quat(1, 0, 0, 0), o, d, max_distance);
      if (!h || (best && h->distance >= best->distance)) continue;
      best = TraceHit{b.entity, h->distance, h->normal, b.hitbox, b.pawn, b.location, b.surface};
    }
    return best;
  }
  // Tests the ray against the first body carrying that entity and returns nothing if the ray
  // misses it within max_distance. The caller chooses the ray, including its direction.
  std::optional<float> exit_distance(eng::Entity, glm::vec3 o, glm::vec3 d, float max_distance,
                                     eng::Entity entity) const override {
    for (const Body& b : bodies)
      if (b.entity == entity) {
        auto h = ray_shape_at(b.shape, b.position, glm::quat(1, 0, 0, 0), o, d, max_distance);
        return h ? std::optional<float>(h->distance) : std::nullopt;
      }
    return std::nullopt;
  }
  bool clear_line(glm::vec3, glm::vec3) const override { return true; }
  // The pair is ordered: an entry (1, 2) confirms hits by 1 on 2 but not by 2 on 1. Being in the
  // dead list overrides it.
  bool confirms_hit(eng::Entity shooter, eng::Entity victim) const override {
    if (std::find(dead.begin(), dead.end(), victim) != dead.end()) return false;
    return std::find(enemies.begin(), enemies.end(), std::pair{shooter, victim}) != enemies.end();
  }
  bool has_armorvest(eng::Entity) const override { return false; }

  // A wall `thickness` inches thick across the line of fire (-z), its near
  // face `distance` metres ahead of the eye.
  void wall(std::uint32_t id, float distance, float thickness, std::string surface) {
    // Thickness comes in inches and the shape takes half extents in metres: 2.5 inches gives
    // 0.0635 m, so half is 0.03175. Adding half to the distance below puts the near face, not the
    // centre, at the distance asked for.
    const float half = thickness * 0.0254f / 2.0f;
    Body b;
    b.entity = ent(id);
    b.shape = eng::physics::Shape::box({3, 3, half});
    b.position = {0, 1.524f, -(distance + half)};
    b.surface = std::move(surface);
    bodies.push_back(std::move(b));
  }
  // A pawn's five hit locations stacked at `distance` metres ahead: head
  // at eye height, the rest below it.
  // `torso_at` moves the whole stack so that its torso is at that height.
  void pawn(std::uint32_t id, float distance, float torso_at = 1.2f) {
    // Heights of the box centres in location order: head, neck, torso, lower torso, legs. With
    // torso_at 1.524 the stack rises by 0.324, so a level shot from the eye at 1.524 meets only
    // the torso, whose multiplier is 1.
    float ys[5] = {1.651f, 1.45f, 1.2f, 0.95f, 0.45f};
    for (float& y : ys) y += torso_at - 1.2f;
    // Box entities are id * 10 + loc, so pawn 2 owns 20 to 24. Pawn 10 would start at 100, the
    // number the tests give to their wall, so keep pawn ids below 10.
    for (std::uint8_t loc = 0; loc < 5; ++loc)
      bodies.push_back({ent(id * 10 + loc), loc < 2 ? eng::physics::Shape::sphere(0.1f)
                                                    : eng::physics::Shape::box({0.25f, 0.1f, 0.15f}),
                        {0, ys[loc], -distance}, "flesh", true, ent(id), loc});
  }
};

// Returns a new record on each call, so a test can change its own copy freely. Ranges built from
// the same pointer share it, and a later change shows in each of them.
std::shared_ptr<WeaponStats> rifle() {
  auto w = std::make_shared<WeaponStats>();
  w->name = "rifle_mp";
  w->label = "rifle_mp";
  w->damage = 40;
  w->min_damage = 20;
  // Ranges are in inches: the damage test converts its distances with 0.0254 before calling
  // hit_damage.
  w->max_damage_range = 1000;
  w->min_damage_range = 2000;
  w->fire_time = 0.1f;
  w->clip_size = 30;
  w->max_ammo = 90;
  w->penetrate_type = 2;
  w->location_multipliers = {2.0f, 1.5f, 1.0f, 0.9f, 0.5f};
  // One entry for each stance; index 2 is prone.
  w->hip_spread_min = {2, 1.5f, 1};
  w->hip_spread_max = {6, 5, 4};
  w->spread_fire_add = 0.25f;
  w->spread_decay_rate = 1.0f;
  w->ads_spread = 0.5f;
  w->ads_zoom_fov = 50;
  w->ads_in_time = 0.2f;
  w->ads_out_time = 0.2f;
  w->reload_time = 2.0f;
  w->reload_empty_time = 3.0f;
  return w;
}

// A shooter standing at the origin looking along -z, and the frames it runs.
struct Range {
  movement::Mover mover;
  movement::ViewAngles view;
  WeaponState state;
  Shooter shooter;
  Penetration table;
  BoxScene scene;
  FireEvents events;
  float now = 1.0f;
  std::deque<float> draws;  // uniform draws to hand out; 0 when none are left (no spread)

  // The shooter keeps pointers to this object's own mover, view and state. A copied or moved Range
  // would still point at the old one, so build it in place and leave it there. The weapon starts
  // with a full clip and full reserve.
  explicit Range(std::shared_ptr<WeaponStats> w) {
    mover.on_ground = true;
    state.stats = w;
    state.clip = w->clip_size;
    state.reserve = w->max_ammo;
    shooter.entity = ent(1);
    shooter.mover = &mover;
    shooter.view = &view;
    shooter.state = &state;
  }
  FireFrame frame(float dt) {
    FireFrame f;
    f.dt = dt;
    f.now = now;
    f.table = &table;
    // The lambda captures this Range, so the frame must not outlive it. Draws are handed out front
    // first.
    f.uniform = [this] {
      if (draws.empty()) return 0.0f;
      float v = draws.front();
      draws.pop_front();
      return v;
    };
    return f;
  }
  // One frame of `dt` with the trigger as given; true when a shot left.
  bool step(bool fire, float dt = 0.01f) {
    // Time advances before the shot is tried, so the first frame of a new Range runs at 1.01, not
    // 1.0.
    now += dt;
    shooter.input.fire = fire;
    const auto before = state.shots;
    // Nothing in Range empties the event lists, so the tests that count events fire in a single
    // frame.
    fire_shooter(frame(dt), shooter, scene, events);
    return state.shots != before;
  }
  int shots_over(float seconds, bool fire, float dt = 0.01f) {
    int n = 0;
    // The small margin absorbs rounding in the summed t: 0.5 s at 0.01 s should be 50 frames, and
    // a sum ending just under 0.5 would otherwise add one more. The result counts frames in which
    // a shot left.
    for (float t = 0; t < seconds - 1e-4f; t += dt) n += step(fire, dt);
    return n;
  }
};

// The automatic case fires on the frames at 0.01, 0.11, 0.21, 0.31 and 0.41 s, which makes five;
// the sixth would fall at 0.51 s, after the release.
TEST(Trigger, SingleShotBurstAndAutomatic) {
  struct Case {
    const char* what;
    std::int32_t fire_type;
    float hold;  // seconds the trigger is held
    int shots;
  };
  const Case cases[] = {
      {"single shot held", 1, 1.0f, 1},
      {"three-round burst, a short tap", 3, 0.02f, 3},
      {"three-round burst held long", 3, 1.0f, 3},
      {"automatic held for half a second", 0, 0.5f, 5},
  };
  for (const Case& c : cases) {
    auto w = rifle();
    w->fire_type = c.fire_type;
    Range r(w);
    int n = r.shots_over(c.hold, true);
    // A released second follows so that a burst begun by a short tap can finish; its remaining
    // rounds leave without the trigger and must be counted too.
    n += r.shots_over(1.0f, false);
    EXPECT_EQ(n, c.shots) << c.what;
  }
}

TEST(Trigger, SingleShotFiresAgainAfterRelease) {
  auto w = rifle();
  w->fire_type = 1;
  Range r(w);
  EXPECT_TRUE(r.step(true));
  EXPECT_FALSE(r.step(true));
  EXPECT_FALSE(r.step(false));
  // Lets the 0.1 s fire interval run out, so the next press depends only on the trigger having
  // been released.
  r.shots_over(0.1f, false);
  EXPECT_TRUE(r.step(true));
}

TEST(Trigger, BurstWaitsTheExtraPause) {
  auto w = rifle();
  w->fire_type = 3;
  Range r(w);
  EXPECT_TRUE(r.step(true));
  // The burst finishes on its own; its last round's interval carries the pause.
  for (int k = 0; k < 100 && r.state.shots < 3; ++k) r.step(false);
  ASSERT_EQ(r.state.shots, 3u);
  // The interval of 0.1 s plus a burst pause of 0.2 s gives 0.3 s until the next shot, counted
  // from the frame of the third round.
  EXPECT_NEAR(r.state.next_shot_at - r.now, 0.1f + 0.2f, 1e-4f);
}

TEST(Trigger, FirstShotDelay) {
  auto w = rifle();
  w->fire_delay = 0.1f;
  {
    Range tap(w);
    EXPECT_EQ(tap.shots_over(0.05f, true), 0);  // let go before the delay
    EXPECT_EQ(tap.shots_over(0.5f, false), 0);
  }
  Range hold(w);
  // step adds its 0.01 s before firing, so this is the clock time of the frame that first sees the
  // trigger down.
  const float pressed = hold.now + 0.01f;
  float first = 0.0f, second = 0.0f;
  // The conditional picks the variable to assign: the first shot's time goes to first, the next
  // one to second, which ends the loop. The cap of 100 frames stops it if no shot comes.
  for (int k = 0; k < 100 && second == 0.0f; ++k)
    if (hold.step(true)) (first == 0.0f ? first : second) = hold.now;
  // Shots leave only on frame boundaries, so the tolerance is one 0.01 s frame plus a little for
  // rounding.
  EXPECT_NEAR(first - pressed, 0.1f, 0.011f);  // 0.1 s after the press
  EXPECT_NEAR(second - first, 0.1f, 0.011f);   // then at the normal rate
}

TEST(Trigger, SprintRecovery) {
  auto w = rifle();
  w->sprint_out_time = 0.3f;
  Range r(w);
  r.mover.sprinting = true;
  EXPECT_FALSE(r.step(true));
  r.mover.sprinting = false;
  // The recovery of 0.3 s starts once sprinting ends. At 0.28 s the held trigger still gives
  // nothing; the next 0.05 s passes the 0.3 s mark and leaves room for one shot only, as another
  // needs 0.1 s more.
  EXPECT_EQ(r.shots_over(0.28f, true), 0);
  EXPECT_EQ(r.shots_over(0.05f, true), 1);
}

TEST(Trigger, OffhandBlocksFireAimAndReload) {
  Range r(rifle());
  // Starts fully aimed with a partly used clip, so aiming and reloading would both be possible if
  // the offhand did not block them. Half a second is ample for the 0.2 s aim-out.
  r.state.ads = 1.0f;
  r.state.clip = 3;
  r.shooter.offhand = true;
  r.shooter.input.aim = true;
  r.shooter.input.reload = true;
  EXPECT_EQ(r.shots_over(0.5f, true), 0);
  EXPECT_EQ(r.state.ads, 0.0f);
  EXPECT_EQ(r.state.busy, 0u);
}

TEST(Reload, EmptyClipStartsTheEmptyReload) {
  Range r(rifle());
  r.state.clip = 0;
  r.state.reserve = 50;
  // Pulling the trigger on an empty clip starts the reload by itself, with the 3 s empty time and
  // not the 2 s one. Filling the clip then takes 30 of the 50 rounds in reserve and leaves 20.
  EXPECT_FALSE(r.step(true));
  EXPECT_EQ(r.state.busy, 1u);
  EXPECT_NEAR(r.state.busy_until - r.now, 3.0f, 1e-4f);
  r.shots_over(3.05f, false);
  EXPECT_EQ(r.state.busy, 0u);
  EXPECT_EQ(r.state.clip, 30u);
  EXPECT_EQ(r.state.reserve, 20u);

  // With nothing in reserve the same trigger pull must not start a reload.
  Range dry(rifle());
  dry.state.clip = 0;
  dry.state.reserve = 0;
  dry.step(true);
  EXPECT_EQ(dry.state.busy, 0u);
}

TEST(Reload, SegmentedLoopsThenEnds) {
  auto w = rifle();
  w->clip_size = 8;
  w->segmented_reload = true;
  w->reload_time = 0.5f;
  w->reload_end_time = 0.3f;
  w->reload_ammo_add = 1;
  Range r(w);
  r.state.clip = 6;
  r.state.reserve = 5;
  r.shooter.input.reload = true;
  r.step(false);
  // Reload is requested for one frame only; the loop has to carry on without the input held.
  r.shooter.input.reload = false;
  EXPECT_EQ(r.state.reload_phase, 2);
  std::vector<std::uint32_t> clips;
  std::vector<std::uint8_t> phases;
  // Records a value only when it changes. Two rounds at 0.5 s each and the 0.3 s end stage take
  // 1.3 s, within the 150 frames. The last pass is recorded after busy clears, so the phase is
  // expected to stay 3 when the reload is over.
  for (int k = 0; k < 150 && r.state.busy == 1; ++k) {
    r.step(false);
    if (clips.empty() || clips.back() != r.state.clip) clips.push_back(r.state.clip);
    if (phases.empty() || phases.back() != r.state.reload_phase) phases.push_back(r.state.reload_phase);
  }
  EXPECT_EQ(clips, (std::vector<std::uint32_t>{6, 7, 8}));
  EXPECT_EQ(phases, (std::vector<std::uint8_t>{2, 3}));
  EXPECT_EQ(r.state.reserve, 3u);
  EXPECT_EQ(r.state.busy, 0u);

  // A fresh press during a loop stage with rounds in the clip ends it.
  Range p(w);
  p.state.clip = 6;
  p.state.reserve = 5;
  p.shooter.input.reload = true;
  p.step(false);
  p.shooter.input.reload = false;
  p.step(true);
  EXPECT_EQ(p.state.reload_phase, 3);
  // The pending round is cancelled along with the loop, so the clip gains nothing more.
  EXPECT_FALSE(p.state.ammo_add_at);
}

TEST(Spread, GrowsWithShotsAndRecovers) {
  Range r(rifle());
  EXPECT_FLOAT_EQ(weapon_spread_with(r.state, 0, {}), 2.0f);
  // Four shots add 0.25 each, and the bloom decays by 1 a second over the 34 frames after the
  // first: 1 - 0.34 = 0.66. The spread is then 2 + 4 * 0.66 = 4.64, between the hip minimum 2 and
  // maximum 6.
  r.shots_over(0.35f, true);  // four shots, a quarter each
  EXPECT_NEAR(r.state.bloom, 1.0f - 0.34f, 0.02f);
  EXPECT_NEAR(weapon_spread_with(r.state, 0, {}), 2.0f + 4.0f * r.state.bloom, 1e-5f);
  r.shots_over(1.0f, false);
  EXPECT_EQ(r.state.bloom, 0.0f);
  EXPECT_FLOAT_EQ(weapon_spread_with(r.state, 0, {}), 2.0f);

  auto steady = rifle();
  // A decay rate of zero also stops the growth: the bloom stays at 0 after four shots and does not
  // pile up for good.
  steady->spread_decay_rate = 0;
  Range s(steady);
  s.shots_over(0.35f, true);
  EXPECT_EQ(s.state.bloom, 0.0f);
}

TEST(Spread, Blends) {
  auto w = rifle();
  WeaponState st;
  st.stats = w;
  struct Case {
    float ads, laser, bloom;
    std::uint8_t stance;
    float want;
  };
  // Aimed with half bloom, the ads spread of 0.5 goes half way to the hip maximum of 6, giving
  // 3.25. Full laser goes 0.55 of the way from 2 to 0.5, giving 1.175.
  const Case cases[] = {
      {0, 0, 0, 0, 2.0f},                       // hip minimum
      {1, 0, 0.5f, 0, 0.5f + (6 - 0.5f) / 2},  // aimed, half bloom
      {0.5f, 0, 0, 0, 2.0f},                    // a rising aim blends nothing
      {0, 1, 0, 0, 2.0f + 0.55f * (0.5f - 2.0f)},
      {0, 0, 1, 2, 4.0f},  // prone maximum
  };
  for (const Case& c : cases) {
    st.ads = c.ads, st.laser = c.laser, st.bloom = c.bloom;
    EXPECT_NEAR(weapon_spread_with(st, c.stance, {}), c.want, 1e-5f) << c.ads << " " << c.laser;
  }
  // The first value is the laser's blend share and is held to 0 to 1: 2.0 acts as 1 and gives the
  // ads spread 0.5, and -1.0 acts as 0 and leaves the hip spread 2.
  LaserTunables over{2.0f, 0.85f}, under{-1.0f, 0.85f};
  st.ads = 0, st.laser = 1, st.bloom = 0;
  EXPECT_FLOAT_EQ(weapon_spread_with(st, 0, over), 0.5f);
  EXPECT_FLOAT_EQ(weapon_spread_with(st, 0, under), 2.0f);

  st.ads = 1;
  w->move_speed_scale = 1;
  w->ads_move_speed_scale = 0;
  EXPECT_FLOAT_EQ(lasergun_speed_blend_with(st, {}), 0.4f);
  w->ads_move_speed_scale = 1.5f;
  EXPECT_FLOAT_EQ(lasergun_speed_blend_with(st, {}), 0.6f);
}

TEST(Damage, ByRangeAndLocation) {
  auto w = rifle();
  const float in = 0.0254f;
  struct Case {
    float inches, remaining;
    std::uint8_t location;
    float want;
  };
  // Between the two ranges damage falls in a straight line and loses its fraction: at 1333 inches
  // 40 - 20 * 0.333 is 33.34, so 33. The remaining share and the location multiplier then scale
  // it.
  const Case cases[] = {
      {1000, 1, 2, 40},    // at the full-damage range
      {2000, 1, 2, 20},    // at the minimum-damage range
      {1500, 1, 2, 30},    // half way
      {1333, 1, 2, 33},    // truncated between
      {500, 1, 0, 80},     // head
      {500, 1, 1, 60},     // neck
      {500, 1, 3, 36},     // lower torso
      {500, 1, 4, 20},     // legs
      {500, 0.6f, 2, 24},  // what is left after a wall
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(hit_damage(*w, c.inches * in, c.remaining, c.location, false), c.want) << c.inches;
  // With the last argument true the damage is divided by 1.05, so 40 becomes about 38.1.
  EXPECT_FLOAT_EQ(hit_damage(*w, 0, 1, 2, true), 40 / 1.05f);
}

TEST(BulletFire, HitLocationsTakeTheirMultipliers) {
  const float heights[5] = {1.651f, 1.45f, 1.2f, 0.95f, 0.45f};
  for (std::uint8_t loc = 0; loc < 5; ++loc) {
    Range r(rifle());
    r.scene.pawn(2, 10.0f);
    r.scene.enemies.push_back({ent(1), ent(2)});
    // Aims from the eye at 1.524 m to the centre of the box 10 m away; a positive pitch looks up.
    // For the head that is atan2(0.127, 10), about 0.0127 radians. Ten metres is about 394 inches,
    // so range takes nothing off the damage.
    r.view.pitch = std::atan2(heights[loc] - 1.524f, 10.0f);
    ASSERT_TRUE(r.step(true));
    ASSERT_EQ(r.events.damage.size(), 1u) << int(loc);
    const DamageHit& d = r.events.damage[0];
    EXPECT_EQ(d.location, loc);
    EXPECT_EQ(d.victim, ent(2));
    EXPECT_EQ(d.attacker, ent(1));
    EXPECT_EQ(d.label, "rifle_mp");
    EXPECT_FLOAT_EQ(d.amount, 40 * rifle()->location_multipliers[loc]);
    ASSERT_EQ(r.events.confirmed.size(), 1u);
    EXPECT_EQ(r.events.confirmed[0].headshot, loc == 0);
    ASSERT_EQ(r.events.shots.size(), 1u);
    EXPECT_TRUE(r.events.shots[0].hit_body);
    EXPECT_FALSE(r.events.shots[0].hit_world);
  }
}

TEST(BulletFire, PenetrationByTheTable) {
  struct Case {
    const char* what;
    float thickness;  // inches of wood
    float depth;      // the table's medium wood depth
    bool perk;
    float damage;     // to the pawn behind; 0 when the bullet stops
  };
  // The share left is 1 - thickness / depth, and the damage loses its fraction: 68.75% of 40 is
  // 27.5, so 27. The perk doubles the depth from 5 to 10, and 27% of 40 is 10.8, so 10.
  const Case cases[] = {
      {"a thin wall", 2.5f, 8, false, 27},  // 2.5 of 8 inches used: 68.75% of 40 left
      {"a wall deeper than the table", 6, 5, false, 0},  // no exit within the depth
      {"the same wall with the perk", 7.3f, 5, true, 10},  // 7.3 of 10 inches: 27% left
      {"no table", 2, 0, false, 0},
  };
  for (const Case& c : cases) {
    Range r(rifle());
    // Row 1 goes with the rifle's penetrate_type of 2, and column 21 is wood.
    r.table.depth[1][21] = c.depth;
    r.shooter.penetration_perk = c.perk;
    r.scene.wall(100, 5.0f, c.thickness, "wood");
    r.scene.pawn(2, 10.0f, 1.524f);
    ASSERT_TRUE(r.step(true)) << c.what;
    ASSERT_EQ(r.events.shots.size(), 1u);
    EXPECT_TRUE(r.events.shots[0].hit_world) << c.what;
    // A stopped bullet still marks the wall, as checked above, but leaves no damage and no
    // penetration event.
    if (c.damage == 0) {
      EXPECT_TRUE(r.events.damage.empty()) << c.what;
      EXPECT_TRUE(r.events.penetrated.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(r.events.damage.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(r.events.damage[0].amount, c.damage) << c.what;
    ASSERT_EQ(r.events.penetrated.size(), 1u);
    EXPECT_EQ(r.events.penetrated[0].victim, ent(2));
  }
}

TEST(BulletFire, ABodyIsHitOnceAndShotsGoOnThroughFlesh) {
  Range r(rifle());
  // The torso box is 0.3 m, about 11.8 inches, deep along the shot, so a depth of 20 lets the
  // bullet out to reach the second pawn.
  r.table.depth[1][7] = 20;  // medium bullets pass 20 inches of flesh
  r.scene.pawn(2, 10.0f, 1.524f);
  r.scene.pawn(3, 12.0f, 1.524f);
  ASSERT_TRUE(r.step(true));
  ASSERT_EQ(r.events.damage.size(), 2u);
  EXPECT_EQ(r.events.damage[0].victim, ent(2));
  EXPECT_EQ(r.events.damage[1].victim, ent(3));
  EXPECT_TRUE(r.events.confirmed.empty());  // neither is an enemy here
  EXPECT_TRUE(r.events.penetrated.empty());  // flesh is no surface passed
}

TEST(BulletFire, PelletsTraceToTheirRange) {
  auto w = rifle();
  w->weapon_class = 3;
  w->pellets = 8;
  w->min_damage_range = 500;
  Range r(w);
  ASSERT_TRUE(r.step(true));
  EXPECT_EQ(r.events.shots.size(), 8u);
  ASSERT_EQ(r.events.paths.size(), 1u);
  // The minimum-damage range bounds the trace: 500 inches is 12.7 m. Eight pellets give eight
  // shots but a single path.
  EXPECT_NEAR(glm::distance(r.events.paths[0].from, r.events.paths[0].to), 12.7f, 1e-3f);
  for (const ShotFired& s : r.events.shots) {
    EXPECT_FALSE(s.hit_body || s.hit_world);
    EXPECT_EQ(s.weapon, w);
  }
}

TEST(BulletFire, LaunchersHandTheShotOver) {
  auto w = rifle();
  w->name = "rpg_mp";
  Range r(w);
  r.scene.wall(100, 5.0f, 2, "wood");
  // The frame is built by hand because step offers no way to set is_launcher. The wall ahead would
  // be hit by a traced bullet; a launched shot reports its own origin as the impact.
  FireFrame f = r.frame(0.01f);
  f.is_launcher = [](std::string_view n) { return n == "rpg_mp"; };
  r.shooter.input.fire = true;
  fire_shooter(f, r.shooter, r.scene, r.events);
  ASSERT_EQ(r.events.launches.size(), 1u);
  EXPECT_EQ(r.events.launches[0].weapon, "rpg_mp");
  EXPECT_NEAR(r.events.launches[0].direction.z, -1.0f, 1e-5f);
  ASSERT_EQ(r.events.shots.size(), 1u);
  EXPECT_EQ(r.events.shots[0].impact, r.events.shots[0].origin);
  EXPECT_TRUE(r.events.paths.empty());
}

TEST(Recoil, GunKickWithAnInvertedSpeedLimitStaysFinite) {
  auto w = rifle();
  w->hip_gun_kick = {5, 10, -2, 2, 100, -50, 1, 1};  // a negative speed limit from the data
  w->gun_max_pitch = 5;
  w->gun_max_yaw = 5;
  Range r(w);
  r.shots_over(0.5f, true);
  for (float v : r.state.gun_kick) EXPECT_TRUE(std::isfinite(v));
  for (float v : r.state.gun_kick) EXPECT_LE(std::fabs(v), 5.0f);
}

TEST(Recoil, ANegativeOrNaNSpeedLimitLimitsNothing) {
  // A limit from the data that would make an inverted range leaves the
  // kick's speed as the spring makes it, like no limit at all.
  auto run = [](float limit) {
    auto w = rifle();
    w->hip_gun_kick = {5, 10, -2, 2, 10, limit, 1, 1};
    w->gun_max_pitch = 5;
    w->gun_max_yaw = 5;
    Range r(w);
    r.step(true);
    r.shots_over(0.05f, false);
    return std::pair(r.state.gun_kick, r.state.gun_kick_velocity);
  };
  const auto unlimited = run(1e30f);
  // Guards the comparison below: if the speed never passed 2, a limit of -2 wrongly taken by its
  // size would go unnoticed.
  EXPECT_GT(std::fabs(unlimited.second[0]), 2.0f) << "a limit of 2 either way would have cut this speed";
  for (float limit : {-2.0f, std::nanf("")}) EXPECT_EQ(run(limit), unlimited) << limit;
}

TEST(Recoil, ViewKickTurnsTheViewAndComesBack) {
  auto w = rifle();
  w->hip_view_kick_pitch = {0.5f, 0.5f};  // 50 degrees a second upwards
  w->hip_view_kick_center_speed = 500;
  Range r(w);
  r.step(true);
  r.shots_over(0.05f, false);
  EXPECT_GT(r.view.pitch, 0.0f);
  // Two seconds are enough for the centring to bring the kick to exactly zero, not merely close to
  // it.
  r.shots_over(2.0f, false);
  EXPECT_EQ(r.state.view_kick[0], 0.0f);
}

}  // namespace
}  // namespace weapons
