#pragma once
// The game's sound: requests by alias name onto audio::Sfx, played once a
// frame from the match's sound bank; mixer levels; ducking of slave sounds
// while a master sound plays; the silent test mode.
//
//   world.resource<audio::Sfx>().play("weap_fire", muzzle);
//   sfx.play_after("shell_eject_rifle", std::nullopt, now, 0.45f);
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "base/random.hpp"
#include "game/audio/bank.hpp"

namespace content {
struct Content;
}

namespace audio {

// ---- the mixer -----------------------------------------------------------------

// Resource: the mixer's levels, which follow the applied volumes (the
// settings write them), and whether this app runs without audio output
// (decided when the audio plugin is built; every gain the audio code
// computes is then 0).
struct Mixer {
  bool silent = false;
  float master = 0.9f;
  float effects = 1.0f;
  float music = 1.0f;
  float voice = 1.0f;
  bool operator==(const Mixer&) const = default;
};
// Whether the world's audio is silent (false in a world without the mixer).
bool output_silent(const eng::World& world);

// The master volume system's private state and one step of it: the level to
// write into `master`, if any.
enum class MasterState : std::uint8_t { NotSet, Audible, Muted };
std::optional<float> master_volume_step(MasterState& state, bool mute_unfocused, bool focused, float snd_volume,
                                        bool settings_changed);

// ---- components and resources ------------------------------------------------

struct Ear {};
struct Master {};
struct Slave {
  float volume = 1.0f;
  float percentage = 1.0f;
};
struct SilentUntil {
  float time = 0.0f;
};
struct FlatSound {};

struct Ducking {
  float value = 0.0f;
};

struct SfxRequest {
  std::string name;
  std::optional<glm::vec3> position;
  std::optional<eng::Entity> entity;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool flat = false;
  // Repeats until its player is despawned, whatever its alias says.
  bool loop = false;
};
struct DelayedSfx {
  float due = 0.0f;
  SfxRequest request;
};

struct Sfx {
  // Its writers queue requests (and duck for a moment): the mixer plays what
  // the frame queued, whichever queued first.
  using writes_commute = void;
  std::vector<SfxRequest> requests;
  std::vector<DelayedSfx> delayed;
  float duck = 0.0f;
  void play(std::string_view name, std::optional<glm::vec3> position = std::nullopt) {
    requests.push_back({std::string(name), position, std::nullopt, 1.0f, 1.0f, false});
  }
  void play_after(std::string_view name, std::optional<glm::vec3> position, float now, float delay) {
    delayed.push_back({now + delay, {std::string(name), position, std::nullopt, 1.0f, 1.0f, false}});
  }
  // An unpositioned sound at `volume`, starting at clock time `at`.
  void play_at(std::string_view name, float at, float volume) {
    delayed.push_back({at, {std::string(name), std::nullopt, std::nullopt, volume, 1.0f, false}});
  }
};

enum class SoundCategory : std::uint8_t { Effects, Music, Voice };
SoundCategory sound_category_of(std::string_view name);
// clamp(headroom, 0.05, 1) × (0 when silent) × master × the category's level.
float category_gain(const Mixer& mixer, SoundCategory category, float headroom);

// A new bank from the aliases of the loaded content's zones (the first zone
// that names an alias list wins) over its archives, with the background load
// of the localized sounds started.
bank::SoundBank make_sound_bank(const content::Content& content, bool load_in_background = true);
// Appends an optional game's groups to the background load's, or warns
// "audio: no <game> sounds: " with the error and appends nothing.
void append_optional_sounds(bank::SoundAliasGroups& groups, std::string_view game,
                            base::Result<bank::SoundAliasGroups> found);
// Merges a finished background load into the bank (never waits).
void collect_sound_load(bank::SoundBank& bank);

// On entering a match, after the map load: the teams' factions and the bank
// from content::Content.
void start_sound_bank(eng::World& world);
void play_sound_requests(eng::World& world);
void update_ducking(eng::World& world);
void attach_listener_parts(eng::World& world);
void despawn_expired_sounds(eng::World& world);

// The sound request queue alone: what a feature that asks for sounds needs
// (eng::needs<Feature, audio::SfxPlugin>), so apps without sound output, the
// tests' among them, see the requests it queued. The audio plugin adds it.
struct SfxPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Adds the SfxPlugin when it is not there yet.
struct AudioPlugin : eng::Plugin {
  // The test switch of the environment (program_env_vars) by default.
  std::optional<bool> silent;
  void build(eng::App& app) override;
};

}  // namespace audio
