/*
 * Holds the test's timing, spot search, statistics and text as plain functions, which take
 * programme time, numbers and a ray function instead of the world. The driver asks for a row and
 * its extra turn each frame, while the measurement collects samples and hands them over when a
 * step ends.
 */
#include "game/harness/thirdperson/programme.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/number.hpp"
#include "base/split.hpp"
#include "base/utf8.hpp"

namespace harness::thirdperson {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
}  // namespace

// The last row that has started wins. A time before the first start gives row 0, and one past the
// end stays on the last row.
std::size_t drive_step(float t) {
  std::size_t row = 0;
  for (std::size_t i = 0; i < STEPS.size(); ++i)
    if (STEPS[i].start <= t) row = i;
  return row;
}

// Unlike drive_step it gives nothing outside the programme, so the lead-in is driven but not
// measured.
std::optional<std::size_t> measure_step(float t) {
  if (t < 0.0f || t >= kProgrammeEnd) return std::nullopt;
  return drive_step(t);
}

float turn_extra_degrees(std::size_t row, float t) {
  if (row >= STEPS.size()) return 0.0f;
  const Step& st = STEPS[row];
  const float s = (t - st.start) / st.seconds;
  // Row 5 swings out during the first 30% of its time, holds until 50% and is back at 80%. Row 6,
  // below, turns evenly, reaches its full angle at 60% and keeps it. Both go by index, so
  // reordering STEPS moves these turns to other steps.
  if (row == 5) {
    float e = 0.0f;
    if (s >= 0.0f && s < 0.3f) e = s / 0.3f;
    else if (s >= 0.3f && s < 0.5f) e = 1.0f;
    else if (s >= 0.5f && s < 0.8f) e = 1.0f - (s - 0.5f) / 0.3f;
    return st.turn * e;
  }
  if (row == 6) return st.turn * std::min((t - st.start) / (0.6f * st.seconds), 1.0f);
  return 0.0f;
}

float yaw_toward(float yaw, float target, float max_step) {
  // Wraps the difference so that the shorter way round is taken: from 170 to -170 degrees the raw
  // -340 becomes +20.
  float d = std::fmod(target - yaw + kPi, 2.0f * kPi);
  if (d < 0.0f) d += 2.0f * kPi;
  d -= kPi;
  return yaw + std::clamp(d, -max_step, max_step);
}

std::optional<Spot> parse_spot(std::string_view text) {
  std::vector<float> nums;
  // Pieces that are not numbers are skipped, not refused, and numbers after the fourth are
  // ignored.
  for (std::string_view piece : base::split(text, ','))
    if (auto v = base::parse_f32(base::trim_unicode(piece))) nums.push_back(*v);
  if (nums.size() < 4) return std::nullopt;
  // "100,200,40,90" gives (2.54, 1.016, -5.08) m and a quarter turn: the third number is the
  // height.
  return Spot{glm::vec3(nums[0], nums[2], -nums[1]) * 0.0254f, nums[3] * kDeg};
}

float room_ahead(glm::vec3 c, float h, const RayCast& ray) {
  const glm::vec3 forward(-std::sin(h), 0.0f, -std::cos(h)), right(std::cos(h), 0.0f, -std::sin(h));
  float room = 45.0f;
  for (float side : {0.0f, 2.0f, 4.0f})
    for (float up : {0.4f, 1.2f}) {
      const glm::vec3 from = c + right * side + glm::vec3(0.0f, up, 0.0f);
      room = std::min(room, ray(from, forward, 45.0f).value_or(45.0f));
    }
  return room;
}

SpotChoice search_spot(std::span<const glm::vec3> candidates, const RayCast& ray) {
  SpotChoice best;
  bool have = false;
  for (const glm::vec3& c : candidates)
    for (int k = 0; k < 16; ++k) {
      const float h = static_cast<float>(k) * 22.5f * kDeg;
      const glm::vec3 forward(-std::sin(h), 0.0f, -std::cos(h));
      float room = room_ahead(c, h, ray);
      const int whole = static_cast<int>(std::floor(room));
      for (int i = 0; i < whole; ++i) {
        const glm::vec3 q = c + forward * static_cast<float>(i);
        const auto down = ray(q + glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), 2.0f);
        // The floor must lie within 0.3 m of the candidate's own height.
        const bool ground = down && std::fabs(*down - 0.5f) <= 0.3f;
        // Demands 4 m of clear view at each metre, so a wall 10.5 m ahead cuts the room to 7.
        const bool open = !ray(q + glm::vec3(0.0f, 0.4f, 0.0f), forward, 4.0f) &&
                          !ray(q + glm::vec3(0.0f, 1.2f, 0.0f), forward, 4.0f);
        if (!ground || !open) {
          room = static_cast<float>(i);
          break;
        }
      }
      // An equal room replaces the earlier find, so ties go to the later candidate and heading.
      if (!have || room >= best.room) best = {{c, h}, room};
      have = true;
    }
  return best;
}

float slide_median(std::vector<float> samples) {
  if (samples.empty()) return 0.0f;
  std::sort(samples.begin(), samples.end());
  // For an even count this is the upper middle: 1, 2, 3, 4 gives 3.
  return samples[samples.size() / 2];
}

float pop_p90(std::vector<float> pops) {
  if (pops.empty()) return 0.0f;
  std::sort(pops.begin(), pops.end());
  return pops[static_cast<std::size_t>(std::lround(static_cast<double>(pops.size() - 1) * 0.9))];
}

std::string step_summary(std::string_view name, const std::vector<float>& slides, const std::vector<float>& pops,
                         std::size_t frames) {
  float max = 0.0f;
  std::size_t over = 0;
  for (float p : pops) {
    max = std::max(max, p);
    if (p > 1500.0f) ++over;
  }
  return fmt::format("tpanim {:<14} slide p50 {:5.1f} u/s  pops p90 {:5.0f} max {:5.0f} deg/s, {} over 1500 ({} frames)",
                     name, slide_median(slides), pop_p90(pops), max, over, frames);
}

std::string csv_row(float t, std::string_view step, std::string_view feet, const CsvTail& c) {
  // feet brings its own leading comma, so none is written before it.
  const std::string prefix = fmt::format("{:.3f},{}{}", t, step, feet);
  return fmt::format("{},{:.0f},{:.3f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.1f},{:.2f}\n", prefix, c.speed, c.clip_time,
                     c.pelvis.x, c.pelvis.z, c.left.x, c.left.z, c.right.x, c.right.z, c.root_scale);
}

}  // namespace harness::thirdperson
