/*
 * Loads Grenmark's sound zone into one shared, read-only bank and turns its weapon and fly-by
 * aliases into alias groups for the sound bank. Names are picked and sorted first, then each
 * variant with sound data becomes a record. A record holds the shared bank and an entry number,
 * not audio bytes, so it can be decoded later and keeps the bank alive until then.
 */
#include "game/audio/grenmark_sounds.hpp"

#include <algorithm>
#include <vector>

namespace audio {

std::optional<audio::bank::SoundAlias> alias_record_from_grenmark(
    const std::shared_ptr<const audio::bank::GrenmarkBank>& bank, const peskar::GrenmarkAliasVariant& v) {
  using namespace audio::bank;
  if (!v.sound_entry) return std::nullopt;
  SoundAlias a;
  a.source = source::GrenmarkEntry{bank, *v.sound_entry};
  if (v.secondaryname && !v.secondaryname->empty()) a.secondary = lower_ascii(*v.secondaryname);
  a.vol_min = v.volMin, a.vol_max = v.volMax;
  a.pitch_min = v.pitchMin, a.pitch_max = v.pitchMax;
  a.dist_min = v.distMin, a.dist_max = v.distMax;
  a.probability = v.probability;
  a.looping = (v.flags & 1u) != 0;
  // This bit is tested for its absence: flags 0 give a flat sound, flags 2 a positioned one.
  a.flat = (v.flags & 2u) == 0;
  return a;
}

audio::bank::SoundAliasGroups grenmark_sound_groups(std::shared_ptr<const audio::bank::GrenmarkBank> bank) {
  using namespace audio::bank;
  // The weapon ("wpn_") and bullet fly-by ("fly_") aliases, by name so the
  // list does not follow the hash map's order.
  std::vector<const std::string*> names;
  // The pointers refer to the map's own keys, which stay put because the bank is const and held by
  // this function.
  for (const auto& [name, variants] : bank->set.aliases)
    if (name.starts_with("wpn_") || name.starts_with("fly_")) names.push_back(&name);
  std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  SoundAliasGroups out;
  for (const std::string* name : names) {
    // A name whose variants all lack sound data keeps an empty group.
    SoundAliasGroup group;
    group.name = lower_ascii(*name);
    if (const auto* variants = peskar::peskar_find_sound_alias(bank->set, *name))
      for (const peskar::GrenmarkAliasVariant& v : *variants)
        if (auto a = alias_record_from_grenmark(bank, v)) group.variants.push_back(std::move(*a));
    out.push_back(std::move(group));
  }
  return out;
}

base::Result<audio::bank::SoundAliasGroups> grenmark_gun_sounds(const grenmark::GrenmarkTables& tables) {
  auto set = peskar::peskar_load_sound_zone(tables.install_dir);
  if (!set) return base::fail(std::move(set).error());
  auto bank = std::make_shared<const audio::bank::GrenmarkBank>(audio::bank::GrenmarkBank{std::move(*set)});
  return grenmark_sound_groups(std::move(bank));
}

}  // namespace audio
