/*
 * Turns a JSON model into an AimNet and uses it to steer a bot's view one step at a time.
 * aim_model_load reads and checks the model once, so aim_forward and nets_aim_step can take its
 * layout as given. Each step builds ten features from the target, the view and the bot's
 * AimNetState, runs them through the layers, and samples a yaw and pitch rate from the resulting
 * mean and spread. The rates move the view and go back into the state as features of the next
 * step, so one state must stay with one bot. Angles are degrees inside the network and radians at
 * the interface.
 */
#include "game/bots/nets.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "base/user_files.hpp"
#include "engine/core/log.hpp"

namespace bots::nets {

namespace {

using nlohmann::json;

constexpr float kDeg = 57.29578f;
// A learned aim network of a few small layers is well under this; a larger
// file (or a device) named by TARNWICK_NETAIM is not read.
constexpr std::uint64_t kAimModelMaxBytes = 64u << 20;
constexpr float kPi = 3.14159265358979f;

// All or nothing: a missing key, a value that is not an array or a single non-number element gives
// nullopt. An empty array passes as an empty vector, so callers check sizes themselves.
std::optional<std::vector<float>> numbers(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return std::nullopt;
  std::vector<float> out;
  for (const json& v : *it) {
    if (!v.is_number()) return std::nullopt;
    out.push_back(v.get<float>());
  }
  return out;
}

// Brings an angle in degrees into [-180, 180), so a turn takes the short way round. 190 becomes
// fmod(370, 360) - 180 = -170; for -190 fmod gives -10, which is lifted to 350 and ends as 170.
float wrap(float a) {
  float r = std::fmod(a + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

}  // namespace

std::optional<AimNet> aim_model_from_json(std::string_view text) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line refuses.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  AimNet net;
  auto layers = j.find("layers");
  if (layers == j.end() || !layers->is_array()) return std::nullopt;
  for (const json& l : *layers) {
    if (!l.is_object()) return std::nullopt;
    auto w = l.find("w");
    if (w == l.end() || !w->is_array()) return std::nullopt;
    AimLayer layer;
    for (const json& row : *w) {
      if (!row.is_array()) return std::nullopt;
      std::vector<float> r;
      for (const json& v : row) {
        if (!v.is_number()) return std::nullopt;
        r.push_back(v.get<float>());
      }
      layer.w.push_back(std::move(r));
    }
    auto b = numbers(l, "b");
    if (!b) return std::nullopt;
    layer.b = std::move(*b);
    net.layers.push_back(std::move(layer));
  }
  auto y_mean = numbers(j, "y_mean");
  auto y_std = numbers(j, "y_std");
  auto x_mean = numbers(j, "x_mean");
  auto x_std = numbers(j, "x_std");
  if (!y_mean || !y_std || !x_mean || !x_std) return std::nullopt;
  auto dt = j.find("dt");
  if (dt == j.end() || !dt->is_number()) return std::nullopt;
  net.dt = dt->get<float>();
  auto hold = j.find("noise_hold");
  // The one optional key: a missing or non-numeric noise_hold falls back to 0.05.
  net.noise_hold = hold != j.end() && hold->is_number() ? hold->get<float>() : 0.05f;
  // Row widths and the length of x_std are not compared here; aim_forward takes the shorter length
  // wherever two sizes meet.
  if (y_mean->size() < 2 || y_std->size() < 2 || x_mean->size() != 10 || net.layers.empty() ||
      net.layers.back().b.size() != 4)
    return std::nullopt;
  // The last layer must give four outputs: as many weight rows as biases.
  if (net.layers.back().w.size() < 4) return std::nullopt;
  net.y_mean = {(*y_mean)[0], (*y_mean)[1]};
  net.y_std = {(*y_std)[0], (*y_std)[1]};
  net.x_mean = std::move(*x_mean);
  net.x_std = std::move(*x_std);
  return net;
}

std::shared_ptr<const AimNet> aim_model_load() {
  static std::once_flag once;
  static std::shared_ptr<const AimNet> model;
  // A failed load counts as the one attempt too: model stays null for the rest of the run and the
  // warning is logged once.
  std::call_once(once, [] {
    auto path = base::env_text("TARNWICK_NETAIM");
    if (!path) return;
    // A regular file of a bounded size: a device or a pipe is refused at once.
    auto bytes = base::read_user_file(*path, kAimModelMaxBytes);
    std::optional<AimNet> net;
    if (bytes && *bytes) net = aim_model_from_json(**bytes);
    if (!net) {
      eng::log::warn_to("tarnwick::bots::nets", "bots: can't load the aim model {}", *path);
      return;
    }
    eng::log::info_to("tarnwick::bots::nets", "bots: learned aim from {}", *path);
    model = std::make_shared<const AimNet>(std::move(*net));
  });
  return model;
}

std::array<float, 4> aim_forward(const AimNet& net, const std::array<float, 10>& f) {
  const std::size_t n = std::min({net.x_mean.size(), net.x_std.size(), std::size_t(10)});
  std::vector<float> in(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A feature that did not vary in training has a spread of 0: it is
    // centred but not scaled, never divided by zero.
    const float sd = net.x_std[i] == 0.0f ? 1.0f : net.x_std[i];
    in[i] = (f[i] - net.x_mean[i]) / sd;
  }
  for (std::size_t li = 0; li < net.layers.size(); ++li) {
    const AimLayer& l = net.layers[li];
    const std::size_t outs = std::min(l.w.size(), l.b.size());
    std::vector<float> out(outs);
    for (std::size_t j = 0; j < outs; ++j) {
      float s = l.b[j];
      const std::size_t m = std::min(l.w[j].size(), in.size());
      for (std::size_t i = 0; i < m; ++i) s += l.w[j][i] * in[i];
      // Only the last layer stays linear: its outputs are normalised means and log spreads, which
      // tanh would squeeze into -1 to 1.
      out[j] = li + 1 < net.layers.size() ? std::tanh(s) : s;
    }
    in = std::move(out);
  }
  std::array<float, 4> o{};
  for (std::size_t i = 0; i < 4 && i < in.size(); ++i) o[i] = in[i];
  return o;
}

bool nets_aim_step(AimNetState& st, const AimNet& net, float& yaw, float& pitch, const LookRequest& look, bool moving,
                   float dt, const std::function<std::uint32_t()>& next_u32) {
  if (!look.valid) {
    // Losing the target clears everything, so the next one starts without a rate measured across
    // the gap and with a fresh noise draw.
    st = AimNetState{};
    return false;
  }
  const float ty = look.yaw * kDeg, tp = look.pitch * kDeg;
  if (st.has_previous) {
    const float inv = 1.0f / std::max(dt, 0.0001f);
    const std::array<float, 2> measured{wrap(ty - st.previous_target[0]) * inv, (tp - st.previous_target[1]) * inv};
    // Smooths the target's rate over about net.dt seconds. With dt 0.01 and net.dt 0.05, alpha is
    // 0.2 and the estimate moves a fifth of the way to the measurement; the cap at 1 stops a long
    // frame from overshooting it.
    const float alpha = std::min(dt / net.dt, 1.0f);
    for (int i = 0; i < 2; ++i) st.target_rate[i] += alpha * (measured[i] - st.target_rate[i]);
  }
  st.has_previous = true;
  st.previous_target = {ty, tp};
  // The order must match x_mean, x_std and the first layer's columns. last_rate still holds the
  // previous step's rates here. The scale feature has a floor: a scale of 0.1 gives log(160),
  // while 0.32 and above give log(50).
  const std::array<float, 10> f{wrap(ty - yaw * kDeg),
                                tp - pitch * kDeg,
                                st.target_rate[0],
                                st.target_rate[1],
                                st.last_rate[0],
                                st.last_rate[1],
                                std::min(st.track_time, 1.5f),
                                std::log(std::max(16.0f / std::max(look.scale, 0.001f), 50.0f)),
                                0.0f,
                                moving ? 1.0f : 0.0f};
  const std::array<float, 4> o = aim_forward(net, f);
  const float mean_yaw = o[0] * net.y_std[0] + net.y_mean[0];
  const float mean_pitch = o[1] * net.y_std[1] + net.y_mean[1];
  // The last two outputs are logarithms of the spread. Clamping before exp keeps the factor
  // between about 0.018 and 20, so an extreme output can't blow up the rate.
  const float spread_yaw = net.y_std[0] * std::exp(std::clamp(o[2], -4.0f, 3.0f));
  const float spread_pitch = net.y_std[1] * std::exp(std::clamp(o[3], -4.0f, 3.0f));
  // One noise pair is kept for noise_hold seconds, so the aim error drifts in one direction for a
  // while instead of jittering each frame.
  if (st.noise_timer <= 0.0f) {
    // Dropping 9 bits leaves 23, which a float holds exactly; scaled by 2^-23 the draw lies in [0,
    // 1).
    const float u1 = float(next_u32() >> 9) * (1.0f / 8388608.0f);
    const float u2 = float(next_u32() >> 9) * (1.0f / 8388608.0f);
    // Keeps the logarithm away from zero: a draw of 0 becomes 0.000001, which limits r to about
    // 5.26. The two uniform draws then give two normal ones (Box-Muller).
    const float u1p = u1 * 0.999999f + 0.000001f;
    const float r = std::sqrt(-2.0f * std::log(u1p));
    const float angle = 2.0f * kPi * u2;
    st.noise = {r * std::cos(angle), r * std::sin(angle)};
    st.noise_timer = net.noise_hold;
  }
  st.noise_timer -= dt;
  const float yaw_rate = mean_yaw + spread_yaw * st.noise[0];
  const float pitch_rate = mean_pitch + spread_pitch * st.noise[1];
  yaw += dt * yaw_rate * kPi / 180.0f;
  // Pitch stops at 1.5 radians, about 86 degrees, short of straight up or down. Yaw may grow past
  // a full turn, since wrap reduces the difference when it is next read.
  pitch = std::clamp(pitch + dt * pitch_rate * kPi / 180.0f, -1.5f, 1.5f);
  st.last_rate = {yaw_rate, pitch_rate};
  st.track_time += dt;
  return true;
}

}  // namespace bots::nets
