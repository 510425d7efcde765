#pragma once
// The small records match networking passes around: ticks, the guest's
// input record and its wire form, the host's per-player input slot and its
// queueing, the host inbox with its bounds, wire hit locations and the
// weapon-name interner.
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/netplay/message.hpp"
#include "game/netplay/snapshot.hpp"
#include "multiplayer/protocol/gameplay.hpp"

namespace netplay {

inline constexpr float kTicksPerSecond = 60.0f;

// now x 60 as an unsigned tick count (0 below zero, saturating at the top).
std::uint32_t tick_of(float now_seconds);
// An angle wrapped into [-pi, pi).
float wrap_angle(float radians);
// Signed difference a - b of two wrapping 32-bit sequence numbers.
inline std::int32_t seq_diff(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

// Button bits of an input record.
namespace button {
inline constexpr std::uint16_t kFire = 1 << 0, kAim = 1 << 1, kJump = 1 << 2, kSprint = 1 << 3, kWeapon3 = 1 << 4,
                               kGrenade1 = 1 << 5, kGrenade2 = 1 << 6, kUse = 1 << 8, kSwitch = 1 << 9,
                               kCoverTap = 1 << 10;
}

// One sampled guest input.
struct InputRecord {
  std::uint32_t seq = 0;  // 1 upwards, 0 never used
  float yaw = 0;          // wrapped to -pi..pi
  float pitch = 0;        // -1.55..1.55
  std::uint32_t view_tick = 0;
  std::uint16_t buttons = 0;
  std::int8_t forward = 0;
  std::int8_t right = 0;
  std::uint8_t stance = 0;
  std::uint8_t duration = 0;  // ms, 0..250
  friend bool operator==(const InputRecord&, const InputRecord&) = default;
};

multiplayer::protocol::InputCmd to_wire(const InputRecord& r);
InputRecord from_wire(const multiplayer::protocol::InputCmd& c);

// The host's input slot of one guest.
struct RemoteInputs {
  std::deque<InputRecord> queue;  // ascending by seq, at most 30
  TickWatch refused;              // a run of records refused as far from the stream (see queue_input_records)
  bool has_latest = false;
  InputRecord latest;
  float budget = 0;              // ms
  std::uint32_t last_applied = 0;  // 0 = none yet
  float applied_at = 0;          // s
  std::uint32_t received = 0;
  std::uint32_t lost = 0;
  float stats_time = 0;
  std::uint16_t latched_buttons = 0;
  std::uint16_t snapshot_sequence = 0;
  float heard_at = 0;  // s, real time: when the guest's last input packet came (its spawn before the first)
};
inline constexpr std::size_t kMaxQueuedInputs = 30;

// Queues the records of one packet (newest first) that are newer than the
// last applied one and not queued yet; answers how many were accepted. A
// record more than kMaxInputLead ahead of the newest taken is refused, so one
// faulty or forged sequence number cannot make every real record after it
// look old; and a run of records refused as far behind the last applied (not
// the packets' repeats of the last few) or far ahead, each newer than the one
// before, starts the guest's stream again from them.
inline constexpr std::int32_t kMaxInputLead = 600;  // ten seconds of inputs at 60 a second
std::size_t queue_input_records(RemoteInputs& slot, std::span<const InputRecord> records);

// Host inbox: game messages from guests in arrival order. It is bounded:
// when full, the oldest unreliable message (pings, airstrike selection)
// makes room; an unreliable message finding none is dropped; a reliable one
// is refused only when its sender already holds its share, so one guest
// cannot crowd out the others.
struct InboxEntry {
  std::int16_t player = -1;
  GameMessage message;
};
struct HostInbox {
  std::deque<InboxEntry> entries;
  std::size_t capacity = 256;
  std::size_t per_player = 64;
  std::uint64_t dropped = 0;
  // False when the message was not kept.
  bool push(std::int16_t player, GameMessage message);
  std::vector<InboxEntry> take();
};
bool is_unreliable(const GameMessage& message);

struct GuestInbox {
  std::vector<GameMessage> messages;
};

// Hit locations travel as the combat module numbers them (0 head, 1 neck,
// 2 torso, 3 lower torso, 4 legs), one to one. Anything else sent reads as 0;
// anything else received as the torso.
std::uint8_t wire_location(std::uint8_t combat_location);
std::uint8_t local_location(std::uint8_t wire);

// A guest's class choice as the host takes it: the perks are the entries
// beginning with "specialty_"; a special or inventory item is kept only
// when it is a perk, ends with "_mp" or ends with "_grenade".
std::vector<std::string> class_perks_of(std::span<const std::string> perks);
bool keep_class_item(std::string_view item);

// Interns weapon names that peers send for the life of the process. At most
// kMaxInternedNames distinct names are kept; past that a name is answered
// with the stored "unknown" so a peer cannot grow the table without end.
inline constexpr std::size_t kMaxInternedNames = 512;
std::string_view intern_weapon_name(std::string_view name);
std::size_t interned_name_count();

}  // namespace netplay
