/*
 * Plays the menus' queued interface sounds and keeps the menu music in step with the menus. An
 * update drains the queue in MenuCore, prepares each name through ui_sound_play and spawns an
 * audio entity for it. It then compares the wanted music by name with the entities carrying
 * MenuMusic, which are left alone, replaced or removed.
 */
#include "game/ui/sound.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "engine/core/state.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/tunables.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/tune/store.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::sound {
namespace {

float headroom() {
  const float h = tune::get(audio::tunable::kAudioHeadroom);
  // NaN is caught first because std::clamp would hand it back unchanged. Other values end up
  // within 0.05 to 1, so 0 becomes 0.05 and 3 becomes 1.
  return std::isnan(h) ? 0.05f : std::clamp(h, 0.05f, 1.0f);
}

// A setting in percent as a factor; an empty or unreadable setting is full level.
float percent(const MenuCore& core, std::string_view name) {
  const std::string v = dvar_get(core, name);
  if (v.empty()) return 1.0f;
  // A setting of 50 gives 0.5 and one of -20 is raised to 0. There is no upper limit, so 150 gives
  // 1.5.
  return std::max(0.0f, expr::text_number(v).value_or(100.0f) / 100.0f);
}

float gain(const MenuCore& core, std::string_view level, const audio::bank::SoundAlias& variant, bool silent) {
  if (silent) return 0.0f;
  return headroom() * percent(core, "snd_volume") * percent(core, level) * variant.vol_max;
}

}  // namespace

float interface_volume(const MenuCore& core, const audio::bank::SoundAlias& variant, bool silent) {
  return gain(core, "snd_ui", variant, silent);
}
float music_volume(const MenuCore& core, const audio::bank::SoundAlias& variant, bool silent) {
  return gain(core, "snd_music", variant, silent);
}

std::optional<PreparedSound> ui_sound_play(const UiContent& content, UiSounds& sounds, std::string_view name,
                                           eng::Assets<eng::audio::AudioSource>& assets, base::ChaCha12Rng& rng) {
  const std::string key = base::to_ascii_lower(name);
  if (auto it = content.sound_aliases.find(key); it != content.sound_aliases.end() && it->second)
    if (const audio::bank::SoundAlias* v = audio::bank::sound_alias_pick_variant(*it->second, rng))
      if (auto playable = audio::bank::sound_bank_load_alias(sounds.cache, v->source, content.archives.get(), assets))
        return PreparedSound{*playable, *v};
  // The insert reports true only for a name not yet in the set, so a missing sound asked for every
  // frame is logged once.
  if (sounds.missing.insert(key).second) spdlog::debug("ui: no sound {}", key);
  return std::nullopt;
}

void ui_sound_update(eng::World& world) {
  if (!ui_records_present(world)) return;
  auto* assets = world.try_resource_mut<eng::Assets<eng::audio::AudioSource>>();
  MenuCore& core = world.resource_mut<MenuCore>();
  // Taken before the assets check, so names queued while there are no assets are dropped instead
  // of piling up. The clear gives the moved-from vector a known empty state.
  std::vector<std::string> queue = std::move(core.sound_queue);
  core.sound_queue.clear();
  if (!assets) return;
  auto& sounds = world.resource_mut<UiSounds>();
  const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
  // The menus' variants: a stream of their own, from the match's source in a match.
  constexpr std::uint64_t kMenuSoundSalt = 0x6d656e75736e6473ull;
  base::ChaCha12Rng& rng =
      world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kMenuSoundSalt);
  const bool silent = audio::output_silent(world);
  for (const std::string& name : queue) {
    auto sound = ui_sound_play(*content, sounds, name, *assets, rng);
    if (!sound) continue;
    eng::audio::PlaybackSettings ps = eng::audio::PlaybackSettings::despawn();
    ps.volume = interface_volume(core, sound->variant, silent);
    world.spawn(eng::audio::AudioPlayer<>{sound->playable}, ps);
  }
  const auto* app_state = world.try_resource<eng::State<GameState>>();
  std::optional<std::string> wanted = core.menu_music;
  if (!app_state || app_state->get() != GameState::Frontend) wanted.reset();
  std::vector<eng::Entity> players;
  for (auto [e, music] : world.query<const MenuMusic>()) {
    // A player with the wanted name ends the update here, so its music runs on without a restart.
    // Others are gathered first and despawned once the query has been walked.
    if (wanted && music.name == *wanted) return;
    players.push_back(e);
  }
  for (eng::Entity e : players) world.despawn(e);
  if (!wanted) return;
  // The old music is already gone by now. If the new one cannot be prepared, no MenuMusic exists
  // and the next update tries again.
  auto sound = ui_sound_play(*content, sounds, *wanted, *assets, rng);
  if (!sound) return;
  spdlog::info("ui: music {}", *wanted);
  eng::audio::PlaybackSettings ps = sound->variant.looping ? eng::audio::PlaybackSettings::loop()
                                                           : eng::audio::PlaybackSettings::once();
  ps.volume = music_volume(core, sound->variant, silent);
  world.spawn(eng::audio::AudioPlayer<>{sound->playable}, ps, MenuMusic{*wanted});
}

}  // namespace ui::sound
