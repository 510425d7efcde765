/*
 * Lights a showcase map from its baked keyframes: at match start the two around the hour are
 * blended, and the blend is redone as the clock moves. hand_showcase_lighting runs before the
 * world loads, stores the keyframes and blend as TodLighting and hands the same image handles to
 * the load, so update_tod_lighting can later overwrite those images in place. Re-blending runs on
 * a detached thread that reaches the frame only through a mutex-guarded slot, and job_running
 * keeps it to one job at a time. Page and grid positions link the keyframes, the blend and the
 * live state, so their order must be kept.
 */
#include "game/tod_light/tod_light.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "base/env.hpp"
#include "base/panic.hpp"
#include "base/thread_refused.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "game/atmos/climate.hpp"
#include "game/bake/layout.hpp"
#include "game/layout/layout_text.hpp"
#include "game/light_bin/cache.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/blend.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/tunables.hpp"
#include "game/world/world.hpp"

namespace tod_light {

namespace {

// fmod keeps the sign of its first argument, so a negative hour needs the extra turn: -1 gives -1,
// then 23. NaN stays NaN.
float mod24(float v) {
  float r = std::fmod(v, 24.0f);
  if (r < 0) r += 24.0f;
  return r;
}

// Bracket::k from this table also indexes kKeyframes, so both must hold the same hours in the same
// order.
constexpr std::array<float, 7> kHours = {6.0f, 8.0f, 12.0f, 16.0f, 18.0f, 19.5f, 21.0f};

}  // namespace

Bracket bracket_hour(std::span<const float> hours, float hour) {
  for (std::size_t k = 0; k < hours.size(); ++k) {
    // The last hour pairs with the first across midnight: 21 to 6 is mod24(-15) = 9 hours. The
    // floor keeps two equal hours from dividing by zero below.
    const float gap = std::max(mod24(hours[(k + 1) % hours.size()] - hours[k]), 0.001f);
    const float d = mod24(hour - hours[k]);
    // The first pair that fits wins, so an hour on a keyframe usually ends the earlier pair: 19.5
    // gives {4, 1.0}, not {5, 0}. Hour 3 lies 6 hours into the 9 after 21:00 and gives {6, 0.667}.
    if (gap >= d) return {k, d / gap};
  }
  // Reached when no pair covers the hour, and for NaN, which fails every comparison above.
  return {0, 0.0f};
}
Bracket bracket_hour(float hour) { return bracket_hour(kHours, hour); }

std::size_t keyframe_threads(std::optional<std::string_view> serial, std::size_t parallelism) {
  if (serial == "1") return 1;
  // Must come before the subtraction below, which is unsigned and would wrap for 0 or 1. From
  // there 3 gives 1 thread, 5 gives 3, and 6 or more give 4.
  if (parallelism < 3) return 1;
  return std::min<std::size_t>(parallelism - 2, 4);
}

Blend blend_keyframes(const std::vector<Keyframe>& keys, Bracket at, const model_lighting::GridVolume* volume) {
  Blend out;
  out.at = at;
  if (keys.empty()) return out;
  const Keyframe& a = keys[at.k % keys.size()];
  const Keyframe& b = keys[(at.k + 1) % keys.size()];
  const float t = at.t;
  // Pages beyond the shorter list are dropped.
  for (std::size_t i = 0; i < std::min(a.pages.size(), b.pages.size()); ++i) {
    const auto& pa = a.pages[i];
    const auto& pb = b.pages[i];
    if (!pa || !pb || pa->halves.size() != pb->halves.size()) {
      // An empty entry holds the place, because update_tod_lighting matches pages to images by
      // index.
      out.pages.emplace_back();
      continue;
    }
    Page p{pa->width, pa->height, {}};
    p.halves.reserve(pa->halves.size());
    world::blend_half_texels(pa->halves, pb->halves, t, p.halves);
    out.pages.emplace_back(std::move(p));
  }
  out.grid.reserve(a.grid.size());
  // Points pair by index and keep the cell of the first keyframe, so both bakes have to list their
  // points in the same order. With no partner, a value of 1 at t = 0.25 becomes 0.75.
  for (std::size_t i = 0; i < a.grid.size(); ++i) {
    model_lighting::GridRecord r{a.grid[i].cell, {}};
    for (int f = 0; f < 6; ++f)
      r.cube[f] = i < b.grid.size() ? a.grid[i].cube[f] * (1.0f - t) + b.grid[i].cube[f] * t
                                    : a.grid[i].cube[f] * (1.0f - t);  // missing there: zeros
    out.grid.push_back(r);
  }
  if (volume) out.volume = model_lighting::tod_light_grid(*volume, a.grid, b.grid, t);
  return out;
}

eng::Image page_image(const Page& page) {
  eng::Image image;
  image.format = eng::ImageFormat::Rgba16Float;
  image.width = page.width;
  // The two layers lie one after the other in halves, so they stack vertically without reordering.
  // A 2 by 1 page has 16 halves, which makes 32 bytes: 2 by 2 texels of 8 bytes.
  image.height = page.height * 2;
  image.data.resize(page.halves.size() * 2);
  std::memcpy(image.data.data(), page.halves.data(), image.data.size());
  image.sampler = eng::ImageSampler::linear_clamp();
  return image;
}

namespace {

// Gives nothing when the bake has no folder or can't be read for this stamp; the caller then gives
// up the whole set.
std::optional<Keyframe> read_keyframe(std::string_view map, std::pair<std::uint64_t, std::uint64_t> stamp,
                                      const KeyframeName& name) {
  const auto folder = light_bin::light_bin_path(map, light_bin::tod_profile(name));
  if (!folder) return std::nullopt;
  auto baked = light_bin::light_bin_read(*folder, stamp.first, stamp.second);
  if (!baked) return std::nullopt;
  Keyframe key;
  key.hour = name.hour;
  for (auto& p : baked->pages) {
    if (p) key.pages.emplace_back(Page{p->width, p->height, std::move(p->texels)});
    else key.pages.emplace_back();
  }
  for (const light_bin::GridPoint& g : baked->grid) {
    model_lighting::GridRecord r;
    r.cell = light_bin::grid_point_cell(g);
    // The 18 colours are stored face by face, three channels each: face 2 takes entries 6 to 8.
    for (int f = 0; f < 6; ++f) r.cube[f] = {g.colours[f * 3], g.colours[f * 3 + 1], g.colours[f * 3 + 2]};
    key.grid.push_back(r);
  }
  return key;
}

// Reduces each grid point to one brightness, the mean of its channels over the six faces, and logs
// where the sorted values fall.
void log_grid_stats(const Keyframe& key) {
  std::vector<float> v;
  for (const auto& r : key.grid) {
    float sum = 0;
    for (const auto& c : r.cube) sum += (c.r + c.g + c.b) / 3.0f;
    v.push_back(sum / 6.0f);
  }
  std::sort(v.begin(), v.end());
  // Also keeps n - 1 below from wrapping, as n is unsigned.
  if (v.empty()) return;
  const std::size_t n = v.size();
  // Rounds down to an existing entry instead of interpolating: with 5 points, 0.9 gives
  // floor(3.6), the fourth value.
  auto at = [&](double f) { return v[static_cast<std::size_t>(std::floor(static_cast<double>(n - 1) * f))]; };
  eng::log::info_to("tarnwick::tod", "showcase lighting: {:.1f}h grid: {} points, 10% {:.5f}, median {:.5f}, 90% {:.5f}",
                    key.hour, n, at(0.1), at(0.5), at(0.9));
}

}  // namespace

std::optional<TodLighting> read_showcase_keyframes(std::string_view map, const std::filesystem::path& source,
                                                   float hour, eng::Assets<eng::Image>& images,
                                                   const layout::SyncedLayout* synced) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::size_t cores = static_cast<std::size_t>(eng::usable_cores());  // at least 1
  const auto serial = base::env_text("TARNWICK_SERIALTOD");
  const std::size_t n = keyframe_threads(serial ? std::optional<std::string_view>(*serial) : std::nullopt, cores);
  const auto stamp = light_bin::map_light_stamp(source, bake::layout_read_lights(map, false, synced).lights_hash);
  // Sized up front so that each thread writes its own element and no lock is needed.
  std::vector<std::optional<Keyframe>> read(kKeyframes.size());
  for (std::size_t first = 0; first < kKeyframes.size(); first += n) {
    // The jthreads join when the batch leaves scope, so one batch ends before the next begins:
    // with n = 4, keyframes 0 to 3, then 4 to 6. After the loop all results can be read.
    std::vector<std::jthread> batch;
    for (std::size_t i = first; i < std::min(first + n, kKeyframes.size()); ++i)
      batch.emplace_back([&, i] { read[i] = read_keyframe(map, stamp, kKeyframes[i]); });
  }
  auto keys = std::make_shared<std::vector<Keyframe>>();
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!read[i]) {
      eng::log::info_to("tarnwick::tod", "showcase lighting: no {} bake of {} (rebake --showcase {} makes them)",
                        kKeyframes[i].name, map, map);
      return std::nullopt;
    }
    keys->push_back(std::move(*read[i]));
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  eng::log::info_to("tarnwick::tod", "showcase lighting: keyframes read in {:.1f}ms ({} at a time)", ms, n);
  if (base::env_present("TARNWICK_TODGRID_STATS"))
    for (const Keyframe& k : *keys) log_grid_stats(k);
  TodLighting state;
  state.at = bracket_hour(hour);
  Blend blend = blend_keyframes(*keys, state.at, nullptr);
  for (const auto& p : blend.pages)
    state.pages.push_back(p ? std::optional(images.add(page_image(*p))) : std::nullopt);
  state.grid = std::move(blend.grid);
  eng::log::info_to("tarnwick::tod", "showcase lighting: {} keyframes of {}, starting at {:.1f}h ({} towards {}, {:.2f})",
                    keys->size(), map, hour, kKeyframes[state.at.k].name,
                    kKeyframes[(state.at.k + 1) % kKeyframes.size()].name, state.at.t);
  // Moved only now because the log call above still reads keys.
  state.keys = std::move(keys);
  return state;
}

world::MapLighting tod_map_lighting(const TodLighting& state, eng::Assets<eng::Image>& images) {
  world::MapLighting out;
  for (const auto& page : state.pages) {
    if (page) {
      // The world gets the handle TodLighting holds, so later writes to that image reach the map's
      // lightmaps.
      out.lightmaps.push_back(*page);
      continue;
    }
    // Same layout as page_image at its smallest: two stacked texels of 8 bytes, hence 16 zero
    // bytes.
    eng::Image black;
    black.format = eng::ImageFormat::Rgba16Float;
    black.width = 1;
    black.height = 2;
    black.data.assign(16, 0);
    out.lightmaps.push_back(images.add(std::move(black)));
  }
  for (const model_lighting::GridRecord& r : state.grid) {
    // The key is the cell's three coordinates as 32-bit integers in native byte order, at offsets
    // 0, 4 and 8.
    std::array<std::uint8_t, 12> key{};
    for (int k = 0; k < 3; ++k) {
      const auto c = static_cast<std::int32_t>(r.cell[k]);
      std::memcpy(key.data() + 4 * k, &c, 4);
    }
    std::array<float, 18> v{};
    for (int f = 0; f < 6; ++f)
      for (int c = 0; c < 3; ++c) v[f * 3 + c] = r.cube[f][c];
    out.grid[key] = v;
  }
  return out;
}

void update_tod_lighting(eng::World& world) {
  auto* state = world.try_resource_mut<TodLighting>();
  if (state == nullptr) return;
  const auto* tod = world.try_resource<atmos::climate::TimeOfDay>();
  if (tod == nullptr || !tod->map_sun) return;
  if (state->job_running) {
    std::optional<Blend> result;
    {
      // Held just long enough to take the result out, leaving the slot empty for the next job.
      std::lock_guard lock(state->slot->lock);
      result = std::move(state->slot->result);
      state->slot->result.reset();
    }
    if (!result) return;
    auto& images = world.resource_mut<eng::Assets<eng::Image>>();
    // Bytes are copied only where both sides have the page and the sizes agree; otherwise the
    // image keeps its contents.
    for (std::size_t i = 0; i < std::min(result->pages.size(), state->pages.size()); ++i)
      if (result->pages[i] && state->pages[i])
        if (eng::Image* img = images.get_mut(*state->pages[i]); img && img->data.size() == result->pages[i]->halves.size() * 2)
          std::memcpy(img->data.data(), result->pages[i]->halves.data(), img->data.size());
    if (result->volume)
      if (const auto* volume = world.try_resource<model_lighting::GridVolume>())
        if (eng::Image* img = images.get_mut(volume->image); img && img->data.size() == result->volume->size())
          img->data = std::move(*result->volume);
    if (result->grid.size() == state->grid.size()) state->grid = std::move(result->grid);
    // Records the bracket that was blended, not the current hour, so the check below measures
    // drift from what is shown and may start the next job in this same frame.
    state->at = result->at;
    state->job_running = false;
  }
  const Bracket at = bracket_hour(tod->hour);
  // The step is a share of the gap: between 8 and 12 it is 0.125 hours, so going from 10.0 to 10.1
  // (t up by 0.025) starts nothing. A change of pair always does.
  if (at.k == state->at.k && std::abs(at.t - state->at.t) < 0.03125f) return;
  std::optional<model_lighting::GridVolume> volume;
  if (const auto* v = world.try_resource<model_lighting::GridVolume>()) volume = *v;
  try {
    // The shared pointers keep the keyframes and the slot alive if TodLighting is removed at the
    // next map start; a late result then lands in a slot no frame polls.
    std::thread([keys = state->keys, slot = state->slot, at, volume = std::move(volume)] {
      Blend b = blend_keyframes(*keys, at, volume ? &*volume : nullptr);
      // Locked after the blend, so a polling frame waits at most for the move.
      std::lock_guard lock(slot->lock);
      slot->result = std::move(b);
    }).detach();
  } catch (const std::system_error& e) {
    base::thread_refused(e, "tod_light");
  }
  state->job_running = true;
}

namespace {

bool preset_active(const eng::World& world) { return atmos::climate::showcase_active(world); }

// Before the map load: the previous map's blend goes; a showcase map with its
// seven time-of-day bakes is lit by their blend for the hour, handed to the
// load as world::ShowcaseLighting.
void hand_showcase_lighting(eng::World& world) {
  // Comes before every early return, so a map without showcase lighting never keeps the last one's
  // blend.
  world.remove_resource<TodLighting>();
  const auto* preset = atmos::climate::climate_showcase_preset(world);
  if (preset == nullptr) return;
  const auto install = drelk::drelk_install_dir();
  if (!install) return;  // the load fails without it
  std::string key = world::map_load_key(world);
  const std::filesystem::path source = drelk::drelk_map_fastfile_path(*install, key);
  const float tuned = tune::get(world::tunable::kTodHour);
  // A tuned hour of 0 counts as midnight; a negative or non-finite one gives way to the preset's
  // hour, or to noon if it has none.
  const float hour = std::isfinite(tuned) && tuned >= 0 ? tuned : preset->hour.value_or(12.0f);
  auto& images = world.resource_mut<eng::Assets<eng::Image>>();
  auto tod = read_showcase_keyframes(key, source, hour, images, &world.resource<layout::SyncedLayout>());
  if (!tod) return;
  // Built before the state is moved into the world, since it reads the state's pages and grid.
  world::MapLighting lighting = tod_map_lighting(*tod, images);
  world.insert_resource(std::move(*tod));
  world.insert_resource(world::ShowcaseLighting{std::move(key), std::move(lighting)});
}

}  // namespace

void TodLightPlugin::build(eng::App& app) {
  // The keyframes are read for the map's layout as the world synced it.
  eng::needs<TodLightPlugin, world::WorldPlugin>(app);
  // Must precede the world load, which is what ShowcaseLighting is inserted for.
  app.add_systems(eng::OnEnter(GameState::InGame), hand_showcase_lighting)
      .in_set(MatchStartSet::Content)
      .before(world::WorldOrder::LoadWorld)
      .reads<state::SelectedMap, layout::SyncedLayout>()
      .writes<eng::Assets<eng::Image>, TodLighting, world::ShowcaseLighting>()
      .reads<atmos::climate::GenericClimateRow>();
  // Ordered after the climate set so that an hour set there is acted on in the same frame.
  app.add_systems(eng::Update, update_tod_lighting)
      .after(atmos::climate::ClimateSet::Climate)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(preset_active)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .writes<tod_light::TodLighting>()
      .reads<atmos::climate::GenericClimateRow>();
}

}  // namespace tod_light
