/*
 * Measures how long frames take and logs it while TARNWICK_PERF is set, and switches parts of the
 * picture off so their cost can be compared. The main phase is opened in First; in Last the Gather
 * systems collect renderer figures, then a chain applies the switches, counts changes, logs the
 * report and closes the main phase. These systems meet in shared resources: PhaseTimers,
 * FrameTimes and Redone are summed frame by frame and emptied by the periodic report, except for
 * the whole run's frame times, which are kept for the exit summary. PerfPlugin::build wires this
 * up, and finish turns on the renderer's own timing.
 */
#include "game/perf/perf.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/gpu_span_times.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/combat/pawn.hpp"
#include "game/dev/program_env.hpp"
#include "game/dev/timing.hpp"
#include "game/fx/records/request.hpp"
#include "game/movement/mover.hpp"
#include "game/perf/draws.hpp"
#include "game/perf/present.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/perf/spans.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace perf {
namespace {

// The frame's last systems that gather what the report reads.
enum class PerfLast : std::uint8_t { Gather };

// False too while no GameState resource exists, so a world without game states gets no frame
// report.
bool in_game(const eng::World& world) {
  const auto* s = world.try_resource<eng::State<GameState>>();
  return s && s->get() == GameState::InGame;
}

// ---- phase timers -----------------------------------------------------------

void main_phase_begin(eng::World& world) { phase_timer_begin(world.resource_mut<PhaseTimers>().main); }
// Last link of the chain set up in build, so the timed main phase also covers the gathering and
// the report themselves. The phase in which a report is logged is closed after it and so falls
// into the next window.
void main_phase_end(eng::World& world) { phase_timer_end(world.resource_mut<PhaseTimers>().main); }

// The renderer runs on its own thread and reports its own time; each frame it
// drew adds one render phase.
void render_phase_from_stats(eng::World& world) {
  struct Local {
    std::uint64_t frames = 0;
  };
  // Remembers the frame count last added. An unchanged count means the renderer has published
  // nothing new, and adding its seconds again would count the same frame twice.
  Local& local = world.local<Local>();
  const auto* stats = world.try_resource<eng::RenderStats>();
  if (!stats || stats->frames == local.frames) return;
  local.frames = stats->frames;
  // The time and the cycles come from different spans: microseconds from extract plus render,
  // cycles from the record seconds alone. 0.001 s of extract and 0.003 s of render add 4000 us.
  const double seconds = stats->extract_seconds + stats->render_seconds;
  phase_timer_add(world.resource_mut<PhaseTimers>().render, static_cast<std::uint64_t>(seconds * 1e6),
                  cycles_from_ns(static_cast<std::uint64_t>(stats->record_seconds * 1e9), cycles_per_ns()));
}

// ---- the report -------------------------------------------------------------

template <class T>
std::uint32_t count_asset_events(eng::World& world) {
  // Asks for the message resource first, because an asset type whose events were never registered
  // simply counts as 0 changes here.
  if (!world.has_resource<eng::Messages<eng::AssetEvent<T>>>()) return 0;
  std::uint32_t n = 0;
  // Removed events are left out: the figure stands for assets that were made or altered.
  for (const auto& ev : world.read<eng::AssetEvent<T>>())
    if (ev.kind != eng::AssetEvent<T>::Kind::Removed) ++n;
  return n;
}

void perf_count_changes(eng::World& world) {
  std::uint32_t ui = 0;
  // The tests are joined by "or", so a node whose text and transform both changed in one frame
  // still adds 1, not 2.
  for (auto [e] : world.query<>(eng::With<eng::Node>{})) {
    if (world.is_changed<eng::Node>(e) || world.is_changed<eng::UiTransform>(e) ||
        world.is_changed<eng::Text>(e) || world.is_changed<eng::ImageNode>(e))
      ++ui;
  }
  const std::uint32_t images = count_asset_events<eng::Image>(world);
  const std::uint32_t materials = count_asset_events<eng::StandardMaterial>(world);
  const std::uint32_t meshes = count_asset_events<eng::Mesh>(world);
  // Effect batches that reach the renderer: shown, inherited too, and holding sprites.
  std::uint64_t fx_draws = 0, fx_sprites = 0;
  for (auto [e, batch, vis, inherited] :
       world.query<const fx::FxBatch, const eng::Visibility, const eng::InheritedVisibility>()) {
    if (batch.quads == 0 || vis == eng::Visibility::Hidden || !inherited.visible) continue;
    ++fx_draws;
    fx_sprites += batch.quads;
  }
  // The frame count grows together with the sums and is handed to the report lines with them, so
  // sums and frames cover the same span. Runs outside the game add to both as well. Everything is
  // gathered into locals first and written in one place; perf_report, next in the chain, empties
  // the resource after logging it.
  Redone& r = world.resource_mut<Redone>();
  r.fx_draws += fx_draws;
  r.fx_sprites += fx_sprites;
  r.frames += 1;
  r.ui_nodes += ui;
  r.images += images;
  r.materials += materials;
  r.meshes += meshes;
}

// World-side wrapper around the public overload; the perf:: qualifier in the return picks that
// one. When either resource is absent the window comes back empty and seen is left as it was, so
// the next successful call still measures from the last one.
GpuWindow gpu_window(eng::World& world, GpuSeen& seen) {
  const auto* diag = world.try_resource<eng::RenderDiagnostics>();
  const auto* times = world.try_resource<eng::GpuSpanTimes>();
  if (!diag || !times) return {};
  return perf::gpu_window(*diag, *times, seen);
}

// Runs each frame but does three jobs at different rates: it stores the frame's time, logs a block
// of lines when 5 seconds have passed, and logs a summary of the run when an exit is asked for. It
// must come after the Gather systems and perf_count_changes, whose sums it takes and zeroes.
void perf_report(eng::World& world) {
  struct Local {
    std::uint64_t last_process = 0;
    GpuSeen gpu;
  };
  if (!in_game(world)) return;
  Local& local = world.local<Local>();
  const auto& real = world.resource<eng::RealTime>();
  const float now = static_cast<float>(real.elapsed_secs_f64());
  {
    FrameTimes& t = world.resource_mut<FrameTimes>();
    if (!t.started) {
      t.started = true;
      t.start = now;
    }
    // The first 10 seconds after the first in-game frame are a warm-up and are not recorded. If
    // the game is entered at 42 s of real time, the first frame kept is the one at 52 s or just
    // after.
    if (now - t.start >= 10.0f) {
      const float ms = real.delta_secs() * 1000.0f;
      // The GPU's first window starts with the frames' (after the warm-up).
      if (t.run.empty()) (void)gpu_window(world, local.gpu);
      if (ms > perf_hitch_ms()) spdlog::info("{}", hitch_line(ms, now - t.start));
      // The same value goes into two lists: frames is cleared by each periodic report, while run
      // keeps growing until the exit summary.
      t.frames.push_back(ms);
      t.run.push_back(ms);
    }
  }
  // The test for an empty list holds back reports during the warm-up, so frame_stats is not called
  // without frames. The next time is set from now, not from the missed deadline, so a long stall
  // is followed by one report and not a burst of them.
  if (now >= world.resource<FrameTimes>().next_report && !world.resource<FrameTimes>().frames.empty()) {
    FrameTimes& t = world.resource_mut<FrameTimes>();
    t.next_report = now + 5.0f;
    const FrameStats s = frame_stats(t.frames);
    t.frames.clear();
    SceneCounts c;
    c.entities = world.entity_count();
    c.meshes = world.count<eng::Mesh3d>();
    c.not_casting = world.count<eng::NotShadowCaster>();
    c.ui_nodes = world.count<eng::Node>();
    c.colliders = world.count<eng::physics::Collider>();
    c.sounds = world.count<eng::audio::AudioPlayer<>>();
    c.pawns = world.count<combat::Pawn>();
    spdlog::info("{}", frame_line(s, c));
    Redone& r = world.resource_mut<Redone>();
    spdlog::info("{}", changes_line(r.frames, r.ui_nodes, r.images, r.materials, r.meshes));
    spdlog::info("{}", effects_line(r.frames, r.fx_draws, r.fx_sprites));
    // Starts the next window from zero; without this the changes would pile up over the run while
    // the frame times cover 5 seconds.
    r = Redone{};
    PhaseTimers& timers = world.resource_mut<PhaseTimers>();
    PhaseTimer& m = timers.main;
    PhaseTimer& rt = timers.render;
    // Read before count_us is exchanged for 0 a few lines down; taken later it would be 0 and the
    // process cycles would no longer be divided by the number of main phases.
    const double n_main = static_cast<double>(m.count_us);
    // Each sum is read and zeroed in one step, field by field. Replacing the whole PhaseTimer
    // instead would also wipe what it holds for the main phase that is still open at this point.
    const double m_cyc = static_cast<double>(std::exchange(m.total_cycles, 0));
    const double m_cyc_n = static_cast<double>(std::exchange(m.count_cycles, 0));
    const double r_cyc = static_cast<double>(std::exchange(rt.total_cycles, 0));
    const double r_cyc_n = static_cast<double>(std::exchange(rt.count_cycles, 0));
    const double m_us = static_cast<double>(std::exchange(m.total_us, 0));
    const double m_us_n = static_cast<double>(std::exchange(m.count_us, 0));
    const double r_us = static_cast<double>(std::exchange(rt.total_us, 0));
    const double r_us_n = static_cast<double>(std::exchange(rt.count_us, 0));
    const std::uint64_t proc = process_cycles();
    const std::uint64_t prev = std::exchange(local.last_process, proc);
    // The cycle counter is a running total, so the window is the difference to the last report;
    // should it have gone backwards, the window is 0 and the unsigned subtraction cannot wrap.
    // 3,000,000,000 cycles over 300 main phases give 10, in millions of cycles per frame.
    const double all = static_cast<double>(proc >= prev ? proc - prev : 0) / std::max(n_main, 1.0) / 1e6;
    // Averages per phase: 2,400,000 us over 300 phases is 8000 us, shown as 8.0 ms. The floor of
    // 1.0 on the divisors turns a window without phases into 0 instead of a division by zero.
    auto [cpu1, cpu2] = cpu_lines(m_us / std::max(m_us_n, 1.0) / 1000.0, r_us / std::max(r_us_n, 1.0) / 1000.0, all,
                                  m_cyc / std::max(m_cyc_n, 1.0) / 1e6, r_cyc / std::max(r_cyc_n, 1.0) / 1e6);
    spdlog::info("{}", cpu1);
    spdlog::info("{}", cpu2);
    auto [gpu1, gpu2] = gpu_lines(gpu_window(world, local.gpu));
    spdlog::info("{}", gpu1);
    spdlog::info("{}", gpu2);
  }
  // Reading the exit messages to the end marks them as seen, so the summary is not logged again
  // for the same request in a later frame. A run that ended within the warm-up has an empty list
  // and logs none.
  if (world.unread<eng::AppExit>() > 0) {
    for (const auto& unused : world.read<eng::AppExit>()) (void)unused;
    const auto& run = world.resource<FrameTimes>().run;
    if (!run.empty()) {
      auto [summary, hist] = run_lines(run);
      spdlog::info("{}", summary);
      spdlog::info("{}", hist);
    }
  }
}

// Once the app is asked to exit no GPU span is timed any more; what was
// measured stays published.
void perf_track_quitting(eng::World& world) {
  // The flag is looked at through the read-only resource first and taken for writing only while it
  // is still on, so repeated exit requests write nothing more.
  if (world.unread<eng::AppExit>() == 0) return;
  for (const auto& unused : world.read<eng::AppExit>()) (void)unused;
  if (auto* diag = world.try_resource<eng::RenderDiagnostics>(); diag && diag->gpu_timing)
    world.resource_mut<eng::RenderDiagnostics>().gpu_timing = false;
}

// Index and generation together, as in "12v3", because an index alone can be reused by a later
// entity.
std::string entity_id(eng::Entity e) { return fmt::format("{}v{}", e.index, e.generation); }

void perf_log_directional_lights(eng::World& world) {
  struct Local {
    float next = 0;
  };
  Local& local = world.local<Local>();
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  // next starts at 0, so the first run logs at once and later ones follow at least 2 seconds
  // apart. With no lights the line is still logged, with a count of 0.
  if (now < local.next) return;
  local.next = now + 2.0f;
  std::vector<std::string> items;
  for (auto [e, light, name] : world.query<const eng::DirectionalLight, const eng::Name*>())
    items.push_back(fmt::format("{} {} shadows {} lux {:.0f}", entity_id(e), name ? name->value : std::string("-"),
                                light.shadows_enabled ? "true" : "false", light.illuminance));
  spdlog::info("perf: {} directional lights: {}", items.size(), fmt::join(items, "; "));
}

// How the renderer grouped each view's draws and the device memory it holds
// by kind, every 5 seconds; the views themselves once, with the first report
// from the third on whose frame drew any (the frames of a hold whose
// cameras rest under the loading card draw none).
void report_draws(eng::World& world) {
  struct Local {
    std::optional<std::chrono::steady_clock::time_point> next;
    std::uint32_t reports = 0;
    bool views_told = false;
  };
  // Returns before the clock is touched, so the first report is made as soon as the renderer's
  // figures exist rather than 5 seconds later.
  const auto* stats = world.try_resource<eng::RenderStats>();
  if (!stats) return;
  Local& local = world.local<Local>();
  const auto now = std::chrono::steady_clock::now();
  if (local.next && now < *local.next) return;
  local.next = now + std::chrono::seconds(5);
  // Counted before views_due is asked, so the first report is number 1. views_told latches on and
  // is never reset, which is what keeps the list of views to a single report.
  local.reports += 1;
  const bool tell_views = views_due(local.reports, local.views_told, stats->views.size());
  local.views_told = local.views_told || tell_views;
  for (const std::string& line : draw_report_lines(stats->views, tell_views)) spdlog::info("{}", line);
  spdlog::info("{}", gpu_memory_line(stats->memory));
}

// A line each time a camera's output pass (what draws its picture into its
// target) is made or changes, with the seconds since the first frame.
void log_upscaling_pipelines(eng::World& world) {
  struct Local {
    std::optional<std::chrono::steady_clock::time_point> started;
    std::uint64_t frame = 0;
    UpscalingSeen seen;
  };
  const auto* stats = world.try_resource<eng::RenderStats>();
  if (!stats) return;
  Local& local = world.local<Local>();
  const auto now = std::chrono::steady_clock::now();
  // Time zero is the first run that finds renderer figures, set before the test for a new frame,
  // so waiting for the first drawn frame is part of the seconds shown.
  if (!local.started) local.started = now;
  if (stats->frames == local.frame) return;  // once for each frame drawn
  local.frame = stats->frames;
  const float seconds = std::chrono::duration<float>(now - *local.started).count();
  for (const std::string& line : upscaling_lines(stats->views, seconds, local.seen)) spdlog::info("{}", line);
}

// ---- the switches -----------------------------------------------------------

std::optional<eng::Entity> named(const eng::World& world, std::string_view name) {
  for (auto [e, n] : world.query<const eng::Name>())
    if (n.value == name) return e;
  return std::nullopt;
}

eng::render::CascadeSettings cascades(std::uint32_t count, float max_distance, float first) {
  eng::render::CascadeSettings c;
  c.count = count;
  c.min_distance = 0.1f;
  c.max_distance = max_distance;
  c.first_cascade_far_bound = first;
  c.overlap_proportion = 0.2f;
  return c;
}

// Runs every frame, not once. Most switches compare the present state with the wanted one and
// write only on a difference, so they catch cameras, lights and batches created later without
// rewriting settled ones. The three flags are for work done once, as soon as its targets exist.
void apply_perf_switches(eng::World& world) {
  struct Local {
    bool static_models_done = false, clutter_done = false, offscreen_done = false;
  };
  Local& local = world.local<Local>();
  const Without w = world.resource<Without>();
  const PerfSwitches& switches = world.resource<PerfSwitches>();
  const std::optional<ShadowTry>& trial = switches.shadow_try;
  auto cmds = world.commands();
  if (trial) {
    if (const auto* map = world.try_resource<eng::DirectionalLightShadowMap>(); map && map->size != trial->map_size)
      world.resource_mut<eng::DirectionalLightShadowMap>().size = trial->map_size;
    for (auto [e, cfg] : world.query<const eng::CascadeShadowConfig>(eng::With<eng::DirectionalLight>{})) {
      // A distance within 0.5 of the wanted one counts as equal, and with 0 cascades the distance
      // is not compared at all. The first cascade's bound is capped by the whole distance: a
      // distance of 8 gives 8, a distance of 120 gives 12.
      if (cfg.settings.count != trial->cascades ||
          (trial->cascades != 0 && std::fabs(cfg.settings.max_distance - trial->distance) > 0.5f))
        cmds.insert(e, eng::CascadeShadowConfig{cascades(trial->cascades, trial->distance, std::min(trial->distance, 12.0f))});
    }
  }
  if (w.cascades2)
    for (auto [e, cfg] : world.query<const eng::CascadeShadowConfig>(eng::With<eng::DirectionalLight>{}))
      if (cfg.settings.count != 2) cmds.insert(e, eng::CascadeShadowConfig{cascades(2, 120.0f, 12.0f)});
  if (w.props && !local.static_models_done) {
    if (auto root = named(world, "static models")) {
      local.static_models_done = true;
      cmds.insert(*root, eng::Visibility::Hidden);
      spdlog::info("perf: static models hidden");
    }
  }
  // Shares its flag with the hiding step above. When both switches are on, the hiding has set the
  // flag once the root is found, and the shadow step is skipped. Entities placed under the root
  // after this pass are not visited again.
  if (w.prop_shadows && !local.static_models_done) {
    if (auto root = named(world, "static models")) {
      local.static_models_done = true;
      const auto all = eng::descendants_of(world, *root);
      for (eng::Entity e : all) cmds.insert(e, eng::NotShadowCaster{});
      spdlog::info("perf: {} static model entities cast no shadows", all.size());
    }
  }
  for (auto [e, win] : world.query<eng::Mut<eng::Window>>(eng::With<eng::PrimaryWindow>{})) {
    // A present name other than "mailbox" or "immediate", an empty one included, falls to
    // AutoNoVsync. present_settings_apply comes afterwards, so whatever it sets on the window has
    // the last word.
    if (w.vsync) {
      const auto& present = switches.present.present;
      const eng::PresentMode t = present == "mailbox"     ? eng::PresentMode::Mailbox
                                 : present == "immediate" ? eng::PresentMode::Immediate
                                                          : eng::PresentMode::AutoNoVsync;
      if (win.present_mode != t) win.present_mode = t;
    }
    present_settings_apply(switches.present, win);
  }
  // No filter chosen means the cameras keep what they have; a main camera without the component
  // counts as different and is given it.
  if (const auto& filter = switches.shadow_filter)
    for (auto [e] : world.query<>(eng::With<player::MainCamera>{}))
      if (const auto* have = world.get<taa::ShadowFiltering>(e); !have || *have != *filter) cmds.insert(e, *filter);
  if (w.shadows)
    for (auto [e, light] : world.query<const eng::DirectionalLight>())
      if (light.shadows_enabled) world.get_mut<eng::DirectionalLight>(e)->shadows_enabled = false;
  if (w.ssao)
    for (auto [e] : world.query<>(eng::With<eng::ScreenSpaceAmbientOcclusion>{})) cmds.remove<eng::ScreenSpaceAmbientOcclusion>(e);
  if (w.viewmodel) {
    std::vector<eng::Entity> mains;
    for (auto [e, cam] : world.query<const eng::Camera>(eng::With<player::MainCamera>{})) mains.push_back(e);
    // With the gun camera off, the main camera writes its own picture.
    for (eng::Entity e : mains)
      if (world.get<eng::Camera>(e)->output_mode == eng::CameraOutputMode::Skip)
        world.get_mut<eng::Camera>(e)->output_mode = eng::CameraOutputMode::Write;
    for (auto [e, cam] : world.query<const eng::Camera>(eng::With<player::ViewModelCamera>{})) {
      // An inactive gun camera was already dealt with, so the move of its post-processing below
      // happens when it is switched off and not in each frame.
      if (!cam.is_active) continue;
      world.get_mut<eng::Camera>(e)->is_active = false;
      // The gun camera's post-processing moves to the main camera, which now
      // writes the picture itself.
      if (w.vm_post && mains.size() == 1) {
        // Needs exactly one main camera, so it is clear where the effects go. The exposure
        // settings are copied out of the gun camera, while bloom, tonemapping and antialiasing are
        // given fresh fixed values.
        const eng::AutoExposure* ae = world.get<eng::AutoExposure>(e);
        if (ae) {
          eng::AutoExposure copy = *ae;
          eng::Bloom bloom;
          cmds.insert(mains.front(), std::move(copy), bloom, eng::Tonemapping::AgX, eng::Smaa{eng::SmaaPreset::High});
        }
      }
    }
  }
  if (w.offscreen && !local.offscreen_done) {
    std::vector<eng::Entity> mains, guns;
    for (auto [e] : world.query<>(eng::With<player::MainCamera, eng::Camera>{})) mains.push_back(e);
    for (auto [e] : world.query<>(eng::With<player::ViewModelCamera, eng::Camera>{})) guns.push_back(e);
    glm::uvec2 size{0, 0};
    for (auto [e, win] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = win.size;
    auto* render = world.try_resource_mut<eng::RenderAssets>();
    // Waits until both cameras, the render assets and a window with a real size are there; until
    // then the flag stays unset and the next frame tries again. The target is made once, so it
    // keeps this size if the window is resized later.
    if (mains.size() == 1 && guns.size() == 1 && render && size.x > 0 && size.y > 0) {
      local.offscreen_done = true;
      const eng::render::ImageId target = render->add_render_target(size);
      // Both cameras get the same image, so the gun is still drawn onto the main view's picture,
      // and the UI's default target is pointed at it too.
      for (eng::Entity e : {mains.front(), guns.front()})
        world.get_mut<eng::Camera>(e)->target = eng::RenderTarget::to_image(eng::ImageRef(target));
      world.insert_resource(eng::UiDefaultTarget{target, size, std::nullopt});
      spdlog::info("perf: drawing offscreen at {}x{}", size.x, size.y);
    }
  }
  if (w.clutter_shadows && !local.clutter_done) {
    if (auto root = named(world, "map clutter")) {
      local.clutter_done = true;
      const auto all = eng::descendants_of(world, *root);
      for (eng::Entity e : all) cmds.insert(e, eng::NotShadowCaster{});
      spdlog::info("perf: {} clutter entities cast no shadows", all.size());
    }
  }
  // "nofx": every effect-sprite batch is hidden, batches made later included.
  if (w.fx)
    for (auto [e, vis] : world.query<eng::Mut<eng::Visibility>>(eng::With<fx::FxBatch>{}))
      if (vis != eng::Visibility::Hidden) vis = eng::Visibility::Hidden;
}

// ---- mesh owners ------------------------------------------------------------

void report_mesh_owners(eng::World& world) {
  struct Local {
    std::optional<float> start;
    bool reported = false;
  };
  // The clock starts when the first mesh exists. The first report comes 15 seconds after that and
  // the later ones 20 seconds apart: a first mesh at 3 s gives reports at about 18, 38 and 58 s.
  Local& local = world.local<Local>();
  if (world.count<eng::Mesh3d>() == 0) return;
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  if (!local.start) local.start = now;
  if (now - *local.start < (local.reported ? 20.0f : 15.0f)) return;
  local.reported = true;
  local.start = now;
  std::vector<MeshSighting> sightings;
  const auto* materials = world.try_resource<eng::Assets<eng::StandardMaterial>>();
  const auto* surfaces = world.try_resource<eng::Assets<eng::ExtendedMaterial>>();
  for (auto [e, mesh, mat, surface, vis] : world.query<const eng::Mesh3d, const eng::MeshMaterial3d*,
                                                       const eng::ExtendedMaterial3d*, const eng::InheritedVisibility*>()) {
    eng::Entity top = e;
    // Climbs to the topmost living ancestor, whose name then stands for the mesh. A dead parent
    // ends the climb at the last living entity, and the limit of 4096 steps ends it if the parent
    // links ever form a loop.
    for (int guard = 0; guard < 4096; ++guard) {
      const auto* parent = world.get<eng::ChildOf>(top);
      if (!parent || !world.is_alive(parent->parent)) break;
      top = parent->parent;
    }
    const auto* name = world.get<eng::Name>(top);
    MeshSighting& s = sightings.emplace_back();
    s.owner = name ? name->value : std::string("(unnamed)");
    s.skinned = world.has<eng::SkinnedMesh>(e);
    // Blending is looked up for visible meshes only. A mesh whose material cannot be found leaves
    // kind empty and is not counted as blended; Opaque and Mask are not blending either.
    if (vis && vis->visible) {
      // The standard material when it is there, else the world surface's.
      std::optional<eng::AlphaModeKind> kind;
      if (const eng::StandardMaterial* m = mat && materials ? materials->get(mat->material) : nullptr)
        kind = m->alpha_mode.kind;
      else if (const eng::ExtendedMaterial* w = surface && surfaces ? surfaces->get(surface->material) : nullptr)
        kind = w->standard.alpha_mode.kind;
      s.blended_visible = kind && *kind != eng::AlphaModeKind::Opaque && *kind != eng::AlphaModeKind::Mask;
    }
  }
  for (const std::string& line : mesh_owner_lines(sightings)) spdlog::info("{}", line);
}

// Which meshes change over and over: every 5 seconds, the 12 changed most.
void log_mesh_changes(eng::World& world) {
  struct Local {
    std::vector<std::pair<eng::AssetId, std::uint32_t>> counts;  // in first-change order
    float next = 0;
  };
  Local& local = world.local<Local>();
  if (world.has_resource<eng::Messages<eng::AssetEvent<eng::Mesh>>>())
    for (const auto& ev : world.read<eng::AssetEvent<eng::Mesh>>()) {
      if (ev.kind == eng::AssetEvent<eng::Mesh>::Kind::Removed) continue;
      auto it = std::find_if(local.counts.begin(), local.counts.end(), [&](const auto& c) { return c.first == ev.id; });
      if (it == local.counts.end()) local.counts.emplace_back(ev.id, 1);
      else ++it->second;
    }
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  if (now < local.next) return;
  local.next = now + 5.0f;
  // Takes the counts and leaves an empty list behind, so the next window starts from nothing.
  auto counts = std::exchange(local.counts, {});
  // The stable sort keeps meshes with equal counts in the order they first changed: A 3, B 5, C 3
  // is logged as B, A, C.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const auto* meshes = world.try_resource<eng::Assets<eng::Mesh>>();
  for (std::size_t i = 0; i < counts.size() && i < 12; ++i) {
    const auto [id, n] = counts[i];
    const eng::Mesh* mesh = meshes ? meshes->get(id) : nullptr;
    std::string label = "(no entity)";
    // The label comes from the first entity found using the mesh, even if others share it: its own
    // name, then that of its topmost ancestor. A mesh that no entity uses keeps "(no entity)".
    for (auto [e, m] : world.query<const eng::Mesh3d>()) {
      if (m.mesh.id() != id) continue;
      eng::Entity top = e;
      for (int guard = 0; guard < 4096; ++guard) {
        const auto* parent = world.get<eng::ChildOf>(top);
        if (!parent || !world.is_alive(parent->parent)) break;
        top = parent->parent;
      }
      const auto* name = world.get<eng::Name>(e);
      const auto* owner = world.get<eng::Name>(top);
      label = fmt::format("{} / {}", name ? name->value : "?", owner ? owner->value : "?");
      break;
    }
    spdlog::info("perf: mesh changed {}x in 5 s: {} ({} vertices)", n, label, mesh ? mesh->vertex_count() : 0);
  }
}

// ---- the held view -----------------------------------------------------------

// TARNWICK_HOLDVIEW as the app read it when the plugin was added.
struct HeldView {
  HoldView view;
};

void hold_view(eng::World& world) {
  const auto* held = world.try_resource<HeldView>();
  if (!held) return;
  const HoldView* hold = &held->view;
  const float t = world.resource<eng::Time>().elapsed_secs();
  for (auto [e, tf, angles] : world.query<eng::Mut<eng::Transform>, eng::Mut<movement::ViewAngles>>(
           eng::With<movement::LocalPlayer>{})) {
    // The held position has its height in z, the world has it in y, so the axes are swapped and y
    // changes sign as well as being scaled. x 100, y 200, z 64 becomes (2.54, 1.6256, -5.08).
    tf.translation = glm::vec3(hold->x * 0.0254f, hold->z * 0.0254f, -hold->y * 0.0254f);
    // The held angles are in degrees and are turned into radians here. A yaw of 90 becomes 0, and
    // a yaw rate of 10 adds 30 degrees once 3 seconds have elapsed, which gives a steady turn that
    // depends on time and not on the frame rate.
    angles.yaw = (hold->yaw_rate * t + hold->yaw - 90.0f) * 0.017453292f;
    angles.pitch = hold->pitch * 0.017453292f;
  }
}

// A timed run measures the aimed view: the local player aims whatever its
// input says.
void force_aim(eng::World& world) {
  for (auto [e, input] : world.query<eng::Mut<weapons::WeaponInput>>(eng::With<movement::LocalPlayer>{})) input.aim = true;
}

// Run condition of force_aim; without the Without resource it is simply false.
bool perf_ads_enabled(const eng::World& world) {
  const auto* w = world.try_resource<Without>();
  return w && w->ads;
}

// ---- the collider trees -----------------------------------------------------

// How much the broad phase has to keep up with: every report period the
// engine's rebuilds and reinsertions of the trees and the most moved in a
// step, and every 300 steps the average moved per tree.
void report_collider_trees(eng::World& world) {
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const eng::physics::ColliderTreeCounts& counts = spatial.world().tree_counts();
  ColliderTreeStep step;
  // The counts are copied into a plain step, one slot for each of the four trees. The sums over
  // time live in the system's local ColliderTreeSums, and collider_tree_lines decides from them
  // whether this frame has lines to log.
  for (std::size_t i = 0; i < 4; ++i) {
    step.total[i] = counts.total[i];
    step.moved[i] = counts.moved[i];
  }
  step.rebuilds = counts.rebuilds;
  step.reinsertions = counts.reinsertions;
  step.rebuild_share = spatial.world().tree_settings().rebuild_threshold;
  step.reinsert_share = spatial.world().tree_settings().reinsert_threshold;
  const double now = world.resource<eng::RealTime>().elapsed_secs_f64();
  for (const std::string& line : collider_tree_lines(world.local<ColliderTreeSums>(), step, now))
    spdlog::info("{}", line);
}

// Reads comma-separated numbers from the front and stops at the first field that is not one,
// without reporting an error: "1, 2,x,4" gives 1 and 2. Callers have to check how many they got.
std::vector<float> leading_numbers(std::string_view text) {
  std::vector<float> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    auto v = base::parse_f32(base::trim_unicode(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (!v) break;
    out.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

GpuWindow gpu_window(const eng::RenderDiagnostics& diagnostics, const eng::GpuSpanTimes& times, GpuSeen& seen) {
  GpuWindow out;
  // The counters are running totals, so a window is the difference to what seen holds. A total
  // lower than the remembered one means it was restarted, and then the whole new value is the
  // window.
  out.frames = times.frames >= seen.frames ? times.frames - seen.frames : times.frames;
  seen.frames = times.frames;
  for (const auto& [path, series] : diagnostics.series) {
    if (!path.starts_with("render/") || !path.ends_with("/elapsed_gpu")) continue;
    // A path met for the first time starts from zero, so its full history falls into that window;
    // perf_report makes one discarded call at the end of the warm-up for this reason. With count
    // going from 120 to 180 and total from 300 to 480, the window has 60 samples with a mean of 3.
    auto& [count, total] = seen.series[path];
    const std::uint64_t n = series.count >= count ? series.count - count : series.count;
    const double sum = series.count >= count ? series.total - total : series.total;
    count = series.count;
    total = series.total;
    if (n == 0) continue;
    // Cuts the 7 characters of "render/" and the 12 of "/elapsed_gpu": "render/main/elapsed_gpu"
    // is reported as "main".
    out.passes.push_back({path.substr(7, path.size() - 7 - 12), sum / static_cast<double>(n), n});
  }
  return out;
}

// Callable whether or not the plugin was added: with no HudHidden resource the HUD stays visible.
bool perf_hide_hud(const eng::World& world) {
  const auto* hud = world.try_resource<HudHidden>();
  return hud && hud->hidden;
}

float perf_hitch_ms() {
  // Evaluated on the first call and kept, so changing TARNWICK_HITCH later has no effect. NaN is
  // refused because no frame time compares greater than it, which would silence the hitch lines
  // altogether; unset or unreadable text gives 100.
  static const float ms = [] {
    auto v = base::env_text("TARNWICK_HITCH");
    if (!v) return 100.0f;
    auto f = base::parse_f32(*v);
    return f && !std::isnan(*f) ? *f : 100.0f;
  }();
  return ms;
}

std::optional<HoldView> parse_holdview(std::string_view text) {
  const auto n = leading_numbers(text);
  // The first five numbers are required, the sixth falls back to 0 and further ones are ignored.
  // "1,2,3,4,x" yields four numbers and therefore no view.
  if (n.size() < 5) return std::nullopt;
  return HoldView{n[0], n[1], n[2], n[3], n[4], n.size() > 5 ? n[5] : 0.0f};
}

std::optional<ShadowTry> parse_shadowtry(std::string_view text) {
  std::vector<std::string_view> f;
  std::size_t start = 0;
  // Splits off at most three fields, so text after a third comma is not looked at. Fewer than
  // three fields, or one that does not parse, gives no trial at all rather than a partly filled
  // one.
  while (f.size() < 3) {
    const std::size_t comma = text.find(',', start);
    f.push_back(base::trim_unicode(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (f.size() < 3) return std::nullopt;
  auto c = base::parse_u32(f[0]);
  auto d = base::parse_f32(f[1]);
  auto s = base::parse_u32(f[2]);
  if (!c || !d || !s) return std::nullopt;
  return ShadowTry{*c, *d, *s};
}

// An unset variable compares unequal to "1", so it gives false, just as "true" or "01" does.
bool gpu_clustering_kept(std::optional<std::string_view> text) { return text == "1"; }

// Names must match exactly. Other text gives no value, which apply_perf_switches takes as leaving
// the cameras' filtering alone.
std::optional<taa::ShadowFiltering> shadow_filter_from(std::optional<std::string_view> text) {
  if (text == "hardware") return taa::ShadowFiltering::Hardware2x2;
  if (text == "gaussian") return taa::ShadowFiltering::Gaussian;
  if (text == "temporal") return taa::ShadowFiltering::Temporal;
  return std::nullopt;
}

PerfSwitches PerfSwitches::from_env() {
  PerfSwitches s;
  if (auto v = base::env_text("TARNWICK_SHADOWTRY")) s.shadow_try = parse_shadowtry(*v);
  s.present = PresentSwitches::from_env();
  s.shadow_filter = shadow_filter_from(base::env_text("TARNWICK_SHADOWFILTER"));
  return s;
}

void PerfPlugin::build(eng::App& app) {
  // The collider trees' report reads the collision world's counts.
  eng::needs<PerfPlugin, eng::physics::PhysicsPlugin>(app);
  auto list = base::env_text("TARNWICK_PERF");
  // Inserted before the early return below, so the resource exists with the report off as well and
  // then says the HUD is shown.
  app.insert_resource(HudHidden{list && perf_option_set(*list, "nohud")});
  // Probes of the lower layers time into the spans' table: every probe while
  // the report is on, the animation-heavy ones under TARNWICK_ANIMBLEND.
  if (list || dev::anim_blend_timing()) dev::install_timing_sink(perf_span_add, list.has_value());
  // From here on everything belongs to the report; without TARNWICK_PERF no system is added and no
  // timer resource is made.
  if (!list) return;
  const Without without = without_from(*list);
  // Frame timings stay comparable whatever window is in front.
  app.insert_resource(eng::WindowUpdatePolicy{eng::UpdateMode::continuous(), eng::UpdateMode::continuous()});
  spdlog::info("perf: leaving out {}", without_debug(without));
  app.init_resource<PhaseTimers>();
  app.add_systems(eng::First, main_phase_begin).in_set(state::Step::Devices).writes<PhaseTimers>();
  app.add_systems(eng::Last, {perf_log_directional_lights, perf_track_quitting, render_phase_from_stats, report_draws,
                              log_upscaling_pipelines})
      .in_set(state::Step::Draw)
      .in_set(PerfLast::Gather)
      .writes<PhaseTimers>();
  app.init_resource<FrameTimes>();
  app.insert_resource(without);
  app.init_resource<Redone>();
  // Switches that are already in the world are kept, so an app can set them itself before adding
  // the plugin; the environment is read only when there are none.
  if (!app.world().has_resource<PerfSwitches>()) app.insert_resource(PerfSwitches::from_env());
  // The report takes the phases the gathering systems summed this frame.
  app.add_systems(eng::Last, {apply_perf_switches, perf_count_changes, perf_report, report_mesh_owners, main_phase_end})
      .chain()
      .in_set(state::Step::Draw)
      .after(PerfLast::Gather)
      .reads<PerfSwitches>()
      .writes<PhaseTimers>();
  if (perf_option_set(*list, "meshlog")) app.add_systems(eng::Last, log_mesh_changes).in_set(state::Step::Draw);
  // Placed between the physics step and the upkeep of the trees, so the counts are read after the
  // step and before MaintainTree runs.
  app.add_systems(eng::PostUpdate, report_collider_trees)
      .after(eng::physics::PhysicsSet::Step)
      .before(eng::physics::PhysicsSet::MaintainTree)
      .in_set(state::Step::Follow);
  // Must follow the reading of input, which would otherwise be able to overwrite the forced aim in
  // the same frame.
  app.add_systems(eng::Update, force_aim)
      .after(player::InputSet::Read)
      .run_if(perf_ads_enabled)
      .in_set(state::Step::Players);
  // Text that does not parse leaves the resource out. hold_view is added either way and returns at
  // once when it finds none.
  if (auto text = base::env_text("TARNWICK_HOLDVIEW"))
    if (auto view = parse_holdview(*text)) app.insert_resource(HeldView{*view});
  // Before propagation, so the position written this frame already reaches the transforms derived
  // from it.
  app.add_systems(eng::PostUpdate, hold_view).before(eng::TransformSystems::Propagate).in_set(state::Step::Cameras);
}

void PerfPlugin::finish(eng::App& app) {
  // TARNWICK_GPUCLUSTER exactly "1" keeps the engine's GPU light clustering;
  // anything else sorts the lights into their clusters on the CPU.
  if (!gpu_clustering_kept(base::env_text("TARNWICK_GPUCLUSTER")))
    if (auto* clustering = app.world().try_resource_mut<eng::LightClustering>()) clustering->gpu = false;
  // The renderer times each camera and its shadow passes on the GPU and
  // counts each view's draws while the report runs.
  if (base::env_text("TARNWICK_PERF"))
    if (auto* diag = app.world().try_resource_mut<eng::RenderDiagnostics>()) {
      diag->gpu_timing = true;
      diag->view_stats = true;
    }
}

}  // namespace perf
