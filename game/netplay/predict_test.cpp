/*
 * Tests input sampling, prediction and replay on plain structs, with time as a float that the
 * tests move on themselves. Input is sampled into records, the guest predicts from them, the host
 * replays them, and its snapshots carry back the last record applied. Match joins these steps,
 * with queues in place of the link. The last tests drive a PuppetClock alone, through its delay
 * and its render tick.
 */
#include "game/netplay/predict.hpp"

#include <cmath>
#include <deque>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"

namespace netplay {
namespace {

namespace ph = eng::physics;

struct Floor {
  ph::CollisionWorld world;
  movement::MoveContext ctx;
  Floor() {
    ph::BodyDesc d;
    // The box takes half extents, so it reaches from y = -1 to y = 0 and a pawn at the origin
    // stands on its top.
    d.shape = ph::Shape::box({200, 0.5f, 200});
    d.pose.position = {0, -0.5f, 0};
    d.layers = {0x2, 0};
    (void)world.add(eng::Entity{1, 0}, d);
    ctx = movement::MoveContext::over(world);
  }
};

movement::Mover grounded() {
  movement::Mover m;
  m.on_ground = true;
  return m;
}

TEST(InputSampler, SendsAtMostSixtyASecondAndCarriesTheFrameTime) {
  predict::Prediction p;
  LocalSample local;
  local.input.forward = 0.5f;
  local.view = {3.5f, 1.6f};
  const float dt = 1.0f / 144.0f;
  float now = 0;
  std::vector<int> sent_on;
  std::vector<std::vector<InputRecord>> packets;
  for (int f = 0; f < 60; ++f) {
    now += dt;
    if (auto pk = sample_guest_input(p, local, now, dt)) {
      sent_on.push_back(f);
      packets.push_back(*pk);
    }
  }
  ASSERT_GE(sent_on.size(), 6u);
  for (std::size_t i = 2; i < sent_on.size(); ++i) EXPECT_EQ(sent_on[i] - sent_on[i - 1], 3);
  for (std::size_t i = 1; i < packets.size(); ++i) {
    const std::uint8_t d = packets[i].front().duration;
    EXPECT_TRUE(d == 20 || d == 21) << int(d);
  }
  // The sixth packet carries records 6, 5, 4, 3 and 2.
  std::vector<std::uint32_t> sixth;
  for (const auto& r : packets[5]) sixth.push_back(r.seq);
  EXPECT_EQ(sixth, (std::vector<std::uint32_t>{6, 5, 4, 3, 2}));
  const InputRecord& r = packets[0].front();
  // The yaw comes back less one full turn, 3.5 - 6.2831853; the pitch of 1.6 is cut to 1.55; half
  // forward is 0.5 * 127 = 63.5, rounded to 64.
  EXPECT_NEAR(r.yaw, -2.7831853f, 1e-4f);
  EXPECT_EQ(r.pitch, 1.55f);
  EXPECT_EQ(r.forward, 64);
  EXPECT_TRUE(p.new_input);
}

TEST(InputSampler, ALongFrameCountsATenthAndShortPressesReachTheNextRecord) {
  predict::Prediction p;
  LocalSample local;
  ASSERT_TRUE(sample_guest_input(p, local, 0.0f, 0.0f));
  local.buttons = button::kFire;
  EXPECT_FALSE(sample_guest_input(p, local, 0.005f, 0.005f));  // held for one frame only
  local.buttons = 0;
  auto pk = sample_guest_input(p, local, 2.5f, 2.0f);
  ASSERT_TRUE(pk);
  EXPECT_EQ(pk->front().duration, 105);  // 5 ms + at most 100 ms of the long frame
  EXPECT_TRUE(pk->front().buttons & button::kFire);
  p.last_sequence = 0xFFFFFFFFu;
  auto wrapped = sample_guest_input(p, local, 5.0f, 0.01f);
  EXPECT_EQ(wrapped->front().seq, 1u);
}

TEST(Replay, SpendsTheBudgetAndCountsGaps) {
  Floor floor;
  RemoteInputs slot;
  // Three records of 16 ms ask for 48 ms, but the budget holds 20 and the frame time of 0 below
  // adds none. All three still count as applied.
  slot.budget = 20;
  for (std::uint32_t s : {1u, 2u, 3u}) {
    InputRecord r;
    r.seq = s;
    r.forward = 127;
    r.duration = 16;
    slot.queue.push_back(r);
  }
  ReplayPawn pawn;
  pawn.mover = grounded();
  EXPECT_TRUE(replay_guest_inputs_for(slot, pawn, floor.ctx, 1.0f, 0.0f));
  EXPECT_EQ(slot.budget, 0.0f);
  EXPECT_EQ(slot.last_applied, 3u);
  EXPECT_LT(pawn.position.z, 0.0f);  // walked along -z for 20 ms in all

  struct Gap {
    std::uint32_t last, next, lost;
  };
  // From 7 to 10, records 8 and 9 are missing; from 7 to 100 it is 92, counted as 60; a repeat
  // loses nothing. The unsigned step from 0xFFFFFFFF to 1 is 2, so one is counted.
  for (Gap g : {Gap{7, 10, 2}, Gap{7, 100, 60}, Gap{7, 7, 0}, Gap{0xFFFFFFFFu, 1, 1}}) {
    RemoteInputs s;
    s.last_applied = g.last;
    InputRecord r;
    r.seq = g.next;
    s.queue.push_back(r);
    ReplayPawn held;
    held.held = true;
    replay_guest_inputs_for(s, held, floor.ctx, 0, 0.016f);
    EXPECT_EQ(s.lost, g.lost) << g.last << " " << g.next;
    EXPECT_EQ(held.position, glm::vec3(0.0f));  // a held pawn does not move
  }
}

// A guest predicting its pawn and a host replaying the same inputs, with two
// frames of delay each way: the guest agrees with the host until the host
// moves the pawn; then it snaps (or blends) to where the host put it.
struct Match {
  Floor floor;
  predict::Prediction p;
  LocalPawn guest;
  RemoteInputs slot;
  ReplayPawn host;
  std::deque<std::vector<InputRecord>> to_host;
  std::deque<Snapshot> to_guest;
  std::optional<Snapshot> latest;
  float now = 0;
  int frame = 0;
  Match() {
    guest.mover = grounded();
    host.mover = grounded();
    guest.input.forward = 1.0f;
  }
  void step(int frames) {
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < frames; ++i, ++frame) {
      now += dt;
      // This queue gains a snapshot on even frames and gives one up when three wait, so the
      // snapshot of frame 0 is taken in at frame 5.
      if (to_guest.size() > 2) {
        latest = to_guest.front();
        to_guest.pop_front();
      }
      LocalSample s{guest.input, guest.view, 0, {}};
      // A frame without a packet queues an empty one, so the queue's length counts frames and
      // input pushed in frame 0 reaches the host in frame 2.
      to_host.push_back(sample_guest_input(p, s, now, dt).value_or(std::vector<InputRecord>{}));
      const PawnState* own = latest ? &latest->pawns[0] : nullptr;
      predict_local_pawn_frame(p, floor.ctx, guest, latest ? &*latest : nullptr, own, now, dt);
      if (to_host.size() > 2) {
        queue_input_records(slot, to_host.front());
        to_host.pop_front();
      }
      replay_guest_inputs_for(slot, host, floor.ctx, now, dt);
      // Built after the replay, so that position and ack describe the same moment.
      if (frame % 2 == 0) {
        PawnFacts f;
        f.id = 1;
        f.position = host.position;
        f.velocity = host.mover.velocity;
        f.flags = 0;
        Snapshot snap;
        snap.tick = static_cast<std::uint32_t>(frame + 1);
        snap.ack = slot.last_applied;
        snap.pawns.push_back(*build_pawn_state(f));
        to_guest.push_back(snap);
      }
    }
  }
};

TEST(Prediction, AgreesWithTheHostAndReconcilesAfterACorrection) {
  Match m;
  m.step(60);
  EXPECT_EQ(m.p.snaps, 0u);
  EXPECT_LT(m.p.last_error, 0.05f);
  EXPECT_LT(m.guest.position.z, -2.0f);  // it walked
  ASSERT_TRUE(m.p.latency);
  EXPECT_GT(*m.p.latency, 0.04f);  // about four frames each way and back
  EXPECT_LE(m.p.history.size(), 12u);

  // The host moves the pawn 3 m sideways: the guest snaps there.
  m.host.position.x += 3.0f;
  m.step(12);
  EXPECT_EQ(m.p.snaps, 1u);
  EXPECT_NEAR(m.guest.position.x, m.host.position.x, 0.05f);
  m.step(20);
  EXPECT_EQ(m.p.snaps, 1u);
  EXPECT_LT(m.p.last_error, 0.05f);

  // A small correction is taken half-way at a time.
  const std::uint32_t blends = m.p.blends;
  m.host.position.x += 0.4f;
  m.step(10);
  EXPECT_GT(m.p.blends, blends);
  EXPECT_EQ(m.p.snaps, 1u);
  // Halves of 0.4 m run 0.2, 0.1, 0.05, 0.025, 0.0125, so five blends come within the 0.02 m asked
  // for.
  m.step(30);
  EXPECT_NEAR(m.guest.position.x, m.host.position.x, 0.02f);
}

TEST(Prediction, FrozenFramesAreSkippedAndTheHistoryIsBounded) {
  Floor floor;
  predict::Prediction p;
  LocalPawn pawn;
  pawn.mover = grounded();
  pawn.input.forward = 1.0f;
  pawn.frozen = true;
  float now = 0;
  for (int i = 0; i < 241; ++i) {
    now += 1.0f / 60.0f;
    LocalSample s{pawn.input, pawn.view, 0, {}};
    // Clearing the send time makes a record due on each frame, and with no snapshot nothing is
    // acknowledged, so the history fills to its limit.
    p.next_send_time = 0;
    sample_guest_input(p, s, now, 1.0f / 60.0f);
    predict_local_pawn_frame(p, floor.ctx, pawn, nullptr, nullptr, now, 1.0f / 60.0f);
  }
  EXPECT_EQ(p.history.size(), predict::kMaxHistory);
  EXPECT_TRUE(p.history.back().skipped);
  EXPECT_EQ(pawn.position, glm::vec3(0.0f));
}

TEST(PuppetClock, DelaySettlesAtTwoIntervalsAndGrowsWithLoss) {
  PuppetClock c;
  StreamQuality steady{1.5f, 0.0f, 0.0f};
  for (int i = 0; i < 2000; ++i) update_delay(c, steady, 1.0f / 60.0f);
  EXPECT_NEAR(c.delay, 3.0f, 0.01f);
  StreamQuality lossy{1.5f, 0.0f, 1.0f};
  // Loss raises the target from 3 to 9. In 0.1 s at 4 per second the delay covers 0.4 of that gap
  // of 6, reaching 5.4; the way down covers 0.05 of it, reaching 8.7.
  update_delay(c, lossy, 0.1f);
  EXPECT_NEAR(c.delay, 3.0f + 6.0f * 0.4f, 0.01f);  // rises at 4 per second
  for (int i = 0; i < 600; ++i) update_delay(c, lossy, 1.0f / 60.0f);
  EXPECT_NEAR(c.delay, 9.0f, 0.01f);
  update_delay(c, steady, 0.1f);
  EXPECT_NEAR(c.delay, 9.0f - 6.0f * 0.05f, 0.01f);  // falls at 0.5 per second
}

TEST(PuppetClock, RenderTickRunsAtRealTimeAndStopsNinePastTheNewest) {
  PuppetClock c;
  c.delay = 3.0f;
  update_render_tick(c, 100, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(*c.render_tick, 97.0f);
  // Snapshots stop: it advances a tick a frame, at most 9 past the newest.
  float e = 0;
  // Left alone, 40 frames would take the tick from 97 to 137; the limit holds it at 109.
  for (int i = 0; i < 40; ++i) e = update_render_tick(c, 100, 1.0f / 60.0f);
  EXPECT_LE(*c.render_tick, 109.0f);
  EXPECT_GT(*c.render_tick, 100.0f);
  EXPECT_LE(e, 9.0f);
  // A jump of 20 ticks or more is taken at once.
  update_render_tick(c, 400, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(*c.render_tick, 397.0f);
}

}  // namespace
}  // namespace netplay
