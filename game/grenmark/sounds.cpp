/*
 * Works out which sound aliases the catalogued guns need and builds playable groups for them from
 * the Grenmark sound zone. Names are gathered from the weapon files in GrenmarkTables, then looked
 * up in the loaded bank. Names, files or variants that lead nowhere are skipped, while a sound
 * zone that fails to load is returned as an error.
 */
#include "game/grenmark/sounds.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace grenmark {
namespace {
// Holds the same keys as the sounds list of kTable in weapon_record.cpp. A key added only there
// would have its sound left out of the groups built here.
constexpr std::string_view kSoundKeys[] = {
    "fireSound",          "fireSoundPlayer", "fireLastSound",       "fireLastSoundPlayer",
    "emptyFireSound",     "emptyFireSoundPlayer", "reloadSound",    "raiseSoundPlayer",
    "putawaySoundPlayer", "pullbackSound",   "pullbackSoundPlayer", "rechamberSound"};
}  // namespace

std::set<std::string> grenmark_wanted_sound_names(const GrenmarkTables& tables) {
  std::set<std::string> wanted;
  auto add = [&](std::string_view file) {
    auto it = tables.weapon_files.find(base::to_ascii_lower(file));
    if (it == tables.weapon_files.end()) return;
    for (std::string_view key : kSoundKeys)
      wanted.insert(std::string(base::trim_unicode(drelk::weapon_file_value(it->second, key))));
  };
  for (const GrenmarkGun& g : tables.guns) {
    // A gun "ak47" with attachment "x" asks for "ak47_mp" and "ak47_x_mp".
    add(g.reference_name + "_mp");
    for (const std::string& a : g.attachments) add(g.reference_name + "_" + a + "_mp");
  }
  // Blank values all trim to the same empty string, which the set holds once, so one erase removes
  // them.
  wanted.erase(std::string());
  return wanted;
}

audio::bank::SoundAliasGroups grenmark_sound_groups(std::shared_ptr<const audio::bank::GrenmarkBank> bank,
                                                    const std::set<std::string>& wanted) {
  using namespace audio::bank;
  SoundAliasGroups out;
  for (const std::string& name : wanted) {
    // The lookup uses the weapon file's own spelling; only the group's name is lower-cased.
    const auto* variants = peskar::peskar_find_sound_alias(bank->set, name);
    if (!variants) continue;
    SoundAliasGroup group;
    group.name = lower_ascii(name);
    for (const peskar::GrenmarkAliasVariant& v : *variants) {
      if (!v.sound_entry) continue;
      SoundAlias a;
      a.source = source::GrenmarkEntry{bank, *v.sound_entry};
      if (v.secondaryname) a.secondary = lower_ascii(*v.secondaryname);
      a.vol_min = v.volMin, a.vol_max = v.volMax;
      a.pitch_min = v.pitchMin, a.pitch_max = v.pitchMax;
      a.dist_min = v.distMin, a.dist_max = v.distMax;
      a.probability = v.probability;
      group.variants.push_back(std::move(a));
    }
    // A group whose variants all lack a sound entry is dropped, so no empty group is returned.
    if (!group.variants.empty()) out.push_back(std::move(group));
  }
  return out;
}

base::Result<audio::bank::SoundAliasGroups> grenmark_gun_sounds(const GrenmarkTables& tables) {
  auto set = peskar::peskar_load_sound_zone(tables.install_dir);
  if (!set) return base::fail(std::move(set).error());
  auto bank = std::make_shared<const audio::bank::GrenmarkBank>(audio::bank::GrenmarkBank{std::move(*set)});
  return grenmark_sound_groups(std::move(bank), grenmark_wanted_sound_names(tables));
}

}  // namespace grenmark
