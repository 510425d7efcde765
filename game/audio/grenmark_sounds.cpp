#include "game/audio/grenmark_sounds.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace audio {
namespace {
constexpr std::string_view kSoundKeys[] = {
    "fireSound",          "fireSoundPlayer", "fireLastSound",       "fireLastSoundPlayer",
    "emptyFireSound",     "emptyFireSoundPlayer", "reloadSound",    "raiseSoundPlayer",
    "putawaySoundPlayer", "pullbackSound",   "pullbackSoundPlayer", "rechamberSound"};
}  // namespace

std::set<std::string> grenmark_wanted_sound_names(const grenmark::GrenmarkTables& tables) {
  std::set<std::string> wanted;
  auto add = [&](std::string_view file) {
    auto it = tables.weapon_files.find(base::to_ascii_lower(file));
    if (it == tables.weapon_files.end()) return;
    for (std::string_view key : kSoundKeys)
      wanted.insert(std::string(base::trim_unicode(drelk::weapon_file_value(it->second, key))));
  };
  for (const grenmark::GrenmarkGun& g : tables.guns) {
    add(g.reference_name + "_mp");
    for (const std::string& a : g.attachments) add(g.reference_name + "_" + a + "_mp");
  }
  wanted.erase(std::string());
  return wanted;
}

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
  a.flat = (v.flags & 2u) == 0;
  return a;
}

audio::bank::SoundAliasGroups grenmark_sound_groups(std::shared_ptr<const audio::bank::GrenmarkBank> bank,
                                                    const std::set<std::string>& wanted) {
  using namespace audio::bank;
  SoundAliasGroups out;
  for (const std::string& name : wanted) {
    const auto* variants = peskar::peskar_find_sound_alias(bank->set, name);
    if (!variants) continue;
    // A name whose variants all lack sound data keeps an empty group.
    SoundAliasGroup group;
    group.name = lower_ascii(name);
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
  return grenmark_sound_groups(std::move(bank), grenmark_wanted_sound_names(tables));
}

}  // namespace audio
