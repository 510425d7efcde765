// Deaths becoming ragdolls: the record of kills and blasts, what counts as an
// explosive death, the delay and the push, the switches, and whole matches of
// hand-made pawns where bodies go limp, fall on a floor, are cut loose as
// corpses and are despawned beyond the player's limit.
#include "game/ragdoll/ragdoll.hpp"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/ragdoll/systems.hpp"
#include "game/ragdoll/test_body.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/state/state.hpp"
#include "game/wardrobe/camera.hpp"

namespace ragdoll {
namespace {

const eng::Entity kKiller{7, 0};
const eng::Entity kVictim{8, 0};

TEST(RecentDeaths, KeepsTheLastSecondOfBlastsAndTenSecondsOfKills) {
  Recent r;
  record_recent(r, {{kVictim, "m16_mp", kKiller, 4}}, {{0.0f, {1, 2, 3}, 100.0f}}, 1.0f);
  ASSERT_EQ(r.blasts.size(), 1u);
  EXPECT_EQ(r.blasts[0], (Blast{1.0f, {1, 2, 3}, 2.54f}));
  EXPECT_EQ(r.kills.at(kVictim), (KillRecord{"m16_mp", kKiller, 1.0f, 4}));
  // A later kill of the same pawn replaces its record; the blast is a second old.
  record_recent(r, {{kVictim, "Frag Grenade", eng::Entity{}, 2}}, {}, 2.0f);
  EXPECT_TRUE(r.blasts.empty());
  EXPECT_EQ(r.kills.at(kVictim).weapon, "Frag Grenade");
  record_recent(r, {}, {}, 11.99f);
  EXPECT_EQ(r.kills.size(), 1u);
  record_recent(r, {}, {}, 12.0f);
  EXPECT_TRUE(r.kills.empty());
}

TEST(DeathKind, ExplosiveNames) {
  struct Case {
    std::string_view weapon;
    bool explosive;
  };
  const Case cases[] = {
      {"Frag Grenade", true}, {"Flashbang", true},     {"C4", true},          {"Claymore", true},
      {"RPG-7", true},        {"Rifle Grenade", true}, {"artillery_mp", true}, {"cobra_20mm_mp", true},
      {"c4", false},          {"frag_grenade_mp", false}, {"m16_mp", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(explosive_death(c.weapon), c.explosive) << c.weapon;
}

TEST(DeathKind, DelayBeforeGoingLimp) {
  struct Case {
    bool explosive, mantling;
    std::optional<ClipTiming> clip;
    float delay;
  };
  const Case cases[] = {
      {false, false, ClipTiming{2.0f, 0.5f}, 1.2f},        // played up to the note
      {false, false, ClipTiming{2.0f, std::nullopt}, 0.9f},  // no note: 0.35 of the clip
      {false, false, ClipTiming{0.0f, 0.5f}, 0.2f},
      {false, false, std::nullopt, 0.2f},
      {true, false, ClipTiming{2.0f, 0.5f}, 0.0f},
      {false, true, ClipTiming{2.0f, 0.5f}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(death_delay(c.explosive, c.mantling, c.clip), c.delay);

  models::AnimPlayer player;
  EXPECT_FALSE(playing_clip_timing(&player));
  EXPECT_FALSE(playing_clip_timing(nullptr));
  auto clip = std::make_shared<drelk::DecodedAnim>();
  clip->numframes = 40;
  clip->framerate = 20;
  clip->notifies = {{"end", 0.9f}, {"start_ragdoll", 0.5f}, {"start_ragdoll", 0.7f}};
  player.clip = clip;
  EXPECT_EQ(playing_clip_timing(&player)->length, 2.0f);
  EXPECT_EQ(playing_clip_timing(&player)->start_ragdoll, 0.5f);
  clip->framerate = 0;
  clip->notifies = {{"Start_Ragdoll", 0.5f}};
  EXPECT_EQ(playing_clip_timing(&player)->length, 0.0f);
  EXPECT_FALSE(playing_clip_timing(&player)->start_ragdoll);
}

TEST(DeathPush, BlastsAndShots) {
  const glm::vec3 victim(0.0f);
  const std::vector<Blast> grenade = {{0.0f, {0.0f, 0.0f, -2.0f}, 6.5024f}};
  // An explosive death: one push for all, away from the blast, weaker with distance.
  const Points blown = death_impulses(grenade, victim, true, std::nullopt);
  const float s = 1.0f - 2.0f / 6.5024f;
  const glm::vec3 expected = glm::normalize(glm::vec3(0.0f, 0.8f, 1.0f)) * (9.652f * s);
  for (const glm::vec3& v : blown) {
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_NEAR(v.z, expected.z, 1e-4f);
  }
  // At the blast's centre: straight up at full strength, no NaN.
  for (const glm::vec3& v : death_impulses({{0.0f, victim, 6.0f}}, victim, true, std::nullopt))
    EXPECT_EQ(v, glm::vec3(0.0f, 9.652f, 0.0f));
  // Never below 0.3 of the full push inside the range.
  const Points far = death_impulses({{0.0f, {0.0f, 0.0f, 9.0f}, 6.5024f}}, victim, true, std::nullopt);
  EXPECT_NEAR(glm::length(far[0]), 0.3f * 9.652f, 1e-4f);
  // The nearest blast in range wins, not the first.
  const Points nearer = death_impulses({{0.0f, {3, 0, 0}, 6.0f}, {0.0f, {-1, 0, 0}, 6.0f}}, victim, true, std::nullopt);
  EXPECT_GT(nearer[0].x, 0.0f);

  // Shot dead beside a blast: no push at all.
  const KillPush legs{{0.0f, 0.0f, 10.0f}, 4};
  for (const glm::vec3& v : death_impulses(grenade, victim, false, legs)) EXPECT_EQ(v, glm::vec3(0.0f));

  // Shot with no blast in range: only the hit location's particles.
  const std::vector<Blast> out_of_range = {{0.0f, {0.0f, 0.0f, -20.0f}, 1.0f}};
  const Points shot = death_impulses(out_of_range, victim, false, legs);
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    if (i == 10 || i == 13) {
      EXPECT_NEAR(shot[i].y, 1.3631f, 1e-4f);
      EXPECT_NEAR(shot[i].z, -2.7262f, 1e-4f);
    } else {
      EXPECT_EQ(shot[i], glm::vec3(0.0f)) << i;
    }
  }
  struct Location {
    std::uint8_t location;
    std::vector<std::size_t> pushed;
  };
  const Location locations[] = {{0, {2}}, {1, {2, 1}}, {2, {1}}, {3, {1, 0}}, {5, {}}, {255, {}}};
  for (const Location& l : locations) {
    const Points p = death_impulses({}, victim, false, KillPush{victim, l.location});
    for (std::size_t i = 0; i < kParticleCount; ++i) {
      const bool pushed = std::find(l.pushed.begin(), l.pushed.end(), i) != l.pushed.end();
      // A killer standing on the victim pushes straight up.
      EXPECT_EQ(p[i], pushed ? glm::vec3(0.0f, 3.048f, 0.0f) : glm::vec3(0.0f)) << int(l.location) << " " << i;
    }
  }
  // No kill record: nothing.
  for (const glm::vec3& v : death_impulses({}, victim, false, std::nullopt)) EXPECT_EQ(v, glm::vec3(0.0f));
}

TEST(Switches, TestThenVariableThenSetting) {
  struct Case {
    bool test;
    std::optional<std::string_view> env;
    bool setting, on;
  };
  const Case cases[] = {
      {true, "0", false, true},   {false, "0", true, false},   {false, "00", false, true},
      {false, "off", false, true}, {false, "", false, true},    {false, std::nullopt, false, false},
      {false, std::nullopt, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ragdolls_switched_on(c.test, c.env, c.setting), c.on) << c.env.value_or("(unset)") << " " << c.setting;
}

TEST(CorpseLimit, CountsAndEvictions) {
  struct Count {
    float limit;
    std::size_t count;
  };
  const Count counts[] = {{8.0f, 8}, {2.9f, 2}, {1.0f, 1}, {0.5f, 0}, {std::nanf(""), 0}, {-3.0f, 0}, {1e30f, SIZE_MAX}};
  for (const Count& c : counts) EXPECT_EQ(corpse_limit_count(c.limit), c.count) << c.limit;

  const eng::Entity a{1, 0}, b{2, 0}, c{3, 0};
  struct Case {
    std::vector<CorpseAge> existing;
    std::size_t fresh, limit;
    std::vector<eng::Entity> evicted;
  };
  const Case cases[] = {
      {{{b, 5.0f}, {a, 1.0f}, {c, 9.0f}}, 0, 16, {}},
      {{{b, 5.0f}, {a, 1.0f}, {c, 9.0f}}, 0, 2, {a}},
      // Two respawns in one frame with the limit reached: the two oldest go.
      {{{b, 5.0f}, {a, 1.0f}, {c, 9.0f}}, 2, 3, {a, b}},
      // More new corpses than the limit: every existing one goes, the new stay this frame.
      {{{b, 5.0f}, {a, 1.0f}}, 3, 1, {a, b}},
      {{{c, std::nanf("")}, {a, 1.0f}}, 0, 1, {a}},
      {{}, 4, 1, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(corpses_to_evict(k.existing, k.fresh, k.limit), k.evicted);
}

// ---- matches of hand-made pawns -------------------------------------------------

// Clears the variables that switch ragdolls on or off.
struct SettingsGuard {
  SettingsGuard() {
    ::unsetenv("TARNWICK_RAGDOLL");
    ::unsetenv("TARNWICK_PERF");
  }
};

struct RagdollMatch {
  SettingsGuard guard;
  eng::App app;
  float frame = 1.0f / 30.0f;
  RagdollMatch() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(33333)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<RagdollPlugin>();
    // The floor, on the world's collision layer.
    world().spawn(eng::Transform::from_xyz(0.0f, -0.5f, 0.0f),
                  eng::physics::Collider{eng::physics::Shape::box({50.0f, 0.5f, 50.0f})},
                  eng::physics::CollisionLayers{0x2, eng::physics::kAllLayers});
    app.update();
  }
  eng::World& world() { return app.world(); }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }

  // A pawn at `at` with a standing body: the rig's bones as entities under
  // the body root, an animator without a clip.
  eng::Entity pawn(glm::vec3 at) {
    const eng::Entity p = world().spawn(combat::Pawn{}, movement::Mover{}, eng::Transform::from_translation(at));
    give_body(p);
    return p;
  }
  void give_body(eng::Entity p) {
    eng::World& w = world();
    const eng::Entity root = w.spawn(eng::Transform{}, eng::ChildOf{p}, thirdperson::BodyOwner{p});
    models::Skeleton skeleton;
    std::vector<eng::Entity> bones;
    for (const test::RigRow& r : test::kStanding) {
      const glm::vec3 parent_at = r.parent >= 0 ? test::kStanding[static_cast<std::size_t>(r.parent)].at : glm::vec3(0.0f);
      const eng::Entity up = r.parent >= 0 ? bones[static_cast<std::size_t>(r.parent)] : root;
      const eng::Entity bone = w.spawn(eng::Transform::from_translation(r.at - parent_at), eng::ChildOf{up});
      skeleton.by_name[r.name] = skeleton.bones.size();
      skeleton.bones.push_back({eng::Transform{}, bone, r.name, {}});
      bones.push_back(bone);
    }
    w.insert(root, std::move(skeleton), models::AnimPlayer{});
    w.insert(p, thirdperson::Body{root});
  }
  eng::Entity body(eng::Entity pawn) { return world().get<thirdperson::Body>(pawn)->root; }
  void kill(eng::Entity victim, std::string weapon = "m16_mp", std::optional<eng::Entity> by = std::nullopt) {
    world().insert(victim, movement::Dead{});
    world().send(combat::Killed{victim, std::move(weapon), by, combat::HitLocation::Torso});
  }
  void respawn(eng::Entity p) { world().remove<movement::Dead>(p); }
  void run(float seconds) {
    for (float t = 0.0f; t < seconds; t += frame) app.update();
  }
  glm::vec3 bone_world(eng::Entity body, std::string_view name) {
    const auto* sk = world().get<models::Skeleton>(body);
    return world().get<eng::GlobalTransform>(*models::skeleton_bone_entity(*sk, name))->translation();
  }
};

TEST(RagdollMatch, DeadBodyGoesLimpFallsAndBecomesACorpse) {
  RagdollMatch m;
  const eng::Entity killer = m.pawn({0.0f, 0.0f, 5.0f});
  const eng::Entity p = m.pawn({0.0f, 0.0f, 0.0f});
  m.run(0.2f);
  const eng::Entity b = m.body(p);
  m.kill(p, "m16_mp", killer);
  m.app.update();
  // Due after the plain delay of a death without a clip; limp meanwhile.
  const auto* pending = m.world().get<Pending>(b);
  ASSERT_NE(pending, nullptr);
  EXPECT_TRUE(m.world().has<thirdperson::Limp>(b));
  EXPECT_NEAR(pending->start_at, m.now() + 0.2f, 1e-3f);
  EXPECT_GT(glm::length(pending->impulses[1]), 3.0f);  // the upper torso, away from the killer
  m.run(0.4f);
  ASSERT_TRUE(m.world().has<Ragdoll>(b));
  EXPECT_FALSE(m.world().has<Pending>(b));
  EXPECT_TRUE(m.world().has<thirdperson::Limp>(b));

  m.run(5.0f);
  const Ragdoll& r = *m.world().get<Ragdoll>(b);
  EXPECT_TRUE(r.asleep);
  // The skinned body follows: the root bone on the pelvis particle, the head
  // down on the floor.
  const glm::vec3 head = m.bone_world(b, "j_head");
  EXPECT_LT(head.y, 0.5f);
  EXPECT_GT(head.y, 0.0f);
  EXPECT_NEAR(glm::distance(m.bone_world(b, "j_mainroot"), r.points[0]), 0.0f, 1e-3f);
  // Still a child, its animator kept while it belongs to a dead pawn; asleep,
  // it stays where it lies.
  EXPECT_TRUE(m.world().has<models::AnimPlayer>(b));
  const Points resting = r.points;
  m.run(1.0f);
  EXPECT_EQ(m.world().get<Ragdoll>(b)->points, resting);
  EXPECT_EQ(m.bone_world(b, "j_head"), head);

  // The respawned pawn: the body is cut loose where it lies and a corpse.
  const glm::vec3 lying = m.bone_world(b, "j_head");
  m.world().get_mut<eng::Transform>(p)->translation = {20.0f, 0.0f, 0.0f};
  m.respawn(p);
  m.run(0.2f);
  EXPECT_FALSE(m.world().has<thirdperson::Body>(p));
  EXPECT_FALSE(m.world().has<eng::ChildOf>(b));
  ASSERT_TRUE(m.world().has<Corpse>(b));
  EXPECT_FALSE(m.world().has<models::AnimPlayer>(b));  // asleep without a parent: nothing to animate
  EXPECT_NEAR(glm::distance(m.bone_world(b, "j_head"), lying), 0.0f, 1e-3f);
}

// Under TARNWICK_PERF the cost line comes every 5 s of game time, and once
// more when the program is asked to exit: a ragdoll that wakes after the
// last full report (here at 5 s) still shows in the run's last line.
TEST(RagdollMatch, TheCostLineCoversTheFramesBeforeTheExit) {
  RagdollMatch m;
  ::setenv("TARNWICK_PERF", "", 1);
  eng::log::Capture log;
  const eng::Entity p = m.pawn({0.0f, 0.0f, 0.0f});
  while (m.now() < 5.2f) m.app.update();
  m.kill(p);
  m.run(1.0f);
  ASSERT_TRUE(m.world().has<Ragdoll>(m.body(p)));
  auto awake_lines = [&] {
    std::size_t n = 0;
    for (const std::string& line : log.lines()) n += line.find("at most 1 awake of 1") != std::string::npos;
    return n;
  };
  EXPECT_EQ(awake_lines(), 0u) << "no report is due before 10 s";
  m.world().send(eng::AppExit::success());
  m.app.update();
  ::unsetenv("TARNWICK_PERF");
  EXPECT_EQ(awake_lines(), 1u);
}

TEST(RagdollMatch, SwitchedOffTheBodyKeepsItsAnimationAndItsPawn) {
  RagdollMatch m;
  m.world().insert_resource(settings_engine::WatchFlags{.ragdolls_enabled = false});
  const eng::Entity p = m.pawn({0.0f, 0.0f, 0.0f});
  m.run(0.1f);
  const eng::Entity b = m.body(p);
  m.kill(p);
  m.run(1.0f);
  EXPECT_FALSE(m.world().has<Pending>(b));
  EXPECT_FALSE(m.world().has<Ragdoll>(b));
  EXPECT_FALSE(m.world().has<thirdperson::Limp>(b));
  m.respawn(p);
  m.run(0.1f);
  EXPECT_EQ(m.body(p), b);
  EXPECT_FALSE(m.world().has<Corpse>(b));

  // The variable wins over the setting; a ragdoll under way carries on when
  // ragdolls are switched off again.
  ::setenv("TARNWICK_RAGDOLL", "on", 1);
  m.kill(p);
  m.app.update();
  ASSERT_TRUE(m.world().has<Pending>(b));
  ::setenv("TARNWICK_RAGDOLL", "0", 1);
  m.run(0.5f);
  EXPECT_TRUE(m.world().has<Ragdoll>(b));
  ::unsetenv("TARNWICK_RAGDOLL");
}

TEST(RagdollMatch, RespawnBeforeTheDelayGoesLimpAtOnceWithoutPush) {
  RagdollMatch m;
  const eng::Entity killer = m.pawn({0.0f, 0.0f, 5.0f});
  const eng::Entity p = m.pawn({0.0f, 0.0f, 0.0f});
  m.run(0.1f);
  const eng::Entity b = m.body(p);
  m.kill(p, "m16_mp", killer);
  m.app.update();
  ASSERT_TRUE(m.world().has<Pending>(b));
  m.respawn(p);
  m.app.update();
  // The corpse frame: a fresh pending record, due now, without the push...
  ASSERT_TRUE(m.world().has<Corpse>(b));
  // ...which the solver starts in the same run.
  ASSERT_TRUE(m.world().has<Ragdoll>(b));
  const Ragdoll& r = *m.world().get<Ragdoll>(b);
  for (std::size_t i = 0; i < kParticleCount; ++i) EXPECT_LT(glm::length(r.points[i] - r.previous[i]), 0.05f) << i;
  // The pawn gets a new body from the body code; here it simply has none.
  EXPECT_FALSE(m.world().has<thirdperson::Body>(p));
}

TEST(RagdollMatch, LocalBodyReturnsToLayerZero) {
  RagdollMatch m;
  const eng::Entity p = m.pawn({0.0f, 0.0f, 0.0f});
  m.run(0.1f);
  const eng::Entity b = m.body(p);
  const eng::Entity mesh = m.world().spawn(eng::RenderLayers::layer(2), eng::ChildOf{b});
  m.world().insert(b, wardrobe::camera::LocalBody{0, {mesh}});
  m.kill(p);
  m.run(0.5f);
  m.respawn(p);
  m.app.update();
  EXPECT_EQ(*m.world().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(0));
  EXPECT_FALSE(m.world().has<wardrobe::camera::LocalBody>(b));
}

void set_corpse_limit(eng::World& world, float limit) {
  if (!world.has_resource<settings::Settings>()) world.init_resource<settings::Settings>();
  world.resource_mut<settings::Settings>().corpse_limit = limit;
}

TEST(RagdollMatch, CorpseLimitFollowsTheSettingDuringAMatch) {
  RagdollMatch m;
  set_corpse_limit(m.world(), 16.0f);
  const eng::Entity p = m.pawn({0.0f, 0.0f, 0.0f});
  std::vector<eng::Entity> corpses;
  for (int life = 0; life < 5; ++life) {
    m.run(0.1f);
    corpses.push_back(m.body(p));
    m.kill(p);
    m.run(0.5f);
    m.respawn(p);
    m.app.update();
    m.give_body(p);
  }
  for (eng::Entity c : corpses) EXPECT_TRUE(m.world().has<Corpse>(c));
  // Lowered in the match: all but the two newest go in the next frame.
  set_corpse_limit(m.world(), 2.0f);
  m.app.update();
  for (std::size_t i = 0; i < corpses.size(); ++i) EXPECT_EQ(m.world().is_alive(corpses[i]), i >= 3) << i;
  // At one: after the next respawn only the newest corpse stays.
  set_corpse_limit(m.world(), 1.0f);
  m.app.update();
  EXPECT_FALSE(m.world().is_alive(corpses[3]));
  EXPECT_TRUE(m.world().is_alive(corpses[4]));
}

}  // namespace
}  // namespace ragdoll
