/*
 * Photographs the sky and fog looks in fixed time slots, and searches a map for spots where those
 * looks show well. The photo run works out its slot from the time passed, applies that slot's
 * variant, hour and view in each frame, and late in the slot takes one picture and logs the frame
 * and GPU times; after the last slot it ends the app. The scout runs once, casts rays over a grid
 * around the player and logs spawn settings that lead to the spots found. Both need exactly one
 * local player and keep their progress in system-local state. The parsing and slot arithmetic are
 * free functions that need no world.
 */
#include "game/harness/atmos/harness.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::atmos {

namespace {

constexpr float kDeg = 0.017453292f;
// World lengths are in metres, spawn settings in inches.
constexpr float kInch = 0.0254f;

// Keeps empty items, so "a;;b" gives three and an empty text gives one. The pieces point into
// `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t next = text.find(by, at);
    out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return out;
}

// The sun: toward it from the first directional light other than the view
// models' own.
std::optional<glm::vec3> sun_toward(const eng::World& world) {
  for (auto [e, light, gt] : world.query<const eng::DirectionalLight, const eng::GlobalTransform>(
           eng::Without<player::ViewModelSun>{})) {
    // A light shines along its negative z axis, so the positive one points back at the sun. A zero
    // axis gives straight up instead of a division by zero.
    const glm::vec3 z(gt.matrix[2]);
    const float len = glm::length(z);
    return len > 0.0f ? z / len : glm::vec3(0, 1, 0);
  }
  return std::nullopt;
}
// The yaw at which a viewer, who faces negative z at yaw 0, looks toward `z`: (0,0,-1) gives 0 and
// (-1,0,0) a quarter turn.
float azimuth_of(glm::vec3 z) { return std::atan2(-z.x, -z.z); }

std::optional<eng::Entity> the_local_player(const eng::World& world) {
  std::optional<eng::Entity> one;
  int count = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) {
    one = e;
    ++count;
  }
  // With no local player or several there is no single view to steer, so callers get nothing and
  // try again in the next frame.
  if (count != 1) return std::nullopt;
  return one;
}

// A missing or empty series averages to 0, so the log line can still be written without GPU
// timings.
double average_of(const eng::DiagnosticSeries* s) {
  if (!s || s->history.empty()) return 0.0;
  double sum = 0;
  for (double v : s->history) sum += v;
  return sum / static_cast<double>(s->history.size());
}

double gpu_average(const eng::World& world, const char* name) {
  const auto* diag = world.try_resource<eng::RenderDiagnostics>();
  if (!diag) return 0.0;
  auto it = diag->series.find(name);
  return average_of(it == diag->series.end() ? nullptr : &it->second);
}

struct RunState {
  bool started = false;
  double start = 0;
  float base_yaw = 0;
  // The slot whose photo is due next; it keeps a slot from being photographed twice.
  std::size_t next = 0;
};

void run_atmos_test(eng::World& world) {
  const std::optional<eng::Entity> player = the_local_player(world);
  if (!player) return;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const glm::vec3 sun = sun_toward(world).value_or(glm::vec3(0, 1, 0));
  // The clamp keeps rounding just beyond 1 from turning the arcsine into NaN.
  const float azimuth = azimuth_of(sun), elevation = std::asin(std::clamp(sun.y, -1.0f, 1.0f));
  const auto views_env = base::env_text("TARNWICK_ATMOSVIEWS");
  // Parsed anew in each frame because the sun's elevation, which a view may refer to, can change
  // with the hour.
  const std::vector<AtmosView> views = parse_atmos_views(views_env ? *views_env : "0:0;0:30", elevation);
  RunState& st = world.local<RunState>();
  if (!st.started) {
    st.started = true;
    // The first slot begins six seconds after the first frame with a player; until then nothing is
    // overridden.
    st.start = now + 6.0;
    const auto* angles = world.get<movement::ViewAngles>(*player);
    // Taken before the run turns the player, since views not relative to the sun are offsets from
    // this yaw.
    st.base_yaw = angles ? angles->yaw : 0.0f;
    // The photographs log the passes' GPU time.
    if (auto* diag = world.try_resource_mut<eng::RenderDiagnostics>()) diag->gpu_timing = true;
  }
  if (now < st.start) return;
  const double u = now - st.start;

  const auto hours_env = base::env_text("TARNWICK_ATMOSHOURS");
  const std::vector<float> hours = hours_env ? parse_atmos_hours(*hours_env) : std::vector<float>{};
  std::vector<AtmosVariant> variants;
  // Hours win over variants. Each hour gets one entry here, so the variant index also picks the
  // hour below.
  if (!hours.empty()) variants.assign(hours.size(), AtmosVariant{"dynamic", "low"});
  else if (const auto text = base::env_text("TARNWICK_ATMOSVARIANTS")) variants = parse_atmos_variants(*text);
  else variants = default_variants();

  const SlotAt at = slot_at(u, variants.size(), views.size());
  if (at.past) {
    // One second passes between the last slot and the exit, in which the last look stays in place.
    if (at.exit) {
      ::atmos::set_atmos_setting_override(std::nullopt);
      world.send(eng::AppExit::success());
    }
    return;
  }
  const AtmosVariant& variant = variants[at.variant];
  ::atmos::set_atmos_setting_override(::atmos::SettingOverride{variant.sky, variant.volumetric});
  std::optional<float> hour;
  if (!hours.empty()) {
    hour = hours[at.variant];
    // A difference of up to 0.01 hour, 36 seconds of the day, is left alone, so the hour is not
    // applied again in each frame.
    if (auto* tod = world.try_resource_mut<::atmos::climate::TimeOfDay>(); tod && std::abs(tod->hour - *hour) > 0.01f) {
      tod->hour = wrap_hour(*hour);
      ::atmos::climate::apply_hour(*tod);
    }
  }
  const AtmosView& view = views[at.view];
  if (auto* angles = world.get_mut<movement::ViewAngles>(*player)) {
    angles->yaw = (view.sun_relative ? azimuth : st.base_yaw) + view.yaw;
    angles->pitch = view.pitch;
  }
  // The picture waits 2.5 s into the 3 s slot, which gives the new look time to settle: slot 2
  // runs from 6 s to 9 s and is taken from 8.5 s on.
  if (u - 3.0 * static_cast<double>(at.slot) >= 2.5 && at.slot == st.next) {
    st.next = at.slot + 1;
    const std::string name = photo_name(variant, hour, at.view);
    const std::filesystem::path folder(world.resource<AtmosTest>().folder);
    std::error_code ec;
    // With the error code a folder that cannot be made does not throw and end the run.
    std::filesystem::create_directories(folder, ec);
    // Without a screenshot queue the timings are still logged.
    if (world.try_resource<eng::Messages<eng::ScreenshotRequest>>())
      world.send(eng::ScreenshotRequest{folder / (name + ".png"), {}});
    const auto* frames = world.try_resource<eng::FrameTimeDiagnostics>();
    spdlog::info("{}", photo_line(name, average_of(frames ? &frames->frame_time_ms : nullptr),
                                  gpu_average(world, "render/volumetric_fog/elapsed_gpu"),
                                  gpu_average(world, "render/god_rays/elapsed_gpu"),
                                  gpu_average(world, "render/dynamic_sky/elapsed_gpu")));
  }
}

// Turns a world position into the spawn setting's order and units: x, negated z, height, yaw. The
// height is raised one inch above the floor.
std::string spawn_text(float x, float z, float floor, float yaw_deg) {
  return base::format_plain(x / kInch) + "," + base::format_plain(-z / kInch) + "," +
         base::format_plain(floor / kInch + 1.0f) + "," + base::format_plain(yaw_deg);
}

struct ScoutState {
  bool done = false;
};

void atmos_scout(eng::World& world) {
  ScoutState& st = world.local<ScoutState>();
  if (st.done) return;
  // Waits three seconds, then for a player and a sun; `done` is set only once both exist, so an
  // early frame does not use up the single run.
  if (world.resource<eng::Time>().elapsed_secs() < 3.0f) return;
  const std::optional<eng::Entity> player = the_local_player(world);
  const std::optional<glm::vec3> sun = sun_toward(world);
  if (!player || !sun) return;
  st.done = true;
  const auto* tf = world.get<eng::Transform>(*player);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  if (!tf) return;
  const glm::vec3 start = tf->translation;
  spdlog::info("atmos scout: from TARNWICK_SPAWN={},{},{},0", base::format_plain(start.x / kInch),
               base::format_plain(-start.z / kInch), base::format_plain(start.y / kInch));
  const auto hit = [&](glm::vec3 o, glm::vec3 d, float max) { return spatial.cast_ray({o, d, max, true}); };
  // The floor under a grid point seen from height h: its height, when level ground is within 2.9 m.
  const auto floor_at = [&](float gx, float h, float gz) -> std::optional<float> {
    const auto down = hit({gx, h, gz}, {0, -1, 0}, 2.9f);
    // A ray that hits at distance 0 has no room below it and is refused. A normal of 0.9 allows
    // slopes up to about 26 degrees.
    if (!down || !(down->distance > 0.0f) || down->normal.y < 0.9f) return std::nullopt;
    return h - down->distance;
  };
  const float azimuth_deg = azimuth_of(*sun) / kDeg;
  const auto sun_mode = base::env_text("TARNWICK_ATMOSSCOUT");
  int spots = 0;
  if (sun_mode && *sun_mode == "sun") {
    // The cross product with the up axis vanishes when the sun is almost overhead, so another axis
    // is used there. u and v then span the plane across the sun's direction.
    const glm::vec3 side = std::abs(sun->y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 u = glm::normalize(glm::cross(*sun, side)), v = glm::cross(*sun, u);
    // 81 by 81 points, 1.5 m apart, reach 60 m to each side of the player.
    for (int a = -40; a <= 40; ++a)
      for (int b = -40; b <= 40; ++b) {
        const float gx = start.x + 1.5f * a, gz = start.z + 1.5f * b;
        const auto floor = floor_at(gx, start.y + 1.6f, gz);
        if (!floor) continue;
        const glm::vec3 eye(gx, *floor + 1.524f, gz);
        int blocked = 0;
        float nearest = 1e9f;
        // A 5 by 5 fan of rays around the sun, about 4 degrees to each side, counts how much of it
        // is covered.
        for (int i = -2; i <= 2; ++i)
          for (int j = -2; j <= 2; ++j)
            if (const auto h = hit(eye, glm::normalize(*sun + 0.035f * (float(i) * u + float(j) * v)), 60.0f)) {
              ++blocked;
              nearest = std::min(nearest, h->distance);
            }
        // Keeps spots where cover hides part of the fan but not all, with the nearest cover 3 to
        // 40 m away.
        if (blocked < 8 || blocked > 17 || nearest < 3.0f || nearest >= 40.0f) continue;
        spdlog::info("atmos scout: TARNWICK_SPAWN={} (view sun:sun, {}/25 blocked at {} m)",
                     spawn_text(gx, gz, *floor, azimuth_deg + 90.0f), blocked, base::format_plain(nearest));
        if (++spots >= 20) return;
      }
  } else {
    // Each lift sees floors up to 2.9 m below it: 1.6 finds heights from -1.3 to 1.6 m relative to
    // the player, 4.6 from 1.7 to 4.6, 7.6 from 4.7 to 7.6.
    for (float lift : {1.6f, 4.6f, 7.6f})
      for (int a = -40; a <= 40; ++a)
        for (int b = -40; b <= 40; ++b) {
          const float gx = start.x + 1.5f * a, gz = start.z + 1.5f * b;
          const auto floor = floor_at(gx, start.y + lift, gz);
          // Only points with something overhead, at most 6 m above the floor, count as indoors.
          if (!floor || !hit({gx, *floor + 1.0f, gz}, {0, 1, 0}, 5.0f)) continue;
          const glm::vec3 eye(gx, *floor + 1.524f, gz);
          // Nine headings, up to 40 degrees either side of the sun.
          for (int k = -4; k <= 4; ++k) {
            const float yaw = (azimuth_deg + 10.0f * k) * kDeg, pitch = 15.0f * kDeg;
            const glm::vec3 dir(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
            const auto far = hit(eye, dir, 12.0f);
            // A ray that hits nothing counts as 12 m; less than 6 m of open view is too short.
            const float d = far ? far->distance : 12.0f;
            if (d < 6.0f) continue;
            int lit = 0;
            // Samples 16 points along the view and asks whether each sees the sun. At 12 m they
            // lie 0.6875 m apart, from 1 m to about 11.3 m.
            for (int s = 0; s < 16; ++s)
              if (!hit(eye + dir * (1.0f + float(s) * (d - 1.0f) / 16.0f), *sun, 80.0f)) ++lit;
            // A mix of lit and shaded air is wanted, so nearly dark and mostly lit views are
            // dropped.
            if (lit < 3 || lit > 8) continue;
            spdlog::info("atmos scout: TARNWICK_SPAWN={} (view 0:15, {}/16 lit)",
                         spawn_text(gx, gz, *floor, yaw / kDeg + 90.0f), lit);
            if (++spots >= 30) return;
            // One heading per grid point is enough.
            break;
          }
        }
  }
  // Logged only when the search ran through the whole grid; reaching the spot limit returns
  // earlier.
  spdlog::info("atmos scout: {} spots", spots);
}

}  // namespace

std::vector<AtmosVariant> known_variants() {
  std::vector<AtmosVariant> out;
  for (const char* sky : {"classic", "dynamic"})
    for (const char* q : {"off", "low", "high"}) out.push_back({sky, q});
  return out;
}

std::vector<AtmosVariant> default_variants() {
  return {{"classic", "off"}, {"dynamic", "off"}, {"dynamic", "low"}, {"dynamic", "high"}};
}

// Items that do not parse are dropped. The order stays, and a view's place in the list becomes the
// number in its photo name.
std::vector<AtmosView> parse_atmos_views(std::string_view text, float sun_pitch) {
  std::vector<AtmosView> out;
  for (std::string_view item : split(text, ';'))
    if (auto v = parse_atmos_view(item, sun_pitch)) out.push_back(*v);
  return out;
}

std::vector<AtmosVariant> parse_atmos_variants(std::string_view text) {
  const std::vector<AtmosVariant> known = known_variants();
  std::vector<AtmosVariant> out;
  for (std::string_view item : split(text, ','))
    if (auto v = find_atmos_variant(item, known)) out.push_back(*v);
  return out;
}

// Unreadable items are skipped, so "6, x, 18" gives 6 and 18. Values are not wrapped here.
std::vector<float> parse_atmos_hours(std::string_view text) {
  std::vector<float> out;
  for (std::string_view item : split(text, ','))
    if (auto v = base::parse_f32(base::trim_unicode(item))) out.push_back(*v);
  return out;
}

// Brings any hour into the day: 25 gives 1, and -1 gives 23, as fmod keeps the sign. NaN and
// infinity give 0.
float wrap_hour(float hour) {
  if (!std::isfinite(hour)) return 0.0f;
  const float h = std::fmod(hour, 24.0f);
  return h < 0.0f ? h + 24.0f : h;
}

// Hour 6 with view 0 gives "h06.0_0"; without an hour the name is like "dynamic_low_1".
std::string photo_name(const AtmosVariant& variant, std::optional<float> hour, std::size_t view) {
  if (hour) return fmt::format("h{:04.1f}_{}", *hour, view);
  return fmt::format("{}_{}_{}", variant.sky, variant.volumetric, view);
}

// Views change fastest. With 2 variants and 3 views, u = 10 is slot 3, so variant 1 and view 0;
// the slots are past from 18 s and the exit follows after 19 s.
SlotAt slot_at(double u, std::size_t variants, std::size_t views) {
  SlotAt at;
  const std::size_t total = variants * views;
  at.slot = u > 0.0 ? static_cast<std::size_t>(std::floor(u / 3.0)) : 0;
  at.past = at.slot >= total;
  at.exit = at.past && u > 3.0 * static_cast<double>(total) + 1.0;
  // With no views the total is 0 and every slot is past, so the division by `views` is not
  // reached.
  if (!at.past) {
    at.variant = at.slot / views;
    at.view = at.slot % views;
  }
  return at;
}

std::string photo_line(std::string_view name, double frame, double volumetric, double god_rays, double sky) {
  return fmt::format("atmostest {}: frame {:.2f} ms, gpu volumetric {:.3f} ms, god rays {:.3f} ms, sky {:.3f} ms", name,
                     frame, volumetric, god_rays, sky);
}

void AtmosTestPlugin::build(eng::App& app) {
  // The scout finds floors and rooms in the collision world.
  eng::needs<AtmosTestPlugin, eng::physics::PhysicsPlugin>(app);
  if (const auto folder = base::env_text("TARNWICK_ATMOSTEST")) {
    app.insert_resource(AtmosTest{*folder});
    // The looks are photographed from the player's eye: no class menu covers them.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, run_atmos_test).run_if(eng::in_state(GameState::InGame)).in_set(state::Step::Draw);
  }
  // Independent of the photo run: either switch works alone.
  if (base::env_present("TARNWICK_ATMOSSCOUT"))
    app.add_systems(eng::Update, atmos_scout).run_if(eng::in_state(GameState::InGame)).in_set(state::Step::Draw);
}

}  // namespace harness::atmos
