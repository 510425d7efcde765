/*
 * Turns a guest's input into numbered records, predicts the guest's pawn from them, and replays
 * the same records on the host. On a guest, sample_guest_input has to run before
 * predict_local_pawn_frame in a frame, since it leaves the new record in Prediction for the latter
 * to file into history. A snapshot's ack then picks the history entry from which the pawn is
 * re-simulated. The host drains its queue in replay_guest_inputs_for, and the sequence it applied
 * last is kept in the slot. Guest and host both step through predict_step, so equal inputs follow
 * the same movement code. The last two functions drive the puppets' clock and touch none of this
 * state.
 */
#include "game/netplay/predict.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

movement::StepResult predict_step(const movement::MoveContext& ctx, glm::vec3& position, movement::Mover& mover,
                                  const movement::MoveInput& input, float yaw, float pitch, float interval) {
  return movement::move_for_input(ctx, position, mover, input, yaw, pitch, interval);
}

movement::MoveInput rebuilt_input(const InputRecord& r, float speed_scale) {
  movement::MoveInput claimed;
  claimed.forward = static_cast<float>(r.forward) / 127.0f;
  claimed.right = static_cast<float>(r.right) / 127.0f;
  claimed.lean = 0.0f;
  // Any stance value other than 1 or 2 falls back to 0, so a record cannot carry an out-of-range
  // stance into the movement step.
  claimed.stance = r.stance == 1 ? 1 : r.stance == 2 ? 2 : 0;
  claimed.jump = (r.buttons & button::kJump) != 0;
  claimed.sprint = (r.buttons & button::kSprint) != 0;
  return movement::sanitize_remote_input(claimed, speed_scale);
}

namespace {
std::int8_t quantised_axis(float v) {
  // The clamp keeps the narrowing cast within int8 range.
  return static_cast<std::int8_t>(std::clamp(movement::quantize_axis(v), -128, 127));
}
}  // namespace

std::optional<std::vector<InputRecord>> sample_guest_input(predict::Prediction& p, const LocalSample& local,
                                                           float now, float dt) {
  // Buttons accumulate over the frames between records, so a press shorter than the send interval
  // still reaches the next one.
  p.pending_buttons |= local.buttons;
  p.input_ms += std::min(dt, 0.1f) * 1000.0f;
  if (now < p.next_send_time) return std::nullopt;
  // Counted from now rather than from the previous due time, so a long frame does not cause a
  // burst of catch-up records.
  p.next_send_time = now + 0.016666668f;
  std::uint32_t seq = p.last_sequence + 1;
  // Zero is skipped on wrap because the host's replay reads last_applied == 0 as nothing applied
  // yet.
  if (seq == 0) seq = 1;
  p.last_sequence = seq;
  // Records carry whole milliseconds, and the fraction moves on to the next one: 16.67 ms is sent
  // as 16 with 0.67 carried over, so rounding does not slowly lose movement time.
  const float t = std::min(p.input_ms + p.input_remainder_ms, 250.0f);
  const float whole = std::floor(t);
  p.input_remainder_ms = t - whole;
  p.input_ms = 0;

  InputRecord r;
  r.seq = seq;
  r.yaw = wrap_angle(local.view.yaw);
  r.pitch = std::isnan(local.view.pitch) ? 0.0f : std::clamp(local.view.pitch, -mp::kMaxPitch, mp::kMaxPitch);
  if (local.render_tick) {
    const float rt = std::max(*local.render_tick, 0.0f);
    // 4294967040 is the largest float below 2^32; anything from there up is pinned, as converting
    // a float outside the integer's range is undefined.
    r.view_tick = rt >= 4294967040.0f ? 4294967295u : static_cast<std::uint32_t>(rt);
  }
  r.buttons = p.pending_buttons & 0x7FF;
  p.pending_buttons = 0;
  r.forward = quantised_axis(local.input.forward);
  r.right = quantised_axis(local.input.right);
  r.stance = local.input.stance;
  r.duration = static_cast<std::uint8_t>(std::clamp(whole, 0.0f, 255.0f));

  p.input_sample = r;
  p.new_input = true;
  p.recent_inputs.push_back(r);
  if (p.recent_inputs.size() > mp::kMaxInputs) p.recent_inputs.erase(p.recent_inputs.begin());
  p.packets += 1;
  return std::vector<InputRecord>(p.recent_inputs.rbegin(), p.recent_inputs.rend());
}

movement::StepResult predict_local_pawn_frame(predict::Prediction& p, const movement::MoveContext& ctx,
                                              LocalPawn& pawn, const Snapshot* latest, const PawnState* own,
                                              float now, float dt) {
  bool skip = pawn.frozen || pawn.dead;
  if (latest && own) {
    if (own->flags & pawn_flag::kFrozen) skip = true;
    // Each snapshot tick is reconciled once, although the same snapshot may be passed in for
    // several frames.
    if (!p.last_processed_tick || *p.last_processed_tick != latest->tick) {
      p.last_processed_tick = latest->tick;
      if (!p.history.empty()) {
        const std::uint32_t ack = latest->ack;
        auto found = std::find_if(p.history.begin(), p.history.end(),
                                  [&](const predict::HistoryRecord& h) { return h.seq == ack; });
        if (found == p.history.end()) {
          // The acked record is gone but the ack is newer than the oldest entry, so everything up
          // to it is settled. An older ack leaves history alone.
          if (seq_diff(ack, p.history.front().seq) > 0)
            std::erase_if(p.history, [&](const predict::HistoryRecord& h) { return seq_diff(h.seq, ack) <= 0; });
        } else {
          const std::size_t j = static_cast<std::size_t>(found - p.history.begin());
          // Round trip without the delay the snapshot reports: recorded at 10.000, now 10.120,
          // delay 30 gives 0.090 s. Later samples move the average by a tenth of the difference.
          const float sample = std::max(now - found->time - static_cast<float>(latest->delay) / 1000.0f, 0.0f);
          p.latency = p.latency ? *p.latency + (sample - *p.latency) * 0.1f : sample;
          if (!pawn.dead && !pawn.in_cover && own->state_c == 0) {
            // Starts from the mover saved with the acked record, which supplies the state besides
            // position and velocity; those two come from the snapshot. Records after the ack are
            // then replayed on top.
            movement::Mover mover = found->mover;
            mover.velocity = {own->velocity[0], own->velocity[1], own->velocity[2]};
            glm::vec3 pos(own->position[0], own->position[1], own->position[2]);
            for (std::size_t k = j + 1; k < p.history.size(); ++k) {
              const auto& h = p.history[k];
              if (h.skipped) continue;
              predict_step(ctx, pos, mover, h.input, h.yaw, h.pitch, h.duration_ms / 1000.0f);
            }
            // Adds the time already stepped locally since the last record, which no history entry
            // covers yet. Without it the comparison would show an error on frames between records.
            if (!skip && p.unsent_ms > 0)
              predict_step(ctx, pos, mover, pawn.input, pawn.view.yaw, pawn.view.pitch, p.unsent_ms / 1000.0f);
            const float error = glm::length(pos - pawn.position);
            p.last_error = error;
            // The movement step never writes the mover's clock; it keeps
            // running across a correction.
            auto take_mover = [&] {
              const float clock = pawn.mover.clock;
              pawn.mover = mover;
              pawn.mover.clock = clock;
            };
            // Above 1 m the pawn jumps to the result; between 1 cm and 1 m it moves half way, so
            // 0.4 m off becomes 0.2 m. Smaller errors leave position and mover as they are.
            if (error > 1.0f) {
              pawn.position = pos;
              take_mover();
              p.snaps += 1;
              eng::log::log_to(eng::log::Level::Debug, {}, "netplay: predicted {:.2f} m off: snapped", error);
            } else if (error > 0.01f) {
              pawn.position += (pos - pawn.position) * 0.5f;
              take_mover();
              p.blends += 1;
            }
          }
          p.history.erase(p.history.begin(), p.history.begin() + static_cast<std::ptrdiff_t>(j + 1));
        }
      }
    }
  }
  // Same 0.1 s cap as in the sampler, so the time simulated and the time reported in records stay
  // in step.
  const float step_dt = std::min(dt, 0.1f);
  movement::StepResult landed;
  if (!skip) landed = predict_step(ctx, pawn.position, pawn.mover, pawn.input, pawn.view.yaw, pawn.view.pitch, step_dt);
  if (p.new_input) {
    p.new_input = false;
    predict::HistoryRecord h;
    // Saved after this frame's step, so the entry holds the state at the end of its record, which
    // is where replay resumes.
    h.mover = pawn.mover;
    h.yaw = p.input_sample.yaw;
    h.pitch = p.input_sample.pitch;
    h.input = pawn.input;
    // The axes are taken back from the quantised record, so a replay uses the values that were
    // sent rather than the finer local ones.
    h.input.forward = static_cast<float>(p.input_sample.forward) / 127.0f;
    h.input.right = static_cast<float>(p.input_sample.right) / 127.0f;
    h.seq = p.input_sample.seq;
    h.duration_ms = static_cast<float>(p.input_sample.duration);
    h.time = now;
    // Skipped entries still go into history so that an ack can match them, but replay passes over
    // them.
    h.skipped = skip;
    p.history.push_back(h);
    while (p.history.size() > predict::kMaxHistory) p.history.pop_front();
    p.unsent_ms = 0;
  } else if (!skip) {
    p.unsent_ms += step_dt * 1000.0f;
  }
  return landed;
}

bool replay_guest_inputs_for(RemoteInputs& slot, ReplayPawn& pawn, const movement::MoveContext& ctx, float now,
                             float dt, std::vector<float>* landings) {
  // Real time refills the budget, up to 250 ms, and records spend it. With 10 ms left, a 16 ms
  // record moves the pawn for only 10 ms, so claimed durations cannot outrun the host's clock for
  // long.
  slot.budget = std::min(slot.budget + std::min(dt, 0.25f) * 1000.0f, 250.0f);
  bool moved = false;
  while (!slot.queue.empty()) {
    const InputRecord r = slot.queue.front();
    slot.queue.pop_front();
    if (slot.last_applied != 0) {
      const std::uint32_t d = r.seq - slot.last_applied;
      // A gap counts the missing numbers: 10 after 7 adds 2. One gap adds at most 60.
      if (d != 0) slot.lost += std::min<std::uint32_t>(d - 1, 60);
    }
    const float step = std::min(slot.budget, static_cast<float>(r.duration));
    slot.budget -= step;
    slot.last_applied = r.seq;
    slot.applied_at = now;
    // By now the record has been consumed, charged to the budget and noted as applied, so a held
    // pawn does not build up a backlog to run through on release.
    if (pawn.held) continue;
    movement::MoveInput in = rebuilt_input(r, pawn.speed_scale);
    if (pawn.at_objective) {
      in.forward = in.right = 0;
      in.jump = in.sprint = false;
    }
    auto res = predict_step(ctx, pawn.position, pawn.mover, in, r.yaw, r.pitch, step / 1000.0f);
    if (res.landed && landings) landings->push_back(res.fall);
    pawn.input = in;
    pawn.view = {r.yaw, r.pitch};
    moved = true;
  }
  return moved;
}

void update_delay(PuppetClock& c, const StreamQuality& q, float dt) {
  const float base = std::max(2.0f * q.tick_gap, 2.0f);
  const float lower = std::min(base, 18.0f);
  // With tick_gap 1.5, jitter 0.02 and loss 0.5 this is 3 + 1.8 + 3 = 7.8 ticks.
  const float wanted = base + q.jitter * 60.0f * 1.5f + q.tick_gap * std::min(q.loss, 1.0f) * 4.0f;
  const float target = std::min(18.0f, std::max(lower, wanted));
  // The delay grows eight times faster than it shrinks, so a worsening stream is covered quickly
  // and a brief good spell does not undo it.
  const float rate = target > c.delay ? 4.0f : 0.5f;
  c.delay += (target - c.delay) * std::min(rate * dt, 1.0f);
}

float update_render_tick(PuppetClock& c, std::uint32_t newest_tick, float dt) {
  const float n = static_cast<float>(newest_tick);
  float r = n - c.delay;
  // The first call, or a difference of 20 ticks or more, jumps straight to the target. Otherwise
  // the clock runs at 60 ticks a second and closes 5% of the remaining gap per call: from 92 with
  // target 94 and dt 1/60 it goes to 93, then 93.05.
  if (c.render_tick && std::fabs(r - *c.render_tick) < 20.0f) {
    float a = *c.render_tick + dt * 60.0f;
    a = std::isnan(a) ? n + 9.0f : std::min(a, n + 9.0f);
    r = a + (r - a) * 0.05f;
  }
  c.render_tick = r;
  // Negative while rendering behind the newest snapshot, positive when extrapolating past it, and
  // at most 9.
  return std::min(r - n, 9.0f);
}

}  // namespace netplay
