#pragma once
// PlayStation pads read directly over HID: a thread finds, opens and reads
// the pads and writes their rumble; a system turns what it reports into
// engine pads marked sony::HidPad.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/channel.hpp"
#include "engine/core/world.hpp"
#include "game/pads/playstation/report.hpp"

namespace pads::playstation {

struct RumbleRequest {
  float duration = 0.0f;  // seconds
  float strong = 0.0f, weak = 0.0f;
};

struct PadEvent {
  enum class Kind : std::uint8_t { Connected, State, Disconnected };
  Kind kind = Kind::State;
  std::uint32_t pad = 0;  // from 1, never reused
  PadModel model = PadModel::DualSense;
  bool bluetooth = false;
  std::uint16_t product = 0;
  std::string name;
  PadState state;
};

// The game's ends of the two channels; dropping the last copy tells the
// HID thread to close its pads and end.
struct HidLink {
  eng::Channel<PadEvent> events;
  eng::Channel<RumbleRequest> rumble;
  std::shared_ptr<void> closer;
  // Whether the HID threads open and read pads now: the settings'
  // PlayStation pad switch, copied here every frame for those threads.
  using Switch = std::atomic<bool>;
  std::shared_ptr<Switch> reading = std::make_shared<Switch>(false);
};

// A device the scan offers to the HID thread.
struct Candidate {
  std::string path;
  std::uint16_t product = 0;
  PadModel model = PadModel::DualSense;
  bool bluetooth = false;
  std::string product_string;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};
// A device as the HID enumeration lists it.
struct HidDevice {
  std::string path;
  std::uint16_t vendor = 0, product = 0;
  bool bluetooth = false;
  std::string product_string;
};
// The pads read here, one per path (the first wins).
std::vector<Candidate> playstation_candidates(const std::vector<HidDevice>& devices);

// The PlayStation pads the HID enumeration sees now, for the connect log (none without HID access).
std::vector<Candidate> sony_pads_over_hid();
// Their list as the connect log writes it: "[DualSense (USB), DualShock4 (Bluetooth)]", "[]" for none.
std::string sony_pads_text(const std::vector<Candidate>& pads);

// Seconds to wait before opening a path again after `failures` failures.
float hid_backoff(std::uint32_t failures);

// The active rumble of the HID pads: requests summed until their deadlines.
class RumbleMix {
 public:
  void add(const RumbleRequest& r, double now);
  // Drops what ended by `now`; the strong and weak motor bytes of the rest.
  std::pair<std::uint8_t, std::uint8_t> mix(double now);

 private:
  struct Active {
    float strong, weak;
    double deadline;
  };
  std::vector<Active> active_;
};

void start_playstation_pads(eng::App& app);
void bridge_hid_pads(eng::World& world);

}  // namespace pads::playstation
