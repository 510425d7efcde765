#pragma once
// A guest's own pawn: input sampling (at most 60 records a second, each
// packet carrying the newest five), prediction with the same movement step
// the host runs, and reconciliation when a snapshot says which input the
// host applied and where it put the pawn. Also the host's replay of queued
// guest inputs and the puppets' interpolation delay and render tick.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "game/movement/step.hpp"
#include "game/netplay/records.hpp"
#include "game/netplay/snapshot.hpp"

namespace netplay {

// Runs the movement step over one input interval (capped at 0.25 s, in
// sub-steps of at most 8 ms, then the lean step).
movement::StepResult predict_step(const movement::MoveContext& ctx, glm::vec3& position, movement::Mover& mover,
                                  const movement::MoveInput& input, float yaw, float pitch, float interval);

// The movement input the host rebuilds from a record.
movement::MoveInput rebuilt_input(const InputRecord& r, float speed_scale);

namespace predict {

struct HistoryRecord {
  movement::Mover mover;
  float yaw = 0, pitch = 0;
  movement::MoveInput input;
  std::uint32_t seq = 0;
  float duration_ms = 0;
  float time = 0;
  bool skipped = false;
};
inline constexpr std::size_t kMaxHistory = 240;

struct Prediction {
  std::optional<std::uint64_t> weapon_slot_seen;
  std::deque<HistoryRecord> history;
  std::vector<InputRecord> recent_inputs;  // newest last
  std::optional<std::uint32_t> last_processed_tick;
  std::optional<float> latency;
  bool new_input = false;
  InputRecord input_sample;
  float unsent_ms = 0;
  float input_ms = 0;
  float input_remainder_ms = 0;
  std::uint32_t last_sequence = 0;
  float next_send_time = 0;
  float last_error = 0;
  std::uint32_t blends = 0;
  std::uint32_t snaps = 0;
  std::uint32_t packets = 0;
  std::uint16_t pending_buttons = 0;
};

}  // namespace predict

// What a guest's local pawn gives the input sampler this frame.
struct LocalSample {
  movement::MoveInput input;
  movement::ViewAngles view;
  std::uint16_t buttons = 0;
  std::optional<float> render_tick;
};
// One frame of the input sender: collects the frame's buttons and time;
// answers the packet to send (newest first) when a record is due.
std::optional<std::vector<InputRecord>> sample_guest_input(predict::Prediction& p, const LocalSample& local,
                                                           float now, float dt);

// The local pawn as prediction sees and changes it.
struct LocalPawn {
  glm::vec3 position{0.0f};
  movement::Mover mover;
  movement::MoveInput input;
  movement::ViewAngles view;
  bool frozen = false;
  bool dead = false;
  bool in_cover = false;
};
// One frame of prediction: reconciles against the own pawn's state in the
// latest snapshot (when given and not yet processed), then steps the pawn
// and records the frame's input. Answers the landing of the step.
movement::StepResult predict_local_pawn_frame(predict::Prediction& p, const movement::MoveContext& ctx,
                                              LocalPawn& pawn, const Snapshot* latest, const PawnState* own,
                                              float now, float dt);

// Host: applies a slot's queued records to its pawn within the time budget.
struct ReplayPawn {
  glm::vec3 position{0.0f};
  movement::Mover mover;
  movement::MoveInput input;
  movement::ViewAngles view;
  bool held = false;        // frozen or dead: records are consumed only
  bool at_objective = false;  // stands still while busy with an objective
  float speed_scale = 1.0f;
};
// Answers whether any record moved the pawn, and its landings.
bool replay_guest_inputs_for(RemoteInputs& slot, ReplayPawn& pawn, const movement::MoveContext& ctx, float now,
                             float dt, std::vector<float>* landings = nullptr);

// The puppets' clock: the interpolation delay D (ticks) adapted to the
// stream and the render tick R derived from the newest snapshot tick N.
struct PuppetClock {
  float delay = 6.0f;
  std::optional<float> render_tick;
};
struct StreamQuality {
  float tick_gap = 1.5f;  // I
  float jitter = 0.0f;    // J, seconds
  float loss = 0.0f;      // L
};
void update_delay(PuppetClock& clock, const StreamQuality& q, float dt);
// Advances the render tick; answers the extrapolation span E (ticks).
float update_render_tick(PuppetClock& clock, std::uint32_t newest_tick, float dt);

}  // namespace netplay
