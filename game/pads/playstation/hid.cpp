/*
 * Reads PlayStation pads over HID on background threads and mirrors them as engine pads. One
 * thread lists devices, a second opens them, reads reports and writes rumble, and bridge_hid_pads
 * applies the resulting events to the world in the First schedule. They talk through channels and
 * one atomic switch, so the threads never touch the world. Closing the rumble channel is the
 * signal that stops both threads.
 */
#include "game/pads/playstation/hid.hpp"

#include <hidapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/pads/device/devices.hpp"
#include "game/pads/device/names.hpp"
#include "game/settings/settings.hpp"
#include "game/state/phase.hpp"

namespace pads::playstation {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds since the first call; retry times, opening times and rumble deadlines are all on this
// clock.
double seconds_now() {
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string narrow(const wchar_t* w) {
  if (!w) return {};
  std::string out;
  for (; *w; ++w) base::append_utf8(out, static_cast<char32_t>(*w));
  return out;
}

std::string hid_error_text(hid_device* d) {
  const std::string e = narrow(hid_error(d));
  return e.empty() ? std::string("unknown error") : e;
}

std::vector<HidDevice> enumerate_sony() {
  std::vector<HidDevice> out;
  // Product 0 matches every product of the vendor; playstation_candidates narrows the list to
  // known models.
  hid_device_info* list = hid_enumerate(device::kSonyVendor, 0);
  for (hid_device_info* d = list; d; d = d->next) {
    HidDevice dev;
    dev.path = d->path ? d->path : "";
    dev.vendor = d->vendor_id;
    dev.product = d->product_id;
    dev.bluetooth = d->bus_type == HID_API_BUS_BLUETOOTH;
    dev.product_string = narrow(d->product_string);
    out.push_back(std::move(dev));
  }
  hid_free_enumeration(list);
  return out;
}

}  // namespace

std::vector<Candidate> sony_pads_over_hid() {
  if (hid_init() != 0) return {};
  return playstation_candidates(enumerate_sony());
}

std::string sony_pads_text(const std::vector<Candidate>& pads) {
  std::string out = "[";
  for (std::size_t i = 0; i < pads.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("{} ({})", model_name(pads[i].model), pads[i].bluetooth ? "Bluetooth" : "USB");
  }
  return out + "]";
}

namespace {

// An open device as the reading thread sees it. The handle is closed by whichever code takes the
// entry out of the list, or at the thread's end.
struct OpenPad {
  hid_device* handle = nullptr;
  Candidate from;
  std::uint32_t id = 0;
  double opened = 0.0;
  std::optional<PadState> last;
  std::pair<std::uint8_t, std::uint8_t> rumble{0, 0};
  std::uint8_t sequence = 0;
};

// Kept by device path, and left in place when the pad opens, so that a pad lost again soon
// afterwards waits longer.
struct Retry {
  double at = 0.0;
  std::uint32_t failures = 0;
};

// Lists the devices about every two seconds on its own thread, so a slow listing doesn't hold up
// the reading of reports. The pause is cut into steps of 100 ms so that a closed channel is
// noticed quickly.
void scan_playstation_pads(eng::Channel<std::vector<Candidate>> out, std::shared_ptr<const HidLink::Switch> reading) {
  while (!out.is_closed()) {
    if (!reading->load(std::memory_order_relaxed)) {
      sleep_ms(500);
      continue;
    }
    if (!out.send(playstation_candidates(enumerate_sony()))) return;
    for (int i = 0; i < 20 && !out.is_closed(); ++i) sleep_ms(100);
  }
}

// Reads every report that is there; false when the pad is lost.
bool poll_hid_pad(OpenPad& pad, int wait_ms, std::pair<std::uint8_t, std::uint8_t> mix,
                  eng::Channel<PadEvent>& events, std::map<std::string, Retry>& retries) {
  std::array<std::uint8_t, 128> buf{};
  int wait = wait_ms;
  for (;;) {
    const int n = hid_read_timeout(pad.handle, buf.data(), buf.size(), wait);
    // Only the first read may wait; the following ones take what is already queued, until a read
    // returns 0.
    wait = 0;
    if (n < 0) {
      const std::string error = hid_error_text(pad.handle);
      const double now = seconds_now();
      auto it = retries.find(pad.from.path);
      std::uint32_t count = 1;
      // A loss within 30 s of opening, at a path with earlier failures, raises the count; a pad
      // that lasted longer starts again at 1. Lost once, a pad waits 5 s; lost again 10 s after
      // reopening, it waits 10 s.
      if (std::floor(now - pad.opened) <= 29 && it != retries.end() && it->second.failures > 0) {
        count = it->second.failures + 1;
        eng::log::debug("playstation pads: pad {} gone again ({})", pad.id, error);
      } else {
        eng::log::info("playstation pads: pad {} gone ({})", pad.id, error);
      }
      retries[pad.from.path] = Retry{now + hid_backoff(count), count};
      events.send(PadEvent{PadEvent::Kind::Disconnected, pad.id, pad.from.model, pad.from.bluetooth,
                           pad.from.product, {}, {}});
      return false;
    }
    if (n == 0) break;
    // Reports that can't be parsed or that repeat the last state send no event.
    if (auto state = parse_pad_report(pad.from.model, std::span<const std::uint8_t>(buf.data(), std::size_t(n)));
        state && state != pad.last) {
      pad.last = state;
      events.send(PadEvent{PadEvent::Kind::State, pad.id, pad.from.model, pad.from.bluetooth, pad.from.product, {},
                           *state});
    }
  }
  // Rumble is written only when the mix changes. The new mix is noted even if the write fails, so
  // the same values aren't written on each pass.
  if (pad.rumble != mix) {
    ++pad.sequence;
    const std::vector<std::uint8_t> report =
        build_rumble_report(pad.from.model, pad.from.bluetooth, mix.first, mix.second, pad.sequence);
    if (hid_write(pad.handle, report.data(), report.size()) < 0)
      eng::log::warn("playstation pads: rumble failed ({})", hid_error_text(pad.handle));
    pad.rumble = mix;
  }
  return true;
}

// Owns the open pads and runs until the rumble channel closes. Each round takes in rumble
// requests, opens new candidates, then polls each open pad.
void hid_pad_thread(eng::Channel<PadEvent> events, eng::Channel<RumbleRequest> rumble,
                    std::shared_ptr<const HidLink::Switch> reading) {
  if (hid_init() != 0) {
    eng::log::warn("playstation pads: no HID access");
    return;
  }
  eng::Channel<std::vector<Candidate>> candidates;
  std::thread scan;
  try {
    scan = std::thread([candidates, reading] { scan_playstation_pads(candidates, reading); });
  } catch (const std::system_error&) {
    eng::log::warn("playstation pads: no HID access");
    return;
  }
  std::vector<OpenPad> open;
  std::map<std::string, Retry> retries;
  RumbleMix active;
  std::uint32_t next_id = 1;
  // Each pad is reported as disconnected before its handle closes, so the bridge removes the
  // engine pad too.
  auto close_all = [&] {
    for (OpenPad& p : open) {
      events.send(PadEvent{PadEvent::Kind::Disconnected, p.id, p.from.model, p.from.bluetooth, p.from.product, {}, {}});
      hid_close(p.handle);
    }
    open.clear();
  };
  for (;;) {
    const double now = seconds_now();
    for (const RumbleRequest& r : rumble.drain()) active.add(r, now);
    if (rumble.is_closed()) break;
    if (!reading->load(std::memory_order_relaxed)) {
      close_all();
      // Lists made before the switch went off are dropped, so they can't open pads when it comes
      // back on.
      candidates.drain();
      sleep_ms(50);
      continue;
    }
    for (const std::vector<Candidate>& list : candidates.drain()) {
      for (const Candidate& c : list) {
        if (std::any_of(open.begin(), open.end(), [&](const OpenPad& p) { return p.from.path == c.path; })) continue;
        // A path that failed or was lost is left alone until its waiting time is over, however
        // often the scan lists it.
        if (auto it = retries.find(c.path); it != retries.end() && it->second.at > now) continue;
        hid_device* handle = hid_open_path(c.path.c_str());
        if (handle) {
          const std::string name = c.product_string.empty() ? std::string(model_name(c.model)) : c.product_string;
          eng::log::info("playstation pads: {} ({:04x}) over {}", name, c.product, c.bluetooth ? "Bluetooth" : "USB");
          OpenPad p;
          p.handle = handle;
          p.from = c;
          // Each opening takes a fresh id, so late events of a lost pad can't reach the same pad
          // once reopened.
          p.id = next_id++;
          p.opened = now;
          events.send(PadEvent{PadEvent::Kind::Connected, p.id, c.model, c.bluetooth, c.product, name, {}});
          open.push_back(std::move(p));
        } else {
          std::uint32_t count = 1;
          // Only a path without a record logs the warning; later failures just lengthen the wait.
          if (auto it = retries.find(c.path); it != retries.end())
            count = it->second.failures + 1;
          else
            eng::log::warn("playstation pads: can't open {}: {} (trying again every so often)", c.path,
                           hid_error_text(nullptr));
          retries[c.path] = Retry{now + hid_backoff(count), count};
        }
      }
    }
    // With no pad open there is no read to wait in, so the sleep keeps the loop from spinning.
    if (open.empty()) {
      sleep_ms(16);
      continue;
    }
    const auto mix = active.mix(now);
    // The wait is shared among the pads so that a round stays short: 4 ms for one pad, 2 ms each
    // for two, and 1 ms each from three on.
    const int wait = open.size() > 4 ? 1 : std::max(1, 4 / int(open.size()));
    // A false result means the disconnect event has been sent, so only the handle is left to
    // close.
    std::erase_if(open, [&](OpenPad& p) {
      if (poll_hid_pad(p, wait, mix, events, retries)) return false;
      hid_close(p.handle);
      return true;
    });
  }
  for (OpenPad& p : open) hid_close(p.handle);
  // Closing the channel ends the scan loop. The join must follow, since destroying a joinable
  // std::thread ends the program.
  candidates.close();
  if (scan.joinable()) scan.join();
}

}  // namespace

std::vector<Candidate> playstation_candidates(const std::vector<HidDevice>& devices) {
  std::vector<Candidate> out;
  std::set<std::string> paths;
  for (const HidDevice& d : devices) {
    if (d.vendor != device::kSonyVendor) continue;
    const auto model = model_of_product(d.product);
    // A path listed more than once is kept the first time only, so one device isn't opened twice.
    if (!model || !paths.insert(d.path).second) continue;
    out.push_back({d.path, d.product, *model, d.bluetooth, d.product_string});
  }
  return out;
}

// Seconds to wait after so many failures in a row: 5, 10, 20, 40, then 60 from the fifth on, with
// 0 treated as 1. Limiting the exponent to 4 also keeps the shift within range for large counts.
float hid_backoff(std::uint32_t failures) {
  const std::uint32_t c = std::max<std::uint32_t>(failures, 1);
  return std::min(5.0f * float(1u << std::min<std::uint32_t>(c - 1, 4)), 60.0f);
}

// Strengths are limited to 0..1 and bad numbers become 0. A duration of zero or less puts the
// deadline at now, and mix drops such a request when called with that same time.
void RumbleMix::add(const RumbleRequest& r, double now) {
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  const double duration = std::isfinite(r.duration) ? std::max(0.0, double(r.duration)) : 0.0;
  active_.push_back({unit(r.strong), unit(r.weak), now + duration});
}

// Requests that overlap add up: strong values of 0.3 and 0.4 pass 0.7 to motor_byte. Expired ones
// are removed first, so the mix falls back by itself as deadlines pass.
std::pair<std::uint8_t, std::uint8_t> RumbleMix::mix(double now) {
  std::erase_if(active_, [&](const Active& a) { return !(a.deadline > now); });
  float strong = 0.0f, weak = 0.0f;
  for (const Active& a : active_) {
    strong += a.strong;
    weak += a.weak;
  }
  return {motor_byte(strong), motor_byte(weak)};
}

// Runs on the world's side: passes the setting to the threads, then replays their events in order.
// Without a HidLink it does nothing.
void bridge_hid_pads(eng::World& world) {
  auto* link = world.try_resource_mut<HidLink>();
  if (!link) return;
  link->reading->store(settings::settings_of(world).playstation_pads, std::memory_order_relaxed);
  std::vector<PadEvent> events = link->events.drain();
  std::set<std::uint32_t> connected_now;
  // Applies only the differences from the state last sent, then remembers the new one even if the
  // entity has no Gamepad.
  auto emit = [&](device::sony::SonyPad& pad, const PadState& next) {
    if (auto* g = world.get_mut<eng::Gamepad>(pad.entity))
      for (const PadChange& c : pad_changes(pad.sent, next)) device::apply_pad_change(*g, c);
    pad.sent = next;
  };
  for (PadEvent& ev : events) {
    auto& pads = world.resource_mut<device::sony::SonyPads>().pads;
    switch (ev.kind) {
      case PadEvent::Kind::Connected: {
        eng::log::info("gamepad: {} ({} {:04x}, {}) read over HID", ev.name, model_name(ev.model), ev.product,
                       ev.bluetooth ? "Bluetooth" : "USB");
        eng::Gamepad g;
        g.name = ev.name;
        g.vendor_id = device::kSonyVendor;
        g.product_id = ev.product;
        const eng::Entity e = world.spawn(std::move(g), device::sony::HidPad{});
        world.send(eng::GamepadConnection{e, true});
        // With nothing sent yet, the pad's first state goes out as a whole in the loop at the end,
        // on a later run than its connection.
        world.resource_mut<device::sony::SonyPads>().pads[ev.pad] = device::sony::SonyPad{e, std::nullopt, PadState{}};
        connected_now.insert(ev.pad);
        break;
      }
      case PadEvent::Kind::State: {
        auto it = pads.find(ev.pad);
        if (it == pads.end()) break;
        it->second.current = ev.state;
        // Once a first state is out, each event is applied in turn, so a button pressed and
        // released between two runs still gives both changes. Before that, only the newest state
        // is kept.
        if (it->second.sent && *it->second.sent != ev.state) emit(it->second, ev.state);
        break;
      }
      case PadEvent::Kind::Disconnected: {
        auto it = pads.find(ev.pad);
        if (it == pads.end()) break;
        // The entity is copied first because erasing the entry destroys it.
        const eng::Entity e = it->second.entity;
        pads.erase(it);
        world.send(eng::GamepadConnection{e, false});
        world.despawn(e);
        break;
      }
    }
  }
  if (!world.has_resource<device::sony::SonyPads>()) return;
  for (auto& [id, pad] : world.resource_mut<device::sony::SonyPads>().pads) {
    // A pad connected in this run waits for the next one, so its connection is announced before
    // its first input.
    if (connected_now.contains(id)) continue;
    if (!pad.sent || *pad.sent != pad.current) emit(pad, pad.current);
  }
}

void start_playstation_pads(eng::App& app) {
  if (base::env_text("TARNWICK_PAD_HID") == std::optional<std::string>("0")) {
    eng::log::info("gamepad: PlayStation pads left to Windows (TARNWICK_PAD_HID=0)");
    return;
  }
  HidLink link;
  // A shared_ptr made from nullptr with a deleter still runs that deleter when its last owner
  // goes. Dropping the link therefore closes the rumble channel, which is how the detached thread
  // learns to stop.
  link.closer = std::shared_ptr<void>(nullptr, [rumble = link.rumble](void*) mutable { rumble.close(); });
  try {
    std::thread(hid_pad_thread, link.events, link.rumble, std::shared_ptr<const HidLink::Switch>(link.reading))
        .detach();
  } catch (const std::system_error&) {
    return;
  }
  // Reached only once the thread has started; otherwise neither the resources nor the system are
  // added.
  app.insert_resource(std::move(link));
  app.init_resource<device::sony::SonyPads>();
  app.add_systems(eng::First, bridge_hid_pads)
      .in_set(device::PadFeed::Produce)
      .in_set(state::Step::Devices)
      .reads<settings::Settings>()
      .writes<pads::playstation::HidLink, pads::device::sony::SonyPads>();
}

}  // namespace pads::playstation
