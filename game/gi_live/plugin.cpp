/*
 * Relights a map's baked lightmaps and model light grid while the game runs. Each frame the sun's
 * light is sampled and rounded into a GiRequest, and a changed request goes through a queue to a
 * worker thread. That worker traces the scene once, then solves each light it takes against the
 * same trace and sends back pages and ambient cubes. The main side installs the newest answer at
 * intervals into images and grid resources. Only the queue and the results channel join the two
 * sides, and dropping the GiLive resource closes both, which ends the worker.
 */
#include "game/gi_live/gi_live.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <pthread.h>

#include <fmt/format.h>

#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/atmos/order_set.hpp"
#include "game/atmos/sky.hpp"
#include "game/bake/denoise.hpp"
#include "game/fire/order_set.hpp"
#include "game/fixture_lights/tunables.hpp"
#include "game/gi_live/tunables.hpp"
#include "game/layout/layout_text.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/model_lighting/order_set.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/ssr/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/weather/order_set.hpp"
#include "game/world/load_answer_set.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"

namespace gi_live {

namespace {

constexpr const char* kTarget = "tarnwick::gi_live";
using Clock = std::chrono::steady_clock;

// Nearest multiple of `step`, halves away from zero.
float quantise(float v, float step) { return std::round(v / step) * step; }

// A float as the debug form prints it: "1.0", "0.25", "NaN", "inf".
std::string debug_float(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string s = base::format_plain(v);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}
std::string debug_vec(glm::vec3 v) {
  return fmt::format("[{}, {}, {}]", debug_float(v.x), debug_float(v.y), debug_float(v.z));
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Threads of the workers: owned here so that each is joined (after being
// asked to stop) before the program's statics go.
struct Worker {
  // Set by the thread as its last step, so start_gi_live can tell which workers it can join
  // without waiting for a trace to end.
  std::shared_ptr<std::atomic<bool>> done;
  std::jthread thread;
};
struct Workers {
  std::mutex m;
  std::vector<Worker> threads;
};
Workers& workers() {
  static Workers w;
  return w;
}

// Thrown by the pause check when the main side is gone, to end a trace early.
struct Stopped {};

struct WorkerData {
  std::shared_ptr<RequestQueue> requests;
  eng::Channel<GiResult> results;
  std::string map;
  bool campaign_running = false;
  // The host's layout a guest plays, copied for the worker.
  layout::SyncedLayout synced;
  GiRequest start;
  // One entry for each page image, in the same order: the width and half the height that
  // clean_result fits the solved page to, or empty when the image wasn't there.
  std::vector<std::optional<std::pair<std::uint32_t, std::uint32_t>>> targets;
  // When set, it takes the place of bake::gi_live_solve for the trace.
  SolveFn solve;
};

// A half float whose five exponent bits are all ones is infinite or NaN: 0x3C00 (1.0) passes,
// 0x7E00 (a NaN) doesn't.
bool half_finite(std::uint16_t h) { return (h & 0x7C00u) != 0x7C00u; }

// Traces once, then loops: take the newest request, turn it into a light, solve, send, wait. It
// returns when the trace fails, a stop is asked for, or the queue or channel is closed.
void gi_live_worker(WorkerData& d, eng::TaskPool& pool, std::stop_token stop) {
  // Handed to the trace so that a long one can be left midway: the exception unwinds through the
  // tracer to gi_live_thread, which swallows it.
  const auto pause = [&] {
    bake::gi_pause();
    if (stop.stop_requested()) throw Stopped{};
  };
  const auto t0 = Clock::now();
  auto traced = d.solve ? d.solve(d.map, pool) : bake::gi_live_solve(d.map, d.campaign_running, &d.synced, pool, pause);
  if (!traced) {
    eng::log::warn_to(kTarget, "live lighting: {} couldn't be traced: {}", d.map, traced.error().to_string());
    return;
  }
  bake::GiLiveScene& live = *traced;
  const bake::GiSolution& s = live.solution;
  float mean_sky = 0.0f;
  for (const glm::vec3& r : s.point_radiance) mean_sky += 0.2126f * r.r + 0.7152f * r.g + 0.0722f * r.b;
  // The divisor is at least 1, so a scene with no points logs a mean of 0 and not NaN.
  mean_sky /= float(std::max<std::size_t>(s.points.size(), 1));
  eng::log::info_to(kTarget, "live lighting: {} traced in {:.1f}s ({})", d.map,
                    std::chrono::duration<double>(Clock::now() - t0).count(),
                    fmt::format("{} clusters, mean sky {:.3f}", s.points.size(), mean_sky));
  // Copied before the loop because gi_relight overwrites both fields in the solution. Read from
  // there later, a sun at strength 0.5 would be halved again by every solve.
  const glm::vec3 default_to_sun = s.sun_direction, default_colour = s.sun_colour;

  // The start request is solved without waiting for the main side. Each round then empties the
  // queue and keeps the last entry, so three requests queued during one solve cost one more solve,
  // not three.
  GiRequest current = d.start;
  for (;;) {
    while (auto newer = d.requests->try_recv()) current = *newer;
    const Light light = light_for(current, default_to_sun, default_colour);
    bake::gi_pause();
    if (stop.stop_requested()) return;
    // A usable direction has length 1 and so a dot product near 1, while a zero vector gives 0;
    // 0.5 separates them. A light that fails is logged and sends no result, so the lighting
    // already installed stays.
    const bool usable = finite(light.to_sun) && finite(light.sun) && std::isfinite(light.sky) &&
                        std::isfinite(light.albedo) && glm::dot(light.to_sun, light.to_sun) > 0.5f;
    if (!usable) {
      eng::log::warn_to(kTarget, "live lighting: skipping a light that isn't finite: {}", light_text(light));
    } else {
      eng::log::info_to(kTarget, "live lighting: solving for sun {} x{:.2f}, sky x{:.2f}",
                        fmt::format("[{:.3f}, {:.3f}, {:.3f}]", light.to_sun.x, light.to_sun.y, light.to_sun.z),
                        current.sun_strength, light.sky);
      GiResult result = gi_relight(live, light, pool);
      if (const std::size_t zeroed = clean_result(result, d.targets); zeroed > 0)
        eng::log::warn_to(kTarget, "live lighting: {} values weren't finite (zeroed)", zeroed);
      if (!d.results.send(std::move(result))) return;
    }
    // Sleeps until there is a request, a close or a stop. The top of the loop may still replace
    // this request with a newer one.
    auto next = d.requests->recv(stop);
    if (!next) return;
    current = *next;
  }
}

// The thread "gi-live": a private pool of three threads runs every parallel step.
void gi_live_thread(std::stop_token stop, WorkerData d) {
  pthread_setname_np(pthread_self(), "gi-live");
  // An exception that left a thread's function would terminate the program, so both kinds end
  // here: Stopped quietly, as a normal end, and the others with a warning.
  try {
    eng::TaskPool pool("gi-live", 3);
    gi_live_worker(d, pool, stop);
  } catch (const Stopped&) {
  } catch (const std::exception& e) {
    eng::log::warn_to(kTarget, "live lighting: {} stopped: {}", d.map, e.what());
  }
}

// The third column of the transform is the light's local Z axis in world space; it is used as the
// direction towards the sun.
glm::vec3 sun_direction_of(const eng::GlobalTransform& gt) {
  const glm::vec3 z(gt.matrix[2]);
  return to_map_axes(z);
}

}  // namespace

// Samples the light named "sun" at most four times a second and queues a request only when the
// rounded settings differ from the last ones sent.
void request_gi_relight(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  float& checked = world.local<float>();
  if (t - checked < 0.25f) return;
  // Returns before the time is stored, so the first call after the freeze is lifted samples at
  // once.
  if (tune::get(tunable::kGiFreeze) > 0.5f) return;
  checked = t;
  SunSample sample;
  GiLive& gi = world.resource_mut<GiLive>();
  for (auto [e, name, light, gt] : world.query<const eng::Name, const eng::DirectionalLight, const eng::GlobalTransform>()) {
    if (name.value != "sun") continue;
    sample.to_sun = sun_direction_of(gt);
    // to_map_axes gives a unit vector or zero, so this tells a real direction from a degenerate
    // transform.
    sample.sun_present = glm::dot(sample.to_sun, sample.to_sun) > 0.5f;
    // The first brightness seen becomes the reference for as long as this GiLive lives, and
    // strength is relative to it: with a reference of 10000, a sun of 2500 gives 0.25. The lower
    // limit of 1 keeps the division below from dividing by zero.
    if (!gi.reference_illuminance) gi.reference_illuminance = std::max(light.illuminance, 1.0f);
    sample.strength = std::clamp(light.illuminance / *gi.reference_illuminance, 0.0f, 10.0f);
    // Scaling by the largest channel leaves only the hue, since brightness is already in the
    // strength: (0.8, 0.4, 0.2) becomes (1, 0.5, 0.25). A nearly black light has no usable hue and
    // leaves colour_present unset.
    const float m = std::max({light.color.r, light.color.g, light.color.b});
    if (m > 0.0001f) {
      sample.colour_present = true;
      sample.colour = light.color / m;
    }
    break;
  }
  if (atmos::climate::climate_showcase_preset(world))
    if (const auto* tod = world.try_resource<atmos::climate::TimeOfDay>()) sample.night = std::clamp(tod->night, 0.0f, 1.0f);
  const GiRequest r = gi_settings(sample);
  // Exact equality works here because gi_settings has rounded the sampled values; a sun that
  // drifts by less than a step mostly gives the same request and no solve.
  if (gi.last_request && *gi.last_request == r) return;
  gi.last_request = r;
  (void)gi.link->requests->send(r);
}

// Takes in the worker's answers and installs at most one each half second, always the newest.
// After an install at 10.0 s, a result from 10.2 s waits in pending until 10.5 s, and is dropped
// if another arrives first.
void apply_gi_results(eng::World& world) {
  GiLive& gi = world.resource_mut<GiLive>();
  for (GiResult& r : gi.link->results.drain()) gi.pending = std::move(r);
  const float t = world.resource<eng::Time>().elapsed_secs();
  if (!gi.pending || t - gi.last_install < 0.5f) return;
  GiResult result = std::move(*gi.pending);
  gi.pending.reset();
  gi.last_install = t;
  // Copied because install_gi_result is given the whole world to change, and the handles shouldn't
  // be a view into a resource of it.
  const std::vector<eng::Handle<eng::Image>> pages = gi.page_images;
  install_gi_result(world, pages, result);
}

namespace {

// Replaces an image's bytes when they differ (the image is then reported
// modified and uploaded again); `same_size` refuses bytes of another length.
void replace_image_data(eng::Assets<eng::Image>& images, const eng::Handle<eng::Image>& handle,
                        std::span<const std::uint8_t> bytes, bool same_size) {
  // Reads through get first and reaches get_mut only once the bytes are known to differ, so an
  // unchanged page costs a comparison. A handle with no image is ignored.
  const eng::Image* image = images.get(handle);
  if (!image) return;
  if (image->data.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), image->data.begin())) return;
  if (same_size && image->data.size() != bytes.size()) return;
  images.get_mut(handle)->data.assign(bytes.begin(), bytes.end());
}

// Unpacks the flat layout gi_relight writes, face * 3 + channel: green of face 2 is at index 7.
model_lighting::AmbientCube cube_of(const std::array<float, 18>& c) {
  model_lighting::AmbientCube cube;
  for (int f = 0; f < 6; ++f) cube[f] = glm::vec3(c[3 * f], c[3 * f + 1], c[3 * f + 2]);
  return cube;
}

// Dropping the resource releases its GiLink, whose destructor closes the queue and the channel.
// The worker holds those two and not the link, so it doesn't keep the link alive.
void remove_gi_live(eng::World& world) { world.commands().remove_resource<GiLive>(); }

bool has_gi_live(const eng::World& world) { return world.try_resource<GiLive>() != nullptr; }

}  // namespace

std::string light_text(const Light& l) {
  return fmt::format(
      "Light {{ to_sun: {}, sun: {}, sky: {}, sky_tint: {}, night_sky: {}, albedo: {}, bounces: {}, grid_scale: {}, "
      "floor: {}, lamp_lumens: {}, lamp_range: {} }}",
      debug_vec(l.to_sun), debug_vec(l.sun), debug_float(l.sky), debug_vec(l.sky_tint), debug_vec(l.night_sky),
      debug_float(l.albedo), l.bounces, debug_float(l.grid_scale), debug_float(l.floor), debug_float(l.lamp_lumens),
      debug_float(l.lamp_range));
}

// Turns a sample and the tunables into a request. Sampled values are rounded to steps so that tiny
// changes compare equal, and most tunables are clamped to a range the solve can take.
GiRequest gi_settings(const SunSample& sample) {
  GiRequest r;
  if (sample.sun_present) {
    r.sun_present = true;
    // A component of 0.7071 becomes 177 steps, 0.708. The rounded vector is no longer exactly of
    // length 1, so light_for normalises it again.
    r.to_sun = {quantise(sample.to_sun.x, 0.004f), quantise(sample.to_sun.y, 0.004f), quantise(sample.to_sun.z, 0.004f)};
  }
  // Full night halves the sky: night 0.25 gives 0.875, rounded to 0.88, before the tunable scales
  // it.
  r.sky = quantise(1.0f - 0.5f * sample.night, 0.02f) * std::max(tune::get(tunable::kGiSky), 0.0f);
  r.albedo = std::clamp(tune::get(tunable::kGiAlbedo), 0.0f, 2.0f);
  const float bounces = std::round(tune::get(tunable::kGiBounces));
  // NaN would pass through clamp, and converting it to an integer is undefined, so it becomes 0
  // bounces first.
  r.bounces = std::uint32_t(std::clamp(std::isnan(bounces) ? 0.0f : bounces, 0.0f, 12.0f));
  r.sun_strength = quantise(sample.strength, 0.02f);
  if (sample.colour_present)
    r.sun_colour = {quantise(sample.colour.r, 0.02f), quantise(sample.colour.g, 0.02f), quantise(sample.colour.b, 0.02f)};
  r.night = quantise(sample.night, 0.05f);
  r.grid_scale = std::max(tune::get(tunable::kGiGrid), 0.0f);
  r.floor = std::clamp(tune::get(tunable::kGiFloor), 0.0f, 1.0f);
  r.lamp_lumens = std::max(tune::get(tunable::kGiLamps), 0.0f) * tune::get(fixture_lights::tunable::kLampsLight);
  // The same division by 0.0254 as in to_map_axes brings the range to map units: 5 becomes about
  // 196.85.
  r.lamp_range = tune::get(fixture_lights::tunable::kLampsRange) / 0.0254f;
  return r;
}

// Swaps the axes so that Y up becomes Z up, (0, 1, 0) to (0, 0, 1), and normalises. The scale
// cancels out in the result.
glm::vec3 to_map_axes(glm::vec3 v) {
  const glm::vec3 m = glm::vec3(v.x, -v.z, v.y) / 0.0254f;
  const float inv = 1.0f / std::sqrt(glm::dot(m, m));
  // A zero vector makes inv infinite and a NaN input makes it NaN; both return zero, which callers
  // read as no direction.
  if (!std::isfinite(inv)) return glm::vec3(0.0f);
  return m * inv;
}

// Combines a request with the sun found by the trace: the trace gives the base brightness and the
// fallback direction and hue, the request gives the rest.
Light light_for(const GiRequest& r, glm::vec3 default_to_sun, glm::vec3 default_colour) {
  Light l;
  const float night = r.night;
  // Blends from 1 by day to the moon tunable at full night: a tunable of 3 at night 0.5 gives 2.
  const float boost = 1.0f + (std::max(tune::get(tunable::kGiMoon), 0.0f) - 1.0f) * night;
  const float m0 = std::max({default_colour.r, default_colour.g, default_colour.b});
  const glm::vec3 default_chroma = default_colour / std::max(m0, 0.000001f);
  const float mc = std::max({r.sun_colour.r, r.sun_colour.g, r.sun_colour.b});
  const glm::vec3 chroma = mc > 0.0f ? r.sun_colour / mc : default_chroma;
  // Hue from the request, brightness from the traced sun's largest channel. A traced (4, 3, 2)
  // with a requested (1, 0.5, 0.5) at strength 0.5 and no boost gives (2, 1, 1).
  l.sun = chroma * m0 * r.sun_strength * boost;
  l.sky = r.sky;
  // Blends from white to a bluish tint with night; halfway it is (0.81, 0.89, 1.075).
  l.sky_tint = glm::vec3(1.0f - night) + night * glm::vec3(0.62f, 0.78f, 1.15f);
  l.night_sky = glm::vec3(0.6f, 0.75f, 1.0f) * std::max(tune::get(tunable::kGiNightSky), 0.0f) * night;
  l.to_sun = default_to_sun;
  if (r.sun_present) {
    // A zero vector gives an infinite inverse and leaves the traced direction in place.
    const float inv = 1.0f / std::sqrt(glm::dot(r.to_sun, r.to_sun));
    if (std::isfinite(inv) && inv > 0.0f) l.to_sun = r.to_sun * inv;
  }
  l.albedo = r.albedo;
  l.bounces = r.bounces;
  l.grid_scale = r.grid_scale;
  l.floor = r.floor;
  l.lamp_lumens = r.lamp_lumens;
  l.lamp_range = r.lamp_range;
  return l;
}

// Solves one light on an already traced scene: direct light at the points, bounces between them,
// then a gather for page texels and grid points. The solution inside live is used as working
// space, so two solves mustn't share a scene at the same time.
GiResult gi_relight(bake::GiLiveScene& live, const Light& light, eng::TaskPool& pool) {
  const auto t0 = Clock::now();
  bake::GiSolution& s = live.solution;
  const std::size_t n = s.points.size();
  const glm::vec3 sky = light.sky * light.sky_tint;
  const glm::vec3 floor = light.floor * live.ambient * sky;
  s.sun_direction = light.to_sun;
  s.sun_colour = light.sun;
  s.sky_constant = light.night_sky;
  s.lamp_intensity = light.lamp_lumens;
  s.lamp_range = light.lamp_range;
  s.point_radiance = live.point_sky;  // the direct light reads the points' sky

  std::vector<glm::vec3> direct(n), radiosity(n), zero(n, glm::vec3(0.0f));
  pool.parallel_for(n, [&](std::size_t i) { direct[i] = bake::point_direct_light(s, live.scene, sky, i); });
  // The starting pass bounces the direct light alone, with zero radiosity. A request for 0 bounces
  // therefore still has this one.
  pool.parallel_for(n, [&](std::size_t i) { radiosity[i] = bake::point_bounce(s, zero, direct, light.albedo, i); });
  for (std::uint32_t b = 0; b < light.bounces; ++b) {
    // Each pass writes to a fresh array, so every point reads the finished previous pass, whatever
    // order the pool runs the points in.
    std::vector<glm::vec3> next(n);
    pool.parallel_for(n, [&](std::size_t i) { next[i] = bake::point_bounce(s, radiosity, direct, light.albedo, i); });
    radiosity = std::move(next);
  }

  GiResult out;
  // texel_final_gather isn't passed the radiosity; it gets it through s, so this must come after
  // the last bounce and before the pages.
  s.point_radiance = radiosity;
  out.pages.resize(live.pages.size());
  pool.parallel_for(live.pages.size(), [&](std::size_t p) {
    const bake::TexelAtlas& atlas = live.pages[p];
    // An empty atlas leaves its slot unset, which keeps the page's place in the list and makes the
    // install skip it. Each task writes only its own slot, so no lock is needed.
    if (atlas.width == 0 || atlas.height == 0 || atlas.texels.empty()) return;
    std::vector<bake::TexelGather> gathered(atlas.texels.size());
    for (std::size_t t = 0; t < atlas.texels.size(); ++t) gathered[t] = bake::texel_final_gather(s, atlas, p, t, sky, floor);
    bake::PackedPage packed =
        bake::page_dilate_pack(atlas.texels, std::uint32_t(atlas.width), std::uint32_t(atlas.height), gathered);
    out.pages[p] = bake::HalfPage{packed.width, packed.height, std::move(packed.halves)};
  });
  out.cubes.resize(live.grid_points.size());
  pool.parallel_for(live.grid_points.size(), [&](std::size_t g) {
    const auto faces = bake::grid_link_gather(s, radiosity, sky, g, floor, light.grid_scale);
    if (!faces) return;
    std::array<float, 18> cube{};
    for (int f = 0; f < 6; ++f)
      for (int c = 0; c < 3; ++c) cube[f * 3 + c] = (*faces)[f][c];
    out.cubes[g] = cube;
  });
  // Puts the points' sky back, so the scene leaves the solve with the radiance it was traced with.
  s.point_radiance = live.point_sky;
  eng::log::info_to(kTarget, "gi: solved in {} ms (sky x{}, albedo x{}, {} bounces)",
                    base::format_plain(std::chrono::duration<double, std::milli>(Clock::now() - t0).count()),
                    base::format_plain(light.sky), base::format_plain(light.albedo), light.bounces);
  return out;
}

// Builds new grid data from the cubes without touching the world. Each output stays unset when its
// source is absent or its size doesn't match, and the caller then leaves that part as it was.
GridRelight relight_grid(std::span<const std::optional<std::array<float, 18>>> cubes,
                         const model_lighting::GridVolume* volume, const model_lighting::LightGrid* grid) {
  std::vector<std::optional<model_lighting::AmbientCube>> point(cubes.size());
  for (std::size_t p = 0; p < cubes.size(); ++p)
    if (cubes[p]) point[p] = cube_of(*cubes[p]);
  GridRelight out;
  if (volume) {
    out.volume = model_lighting::live_light_grid(*volume, point);
    if (grid && grid->cell_colour.size() == volume->cell_point.size()) {
      std::vector<glm::vec3> colours(volume->cell_point.size(), glm::vec3(0.0f));
      for (std::size_t c = 0; c < colours.size(); ++c) {
        const model_lighting::CellPoint cp = volume->cell_point[c];
        // Cells with no point, or whose point got no cube, stay black.
        if (!cp.present || cp.point >= point.size() || !point[cp.point]) continue;
        glm::vec3 sum(0.0f);
        for (const glm::vec3& f : *point[cp.point]) sum += f;
        // A cell's colour is the plain mean of the six faces: one face at 6 and five black ones
        // give 1.
        colours[c] = sum / 6.0f;
      }
      out.cell_colour = std::move(colours);
    }
  }
  if (grid && grid->point_cube.size() == point.size()) {
    std::vector<model_lighting::AmbientCube> cubes_out(point.size(), model_lighting::AmbientCube{});
    for (std::size_t p = 0; p < point.size(); ++p)
      if (point[p]) cubes_out[p] = *point[p];
    out.point_cube = std::move(cubes_out);
  }
  return out;
}

// Writes a result into the world: the model grid if its tunable is on, and the lightmap pages in
// either case.
void install_gi_result(eng::World& world, std::span<const eng::Handle<eng::Image>> page_images,
                       const GiResult& result) {
  auto& images = world.resource_mut<eng::Assets<eng::Image>>();
  if (tune::get(tunable::kGiModels) > 0.5f) {
    const auto* volume = world.try_resource<model_lighting::GridVolume>();
    const auto* grid = world.try_resource<model_lighting::LightGrid>();
    GridRelight r = relight_grid(result.cubes, volume, grid);
    if (r.volume) replace_image_data(images, volume->image, *r.volume, true);
    // grid can be read here because relight_grid sets this output only when it was given a grid.
    // The mutable resource is taken only when the values differ.
    if (r.cell_colour && *r.cell_colour != grid->cell_colour)
      world.resource_mut<model_lighting::LightGrid>().cell_colour = std::move(*r.cell_colour);
    if (r.point_cube && *r.point_cube != grid->point_cube)
      world.resource_mut<model_lighting::LightGrid>().point_cube = std::move(*r.point_cube);
  }
  // The handles and the solved pages are matched by index, and extra entries on either side are
  // ignored.
  const std::size_t n = std::min(page_images.size(), result.pages.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!result.pages[i]) continue;
    const auto& halves = result.pages[i]->halves;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(halves.data());
    // Each half is two bytes. Pages may change length here, unlike the grid volume above.
    replace_image_data(images, page_images[i], std::span(bytes, halves.size() * 2), false);
  }
}

// Fits each page to its target and zeroes the values that aren't finite, returning how many there
// were. The worker runs it before sending, so bad values don't reach the images.
std::size_t clean_result(GiResult& r, const std::vector<std::optional<std::pair<std::uint32_t, std::uint32_t>>>& targets) {
  std::size_t zeroed = 0;
  for (auto& cube : r.cubes)
    if (cube)
      for (float& v : *cube)
        if (!std::isfinite(v)) v = 0.0f, ++zeroed;
  for (std::size_t i = 0; i < r.pages.size(); ++i) {
    // Fitting comes before the check so that the values it yields are checked too. A page beyond
    // the list of targets is passed no size.
    r.pages[i] = bake::gi_fit_page(r.pages[i], i < targets.size() ? targets[i] : std::nullopt);
    if (r.pages[i])
      for (std::uint16_t& h : r.pages[i]->halves)
        if (!half_finite(h)) h = 0, ++zeroed;
  }
  return zeroed;
}

// Queues a request and wakes the worker; returns false once the queue is closed. The lock is
// released before the notify so that the woken thread needn't wait for it.
bool RequestQueue::send(const GiRequest& r) {
  {
    std::lock_guard lock(m_);
    if (closed_) return false;
    queue_.push_back(r);
  }
  cv_.notify_all();
  return true;
}
// Takes the oldest request without waiting; empty means nothing is queued now, not that the queue
// is closed.
std::optional<GiRequest> RequestQueue::try_recv() {
  std::lock_guard lock(m_);
  if (queue_.empty()) return std::nullopt;
  GiRequest r = queue_.front();
  queue_.pop_front();
  return r;
}
// Waits for a request, a close or a stop. Requests queued before a close are still handed out, and
// an empty return tells the worker to finish.
std::optional<GiRequest> RequestQueue::recv(std::stop_token stop) {
  std::unique_lock lock(m_);
  cv_.wait(lock, stop, [&] { return closed_ || !queue_.empty(); });
  if (queue_.empty()) return std::nullopt;
  GiRequest r = queue_.front();
  queue_.pop_front();
  return r;
}
void RequestQueue::close() {
  {
    std::lock_guard lock(m_);
    // Set under the mutex so that a receiver between testing its condition and going to sleep
    // can't miss the wake-up.
    closed_ = true;
  }
  cv_.notify_all();
}

// Closing both ends wakes a worker asleep in recv and stops one that is about to send.
GiLink::~GiLink() {
  requests->close();
  results.close();
}

// Gathers what the worker needs into data of its own, starts the thread and inserts GiLive. The
// worker is never given the world, so everything it uses from there is copied here first.
void start_gi_live(eng::World& world, std::string_view map, std::vector<eng::Handle<eng::Image>> page_images,
                   bool campaign_running, SolveFn solve) {
  GiLive gi;
  gi.link = std::make_shared<GiLink>();
  gi.page_images = std::move(page_images);
  WorkerData d;
  d.requests = gi.link->requests;
  d.results = gi.link->results;
  d.map = std::string(map);
  d.campaign_running = campaign_running;
  if (const auto* synced = world.try_resource<layout::SyncedLayout>()) d.synced.layout = synced->layout;
  d.solve = std::move(solve);
  const auto& images = world.resource<eng::Assets<eng::Image>>();
  for (const auto& h : gi.page_images) {
    const eng::Image* image = images.get(h);
    // Only half the image's height is the target: an image of 512 by 1024 gives (512, 512).
    d.targets.push_back(image ? std::optional(std::pair(image->width, image->height / 2)) : std::nullopt);
  }
  // The worker starts from an empty sample, before the sun has been read. Recording it as the last
  // request keeps request_gi_relight from sending the same light again.
  d.start = gi_settings(SunSample{});
  gi.last_request = d.start;
  {
    auto& w = workers();
    std::lock_guard lock(w.m);
    // Erasing a worker joins its thread, so only those marked done go; one still tracing stays in
    // the list until a later start or the program's end.
    std::erase_if(w.threads, [](const Worker& t) { return t.done->load(); });  // joined as they go
    auto done = std::make_shared<std::atomic<bool>>(false);
    w.threads.push_back({done, std::jthread([d = std::move(d), done](std::stop_token stop) mutable {
                           gi_live_thread(stop, std::move(d));
                           done->store(true);
                         })});
  }
  // Moved in last, since the page handles in gi are still read above to make the targets.
  world.insert_resource(std::move(gi));
}

namespace {
// Tells the map load, before it runs, whether live lighting is asked for.
void tell_map_load_live_lighting(eng::World& world) {
  const bool on = model_lighting::map_lighting_live(world);
  // Writes only on a change, so the resource isn't taken as mutable for nothing.
  if (world.init_resource<world::LiveLightingWanted>().on != on)
    world.resource_mut<world::LiveLightingWanted>().on = on;
}
// After the map load: live lighting starts on the rebaked pages the load asked it to.
void answer_live_lighting_start(eng::World& world) {
  // Taking the resource out makes each start answered once; a load that left none starts no live
  // lighting.
  auto start = world::take_resource<world::LiveLightingStart>(world);
  if (!start) return;
  start_gi_live(world, start->map, std::move(start->pages), start->campaign_running);
}
}  // namespace

void GiLivePlugin::build(eng::App& app) {
  // Whether the lighting is live is the player's lightmap setting.
  eng::needs<GiLivePlugin, settings::SettingsRecordPlugin>(app);
  app.init_resource<world::LiveLightingWanted>();
  app.add_systems(eng::OnEnter(GameState::InGame), tell_map_load_live_lighting)
      .in_set(MatchStartSet::Content)
      .before(world::WorldOrder::LoadWorld)
      .reads<settings::Settings, settings::Settings>()
      .writes<world::LiveLightingWanted>();
  // The live lighting starts from the model light grid the load's answer made.
  app.add_systems(eng::OnEnter(GameState::InGame), answer_live_lighting_start)
      .in_set(MatchStartSet::Content)
      .in_set(world::LoadAnswerSet::Answer)
      .after(model_lighting::ModelLightingOrder::AnswerModelLighting)
      .after(world::WorldOrder::LoadWorld)
      .reads<eng::Assets<eng::Image>, layout::SyncedLayout>()
      .writes<gi_live::GiLive, world::LiveLightingStart>();
  // The worker's answers are installed, then the sun's light of the frame is
  // asked for.
  app.add_systems(eng::Update, apply_gi_results)
      .after(atmos::climate::ClimateSet::Climate)
      .after(atmos::sky::SkyOrder::SkyFogGlow)
      .before(ssr::SsrOrder::TagSsrCameras)
      .before(weather::occlusion::OcclusionOrder::UpdateRainMap)
      .before(weather::screen::ScreenOrder::UpdateScreenDrops)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(has_gi_live)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>, eng::Time, model_lighting::GridVolume>()
      .writes<gi_live::GiLive, eng::Assets<eng::Image>, model_lighting::LightGrid>();
  // Runs after the daylight update, so it samples the sun as set for this frame.
  app.add_systems(eng::Update, request_gi_relight)
      .after(apply_gi_results)
      .after(atmos::daylight::DaylightOrder::UpdateDaylight)
      .before(weather::rain::RainOrder::SpawnRainDraws)
      .before(weather::sound::SoundOrder::UpdateRainBeds)
      .before(weather::thunder::ThunderOrder::PlayThunder)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(has_gi_live)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>, eng::Time, atmos::climate::GenericClimateRow>()
      .reads<eng::Name, eng::DirectionalLight, eng::GlobalTransform, atmos::climate::TimeOfDay>()
      .writes<gi_live::GiLive>();
  // With GiLive gone, has_gi_live keeps both update systems from running until the next start.
  app.add_systems(eng::OnExit(GameState::InGame), remove_gi_live).writes<gi_live::GiLive>();
}

}  // namespace gi_live
