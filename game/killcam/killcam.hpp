#pragma once
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
// The killcam: 1.75 s after the local player's death the seconds before it
// are replayed from the killer's eye (skippable with F), and at the end of a
// match or round the last kill is replayed as the final killcam with a
// slow-motion dip. Off in hardcore matches, split screen and the campaign.
//
// For the match flow:
//   - `killcam_busy(world)`: while it is true nothing may end the match or
//     the round; `killcam_finish_time(world)` is when it last went false (the
//     return to the lobby comes at least 10 s after it).
//   - the end of a match: the match flow keeps `MatchView`; the flow queues
//     the final killcam when it says the match is over (kills up to
//     its end time + 0.1 s).
//   - the end of a round of a round mode: `request_final_killcam(end time)`.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/killcam/record.hpp"
#include "game/killcam/replay.hpp"

namespace killcam {

inline constexpr float kStartDelay = 1.75f;
inline constexpr float kRespawnHold = 8.5f;  // 1.75 + 4.5 + 2 + 0.25
inline constexpr float kAfterKill = 2.0f;
inline constexpr float kFinalPreroll = 5.0f;

enum class Pending : std::uint8_t { Final = 0, Normal = 1, Nothing = 2 };

// Resource.
struct Killcam {
  std::optional<Replay> replay;
  eng::Entity pending_victim;
  eng::Entity pending_attacker;
  float pending_time = 0.0f;
  std::string pending_title;
  float start_at = 0.0f;
  Pending pending = Pending::Nothing;
  bool final_queued = false;
};

// Seconds of replay before the kill of a normal killcam, by weapon name.
float killcam_preroll(std::string_view weapon);

// Resource, written by the killcam's flow: a killcam shows or waits to, and
// when that last ended (engine seconds). The match flow and the round modes
// read it.
struct KillcamBusy {
  bool busy = false;
  float finish = -std::numeric_limits<float>::infinity();
};
bool killcam_busy(const eng::World& world);
float killcam_finish_time(const eng::World& world);
// A replay is on screen (not merely waiting to start): the main camera is the killer's.
bool killcam_replay_showing(const eng::World& world);

// Resource: the round-end mark, the engine time of a round end (search and
// destroy and sabotage on the host, the host's round-over message on a
// guest); the killcam's flow takes it on its next run and shows the last
// kill before it as the final killcam. A match's start clears it: a round
// end of the last match is no final killcam of this one.
struct FinalKillcamRequest {
  std::optional<float> round_end;
};
void request_final_killcam(eng::World& world, float round_end_time);

// Resource: what the killcam reads of the running match, written by the
// match flow before the killcam's flow runs; absent outside a match.
struct MatchView {
  bool over = false;     // the match has ended (its outcome is set)
  float end_time = 0.0f;  // when it ended
  bool hardcore = false;
  friend bool operator==(const MatchView&, const MatchView&) = default;
};

// Resource: the effects of the recorded blasts the replay passed this frame,
// oldest first. killcam_replay empties and fills it; the effects runtime
// plays them after it (game/fx/).
struct ReplayEffects {
  struct Play {
    std::string effect;
    glm::vec3 position{0.0f};
  };
  std::vector<Play> plays;
};

// Ends the replay showing: its copies and view model despawned, everything
// it hid shown again.
void killcam_end_replay(eng::World& world);
// Builds the replay of kill `k` (none when the kill is not in the history).
std::optional<Replay> make_replay(const record::History& history, const record::KillRecord& k, std::string title,
                                  bool final_killcam, float now);

void killcam_reset(eng::World& world);
void killcam_flow(eng::World& world);
void killcam_replay(eng::World& world);

// One replayed body's recorded pose; the third-person body systems use it in
// place of the live pawn's rotation, view angles, lean and dead state.
struct ReplayPose {
  glm::quat body_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float view_yaw = 0.0f, view_pitch = 0.0f;
  float body_yaw_offset = 0.0f;  // pi/2 minus the yaw of the body rotation
  float lean = 0.0f;
  bool dead = false;
  friend bool operator==(const ReplayPose&, const ReplayPose&) = default;
};
// Resource: the poses of the bodies in the replay, by body root; emptied every
// post-update and filled only while a replay runs.
struct ReplayPoses {
  std::unordered_map<eng::Entity, ReplayPose> by_body;
};

// The yaw of a rotation taken as Euler angles with yaw (about +y) first.
float rotation_yaw(glm::quat q);
// Recorded poses and animation clips onto the bodies of the replayed pawns.
void killcam_body_poses(eng::World& world);
// After transform propagation: every replayed body hierarchy is drawn at its
// recorded place (the bodies' own transforms stay the live game's).
void killcam_body_move(eng::World& world);

struct KillcamPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace killcam
