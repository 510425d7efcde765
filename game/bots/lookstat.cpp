/*
 * Measures where recorded players looked while walking, compared with the lane points of the
 * loaded map. When the environment variable is set, lookstat_register adds a system that does its
 * work once, as soon as the map and the collision world exist. For each folder named in the
 * variable, the CSV files are parsed into samples, counted into one shared LookCounts and printed
 * as a single line. Samples keep their file order, because speed and direction come from each
 * sample and the one after it.
 */
#include "game/bots/lookstat.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "engine/core/log.hpp"

namespace bots::lookstat {

namespace {

constexpr float kInch = 0.0254f;
constexpr const char* kTarget = "tarnwick::bots::lookstat";

using base::split;

// The whole text must be a number, so "1.5x" and an empty cell both give nothing. The copy
// supplies the terminating zero that strtof needs.
std::optional<float> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string text(s);
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

// Angles are in radians. Zero yaw and pitch give (0, 0, -1), a yaw of 90 degrees gives (-1, 0, 0),
// and a positive pitch looks up.
glm::vec3 view_dir(float yaw, float pitch) {
  // Forward (0, 0, -1) turned by the pitch about x, then by the yaw about y.
  const glm::vec3 f{0.0f, std::sin(pitch), -std::cos(pitch)};
  return {f.x * std::cos(yaw) + f.z * std::sin(yaw), f.y, -f.x * std::sin(yaw) + f.z * std::cos(yaw)};
}

// The direction over the ground as (x, z), or zero for a vertical vector, which then reads as 90
// degrees from any motion.
glm::vec2 flat_unit(glm::vec3 v) {
  const float l = std::hypot(v.x, v.z);
  return l > 0.0f ? glm::vec2(v.x / l, v.z / l) : glm::vec2(0.0f);
}

}  // namespace

// Columns are found by header name, so their order is free and additional ones do no harm. A row
// with a missing or unreadable required cell is dropped.
std::vector<LookSample> lookstat_parse(std::string_view text, bool fight_filter) {
  std::vector<LookSample> out;
  auto lines = split(text, '\n');
  if (lines.empty()) return out;
  auto strip = [](std::string_view l) {
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  };
  std::map<std::string_view, std::size_t> col;
  auto header = split(strip(lines[0]), ',');
  for (std::size_t i = 0; i < header.size(); ++i) col.emplace(header[i], i);
  for (const char* need : {"t", "yaw", "pitch", "fire", "x", "y", "z"})
    if (!col.count(need)) return out;
  const bool has_dead = col.count("dead") > 0, has_mode = col.count("mode") > 0;
  for (std::size_t li = 1; li < lines.size(); ++li) {
    const std::string_view line = strip(lines[li]);
    if (line.empty()) continue;
    auto cells = split(line, ',');
    auto cell = [&](const char* name) -> std::string_view {
      // Use this just for columns known to exist: for an unknown name, operator[] would insert
      // index 0 and read the first column.
      const std::size_t i = col[name];
      return i < cells.size() ? cells[i] : std::string_view{};
    };
    if (has_dead) {
      auto dead = number(cell("dead"));
      // Dead rows vanish, while firing rows below stay and are marked excluded, so they can still
      // serve as the next sample when speed is measured.
      if (dead && *dead > 0.0f) continue;
    }
    auto t = number(cell("t")), yaw = number(cell("yaw")), pitch = number(cell("pitch")), fire = number(cell("fire")),
         x = number(cell("x")), y = number(cell("y")), z = number(cell("z"));
    if (!t || !yaw || !pitch || !fire || !x || !y || !z) continue;
    LookSample s;
    s.t = *t;
    s.yaw = *yaw * 0.017453292f;
    s.pitch = *pitch * 0.017453292f;
    s.pos = {*x * kInch, *z * kInch, *y * -kInch};
    s.excluded = *fire > 0.0f;
    if (fight_filter && has_mode) {
      const std::string_view mode = cell("mode");
      s.excluded = s.excluded || mode == "Engage" || mode == "Cover";
    }
    out.push_back(s);
  }
  return out;
}

// Adds to the counts without resetting them, which lets one LookCounts gather several files. Call
// it once per file, since the spacing between looks starts afresh each time.
void lookstat_count(const std::vector<LookSample>& s, const tactical::TacticalMap& map, const tactical::RayCaster& ray,
                    LookCounts& c) {
  // Minus infinity lets the first sample pass the spacing test.
  float last = -INFINITY;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (!(s[i].t - last >= 0.25f) || s[i].excluded) continue;
    const float dt = s[i + 1].t - s[i].t;
    // Rejects gaps in the recording and near-equal times. The negated form also rejects NaN.
    if (!(dt >= 0.01f && dt < 0.5f)) continue;
    const float dist = std::hypot(s[i + 1].pos.x - s[i].pos.x, s[i + 1].pos.z - s[i].pos.z);
    // Speed is in inches per second: 12 in within 0.1 s is 120 and counts as walking. Passing also
    // means dist is above zero, which the division for m relies on.
    if (!(dist / dt / kInch >= 80.0f)) continue;
    ++c.walking;
    last = s[i].t;
    const glm::vec2 m{(s[i + 1].pos.x - s[i].pos.x) / dist, (s[i + 1].pos.z - s[i].pos.z) / dist};
    const glm::vec3 f = view_dir(s[i].yaw, s[i].pitch);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    c.angles.push_back(std::acos(std::clamp(glm::dot(m, flat_unit(f)), -1.0f, 1.0f)) * 57.29578f);
    const glm::vec3 eye = s[i].pos + glm::vec3(0.0f, 60.0f * kInch, 0.0f);
    for (const tactical::LanePoint& l : map.lane_points) {
      if (!(glm::distance(s[i].pos, l.position) < 1800.0f * kInch)) continue;
      const glm::vec3 v = l.position + glm::vec3(0.0f, 48.0f * kInch, 0.0f) - eye;
      const float len = glm::length(v);
      if (len < 300.0f * kInch) continue;
      // The cosine of 10 degrees: the lane point must lie within that angle of the view.
      if (glm::dot(f, v) / (glm::length(f) * len) < 0.9848077f) continue;
      // A hit before the full length means something blocks the view of the lane point.
      if (len > 0.0f && std::isfinite(len) && ray(eye, v / len, len)) continue;
      ++c.lane;
      // The cosine of 35 degrees, measured between the walk and the lane point rather than the
      // view.
      if (glm::dot(m, flat_unit(v)) < 0.81915206f) ++c.side;
      // One matching lane point is enough, so a look adds at most one to lane and side, and
      // neither can exceed walking.
      break;
    }
  }
}

// Takes the counts by value because the median needs sorted angles. For an even number it is the
// upper middle one, such as the third of four.
std::string lookstat_line(std::string_view folder, LookCounts c, bool fight_filter) {
  std::sort(c.angles.begin(), c.angles.end());
  const float median = c.angles.empty() ? 0.0f : c.angles[c.angles.size() / 2];
  // With no walking looks the shares print as 0.0% instead of dividing by zero.
  const double n = double(std::max<std::size_t>(c.walking, 1));
  return fmt::format(
      "lookstat {}: {} walking looks; at a lane in sight {:.1f}%, checking one to the side {:.1f}%, view off the way "
      "walked p50 {:.0f} deg{}",
      folder, c.walking, 100.0 * double(c.lane) / n, 100.0 * double(c.side) / n, median,
      fight_filter ? " (Engage/Cover left out)" : "");
}

std::optional<std::string> lookstat_folder(const std::string& folder, const tactical::TacticalMap& map,
                                           const tactical::RayCaster& ray, bool fight_filter) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) {
    eng::log::warn_to(kTarget, "lookstat: can't read {}", folder);
    return std::nullopt;
  }
  LookCounts counts;
  // An error during listing ends the loop, and what was counted so far is still reported.
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".csv") continue;
    auto bytes = base::read_file(it->path());
    if (!bytes) continue;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    lookstat_count(lookstat_parse(text, fight_filter), map, ray, counts);
  }
  return lookstat_line(folder, std::move(counts), fight_filter);
}

void lookstat_register(eng::App& app) {
  if (!base::env_present("TARNWICK_LOOKSTAT")) return;
  app.add_systems(eng::Update, {lookstat_report}).in_set(state::Step::Reports);
}

void lookstat_report(eng::World& world) {
  bool& done = world.local<bool>();
  if (done) return;
  const auto* map = world.try_resource<const tactical::TacticalMap>();
  const auto* shared = world.try_resource<const nav::NavCollision>();
  if (!map || !shared || !shared->world) return;
  // Set only after both resources are there, so earlier runs try again. From here on the report is
  // not repeated, even if a folder fails.
  done = true;
  auto value = base::env_text("TARNWICK_LOOKSTAT");
  if (!value) return;
  const auto nofight = base::env_text("TARNWICK_LOOKSTAT_NOFIGHT");
  // Setting the variable turns the filter on, except when its text is exactly "0".
  const bool fight_filter = base::env_present("TARNWICK_LOOKSTAT_NOFIGHT") && !(nofight && *nofight == "0");
  const auto ray = tactical::world_ray_caster(*shared->world);
  for (std::string_view piece : split(*value, ',')) {
    if (auto line = lookstat_folder(std::string(piece), *map, ray, fight_filter))
      eng::log::info_to(kTarget, "{}", *line);
  }
}

}  // namespace bots::lookstat
