// The call-in hands: phase lengths, the phase machine over a UAV call, an
// airstrike selection (cancelled and called), a sentry carry and a death,
// and the call-in's hold on the caller's inputs.
#include "game/killstreaks/hands.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/state/game_state.hpp"
#include "game/weapons/state.hpp"

namespace killstreaks::hands {
namespace {

using P = HandsPhase;

std::shared_ptr<weapons::WeaponStats> weapon(const char* name, float drop, float raise) {
  auto w = std::make_shared<weapons::WeaponStats>();
  w->name = name;
  w->drop_time = drop;
  w->raise_time = raise;
  return w;
}

TEST(HardpointHands, PhaseLengths) {
  const auto phone = weapon("radar_mp", 0.5f, 0.9f), laptop = weapon("airstrike_mp", 0.5f, 0.9f);
  struct Case {
    const weapons::WeaponStats* w;
    P phase;
    float u, want;
  };
  const Case cases[] = {
      {phone.get(), P::RaiseItem, 0.9f, 0.5f},  // divided by the phone speed 1.8
      {phone.get(), P::Press, 0.6f, 0.6f / 1.8f},
      {phone.get(), P::PutAway, 0.0f, 0.05f},
      {phone.get(), P::LowerGun, 0.3f, 0.3f},  // not a phone phase
      {phone.get(), P::RaiseGun, 0.0f, 0.05f},
      {laptop.get(), P::RaiseItem, 0.9f, 0.9f},  // a laptop is never sped up
      {laptop.get(), P::Press, 0.01f, 0.05f},
      {nullptr, P::Press, 0.9f, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(hardpoint_phase_duration(c.w, c.phase, c.u), c.want, 1e-5f) << static_cast<int>(c.phase);
  EXPECT_TRUE(is_laptop("briefcase_bomb_mp"));
  EXPECT_TRUE(is_laptop("airstrike_mp"));
  EXPECT_FALSE(is_laptop("radar_mp"));
}

// Runs the phase machine from `h` at `dt` steps and records each phase
// entered with its start time.
std::vector<std::pair<P, float>> run(HardpointHands h, const weapons::WeaponStats* gun, float from, float until,
                                     const std::function<void(HardpointHands&, float)>& each = {},
                                     std::function<bool(float)> carrying = {}) {
  std::vector<std::pair<P, float>> seen{{h.phase, from}};
  for (float t = from; t <= until; t += 0.01f) {
    if (each) each(h, t);
    if (!advance_hands(h, gun, carrying && carrying(t), t)) {
      seen.push_back({P::RaiseGun, -1.0f});  // over
      break;
    }
    if (h.phase != seen.back().first) seen.push_back({h.phase, h.phase_start});
  }
  return seen;
}

TEST(HardpointHands, UavCallRunsItsFivePhases) {
  const auto gun = weapon("ak47_mp", 0.4f, 0.5f), phone = weapon("radar_mp", 0.6f, 1.2f);
  HardpointHands h = start_hands(phone, gun.get(), 1.0f);
  h.press = true;
  EXPECT_EQ(h.phase_end, 1.4f);
  EXPECT_TRUE(std::isinf(h.released_at));
  const auto seen = run(h, gun.get(), 1.0f, 10.0f);
  const std::vector<P> want = {P::LowerGun, P::RaiseItem, P::Press, P::PutAway, P::RaiseGun, P::RaiseGun};
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen[i].first, want[i]) << i;
  // Raise 1.2 s (capped at 1.4) / 1.8, press 0.6 / 1.8, put-away 0.6 / 1.8, then the gun's 0.5 s.
  EXPECT_NEAR(seen[2].second - seen[1].second, 1.2f / 1.8f, 0.011f);
  EXPECT_NEAR(seen[3].second - seen[2].second, 0.6f / 1.8f, 0.011f);
  EXPECT_NEAR(seen[4].second - seen[3].second, 0.6f / 1.8f, 0.011f);
  // The call-in holds back for the same span.
  HardpointDefs defs{phone, nullptr, nullptr};
  const float whole = 0.4f + 1.2f / 1.8f + 0.6f / 1.8f + 0.5f + 0.6f / 1.8f;
  EXPECT_NEAR(calling_in_length(CallingIn{0, killstreaks::StreakKind::Uav, 0}, defs, gun.get()), whole, 1e-5f);
  EXPECT_NEAR(calling_in_length(CallingIn{0, killstreaks::StreakKind::Uav, 2}, defs, gun.get()), 0.6f / 1.8f + 0.5f + 0.6f / 1.8f, 1e-5f);
  EXPECT_NEAR(calling_in_length(CallingIn{0, killstreaks::StreakKind::Uav, 3}, defs, gun.get()), 0.5f + 0.6f / 1.8f, 1e-5f);
  EXPECT_NEAR(calling_in_length(CallingIn{0, killstreaks::StreakKind::Uav, 7}, defs, gun.get()), 60.0f, 1e-5f);
  // No item definition, or a streak without hands: no hold at all.
  EXPECT_EQ(calling_in_length(CallingIn{0, killstreaks::StreakKind::Helicopter, 0}, defs, gun.get()), 0.0f);
  EXPECT_EQ(calling_in_length(CallingIn{0, killstreaks::StreakKind::CarePackage, 0}, defs, gun.get()), 0.0f);
}

TEST(HardpointHands, AirstrikeSelectionHoldsThenPressesOrPutsAway) {
  const auto gun = weapon("ak47_mp", 0.3f, 0.4f), laptop = weapon("airstrike_mp", 0.8f, 1.0f);
  HardpointHands h = start_hands(laptop, gun.get(), 0.0f);
  h.hold = true;
  // Cancelled at 3 s: the laptop goes away strictly more than 0.2 s later, without a press.
  auto cancelled = run(h, gun.get(), 0.0f, 8.0f, [](HardpointHands& x, float t) {
    if (t >= 3.0f && x.hold) x.hold = false, x.released_at = 3.0f;
  });
  const std::vector<P> want = {P::LowerGun, P::RaiseItem, P::Hold, P::PutAway, P::RaiseGun, P::RaiseGun};
  ASSERT_EQ(cancelled.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(cancelled[i].first, want[i]) << i;
  EXPECT_GT(cancelled[3].second, 3.2f);
  EXPECT_LT(cancelled[3].second, 3.22f);
  // Called in during the hold: straight from Hold to Press.
  auto called = run(h, gun.get(), 0.0f, 8.0f, [](HardpointHands& x, float t) {
    if (t >= 2.0f && x.hold) x.hold = false, x.press = true;
  });
  ASSERT_GE(called.size(), 4u);
  EXPECT_EQ(called[2].first, P::Hold);
  EXPECT_EQ(called[3].first, P::Press);
  EXPECT_NEAR(called[3].second, 2.0f, 0.011f);
}

TEST(HardpointHands, SentryCarryKeepsTheGunDown) {
  const auto gun = weapon("ak47_mp", 0.3f, 0.4f);
  HardpointHands h = start_hands(gun, gun.get(), 0.0f);
  h.gun_only = true;
  auto seen = run(h, gun.get(), 0.0f, 6.0f, {}, [](float t) { return t < 4.0f; });
  const std::vector<P> want = {P::LowerGun, P::GunDown, P::RaiseGun, P::RaiseGun};
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen[i].first, want[i]) << i;
  EXPECT_NEAR(seen[2].second, 4.0f, 0.011f);
}

// A match with the hand systems: a caller named "Me" holding a gun.
struct HandsMatch {
  eng::App app;
  eng::Entity me;
  std::shared_ptr<weapons::WeaponStats> gun = weapon("ak47_mp", 0.3f, 0.4f);
  std::shared_ptr<weapons::WeaponStats> phone = weapon("radar_mp", 0.6f, 1.2f);
  HandsMatch() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.init_state<GameState>(GameState::InGame);
    app.add_message<StreakNotice>();
    add_hand_systems(app);
    app.world().resource_mut<HardpointDefs>() = HardpointDefs{phone, nullptr, phone};
    combat::Pawn pawn;
    pawn.name = "Me";
    me = app.world().spawn(pawn, weapons::weapon_state_for(gun), weapons::WeaponInput{}, grenades::GrenadeInput{});
  }
  float now() { return app.world().resource<eng::Time>().elapsed_secs(); }
};

TEST(HardpointHandsMatch, CallInShowsTheHandsAndHoldsTheInputs) {
  HandsMatch m;
  m.app.update();
  eng::World& w = m.app.world();
  w.insert(m.me, CallingIn{m.now(), killstreaks::StreakKind::Uav, 0});
  w.send(StreakNotice{StreakNotice::CalledIn{"Me", 0, killstreaks::StreakKind::Uav}});
  // A notice for someone else starts nothing on this pawn.
  w.send(StreakNotice{StreakNotice::CalledIn{"Other", 0, killstreaks::StreakKind::Uav}});
  m.app.update();
  ASSERT_TRUE(w.get<HardpointHands>(m.me));
  EXPECT_EQ(w.get<HardpointHands>(m.me)->weapon, m.phone);
  EXPECT_TRUE(w.get<HardpointHands>(m.me)->press);
  std::vector<P> phases;
  std::size_t blocked = 0, frames = 0;
  bool calling_in_ended = false;
  for (int i = 0; i < 80; ++i) {
    w.get_mut<weapons::WeaponInput>(m.me)->fire = true;
    w.get_mut<grenades::GrenadeInput>(m.me)->frag = true;
    m.app.update();
    const bool calling = w.has<CallingIn>(m.me);
    if (calling) {
      ++frames;
      if (!w.get<weapons::WeaponInput>(m.me)->fire && !w.get<grenades::GrenadeInput>(m.me)->frag) ++blocked;
    } else {
      calling_in_ended = true;
    }
    if (const auto* h = w.get<HardpointHands>(m.me); h && (phases.empty() || phases.back() != h->phase))
      phases.push_back(h->phase);
  }
  const std::vector<P> want = {P::LowerGun, P::RaiseItem, P::Press, P::PutAway, P::RaiseGun};
  EXPECT_EQ(phases, want);
  EXPECT_FALSE(w.has<HardpointHands>(m.me));  // the sequence is over
  EXPECT_TRUE(calling_in_ended);
  EXPECT_GT(frames, 20u);
  EXPECT_EQ(blocked, frames);  // the inputs were held back in every frame of the call-in
  EXPECT_TRUE(w.get<weapons::WeaponInput>(m.me)->fire);  // and come back afterwards
}

TEST(HardpointHandsMatch, ACallerWithoutAGunGetsNoHands) {
  HandsMatch m;
  eng::World& w = m.app.world();
  combat::Pawn pawn;
  pawn.name = "Bare";
  const eng::Entity bare = w.spawn(pawn, weapons::WeaponInput{});
  m.app.update();
  w.send(StreakNotice{StreakNotice::CalledIn{"Bare", 0, killstreaks::StreakKind::Uav}});
  m.app.update();
  EXPECT_FALSE(w.has<HardpointHands>(bare));
}

TEST(HardpointHandsMatch, DeathEndsTheHandsAtOnce) {
  HandsMatch m;
  m.app.update();
  eng::World& w = m.app.world();
  w.send(StreakNotice{StreakNotice::CalledIn{"Me", 0, killstreaks::StreakKind::Helicopter}});
  m.app.update();
  ASSERT_TRUE(w.has<HardpointHands>(m.me));
  // A second notice for the same item only sets press.
  const float start = w.get<HardpointHands>(m.me)->phase_start;
  w.send(StreakNotice{StreakNotice::CalledIn{"Me", 0, killstreaks::StreakKind::Helicopter}});
  m.app.update();
  EXPECT_EQ(w.get<HardpointHands>(m.me)->phase_start, start);
  w.insert(m.me, movement::Dead{});
  m.app.update();
  EXPECT_FALSE(w.has<HardpointHands>(m.me));
}

}  // namespace
}  // namespace killstreaks::hands
