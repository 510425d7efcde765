/*
 * Moves the player's hands between loadout slots. Keys become a slot request, and
 * weapon_switch_step uses it up and runs a timed drop followed by a timed raise, with the phase,
 * its start and end and the raising flag kept in the Loadout between calls. The weapon in hand
 * lives outside the Loadout in `live`; the others wait in `stored`, and the entry of the slot in
 * hand is left empty. The swap happens between drop and raise, and input is blanked while a switch
 * runs. Last stand skips the drop and goes straight to raising a pistol.
 */
#include "game/loadout/switch.hpp"

#include <algorithm>

#include "game/loadout/stats.hpp"

namespace loadout {
namespace {

constexpr std::int32_t kPistolClass = 4;

const weapons::WeaponStats* slot_stats(const Loadout& l, std::size_t s) {
  return s < l.stats.size() ? l.stats[s].get() : nullptr;
}
bool is_pistol(const weapons::WeaponStats* w) { return w && w->weapon_class == kPistolClass; }

// A special raise time that is zero or negative counts as not set and falls back to the ordinary
// one: quick 0 with ordinary 0.6 gives 0.6. The result can still be zero, so callers apply their
// own minimum.
float raise_time_of(const weapons::WeaponStats& w, std::uint8_t kind) {
  float t = w.raise_time;
  switch (kind) {
    case kRaiseQuick: t = w.quick_raise_time; break;
    case kRaiseFirst: t = w.first_raise_time; break;
    case kRaiseEmpty: t = w.empty_raise_time; break;
    default: break;
  }
  return t > 0.0f ? t : w.raise_time;
}

// One bit per slot. Shifting by 64 or more is undefined, so higher slots are never marked and read
// as not yet raised.
bool was_raised(const Loadout& l, std::size_t s) { return s < 64 && (l.raised_slots >> s) & 1u; }
void mark_raised(Loadout& l, std::size_t s) {
  if (s < 64) l.raised_slots |= std::uint64_t{1} << s;
}

// Timers of a reload or trigger pull that do not carry over into the hands.
void reset_transients(weapons::WeaponState& s) {
  // Only the fields listed here go back to their defaults; clip, reserve and the time of the next
  // allowed shot come along with the weapon.
  const weapons::WeaponState fresh;
  s.busy = fresh.busy;
  s.busy_until = fresh.busy_until;
  s.ammo_add_at = fresh.ammo_add_at;
  s.fire_delay_until = fresh.fire_delay_until;
  s.reload_phase = fresh.reload_phase;
  s.burst_count = fresh.burst_count;
  s.fire_held = fresh.fire_held;
}

void start_drop(Loadout& l, const weapons::WeaponState& live, std::size_t s, float now) {
  const auto [d, kind] = drop_rule(l, live, s);
  l.switch_phase = kPhaseSwitching;
  l.raise_kind = kind;
  l.switch_target = s;
  l.phase_start = now;
  l.phase_end = now + d;
  l.raising = false;
}

// Swaps the weapons once the drop has run out, then starts the raise. A target with no stored
// state ends the switch, and the old weapon stays in hand.
void finish_drop(Loadout& l, weapons::WeaponState& live, float now) {
  const std::size_t t = l.switch_target;
  if (t >= l.stored.size() || !l.stored[t]) {
    l.switch_phase = kPhaseIdle;
    return;
  }
  weapons::WeaponState incoming = std::move(*l.stored[t]);
  l.stored[t].reset();
  const weapons::WeaponStats* w = incoming.stats ? incoming.stats.get() : slot_stats(l, t);
  std::uint8_t kind;
  // Empty outranks first: a weapon never raised before but with an empty clip gets the empty
  // raise. Weapons whose clip size is 0 do not count as empty.
  if (incoming.clip == 0 && w && w->clip_size != 0) kind = kRaiseEmpty;
  else if (!was_raised(l, t)) kind = kRaiseFirst;
  else kind = is_pistol(w) ? kRaiseQuick : kRaiseNormal;
  float raise = 0.0f;
  if (l.switch_phase == kPhaseToggle && l.alt_kind == kAltUnderBarrel) raise = l.alt_raise_time;
  else if (w) raise = raise_time_of(*w, kind);
  // Must come after the kind is chosen above, or no weapon would ever get its first raise.
  mark_raised(l, t);
  if (l.live_slot < l.stored.size()) l.stored[l.live_slot] = std::move(live);
  reset_transients(incoming);
  live = std::move(incoming);
  l.live_slot = t;
  l.switch_target = t;
  l.phase_start = now;
  l.phase_end = now + std::max(raise, 0.05f);
  l.raise_kind = kind;
  l.raising = true;
}

}  // namespace

std::optional<std::size_t> switch_request_from_keys(const Loadout& l, const SwitchKeys& k) {
  const std::size_t guns = l.gun_count();
  // While a switch runs, this counts on from its target, so repeated wheel steps move along: with
  // 3 guns, target 1 gives 2, then 0. Callers make sure there are at least two guns, which also
  // keeps the modulo from dividing by zero. The wheel's direction plays no part.
  const auto next = [&]() -> std::size_t {
    if (l.alt_in_hand()) return l.previous_slot;
    const std::size_t current = l.switch_phase == kPhaseIdle ? l.live_slot : l.switch_target;
    return (current + 1) % guns;
  };
  if (k.any_pressed) {
    if (k.key1) return 0;
    if (k.key2 && guns > 1) return 1;
    if (!k.key2 && guns > 1 && k.wheel != 0.0f) return next();
    if (k.key3 && l.has_alt()) return l.alt_in_hand() ? l.previous_slot : l.alt_slot;
    return std::nullopt;
  }
  if (guns >= 2 && k.wheel != 0.0f) return next();
  return std::nullopt;
}

// Gives the drop time and kind for leaving the weapon in hand for slot `s`. An empty clip decides
// first, then whether the target is a pistol. A time of zero or less falls back to the ordinary
// drop time, and the result is at least 0.05 s.
std::pair<float, std::uint8_t> drop_rule(const Loadout& l, const weapons::WeaponState& live, std::size_t s) {
  const weapons::WeaponStats* w = live.stats ? live.stats.get() : slot_stats(l, l.live_slot);
  if (!w) return {0.05f, kRaiseNormal};
  float t;
  std::uint8_t kind;
  if (live.clip == 0 && w->clip_size != 0) {
    t = w->empty_drop_time;
    kind = kRaiseEmpty;
  } else if (is_pistol(slot_stats(l, s))) {
    t = w->quick_drop_time;
    kind = kRaiseQuick;
  } else {
    t = w->drop_time;
    kind = kRaiseNormal;
  }
  if (t <= 0.0f) t = w->drop_time;
  return {std::max(t, 0.05f), kind};
}

void weapon_switch_step(Loadout& l, weapons::WeaponState& live, weapons::WeaponInput& input, SwitchInput& request,
                        const SwitchFrame& f) {
  if (f.downed) request.slot.reset();
  std::optional<std::size_t> s = request.slot;
  // The request is used up even if it is then ignored, so it cannot fire in a later frame.
  request.slot.reset();
  const weapons::WeaponStats* hands = live.stats.get();
  // Once the last claymore is spent and its shot delay is over, the hands return to the previous
  // gun unasked. The sum is taken in 64 bits so that it cannot wrap round to 0.
  if (!s && l.alt_in_hand() && hands && hands->name == "claymore_mp" &&
      static_cast<std::uint64_t>(live.clip) + live.reserve == 0 && live.next_shot_at <= f.now)
    s = l.previous_slot;

  if (s) {
    const bool running = l.switch_phase == kPhaseSwitching || l.switch_phase == kPhaseToggle;
    if (running && *s < l.stats.size() && !f.offhand) {
      // A running under-barrel toggle takes no new request; only an ordinary switch can be turned
      // round or redirected.
      if (l.switch_phase == kPhaseSwitching) {
        const float p = std::clamp((f.now - l.phase_start) / std::max(l.phase_end - l.phase_start, 0.001f), 0.0f, 1.0f);
        if (l.raising) {
          if (*s != l.live_slot) {
            l.previous_slot = l.live_slot;
            const auto [d, kind] = drop_rule(l, live, *s);
            // A raise turned back needs only as much drop as it had risen: 40% up with a 0.5 s
            // drop leaves 0.2 s, and the start is set 0.3 s back so that the elapsed fraction
            // stays consistent.
            l.phase_start = f.now - (d - p * d);
            l.phase_end = f.now + p * d;
            l.raise_kind = kind;
            l.raising = false;
            l.switch_target = *s;
          }
        } else if (*s == l.live_slot) {
          const float r = std::max(hands ? hands->raise_time : 0.0f, 0.05f);
          // The mirror case: going back to the weapon still in hand raises it only by the part
          // already dropped.
          l.phase_start = f.now - (1.0f - p) * r;
          l.phase_end = f.now + p * r;
          l.raise_kind = kRaiseNormal;
          l.raising = true;
          l.switch_target = *s;
        } else if (*s != l.switch_target) {
          // Nothing has been swapped yet, so a drop under way can change its target and keep its
          // timer.
          l.switch_target = *s;
        }
      }
    } else if (!running && !f.offhand) {
      if (*s < l.stats.size() && *s != l.live_slot) {
        const bool alt_hand = l.alt_in_hand();
        // The alternate weapon is not remembered here, so leaving it leads back to a gun.
        if (!alt_hand) l.previous_slot = l.live_slot;
        if (l.alt_kind == kAltUnderBarrel && (alt_hand || *s == l.alt_slot) && (*s == 0 || l.live_slot == 0)) {
          l.switch_phase = kPhaseToggle;
          l.raise_kind = kRaiseNormal;
          l.switch_target = *s;
          l.phase_start = f.now;
          l.phase_end = f.now + 0.05f;
          l.raising = false;
        } else {
          start_drop(l, live, *s, f.now);
        }
        live.busy = 0;
      }
    }
  }
  if (l.switch_phase == kPhaseIdle) return;
  // Blanks the input in every frame of a switch, including the one in which it ends.
  input = weapons::WeaponInput{};
  if (f.now < l.phase_end) return;
  if (l.raising) l.switch_phase = kPhaseIdle;
  else finish_drop(l, live, f.now);
}

std::optional<std::pair<weapons::WeaponRef, std::uint32_t>> loadout_alt_weapon_ammo(std::uint32_t clip,
                                                                                   std::uint32_t reserve,
                                                                                   const Loadout& l) {
  if (!l.has_alt() || l.alt_slot >= l.stats.size()) return std::nullopt;
  const auto sum = [](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t s = std::uint64_t{a} + b;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(s, UINT32_MAX));
  };
  // The slot in hand has no stored state, so its ammunition must come from the caller's clip and
  // reserve.
  if (l.alt_slot == l.live_slot) return std::pair(l.stats[l.alt_slot], sum(clip, reserve));
  const auto& st = l.alt_slot < l.stored.size() ? l.stored[l.alt_slot] : std::nullopt;
  return std::pair(l.stats[l.alt_slot], st ? sum(st->clip, st->reserve) : 0u);
}

bool last_stand_pistol(std::span<const drelk::Zone> zones, Loadout& l, weapons::WeaponState& live, float now) {
  std::optional<std::size_t> pistol;
  for (std::size_t i = 0; i < l.gun_count(); ++i)
    if (is_pistol(l.stats[i].get())) {
      pistol = i;
      break;
    }
  if (!pistol) {
    const ClassGun beretta{"beretta:", "M9", std::nullopt, 0};
    auto stats = class_weapon_stats(zones, beretta, l.cls.perks);
    if (!stats) return false;
    // The index is taken before the three vectors grow and is valid for all of them only if they
    // have equal length. The slot state is built before the record reference is moved away.
    pistol = l.stats.size();
    l.weapons.push_back(beretta);
    l.stored.push_back(weapon_slot_from_stats(stats, false));
    l.stats.push_back(std::move(stats));
  }
  const std::size_t p = *pistol;
  if (p != l.live_slot) {
    if (p >= l.stored.size() || !l.stored[p]) return false;
    weapons::WeaponState incoming = std::move(*l.stored[p]);
    l.stored[p].reset();
    if (l.live_slot < l.stored.size()) l.stored[l.live_slot] = std::move(live);
    live = std::move(incoming);
    l.live_slot = p;
  }
  if (const weapons::WeaponStats* w = l.stats[p].get()) {
    live.clip = w->clip_size;
    live.reserve = w->max_ammo;
  }
  live.busy = 0;
  live.busy_until = 0.0f;
  mark_raised(l, p);
  const weapons::WeaponStats* w = l.stats[p].get();
  l.switch_target = p;
  l.phase_start = now;
  l.phase_end = now + std::max(w ? w->raise_time : 0.0f, 0.05f);
  l.raise_kind = kRaiseNormal;
  l.raising = true;
  // With raising already set, weapon_switch_step only waits for the end of the phase and then goes
  // idle, so no second swap follows.
  l.switch_phase = kPhaseSwitching;
  return true;
}

}  // namespace loadout
