#pragma once
// The learned aim network: a small perceptron (tanh hidden layers) from a
// JSON file named by TARNWICK_NETAIM, turning ten features of a bot's aiming
// into the mean and spread of its yaw and pitch rates. Loaded once per run
// and shared read-only; each bot keeps an AimNetState.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace bots::nets {

struct AimLayer {
  std::vector<std::vector<float>> w;  // one row per output
  std::vector<float> b;
};

struct AimNet {
  std::vector<float> x_mean, x_std;
  std::vector<AimLayer> layers;
  std::array<float, 2> y_mean{}, y_std{};
  float dt = 0.0f;
  float noise_hold = 0.05f;
};

struct AimNetState {
  bool has_previous = false;
  std::array<float, 2> previous_target{};  // degrees
  std::array<float, 2> target_rate{};      // degrees per second
  std::array<float, 2> last_rate{};
  float track_time = 0.0f;
  std::array<float, 2> noise{};
  float noise_timer = 0.0f;
};

struct LookRequest {
  float yaw = 0.0f, pitch = 0.0f;  // radians
  float scale = 1.0f;
  bool valid = false;
};

// A model, or nothing when the text is refused: a missing or mistyped key,
// fewer than two y values, x_mean not holding ten values, no layer, a last
// layer without exactly four biases, or one giving fewer than four outputs.
std::optional<AimNet> aim_model_from_json(std::string_view text);
// The run's model (TARNWICK_NETAIM), loaded on first use; null without one.
std::shared_ptr<const AimNet> aim_model_load();

// The network's four outputs for ten features.
std::array<float, 4> aim_forward(const AimNet& net, const std::array<float, 10>& features);

// One step of a bot's aim; true when it turned the view (yaw, pitch in
// radians, updated in place). `next_u32` is the thread's random source.
bool nets_aim_step(AimNetState& state, const AimNet& net, float& yaw, float& pitch, const LookRequest& look,
                   bool moving, float dt, const std::function<std::uint32_t()>& next_u32);

}  // namespace bots::nets
