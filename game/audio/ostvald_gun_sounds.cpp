/*
 * Collects the sound aliases that Ostvald's guns use and answers them as alias groups. The
 * catalogue's weapon files give the wanted names, the common zone gives the alias lists, and a
 * work queue follows secondary aliases from one list to the next. The result is stored once for
 * the process together with the address of the catalogue it came from, and callers get copies of
 * it.
 */
#include "game/audio/ostvald_gun_sounds.hpp"
#include "base/debug_text.hpp"

#include <chrono>
#include <deque>
#include <unordered_map>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/built_once.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "ulkor/zone/load.hpp"

namespace audio {
namespace {

constexpr std::string_view kSoundKeys[] = {
    "fireSound",       "fireSoundPlayer",      "lastShotSound",       "lastShotSoundPlayer", "emptyFireSound",
    "emptyFireSoundPlayer", "reloadSound",     "raiseSoundPlayer",    "putawaySoundPlayer",  "rechamberSoundPlayer",
    "rechamberSound",  "pullbackSound",        "pullbackSoundPlayer"};

// The groups and the catalogue they were computed for.
struct Cached {
  // Only compared by address to tell whether the groups belong to the caller's catalogue; it is
  // never read through.
  const ostvald::OstvaldCatalog* catalog = nullptr;
  base::Result<audio::bank::SoundAliasGroups> groups;
};
base::BuiltOnce<Cached>& sounds_once() {
  static base::BuiltOnce<Cached> once;
  return once;
}

}  // namespace

audio::bank::SoundAliasGroups ostvald_alias_groups(const std::vector<ulkor::UlkorAliasList>& lists,
                                                   const std::optional<ulkor::SoundDriverGlobals>& globals,
                                                   std::shared_ptr<const drelk::QzdArchiveSet> archives,
                                                   const std::set<std::string>& wanted) {
  using namespace audio::bank;
  // One archive set is shared by all variants that name a file, so the archives stay available as
  // long as such a variant exists.
  auto shared = std::make_shared<const OstvaldArchives>(OstvaldArchives{std::move(archives)});
  // The first list of a name, in zone order, is the one read.
  std::unordered_map<std::string, const ulkor::UlkorAliasList*> by_name;
  // try_emplace leaves an existing entry alone, which is what makes the first list win. The
  // pointers refer into the caller's vector, which does not change during the call.
  for (const ulkor::UlkorAliasList& list : lists) by_name.try_emplace(base::to_ascii_lower(list.name), &list);
  SoundAliasGroups out;
  std::deque<std::string> work(wanted.begin(), wanted.end());
  std::set<std::string> done;
  while (!work.empty()) {
    const std::string name = base::to_ascii_lower(work.front());
    work.pop_front();
    auto found = by_name.find(name);
    // Names without a list are skipped silently. The done set also ends cycles: when weap_fire
    // names weap_tail and weap_tail names weap_fire, the second weap_fire is dropped here.
    if (found == by_name.end() || !done.insert(name).second) continue;
    SoundAliasGroup group;
    group.name = ostvald_alias_key(name);
    for (const ulkor::UlkorSoundAlias& a : found->second->aliases) {
      SoundAlias v;
      // A negative or too large curve index, or no globals, leaves the falloff empty. The sign is
      // checked before the cast, since a negative index would become a huge unsigned number.
      if (globals && a.volume_falloff_curve >= 0 &&
          static_cast<std::uint64_t>(a.volume_falloff_curve) < globals->curves.size())
        for (auto [x, y] : globals->curves[static_cast<std::size_t>(a.volume_falloff_curve)].points)
          v.falloff.push_back({x, y});
      // A secondary alias starts with this one, so its list is read too.
      if (a.secondary_alias) {
        // The record carries the prefixed key used by the finished groups, while the queue takes
        // the plain lower-cased name, because by_name is keyed without the prefix.
        v.secondary = ostvald_alias_key(*a.secondary_alias);
        work.push_back(base::to_ascii_lower(*a.secondary_alias));
      }
      // Sound data held by the alias itself is preferred; otherwise the variant keeps the file
      // name and the archives to find it in.
      if (a.data)
        v.source = source::OstvaldBytes{a.data};
      else
        v.source = source::OstvaldFile{a.source_name, shared};
      v.vol_min = a.vol_min, v.vol_max = a.vol_max;
      v.pitch_min = a.pitch_min, v.pitch_max = a.pitch_max;
      v.dist_min = a.dist_min, v.dist_max = a.dist_max;
      v.probability = a.probability;
      v.looping = a.flag0;
      group.variants.push_back(std::move(v));
    }
    out.push_back(std::move(group));
  }
  return out;
}

audio::bank::SoundAliasGroups ostvald_weapon_sounds(const std::vector<const ulkor::UlkorZone*>& zones,
                                                    const std::optional<ulkor::SoundDriverGlobals>& globals,
                                                    std::shared_ptr<const drelk::QzdArchiveSet> archives,
                                                    const std::set<std::string>& wanted) {
  std::vector<ulkor::UlkorAliasList> lists;
  // Lists are joined in the order of the zones, so when two zones hold the same name, the earlier
  // zone's list is used.
  for (const ulkor::UlkorZone* zone : zones)
    for (ulkor::UlkorAliasList& list : ulkor::ulkor_sound_aliases(*zone)) lists.push_back(std::move(list));
  return ostvald_alias_groups(lists, globals, std::move(archives), wanted);
}

std::set<std::string> ostvald_wanted_sound_names(const ostvald::OstvaldCatalog& catalog) {
  std::set<std::string> wanted;
  auto add_file = [&](const ulkor::WeaponFile& f) {
    // Empty values all fall together into one empty name, which is erased before the set is
    // returned.
    for (std::string_view key : kSoundKeys)
      wanted.insert(base::to_ascii_lower(base::trim_unicode(ulkor::ulkor_weapon_file_value(f, key))));
    std::string_view map = ulkor::ulkor_weapon_file_value(f, "notetrackSoundMap");
    std::size_t i = 0;
    // Adds each whitespace-separated word of the map without telling sound names from other words.
    // A word that is no alias does no harm, as ostvald_alias_groups skips names without a list.
    while (i < map.size()) {
      while (i < map.size() && base::is_unicode_whitespace(static_cast<unsigned char>(map[i]))) ++i;
      std::size_t j = i;
      while (j < map.size() && !base::is_unicode_whitespace(static_cast<unsigned char>(map[j]))) ++j;
      // The word is empty only when trailing whitespace ran to the end of the map.
      if (j > i) wanted.insert(base::to_ascii_lower(map.substr(i, j - i)));
      i = j;
    }
  };
  for (const ostvald::OstvaldGun& gun : catalog.guns) {
    // A gun "abc" with the attachment "xy" is looked up as "abc_mp" and "abc_xy_mp". A variant
    // without a weapon file adds nothing.
    if (auto it = catalog.weapon_files.find(base::to_ascii_lower(gun.name + "_mp")); it != catalog.weapon_files.end())
      add_file(it->second);
    for (const std::string& a : gun.attachments)
      if (const ulkor::WeaponFile* f = ostvald::ostvald_weapon_def_by_name(catalog, gun.name + "_" + a + "_mp")) add_file(*f);
  }
  wanted.erase(std::string());
  return wanted;
}

namespace {

base::Result<audio::bank::SoundAliasGroups> load_gun_sounds(const ostvald::OstvaldCatalog& catalog) {
  const auto start = std::chrono::steady_clock::now();
  std::optional<ulkor::SoundDriverGlobals> globals;
  {
    // The inner block lets go of this zone before the larger job below begins; only the driver
    // globals are kept. If either zone fails to load, the whole result is an error.
    auto code = ulkor::ulkor_raw_zone(catalog.install_dir, "code_post_gfx_mp");
    if (!code) return base::fail(std::move(code).error());
    globals = ulkor::ulkor_sound_driver_globals(*code);
  }
  auto common = ulkor::ulkor_raw_zone(catalog.install_dir, "common_mp");
  if (!common) return base::fail(std::move(common).error());
  auto groups = ostvald_weapon_sounds({&*common}, globals, catalog.archives, ostvald_wanted_sound_names(catalog));
  eng::log::info_to("tarnwick::ostvald", "ostvald: {} gun sound aliases in {}", groups.size(),
                    base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)));
  return groups;
}

}  // namespace

void forget_ostvald_gun_sounds() { sounds_once().forget(); }

base::Result<audio::bank::SoundAliasGroups> ostvald_gun_sounds(const ostvald::OstvaldCatalog& catalog) {
  // A stored result made for another catalogue is dropped and asked for again, so the loop ends
  // once the stored address matches the caller's.
  while (true) {
    const Cached& cached = sounds_once().get([&] { return Cached{&catalog, load_gun_sounds(catalog)}; });
    if (cached.catalog == &catalog) {
      // The caller may move names and variants out of its groups, so it gets a clone and the
      // stored ones stay whole.
      if (cached.groups) return audio::bank::sound_alias_groups_clone(*cached.groups);
      sounds_once().forget_if(cached);
      return base::fail(cached.groups.error());
    }
    // Made for a catalogue since forgotten: read this one's.
    sounds_once().forget_if(cached);
  }
}

}  // namespace audio
