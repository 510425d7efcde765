/*
 * Turns wanted alias names into sound bank groups in two passes. The first pass indexes the alias
 * lists, falloff curves and loaded sounds of all given zones; the second works through a queue of
 * names, converting each list's variants and queueing the secondaries they name. Indexing has to
 * finish first, since a variant may refer to a sound or curve that a later zone defines. The index
 * also carries the WAV cache that successive conversions share.
 */
#include "game/audio/sorrel_sounds.hpp"

#include <deque>

#include "engine/core/log.hpp"

namespace audio::bank {

namespace {

// Commas go before dollar signs, so ",$gun" and "$gun" both become "gun".
std::string curve_key(std::string_view name) {
  while (name.starts_with(',')) name.remove_prefix(1);
  while (name.starts_with('$')) name.remove_prefix(1);
  return lower_ascii(name);
}

}  // namespace

std::optional<SoundAlias> sound_alias_from_sorrel(const tosvik::SoundAlias& alias, std::string_view alias_name,
                                                  SorrelSoundIndex& index) {
  const auto* loaded = std::get_if<tosvik::LoadedSource>(&alias.source);
  if (!loaded) return std::nullopt;
  const tosvik::LoadedSoundInfo* info = loaded->info ? &*loaded->info : nullptr;
  // A variant without sample info of its own is looked up by name among the loaded sounds of all
  // indexed zones.
  if (!info) {
    auto it = index.loaded.find(lower_ascii(loaded->name));
    if (it == index.loaded.end()) return std::nullopt;
    info = &it->second;
  }
  const void* key = info->data.get();
  auto cached = index.wav.find(key);
  if (cached == index.wav.end()) {
    std::optional<Bytes> bytes;
    if (auto wav = tosvik::loaded_sound_to_wav(*info))
      bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*wav));
    else
      eng::log::warn("audio: Sorrel sound {}: {}", alias_name, wav.error().message());
    // A failed conversion is stored too, as an empty optional, so variants sharing that buffer do
    // not convert or warn again.
    cached = index.wav.emplace(key, std::move(bytes)).first;
  }
  if (!cached->second) return std::nullopt;

  SoundAlias out;
  out.source = source::Wav{*cached->second};
  if (alias.secondary_alias_name) out.secondary = sorrel_alias_key(*alias.secondary_alias_name);
  // An unknown curve leaves falloff empty, which distance_gain treats as a straight fade.
  if (alias.falloff_curve)
    if (auto it = index.curves.find(curve_key(*alias.falloff_curve)); it != index.curves.end()) out.falloff = it->second;
  out.vol_min = alias.vol_min, out.vol_max = alias.vol_max;
  out.pitch_min = alias.pitch_min, out.pitch_max = alias.pitch_max;
  out.dist_min = alias.dist_min, out.dist_max = alias.dist_max;
  out.probability = alias.probability;
  out.looping = alias.looping;
  out.flat = !alias.is_3d;
  out.master = false;
  return out;
}

base::Result<SoundAliasGroups> sorrel_weapon_sounds(const std::vector<const tosvik::TosvikZone*>& zones,
                                                    const std::vector<tosvik::SoundChannel>* channels,
                                                    const std::set<std::string>& wanted) {
  std::vector<std::vector<tosvik::AliasList>> per_zone;
  per_zone.reserve(zones.size());
  SorrelSoundIndex index;
  for (const tosvik::TosvikZone* zone : zones) {
    per_zone.push_back(tosvik::tosvik_collect_sound_aliases(*zone, channels));
    // The index points into per_zone, which must therefore outlive it unchanged. try_emplace keeps
    // the first zone's entry when names repeat.
    for (const tosvik::AliasList& list : per_zone.back()) index.lists.try_emplace(lower_ascii(list.name), &list);
    for (auto& [name, curve] : tosvik::tosvik_sound_curves(*zone)) {
      std::vector<Knot> knots;
      for (auto [x, y] : curve.knots) knots.push_back({x, y});
      index.curves.try_emplace(curve_key(name), std::move(knots));
    }
    // A leading comma marks a reference to a sound defined elsewhere; indexing it could block the
    // real definition.
    for (const tosvik::TosvikAsset& a : zone->assets)
      if (a.type == tosvik::kSorrelLoadedSoundType && !a.name.starts_with(','))
        if (auto info = tosvik::loaded_sound_info(a.value)) index.loaded.try_emplace(lower_ascii(a.name), std::move(*info));
  }

  SoundAliasGroups out;
  std::deque<std::string> work(wanted.begin(), wanted.end());
  std::set<std::string> done;
  while (!work.empty()) {
    std::string name = lower_ascii(work.front());
    work.pop_front();
    auto list = index.lists.find(name);
    // Marking names as done ends cycles, such as a fire sound and its tail naming each other.
    if (list == index.lists.end() || !done.insert(name).second) continue;
    SoundAliasGroup group{sorrel_alias_key(name), {}};
    for (const tosvik::SoundAlias& alias : list->second->variants) {
      if (alias.secondary_alias_name) work.push_back(lower_ascii(*alias.secondary_alias_name));
      if (std::optional<SoundAlias> v = sound_alias_from_sorrel(alias, name, index)) group.variants.push_back(std::move(*v));
    }
    // The group is kept even when none of its variants could be converted.
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace audio::bank
