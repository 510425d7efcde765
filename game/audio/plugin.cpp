/*
 * Runs the game's sound: it builds the alias bank at match start, plays the queued requests each
 * frame and lowers some sounds while others play. The bank starts with the aliases of the loaded
 * content, and a background thread adds the common zone and the optional games later. Requests
 * pass from the Sfx resource through alias lookup, variant choice and distance check to spawned
 * player entities. Marker components on those entities then drive ducking and, in silent runs,
 * their removal.
 */
#include "game/audio/audio.hpp"

#include "game/audio/tunables.hpp"
#include "game/audio/grenmark_sounds.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/audio/ostvald_gun_sounds.hpp"
#include "game/audio/sorrel_gun_sounds.hpp"
#include "game/sorrel/tables.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "base/panic.hpp"
#include "base/thread_refused.hpp"
#include "drelk/install/install.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/order_set.hpp"
#include "game/audio/spatial.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/content/content.hpp"
#include "game/content/factions.hpp"
#include "game/dev/program_env.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/order_set.hpp"

namespace audio {

namespace {
// Metres per inch: positions are in metres and alias distances in inches, so 2.54 m is passed on
// as 100.
constexpr float kInch = 0.0254f;
// The cosmetic stream of the sounds' variants, volumes and pitches.
constexpr std::uint64_t kVariationSalt = 0x736f756e64766172ull;

// An empty or reversed range answers lo and takes no number from the stream: 0.8 to 0.5 gives 0.8.
float draw(base::ChaCha12Rng& rng, float lo, float hi) { return lo < hi ? lo + (hi - lo) * rng.uniform_float() : lo; }
}  // namespace

// Without a Mixer the output counts as audible.
bool output_silent(const eng::World& world) {
  const auto* mixer = world.try_resource<Mixer>();
  return mixer && mixer->silent;
}

// Answers a volume only when one must be set, so an unchanged frame gives nothing. With snd_volume
// 80 and muting on, losing focus gives 0.0 once, and regaining it gives 0.8.
std::optional<float> master_volume_step(MasterState& state, bool mute_unfocused, bool focused, float snd_volume,
                                        bool settings_changed) {
  bool muted = mute_unfocused && !focused;
  std::optional<float> out;
  MasterState now = muted ? MasterState::Muted : MasterState::Audible;
  if (state != now) {
    state = now;
    out = muted ? 0.0f : snd_volume / 100.0f;
  }
  // A settings change while muted is not lost: the return to Audible reads the volume current at
  // that time.
  if (settings_changed && !muted) out = snd_volume / 100.0f;
  return out;
}

SoundCategory sound_category_of(std::string_view name) {
  std::string n = bank::lower_ascii(name);
  auto starts = [&](std::string_view p) { return n.starts_with(p); };
  auto has = [&](std::string_view p) { return n.find(p) != std::string::npos; };
  // The order of the tests decides names that fit more than one group: "us_music" is Voice,
  // because the prefixes are tried before the music words.
  for (std::string_view p : {"us_", "uk_", "ab_", "ru_", "dez_", "spetsnaz_", "opfor_", "marines_"})
    if (starts(p)) return SoundCategory::Voice;
  for (std::string_view p : {"_1mc_", "_mp_rsp_", "_mp_cmd_", "_mp_stm_", "_mp_inform_"})
    if (has(p)) return SoundCategory::Voice;
  if (starts("mus_") || has("music")) return SoundCategory::Music;
  for (std::string_view p : {"mp_victory", "mp_defeat", "mp_suspense", "mp_spawn_", "mp_time_running_out"})
    if (starts(p)) return SoundCategory::Music;
  return SoundCategory::Effects;
}

float category_gain(const Mixer& m, SoundCategory category, float headroom) {
  float level = category == SoundCategory::Music   ? m.music
                : category == SoundCategory::Voice ? m.voice
                                                   : m.effects;
  // NaN would pass through clamp unchanged, so it is replaced by the lowest headroom. With
  // headroom 0.5, master 0.8 and level 0.5 the gain is 0.2; a silent mixer makes it 0.
  float h = std::isnan(headroom) ? 0.05f : std::clamp(headroom, 0.05f, 1.0f);
  return h * (m.silent ? 0.0f : 1.0f) * m.master * level;
}

// ---- the bank at match start ---------------------------------------------------

namespace bank {
// The loader thread writes the other fields first and done last. They may be read only after done
// has been seen as true.
struct LoadResult {
  std::atomic<bool> done{false};
  bool panicked = false;
  std::optional<base::Result<SoundAliasGroups>> groups;
};
Loading::~Loading() {
  // A replaced bank's load is not collected; its thread only reads files, so
  // waiting for the rest of it is short, and no thread outlives its owner.
  if (thread.joinable()) thread.join();
}
}  // namespace bank

// An error costs only that game's sounds: it is logged, and the groups gathered so far stay as
// they are.
void append_optional_sounds(bank::SoundAliasGroups& groups, std::string_view game,
                            base::Result<bank::SoundAliasGroups> found) {
  if (!found) {
    eng::log::warn("audio: no {} sounds: {}", game, found.error().to_string());
    return;
  }
  for (auto& g : *found) groups.push_back(std::move(g));
}

namespace {
// Runs on the loader thread. Only a missing install or an unreadable base zone makes it fail as a
// whole.
base::Result<bank::SoundAliasGroups> load_sound_groups() {
  auto install = drelk::drelk_install_dir();
  if (!install) return base::fail(install.error());
  auto zone = common_zone::read_base_zone(*install, "localized_common_mp");
  if (!zone) return base::fail(zone.error());
  auto groups = bank::zone_sound_alias_groups(*zone);
  // The optional games' gun sounds join when those games are installed:
  // Grenmark's first, whose names are unprefixed, then Ostvald's and Sorrel's.
  if (const auto* tables = grenmark::grenmark_tables())
    append_optional_sounds(groups, "Grenmark", audio::grenmark_gun_sounds(*tables));
  if (const auto* catalog = ostvald::ostvald_catalog())
    append_optional_sounds(groups, "Ostvald", audio::ostvald_gun_sounds(*catalog));
  if (const auto* tables = sorrel::sorrel_tables_if_built())
    append_optional_sounds(groups, "Sorrel", audio::sorrel_gun_sounds(*tables));
  return groups;
}
}  // namespace

bank::SoundBank make_sound_bank(const content::Content& content, bool load_in_background) {
  bank::SoundBank b;
  b.archives = content.archives;
  for (std::size_t i = 0; i < content.zone_count(); ++i)
    bank::extend_name_map(b.index, bank::zone_sound_alias_groups(content.zone(i)));
  if (!load_in_background) return b;
  auto loading = std::make_shared<bank::Loading>();
  loading->result = std::make_shared<bank::LoadResult>();
  try {
    // The thread holds the result, not the Loading object. If it held the Loading, it could be the
    // last owner and run the destructor that joins itself.
    loading->thread = std::thread([result = loading->result] {
      try {
        result->groups = load_sound_groups();
      } catch (...) {
        // An exception leaving a thread function would end the program, so it is recorded here and
        // logged by collect_sound_load.
        result->panicked = true;
      }
      // The release store pairs with the acquire load in collect_sound_load, which makes the
      // groups visible to the reader.
      result->done.store(true, std::memory_order_release);
    });
    // Set only after the thread has started, so a bank with a loading always has a result to wait
    // for.
    b.loading = std::move(loading);
  } catch (const std::system_error& e) {
    base::thread_refused(e);
  }
  return b;
}

// Called each time requests are played and never waits for an unfinished load. Until the load is
// done, only aliases of the content's own zones are found.
void collect_sound_load(bank::SoundBank& b) {
  if (!b.loading || !b.loading->result->done.load(std::memory_order_acquire)) return;
  // Taking the load out of the bank makes this happen once. The local owner then joins the thread
  // on return, which is quick because setting done was its last step.
  auto loading = std::move(b.loading);
  b.loading.reset();
  auto& r = *loading->result;
  if (r.panicked || !r.groups) {
    eng::log::warn("audio: loading sounds panicked");
  } else if (!*r.groups) {
    eng::log::warn("audio: no localized_common_mp sounds: {}", r.groups->error().to_string());
  } else {
    bank::extend_name_map(b.index, std::move(**r.groups));
    eng::log::info("audio: {} sound aliases", b.index.size());
  }
}

void start_sound_bank(eng::World& world) {
  const auto* loaded = world.try_resource<const content::Content>();
  if (!loaded) return;  // the map load failed
  const content::TeamFactions factions = content::team_factions(*loaded);
  auto cmd = world.commands();
  cmd.insert_resource(factions);
  cmd.insert_resource(make_sound_bank(*loaded));
}

// ---- playing requests ----------------------------------------------------------

namespace {
struct Work {
  SfxRequest request;
  std::uint8_t depth = 0;
};

// Splits the list in one pass and keeps the order of both parts. A sound due exactly now is taken:
// at 10.0, one due at 10.0 plays and one due at 10.1 stays.
std::vector<DelayedSfx> take_due(std::vector<DelayedSfx>& delayed, float now) {
  std::vector<DelayedSfx> due, rest;
  for (auto& d : delayed) (d.due <= now ? due : rest).push_back(std::move(d));
  delayed = std::move(rest);
  return due;
}
}  // namespace

// Turns this frame's requests and the delayed ones now due into player entities. A request that
// cannot be played is skipped without affecting the others.
void play_sound_requests(eng::World& world) {
  auto* bank_ptr = world.try_resource_mut<bank::SoundBank>();
  auto& sfx = world.resource_mut<Sfx>();
  if (!bank_ptr) {
    // Requests made while there is no bank are dropped, so they do not all sound at once when one
    // arrives. Delayed ones stay queued.
    sfx.requests.clear();
    return;
  }
  bank::SoundBank& b = *bank_ptr;
  collect_sound_load(b);
  float now = world.resource<const eng::Time>().elapsed_secs();
  auto due = take_due(sfx.delayed, now);
  eng::GlobalTransform listener{};
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<eng::audio::SpatialListener>{})) {
    listener = gt;
    break;
  }
  // A duck of 0.6 leaves 0.4 of the level. The cap of 0.95 keeps at least 0.05, and NaN counts as
  // no ducking.
  float duck = 1.0f - (std::isnan(sfx.duck) ? 0.0f : std::clamp(sfx.duck, 0.0f, 0.95f));
  std::vector<Work> work;
  for (auto& r : sfx.requests) work.push_back({std::move(r), 0});
  for (auto& d : due) work.push_back({std::move(d.request), 0});
  sfx.requests.clear();
  float headroom = tune::get(audio::tunable::kAudioHeadroom);
  const Mixer mixer = world.resource<Mixer>();
  const bool silent = mixer.silent;
  auto& assets = world.resource_mut<eng::Assets<eng::audio::AudioSource>>();
  base::ChaCha12Rng& rng =
      world.local<state::CosmeticRandom>().at(world.try_resource<state::MatchRandom>(), kVariationSalt);
  auto* spatial_assets = world.try_resource_mut<eng::Assets<spatial::SpatialSound>>();
  auto cmd = world.commands();

  while (!work.empty()) {
    // Moved out of the vector because a secondary alias pushed below may reallocate it, while r
    // must stay valid. Taking from the back also plays a secondary right after the sound that
    // named it.
    Work w = std::move(work.back());
    work.pop_back();
    const SfxRequest& r = w.request;
    auto it = b.index.find(bank::lower_ascii(r.name));
    if (it == b.index.end()) {
      eng::log::debug("audio: no alias {}", r.name);
      continue;
    }
    const bank::SoundAlias* picked = bank::sound_alias_pick_variant(*it->second, rng);
    if (!picked) continue;
    const bank::SoundAlias& v = *picked;
    const bool looping = v.looping || r.loop;
    std::optional<glm::vec3> entity_at;
    if (r.entity) {
      // A sound for an entity that has died or has no place is dropped, even if the request also
      // gives a position.
      const auto* gt = world.is_alive(*r.entity) ? world.get<const eng::GlobalTransform>(*r.entity) : nullptr;
      if (!gt) continue;
      entity_at = gt->translation();
    }
    // Flat sounds use the listener and full distance gain; others are heard from the ear nearest
    // to their point.
    bool flat = (!r.entity && !r.position) || r.flat || v.flat;
    glm::vec3 point = entity_at ? *entity_at : r.position ? *r.position : listener.translation();
    eng::GlobalTransform ear = flat ? listener : spatial::nearest_ear(world, point);
    float dist_m = glm::distance(ear.translation(), point);
    float d = dist_m / kInch;
    float wgain = flat ? 1.0f : spatial::distance_gain(v, d);
    // Sounds too faint to hear are dropped before their data is loaded. A loop on an entity is
    // kept, since the entity may come closer while it plays.
    if (!flat && wgain <= 0.001f && !(looping && r.entity)) continue;
    bank::CacheEntry playable = bank::sound_bank_load_alias(b.cache, v.source, b.archives.get(), assets);
    if (!playable) continue;
    float volume = draw(rng, v.vol_min, v.vol_max) * r.volume;
    float pitch = draw(rng, v.pitch_min, v.pitch_max) * r.pitch;
    // NaN becomes normal speed, and other values stay within a quarter and four times of it.
    pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.25f, 4.0f);
    // Distance gain is left out of the level, because positioned sounds get it through their ear
    // parameters instead.
    float level = volume * category_gain(mixer, sound_category_of(r.name), headroom) * duck;
    eng::log::debug("audio: {} vol {:.2f}{} at {:.1f} m{}", r.name, wgain * level, flat ? "" : " 3d", dist_m,
                    r.entity ? " (on entity)" : "");
    // On an entity the sound becomes a child at the parent's origin, so it moves along; otherwise
    // it is placed at the point itself.
    eng::Transform tf = eng::Transform::from_translation(r.entity ? glm::vec3(0.0f) : point);
    float start_volume = silent ? 0.0f : level;
    std::optional<eng::Entity> spawned;
    if (flat) {
      eng::audio::PlaybackSettings ps = looping ? eng::audio::PlaybackSettings::loop() : eng::audio::PlaybackSettings::despawn();
      ps.volume = start_volume;
      ps.speed = pitch;
      spawned = cmd.spawn(eng::audio::AudioPlayer<>{*playable}, ps, tf, FlatSound{}).id();
    } else {
      const auto* asset = assets.get(*playable);
      if (!asset || !spatial_assets) continue;
      // The sound asset and the Emitter receive the same parameters object, so a change made
      // through the Emitter reaches the sound that is playing.
      auto params = std::make_shared<spatial::EarParams>();
      // Turns the offset into the ear's own axes. For an unrotated ear at (1,0,0), a point at
      // (3,0,0) becomes (2,0,0).
      glm::vec3 p = glm::inverse(glm::mat3(ear.matrix)) * (point - ear.translation());
      params->set(spatial::ear_params(p, d, wgain, 1.0f, 0.0f, silent));
      auto handle = spatial_assets->add(spatial::SpatialSound{asset->bytes, params, looping});
      // A positioned loop is played "once" because the SpatialSound has been given the looping
      // flag and repeats by itself.
      eng::audio::PlaybackSettings ps = looping ? eng::audio::PlaybackSettings::once() : eng::audio::PlaybackSettings::despawn();
      ps.volume = start_volume;
      ps.speed = pitch;
      spawned = cmd.spawn(eng::audio::AudioPlayer<spatial::SpatialSound>{handle}, ps, tf,
                          spatial::Emitter{r.name, v, params, 1.0f, 0.0f, false})
                    .id();
    }
    if (r.entity) cmd.insert(*spawned, eng::ChildOf{*r.entity});
    // In a silent run a one-shot sound also gets a time limit: started at 10 s, it is removed by
    // despawn_expired_sounds from 13 s on.
    if (silent && !looping) cmd.insert(*spawned, SilentUntil{now + 3.0f});
    if (v.master) cmd.insert(*spawned, Master{});
    // The level at the start is kept, because update_ducking computes each new volume from it and
    // not from the last one.
    if (v.slave_percentage) cmd.insert(*spawned, Slave{level, *v.slave_percentage});
    // Depth runs from 0 to 2, so one request starts at most three sounds even when aliases name
    // each other in a circle. The copy keeps the request's place, volume and pitch.
    if (v.secondary && w.depth <= 1) {
      SfxRequest next = r;
      next.name = *v.secondary;
      work.push_back({std::move(next), std::uint8_t(w.depth + 1)});
    }
  }
}

void update_ducking(eng::World& world) {
  float dt = world.resource<const eng::Time>().delta_secs();
  bool master = world.query<>(eng::With<Master>{}).count() > 0;
  float old = world.resource<const Ducking>().value;
  // The value moves by 2 per second, so a full fade takes half a second; with dt 0.1 it goes from
  // 0 to 0.2.
  float v = std::clamp(old + (master ? 2.0f : -2.0f) * dt, 0.0f, 1.0f);
  // Stops only at rest on 0. At 1 the work goes on, so slaves that start while a master plays are
  // lowered too, and the frame that reaches 0 still restores the volumes.
  if (v == old && v == 0.0f) return;
  world.resource_mut<Ducking>().value = v;
  float silent = output_silent(world) ? 0.0f : 1.0f;
  // With volume 0.8 and percentage 0.25, a value of 0.5 gives 0.5 and a value of 1 gives 0.2.
  for (auto [e, slave, sink] : world.query<Slave, eng::Mut<eng::audio::AudioSink>>())
    sink.volume = slave.volume * (1.0f - (1.0f - slave.percentage) * v) * silent;
}

// Adds only what a main camera lacks, so it can run every frame and also serves a camera made
// later.
void attach_listener_parts(eng::World& world) {
  auto cmd = world.commands();
  for (auto [e, listener, ear] :
       world.query<const eng::audio::SpatialListener*, const Ear*>(eng::With<player::MainCamera>{})) {
    if (!listener) cmd.insert(e, eng::audio::SpatialListener{{-0.125f, 0.0f, 0.0f}, {0.125f, 0.0f, 0.0f}});
    if (!ear) cmd.insert(e, Ear{});
  }
}

void despawn_expired_sounds(eng::World& world) {
  float now = world.resource<const eng::Time>().elapsed_secs();
  auto cmd = world.commands();
  for (auto [e, until] : world.query<const SilentUntil>())
    if (until.time <= now) cmd.despawn(e);
}

void SfxPlugin::build(eng::App& app) { app.init_resource<Sfx>(); }

void AudioPlugin::build(eng::App& app) {
  // An explicit choice on the plugin wins over the one taken from the program's environment.
  bool quiet = silent.value_or(dev::program_env_vars());
  if (quiet) {
    state::quiet_test_run().store(true);  // the tuning file is not reloaded either
    eng::audio::AudioPlugin engine_audio;
    engine_audio.device = eng::audio::AudioPlugin::Device::Silent;
    app.add_plugin(engine_audio);
  } else {
    app.add_plugin<eng::audio::AudioPlugin>();
  }
  // The engine's sounds start and follow their places after the physics has
  // stepped the bodies they may sit on.
  app.configure_sets(eng::PostUpdate, {eng::audio::AudioSystems::Start})
      .after(eng::physics::PhysicsSet::MaintainTree);
  // play_sound_requests uses Mixer and Sfx without checking for them, so both are set up here.
  app.insert_resource(Mixer{.silent = quiet});
  // The plugin may have been added already by an app that needs the request queue.
  if (!app.has_plugin<SfxPlugin>()) app.add_plugin<SfxPlugin>();
  app.init_resource<Ducking>();
  spatial::register_spatial(app);
  // Must come after the world is loaded, since start_sound_bank reads the Content and makes no
  // bank without it.
  app.add_systems(eng::OnEnter(GameState::InGame), start_sound_bank)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .reads<content::Content>()
      .writes<audio::bank::SoundBank, content::TeamFactions>()
      .in_set(audio::AudioOrder::StartSoundBank);
  app.add_systems(eng::Update, {attach_listener_parts, despawn_expired_sounds})
      .chain()
      .in_set(state::Step::Draw)
      .reads<audio::SilentUntil, eng::Time>()
      .writes<audio::Ear, eng::audio::SpatialListener>();
  // The frame's requests start after the playing sounds' places and levels
  // are updated.
  app.add_systems(eng::PostUpdate, {play_sound_requests, update_ducking})
      .chain()
      .after(spatial::SpatialOrder::UpdateSpatialSounds)
      .after(eng::TransformSystems::Propagate)
      .before(eng::audio::AudioSystems::Start)
      .in_set(state::Step::Follow)
      .reads<audio::Ducking, audio::Mixer, eng::Time, state::MatchRandom>()
      .writes<audio::FlatSound, audio::Sfx, audio::bank::SoundBank, audio::spatial::Emitter, eng::Assets<audio::spatial::SpatialSound>, eng::Assets<eng::audio::AudioSource>, eng::ChildOf>()
      .writes<audio::SilentUntil>()
          .inserts<eng::Children, eng::GlobalTransform, eng::Transform, eng::audio::AudioPlayer<>, eng::audio::AudioPlayer<audio::spatial::SpatialSound>, eng::audio::PlaybackSettings>();
}

}  // namespace audio
