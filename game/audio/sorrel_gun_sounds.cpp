/*
 * Collects the sound alias names used by the offered guns, has the sound bank code build groups
 * for them from three zones, and keeps the outcome in one process-wide holder. The first call of
 * sorrel_gun_sounds runs load_gun_sounds, which asks sorrel_wanted_sound_names what to look for;
 * later calls clone what is stored. Stored groups take no notice of the tables passed later, so
 * forget_sorrel_gun_sounds must run before different tables can take effect.
 */
#include "game/audio/sorrel_gun_sounds.hpp"

#include <chrono>
#include <optional>

#include "base/ascii.hpp"
#include "base/built_once.hpp"
#include "base/debug_text.hpp"
#include "engine/core/log.hpp"
#include "game/audio/sorrel_sounds.hpp"
#include "tosvik/sound/aliases.hpp"

namespace audio {
namespace {

constexpr std::string_view kSoundFields[] = {
    "fireSound",           "fireSoundPlayer",    "fireLastSound",        "fireLastSoundPlayer", "emptyFireSound",
    "emptyFireSoundPlayer", "reloadSound",       "raiseSoundPlayer",     "putawaySoundPlayer",  "rechamberSoundPlayer",
    "rechamberSound",      "pullbackSound",      "pullbackSoundPlayer",  "firstRaiseSoundPlayer"};

// Strips spaces and tabs only, so " Weap_M4_Fire " gives "weap_m4_fire" and an all-blank field
// gives an empty name.
std::string trimmed_lower(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return base::to_ascii_lower(s);
}

base::BuiltOnce<base::Result<audio::bank::SoundAliasGroups>>& sounds_once() {
  static base::BuiltOnce<base::Result<audio::bank::SoundAliasGroups>> once;
  return once;
}

base::Result<audio::bank::SoundAliasGroups> load_gun_sounds(const tosvik::SorrelTables& tables) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<tosvik::TosvikZone> zones;
  for (std::string_view name : {"localized_common_mp", "common_mp", "code_post_gfx_mp"})
    if (auto zone = tosvik::sorrel_load_zone(tables.install, name)) zones.push_back(std::move(*zone));
  std::optional<std::vector<tosvik::SoundChannel>> channels;
  // Zones are tried in load order and the first that yields channels wins; if none does, a null
  // pointer is passed on.
  for (const tosvik::TosvikZone& z : zones)
    if ((channels = tosvik::tosvik_sound_channels(z))) break;
  // Taken only once zones is full, because a later push_back could move the elements and leave
  // these pointers dangling.
  std::vector<const tosvik::TosvikZone*> pointers;
  for (const tosvik::TosvikZone& z : zones) pointers.push_back(&z);
  auto groups = audio::bank::sorrel_weapon_sounds(pointers, channels ? &*channels : nullptr,
                                                  sorrel_wanted_sound_names(tables));
  eng::log::info("sorrel guns: {} gun sound aliases in {}", groups ? groups->size() : 0,
                 base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now() - start)));
  return groups;
}

}  // namespace

std::set<std::string> sorrel_wanted_sound_names(const tosvik::SorrelTables& tables) {
  std::set<std::string> wanted;
  for (const tosvik::SorrelGun& gun : tables.guns) {
    // The underscore keeps gun "m4" from claiming "m40a3_mp", while "m4_mp" and "m4_acog_mp" both
    // match.
    const std::string prefix = base::to_ascii_lower(gun.name) + "_";
    for (const auto& [key, def] : tables.weapon_defs) {
      if (!key.starts_with(prefix)) continue;
      for (std::string_view field : kSoundFields) wanted.insert(trimmed_lower(tosvik::sorrel_weapon_field(def, field)));
      for (const auto& [note, alias] : def.notetrack_sounds) wanted.insert(trimmed_lower(alias));
    }
  }
  // Blank fields all collapse into one empty entry, dropped here in one step.
  wanted.erase(std::string());
  return wanted;
}

void forget_sorrel_gun_sounds() { sounds_once().forget(); }

base::Result<audio::bank::SoundAliasGroups> sorrel_gun_sounds(const tosvik::SorrelTables& tables) {
  const auto& groups = sounds_once().get([&] { return load_gun_sounds(tables); });
  if (!groups) {
    sounds_once().forget_if(groups);
    return base::fail(groups.error());
  }
  return audio::bank::sound_alias_groups_clone(*groups);
}

}  // namespace audio
