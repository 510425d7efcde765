/*
 * Turns guest input into a sorted, bounded queue for the host, and holds the conversions and
 * limits that go with it. Records leave through to_wire, come back through from_wire and enter a
 * RemoteInputs slot through queue_input_records, which judges each one against the slot's last
 * applied and latest sequence numbers. HostInbox buffers game messages separately until take
 * empties it. The queue and inbox code takes no lock; the weapon-name table is process-wide and
 * guarded by its own mutex.
 */
#include "game/netplay/records.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

namespace netplay {

std::uint32_t tick_of(float now_seconds) {
  const float t = now_seconds * kTicksPerSecond;
  // Written as a negated comparison so that NaN also gives 0.
  if (!(t > 0.0f)) return 0;
  // 4294967040 is the largest float below 2^32. Converting anything larger to 32 bits would be
  // undefined, so the result saturates first.
  if (t >= 4294967040.0f) return 4294967295u;
  return static_cast<std::uint32_t>(t);
}

float wrap_angle(float a) {
  constexpr float kTwoPi = 6.2831855f;
  float w = std::fmod(a + multiplayer::protocol::kPi, kTwoPi);
  // fmod keeps the sign of its dividend, so a negative remainder is moved up one turn. For 3.5 the
  // remainder is about 0.358, giving about -2.783.
  if (w < 0) w += kTwoPi;
  return w - multiplayer::protocol::kPi;
}

multiplayer::protocol::InputCmd to_wire(const InputRecord& r) {
  multiplayer::protocol::InputCmd c;
  c.sequence = r.seq;
  // -128 has no positive counterpart in eight bits, so both axes are held to the symmetric range
  // -127..127.
  c.move_x = r.right == -128 ? -127 : r.right;
  c.move_y = r.forward == -128 ? -127 : r.forward;
  c.yaw = std::clamp(r.yaw, -multiplayer::protocol::kPi, multiplayer::protocol::kPi);
  c.pitch = std::clamp(r.pitch, -multiplayer::protocol::kMaxPitch, multiplayer::protocol::kMaxPitch);
  // Keeps bits 0 to 10; kCoverTap is the highest of them.
  c.buttons = r.buttons & 0x7FF;
  c.mode = std::min<std::uint8_t>(r.stance, 2);
  c.duration_ms = std::min<std::uint8_t>(r.duration, 250);
  c.aux = r.view_tick;
  return c;
}

InputRecord from_wire(const multiplayer::protocol::InputCmd& c) {
  // The initialisers follow InputRecord's field order, where forward precedes right, hence move_y
  // before move_x.
  return InputRecord{c.sequence, c.yaw, c.pitch, c.aux, c.buttons, c.move_y, c.move_x, c.mode, c.duration_ms};
}

namespace {
// Behind the last applied by more than a packet's repeats could be, or ahead
// of the newest taken by more than the lead.
bool far_from_stream(const RemoteInputs& slot, std::uint32_t seq) {
  // With 400 last applied, 370 is still near and 369 is far.
  if (slot.last_applied != 0 && seq_diff(seq, slot.last_applied) < -static_cast<std::int32_t>(kMaxQueuedInputs))
    return true;
  // With nothing taken or applied there is no reference, so any first sequence number is accepted.
  const std::optional<std::uint32_t> newest = slot.has_latest         ? std::optional(slot.latest.seq)
                                              : slot.last_applied != 0 ? std::optional(slot.last_applied)
                                                                       : std::nullopt;
  return newest && seq_diff(seq, *newest) > kMaxInputLead;
}
}  // namespace

std::size_t queue_input_records(RemoteInputs& slot, std::span<const InputRecord> records) {
  std::size_t accepted = 0;
  // A packet counts once towards a run of refused ones, by its newest record.
  std::optional<std::uint32_t> newest_in_packet;
  for (const InputRecord& r : records)
    if (!newest_in_packet || seq_diff(r.seq, *newest_in_packet) > 0) newest_in_packet = r.seq;
  // The run is consulted only when the packet's newest record is far, so ordinary repeats never
  // reach it.
  if (newest_in_packet && far_from_stream(slot, *newest_in_packet) &&
      refused_run_restarts(slot.refused, *newest_in_packet, kMaxInputLead)) {
    // The guest's real stream: what was taken was the odd one out.
    slot.queue.clear();
    // Both reference points must go, or far_from_stream would keep refusing the records that
    // restart the stream.
    slot.has_latest = false;
    slot.last_applied = 0;
  }
  for (const InputRecord& r : records) {
    if (far_from_stream(slot, r.seq)) continue;
    if (slot.last_applied != 0 && seq_diff(r.seq, slot.last_applied) <= 0) continue;
    if (std::any_of(slot.queue.begin(), slot.queue.end(), [&](const InputRecord& q) { return q.seq == r.seq; }))
      continue;
    ++accepted;
    slot.received += 1;
    // Buttons gather from each accepted record, so a press survives even if its record is trimmed
    // from the queue below.
    slot.latched_buttons |= r.buttons;
    if (!slot.has_latest || seq_diff(r.seq, slot.latest.seq) > 0) {
      slot.latest = r;
      slot.has_latest = true;
    }
    // Packets arrive newest first, so each record goes before the first newer one. The signed
    // difference keeps order across the wrap: 0xFFFFFFF1 sorts before 3.
    auto at = std::find_if(slot.queue.begin(), slot.queue.end(),
                           [&](const InputRecord& q) { return seq_diff(q.seq, r.seq) > 0; });
    slot.queue.insert(at, r);
    while (slot.queue.size() > kMaxQueuedInputs) slot.queue.pop_front();
  }
  // Trimmed records still count: 35 new ones in one packet return 35 and leave the newest 30
  // queued.
  return accepted;
}

bool is_unreliable(const GameMessage& m) {
  return std::holds_alternative<msg::Ping>(m) || std::holds_alternative<msg::AirstrikeSelecting>(m);
}

bool HostInbox::push(std::int16_t player, GameMessage message) {
  // A reliable message that finds nothing to evict is still appended, so entries can grow past
  // capacity; the per-player share is what limits it then.
  if (entries.size() >= capacity) {
    auto oldest = std::find_if(entries.begin(), entries.end(),
                               [](const InboxEntry& e) { return is_unreliable(e.message); });
    if (oldest != entries.end()) {
      entries.erase(oldest);
      ++dropped;
    } else if (is_unreliable(message)) {
      ++dropped;
      return false;
    }
  }
  if (!is_unreliable(message)) {
    // Only reliable messages count towards the share, so a player's queued pings never use it up.
    const auto held = std::count_if(entries.begin(), entries.end(), [&](const InboxEntry& e) {
      return e.player == player && !is_unreliable(e.message);
    });
    if (static_cast<std::size_t>(held) >= per_player) {
      ++dropped;
      return false;
    }
  }
  entries.push_back(InboxEntry{player, std::move(message)});
  return true;
}

std::vector<InboxEntry> HostInbox::take() {
  std::vector<InboxEntry> out(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  // Moving the elements out leaves emptied entries behind, so the deque must still be cleared.
  entries.clear();
  return out;
}

std::uint8_t wire_location(std::uint8_t combat_location) { return combat_location <= 4 ? combat_location : 0; }
// The fallback to 2 applies only to a raw value above 4; one that passed through wire_location has
// already become 0.
std::uint8_t local_location(std::uint8_t wire) { return wire <= 4 ? wire : 2; }

std::vector<std::string> class_perks_of(std::span<const std::string> perks) {
  std::vector<std::string> out;
  for (const std::string& p : perks)
    if (p.starts_with("specialty_")) out.push_back(p);
  return out;
}

bool keep_class_item(std::string_view item) {
  return item.starts_with("specialty_") || item.ends_with("_mp") || item.ends_with("_grenade");
}

namespace {
struct Interner {
  std::mutex lock;
  // Names are never erased, so the views handed out stay valid as the list grows.
  std::list<std::string> names;  // stable addresses
};
Interner& interner() {
  static Interner* i = new Interner();  // lives for the process, past static destruction
  return *i;
}
}  // namespace

std::string_view intern_weapon_name(std::string_view name) {
  Interner& in = interner();
  std::lock_guard g(in.lock);
  for (const std::string& s : in.names)
    if (s == name) return s;
  // Known names were matched above, so they still resolve when the table is full. "unknown" is
  // added at most once past the limit, which makes 513 the largest size.
  if (in.names.size() >= kMaxInternedNames) {
    for (const std::string& s : in.names)
      if (s == "unknown") return s;
    return in.names.emplace_back("unknown");
  }
  return in.names.emplace_back(name);
}

std::size_t interned_name_count() {
  Interner& in = interner();
  std::lock_guard g(in.lock);
  return in.names.size();
}

}  // namespace netplay
