/*
 * Turns a class's gun into one shared, read-only WeaponStats record. class_weapon_stats splits the
 * spec, lets the name's prefix choose the source (one of three optional games' tables, or else the
 * zones), fills missing sounds from a counterpart gun, and then applies the variant and finally
 * the perks. Attachments are merged by comparing each one's full record with the plain weapon's
 * and taking over what differs. Finished records stay in a process-wide cache whose lock is not
 * held while a record is being built.
 */
#include "game/loadout/stats.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/ascii.hpp"
#include "base/built_once.hpp"
#include "drelk/zone/zone.hpp"
#include "game/dev/list_filters.hpp"
#include "game/content/content.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/weapon_record.hpp"
#include "game/loadout/variants.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/weapon_record.hpp"
#include "game/sorrel/tables.hpp"
#include "game/sorrel/weapon_record.hpp"
#include "game/weapons/record.hpp"

namespace loadout {
namespace {

using weapons::WeaponStats;

// The records made since start or since the last forget, by cache key:
// made empty once, then filled under its own lock.
struct Cache {
  std::mutex lock;
  std::unordered_map<std::string, weapons::WeaponRef> records;
};
// The pointer gives the Cache a fixed home, since its mutex makes it impossible to move.
base::BuiltOnce<std::unique_ptr<Cache>>& cache_once() {
  static base::BuiltOnce<std::unique_ptr<Cache>> once;
  return once;
}
Cache& cache() {
  return *cache_once().get([] { return std::make_unique<Cache>(); });
}

// Returns a separate record by value, so callers can merge into it or overwrite its fields.
std::optional<WeaponStats> read_base_def(std::span<const drelk::Zone> zones, std::string_view name) {
  const auto found = weapons::find_weapon_def(zones, name);
  if (!found) return std::nullopt;
  return weapons::weapon_stats_from_def(*found->zone, *found->def);
}

// Floats compare by value; a NaN on either side counts as different.
bool same(float a, float b) { return a == b; }
template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}
template <std::size_t N>
bool same(const std::array<float, N>& a, const std::array<float, N>& b) {
  for (std::size_t i = 0; i < N; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
// Two absent overlays are equal, and an absent one differs from any present one. Otherwise only
// material, width and height are compared.
bool same(const std::optional<weapons::AdsOverlay>& a, const std::optional<weapons::AdsOverlay>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->material == b->material && same(a->width, b->width) && same(a->height, b->height));
}

// A group of fields compared and copied as a whole.
template <class... Ms>
void merge_group(WeaponStats& cur, const WeaponStats& base, const WeaponStats& att, Ms WeaponStats::*... members) {
  // The test is base against attachment, never against cur. A single difference brings over the
  // whole group, even members equal in both, and so replaces what an earlier attachment set in
  // them.
  const bool differs = (!same(base.*members, att.*members) || ...);
  if (differs) ((cur.*members = att.*members), ...);
}
// An attachment that leaves a field at the base value does not undo an earlier one. With base
// damage 40, a first attachment at 30 and a second at 40, the result stays 30.
template <class M>
void merge_one(WeaponStats& cur, const WeaponStats& base, const WeaponStats& att, M WeaponStats::*member) {
  if (!same(base.*member, att.*member)) cur.*member = att.*member;
}

bool has_prefix(std::string_view name, std::string_view prefix) { return name.starts_with(prefix); }

// "ak47" with "reflex" becomes "ak47_reflex_mp", and without attachments "ak47_mp". Attachments
// appear in the order given.
std::string built_name(std::string_view name, std::span<const std::string> attachments) {
  std::string out = std::string(name) + "_";
  for (const std::string& a : attachments) out += a + "_";
  return out + "mp";
}

std::optional<WeaponStats> counterpart_record(std::span<const drelk::Zone> zones, std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  return read_base_def(zones, *name);
}

// The position in each of these lists is the source game's gun class number, so entries must not
// be reordered. Class 0 is ak47_mp here but m40a3_mp in the next list.
constexpr std::string_view kGrenmarkCounterparts[] = {"ak47_mp", "mp5_mp", "rpd_mp", "m40a3_mp", "winchester1200_mp",
                                                      "colt45_mp"};
constexpr std::string_view kOstvaldCounterparts[] = {"m40a3_mp", "m14_mp", "mp5_mp", "winchester1200_mp", "rpd_mp",
                                                     "colt45_mp"};
// The last name is repeated on purpose of the index: classes 5 and 6 both map to beretta_mp.
constexpr std::string_view kSorrelCounterparts[] = {"m4_mp", "mp5_mp", "saw_mp", "m40a3_mp", "winchester1200_mp",
                                                    "beretta_mp", "beretta_mp"};

}  // namespace

// Text without a colon is all name, because substr up to npos takes everything; "ak47" and "ak47:"
// therefore give the same name.
SplitSpec split_weapon_spec(std::string_view spec) {
  SplitSpec out;
  const auto colon = spec.find(':');
  out.name = std::string(spec.substr(0, colon));
  if (colon == std::string_view::npos) return out;
  for (std::string_view piece : dev::split_attachment_list(spec.substr(colon + 1))) out.attachments.emplace_back(piece);
  return out;
}

// Spec "ak47:" with no extra and two perks gives "ak47: - specialty_rof specialty_armorvest".
// Perks go in as listed, so the same perks in another order make a separate entry.
std::string weapon_stats_key(const ClassGun& gun, std::span<const std::string> perks) {
  std::string key = gun.spec + " " + gun.extra.value_or("-") + " ";
  for (std::size_t i = 0; i < perks.size(); ++i) {
    if (i) key += ' ';
    key += perks[i];
  }
  return key;
}

std::size_t weapon_stats_cache_size() {
  Cache& c = cache();
  std::lock_guard lock(c.lock);
  return c.records.size();
}

// Records already handed out live on through their shared pointers; only later requests build
// anew.
void forget_weapon_records() { cache_once().forget(); }

// A null record leaves the clip and reserve at their defaults. Otherwise the clip is full, and the
// reserve is the maximum with extra ammo or the starting amount without it.
weapons::WeaponState weapon_slot_from_stats(weapons::WeaponRef stats, bool extra_ammo) {
  weapons::WeaponState s;
  if (stats) {
    s.clip = stats->clip_size;
    if (extra_ammo) s.reserve = stats->max_ammo;
    else {
      // A start_ammo of 0 means three clips: a clip of 30 gives 90, or 60 if max_ammo is 60. The
      // product is taken in 64 bits so it cannot wrap before it is capped.
      const std::uint64_t start =
          stats->start_ammo == 0 ? 3ull * stats->clip_size : static_cast<std::uint64_t>(stats->start_ammo);
      s.reserve = static_cast<std::uint32_t>(std::min<std::uint64_t>(stats->max_ammo, start));
    }
  }
  // Moved last, because the lines above still read through it.
  s.stats = std::move(stats);
  return s;
}

// `base` must be the plain weapon's record, untouched by earlier merges, while `cur` collects the
// results. `att` is a complete weapon record, not a list of changes.
void weapon_stats_apply_attachment(WeaponStats& cur, const WeaponStats& base, const WeaponStats& att) {
  using W = WeaponStats;
  merge_group(cur, base, att, &W::sounds);
  // The reticle's images and sizes travel together, so a sight never ends up with another one's
  // measurements.
  merge_group(cur, base, att, &W::reticle_side, &W::reticle_center, &W::reticle_side_size, &W::reticle_min_offset,
              &W::reticle_center_size);
  merge_group(cur, base, att, &W::overlay);
  merge_group(cur, base, att, &W::hip_spread_min);
  merge_group(cur, base, att, &W::hip_spread_max);
  merge_group(cur, base, att, &W::hip_view_kick_pitch);
  merge_group(cur, base, att, &W::hip_view_kick_yaw);
  merge_group(cur, base, att, &W::ads_view_kick_pitch);
  merge_group(cur, base, att, &W::ads_view_kick_yaw);
  // A difference in fire_delay alone also brings over the kick, decay, location multiplier and
  // pellet values.
  merge_group(cur, base, att, &W::hip_gun_kick, &W::ads_gun_kick, &W::hip_reduced_kick_bullets,
              &W::hip_reduced_kick_percent, &W::ads_reduced_kick_bullets, &W::ads_reduced_kick_percent,
              &W::hip_view_kick_center_speed, &W::ads_view_kick_center_speed, &W::spread_ducked_decay,
              &W::spread_prone_decay, &W::gun_max_pitch, &W::gun_max_yaw, &W::location_multipliers,
              &W::spread_turn_add, &W::fire_delay, &W::pellets);
  // Absent entries equal each other, so plain list equality is the rule.
  merge_one(cur, base, att, &W::anims);
  merge_one(cur, base, att, &W::kill_icon);
  merge_one(cur, base, att, &W::display_name);
  merge_one(cur, base, att, &W::damage);
  merge_one(cur, base, att, &W::min_damage);
  merge_one(cur, base, att, &W::max_damage_range);
  merge_one(cur, base, att, &W::min_damage_range);
  merge_one(cur, base, att, &W::fire_time);
  merge_one(cur, base, att, &W::fire_type);
  merge_one(cur, base, att, &W::rechamber_time);
  merge_one(cur, base, att, &W::clip_size);
  merge_one(cur, base, att, &W::max_ammo);
  // The braced list needs member pointers of one type, so a field of another type has to get its
  // own line.
  for (auto m : {&W::reload_time, &W::reload_empty_time, &W::reload_start_time, &W::reload_start_add_time,
                 &W::reload_add_time, &W::reload_end_time, &W::ads_in_time, &W::ads_out_time, &W::sprint_in_time,
                 &W::sprint_loop_time, &W::sprint_out_time, &W::drop_time, &W::raise_time, &W::first_raise_time,
                 &W::spread_fire_add, &W::spread_move_add, &W::spread_decay_rate, &W::ads_spread,
                 &W::move_speed_scale, &W::ads_move_speed_scale, &W::ads_zoom_fov, &W::ads_view_bob_mult,
                 &W::ads_bob_factor, &W::hip_idle_amount, &W::hip_idle_speed, &W::ads_idle_amount,
                 &W::ads_idle_speed, &W::idle_crouch_factor, &W::idle_prone_factor})
    merge_one(cur, base, att, m);
  merge_one(cur, base, att, &W::reload_start_add);
  merge_one(cur, base, att, &W::reload_ammo_add);
  merge_one(cur, base, att, &W::impact_type);
  merge_one(cur, base, att, &W::weapon_class);
  merge_one(cur, base, att, &W::kill_icon_ratio);
  merge_one(cur, base, att, &W::ammo_counter_clip);
  merge_one(cur, base, att, &W::segmented_reload);
}

// Multiplies in place, so running it twice on one record would apply the perks twice. Names match
// regardless of case, and a perk listed more than once still counts once.
void apply_weapon_perks(WeaponStats& s, std::span<const std::string> perks) {
  const auto has = [&](std::string_view perk) {
    return std::any_of(perks.begin(), perks.end(), [&](const std::string& p) { return base::iequals(p, perk); });
  };
  // Both ends of the damage range scale alike: 40 becomes 56 and 20 becomes 28.
  if (has("specialty_bulletdamage")) {
    s.damage *= 1.4f;
    s.min_damage *= 1.4f;
  }
  if (has("specialty_fastreload"))
    for (float* v : {&s.reload_time, &s.reload_empty_time, &s.reload_start_time, &s.reload_start_add_time,
                     &s.reload_add_time, &s.reload_end_time})
      *v *= 0.5f;
  // Shorter times mean faster fire: 0.1 seconds between shots becomes 0.075, a third more shots
  // per second.
  if (has("specialty_rof")) {
    s.fire_time *= 0.75f;
    s.rechamber_time *= 0.75f;
  }
  if (has("specialty_bulletaccuracy")) {
    for (float& v : s.hip_spread_min) v *= 0.65f;
    for (float& v : s.hip_spread_max) v *= 0.65f;
  }
}

// None when the zones lack the main record. For "ak47" with "reflex" it reads "ak47_mp" and then
// merges "ak47_reflex_mp".
std::optional<WeaponStats> base_weapon_stats(std::span<const drelk::Zone> zones, std::string_view name,
                                             std::span<const std::string> attachments) {
  // With "gl" in the list the main record is the "_gl_mp" one and no other attachment is merged,
  // though all of them still appear in the name.
  const bool gl = std::find(attachments.begin(), attachments.end(), "gl") != attachments.end();
  auto record = read_base_def(zones, std::string(name) + (gl ? "_gl_mp" : "_mp"));
  if (!record) return std::nullopt;
  if (!gl) {
    // Sights merge last, so their values win.
    std::vector<std::string> order;
    for (const std::string& a : attachments)
      if (a != "acog" && a != "reflex") order.push_back(a);
    for (const std::string& a : attachments)
      if (a == "acog" || a == "reflex") order.push_back(a);
    // A copy from before any merge: *record changes inside the loop, while each comparison needs
    // the plain weapon.
    const WeaponStats base = *record;
    // An attachment with no record of its own is skipped without failing the weapon.
    for (const std::string& a : order)
      if (auto att = read_base_def(zones, std::string(name) + "_" + a + "_mp"))
        weapon_stats_apply_attachment(*record, base, *att);
  }
  record->name = built_name(name, attachments);
  return record;
}

// Only the requested name is lowered, so the map's keys have to be lower case already. The result
// points into the tables and lasts no longer than they do.
const drelk::WeaponFile* grenmark_weapon_def_by_name(const grenmark::GrenmarkTables& t, std::string_view name) {
  auto it = t.weapon_files.find(base::to_ascii_lower(name));
  return it == t.weapon_files.end() ? nullptr : &it->second;
}

// File names are formed from the catalogue entry's reference_name, while the finished record is
// named after the requested name.
std::optional<WeaponStats> grenmark_weapon_stats(const grenmark::GrenmarkTables& t, std::string_view name,
                                                 std::span<const std::string> attachments) {
  const grenmark::GrenmarkGun* entry = grenmark::grenmark_prefixed_catalog_entry(t, name);
  if (!entry) return std::nullopt;
  const auto file = [&](const std::string& def) { return grenmark_weapon_def_by_name(t, def); };
  const drelk::WeaponFile* main = file(entry->reference_name + "_mp");
  if (!main) return std::nullopt;
  WeaponStats record = grenmark::grenmark_weapon_from_file(*main);
  // Decides the merge order: attachments marked "top" go last so that their values win. One
  // without a row in the table counts as not top.
  const auto top = [&](const std::string& a) {
    for (const grenmark::GrenmarkAttachment& row : t.attachments)
      if (row.reference_name == a) return row.cell1 == "top";
    return false;
  };
  std::vector<std::string> order;
  for (const std::string& a : attachments)
    if (!top(a)) order.push_back(a);
  for (const std::string& a : attachments)
    if (top(a)) order.push_back(a);
  const WeaponStats base = record;
  for (const std::string& a : order)
    if (const drelk::WeaponFile* f = file(entry->reference_name + "_" + a + "_mp"))
      weapon_stats_apply_attachment(record, base, grenmark::grenmark_weapon_from_file(*f));
  record.name = built_name(name, attachments);
  // Set after the merges, so the catalogue's name replaces whatever the files brought.
  record.display_name = entry->display_name;
  return record;
}

// For a name starting "ulkor_gl_" the gun behind the launcher is tried first. If there is none,
// the full name is looked up, which covers a gun whose own name begins with "gl_".
const ostvald::OstvaldGun* ostvald_catalog_entry(const ostvald::OstvaldCatalog& catalog, std::string_view name) {
  if (!name.starts_with("ulkor_")) return nullptr;
  std::string_view rest = name.substr(6);
  if (base::istarts_with(rest, "gl_")) {
    const std::string gun = "ulkor_" + std::string(rest.substr(3));
    if (const auto* e = ostvald::ostvald_prefixed_catalog_entry(catalog, gun)) return e;
  }
  return ostvald::ostvald_prefixed_catalog_entry(catalog, name);
}

// On success both entry and file are set, and all pointers lead into the catalogue. Attachments
// without a file are left out of the list.
std::optional<OstvaldResolved> ostvald_resolve_weapon(const ostvald::OstvaldCatalog& catalog, std::string_view name,
                                                      std::span<const std::string> attachments) {
  if (!name.starts_with("ulkor_")) return std::nullopt;
  OstvaldResolved out;
  const std::string_view rest = name.substr(6);
  // A launcher has a file of its own, "gl_" plus the gun's name plus "_mp". Attachments are
  // ignored, and unlike ostvald_catalog_entry there is no second lookup under the full name.
  if (base::istarts_with(rest, "gl_")) {
    out.entry = ostvald::ostvald_prefixed_catalog_entry(catalog, "ulkor_" + std::string(rest.substr(3)));
    if (!out.entry) return std::nullopt;
    out.file = ostvald::ostvald_weapon_def_by_name(catalog, "gl_" + out.entry->name + "_mp");
    if (!out.file) return std::nullopt;
    return out;
  }
  out.entry = ostvald::ostvald_prefixed_catalog_entry(catalog, name);
  if (!out.entry) return std::nullopt;
  out.file = ostvald::ostvald_weapon_def_by_name(catalog, out.entry->name + "_mp");
  if (!out.file) return std::nullopt;
  for (const std::string& a : attachments)
    if (const auto* f = ostvald::ostvald_weapon_def_by_name(catalog, out.entry->name + "_" + a + "_mp"))
      out.attachments.push_back(f);
  return out;
}

// Attachments merge in the order given, with no separate pass for sights.
std::optional<WeaponStats> ostvald_weapon_stats(const ostvald::OstvaldCatalog& catalog, std::string_view name,
                                                std::span<const std::string> attachments) {
  const auto r = ostvald_resolve_weapon(catalog, name, attachments);
  if (!r) return std::nullopt;
  WeaponStats record = ostvald::ostvald_weapon_from_file(*r->file, r->entry->gun_class);
  const WeaponStats base = record;
  for (const ulkor::WeaponFile* f : r->attachments)
    weapon_stats_apply_attachment(record, base, ostvald::ostvald_weapon_from_file(*f, r->entry->gun_class));
  // A result exists only for names starting with "ulkor_", so cutting six characters stays in
  // range.
  const bool launcher = base::istarts_with(name.substr(6), "gl_");
  // The launcher's record merged no attachments, so its name leaves them out too.
  record.name = built_name(name, launcher ? std::span<const std::string>() : attachments);
  record.display_name = r->entry->display_name;
  return record;
}

std::optional<std::string_view> grenmark_counterpart_weapon(const grenmark::GrenmarkTables& t, std::string_view name) {
  const auto* e = grenmark::grenmark_prefixed_catalog_entry(t, name);
  if (!e) return std::nullopt;
  const auto k = static_cast<std::size_t>(e->gun_class);
  // A class number past the end of the list gives no counterpart; a negative one would turn into a
  // huge index and be refused as well.
  return k < std::size(kGrenmarkCounterparts) ? std::optional(kGrenmarkCounterparts[k]) : std::nullopt;
}

std::optional<std::string_view> ostvald_counterpart_weapon(const ostvald::OstvaldCatalog& c, std::string_view name) {
  const auto* e = ostvald_catalog_entry(c, name);
  if (!e) return std::nullopt;
  return e->gun_class < std::size(kOstvaldCounterparts) ? std::optional(kOstvaldCounterparts[e->gun_class])
                                                        : std::nullopt;
}

std::optional<std::string_view> sorrel_counterpart_class(std::uint8_t gun_class) {
  return gun_class < std::size(kSorrelCounterparts) ? std::optional(kSorrelCounterparts[gun_class]) : std::nullopt;
}

// Only empty entries are filled, so sounds the imported weapon or its attachments brought are
// kept.
void fill_counterpart_sounds(WeaponStats& imported, const WeaponStats& counterpart) {
  for (std::size_t k = 0; k < 9; ++k)
    if (imported.sounds[k].empty()) imported.sounds[k] = counterpart.sounds[k];
}

// Null when the gun cannot be resolved. That result is not cached, so a later request tries again,
// for instance once an optional game's tables are there.
weapons::WeaponRef class_weapon_stats(std::span<const drelk::Zone> zones, const ClassGun& gun,
                                      std::span<const std::string> perks) {
  const std::string key = weapon_stats_key(gun, perks);
  Cache& c = cache();
  {
    std::lock_guard lock(c.lock);
    if (auto it = c.records.find(key); it != c.records.end()) return it->second;
  }
  // Built without the cache's lock: the first request of an optional game
  // reads its install, which must not stall every other request.
  const SplitSpec split = split_weapon_spec(gun.spec);
  std::optional<WeaponStats> record;
  std::optional<std::string_view> counterpart;
  if (has_prefix(split.name, "peskar_")) {
    if (const auto* t = grenmark::grenmark_tables()) {
      record = grenmark_weapon_stats(*t, split.name, split.attachments);
      counterpart = grenmark_counterpart_weapon(*t, split.name);
    }
  } else if (has_prefix(split.name, "ulkor_")) {
    if (const auto* c = ostvald::ostvald_catalog()) {
      record = ostvald_weapon_stats(*c, split.name, split.attachments);
      counterpart = ostvald_counterpart_weapon(*c, split.name);
    }
  } else if (has_prefix(split.name, "tosvik_")) {
    // Uses these tables only if they have already been built; until then such a gun resolves to
    // null.
    if (const tosvik::SorrelTables* t = sorrel::sorrel_tables_if_built()) {
      record = sorrel::sorrel_weapon_from_def(*t, split.name, split.attachments);
      // Seven is the length of "tosvik_"; the table lists its guns without the prefix.
      const std::string_view gun = std::string_view(split.name).substr(7);
      for (const tosvik::SorrelGun& g : t->guns)
        if (base::iequals(g.name, gun)) {
          counterpart = sorrel_counterpart_class(static_cast<std::uint8_t>(g.weapon_class));
          break;
        }
    }
  } else {
    record = base_weapon_stats(zones, split.name, split.attachments);
  }
  if (!record) return nullptr;
  // The counterpart is looked up in the zones, whichever game the gun came from. If they lack it,
  // the missing sounds stay empty.
  if (counterpart)
    if (auto c = counterpart_record(zones, counterpart)) fill_counterpart_sounds(*record, *c);
  record->label = gun.label;
  if (gun.extra)
    if (const WeaponVariant* v = weapon_catalog_find(*gun.extra))
      // A variant's bonus belongs to its own weapon only.
      if (base::iequals(v->weapon, split.name)) apply_variant_modifiers(*record, *v);
  // Comes after the variant, so the perks' factors act on the variant's values as well.
  apply_weapon_perks(*record, perks);
  auto made = std::make_shared<const WeaponStats>(std::move(*record));
  std::lock_guard lock(c.lock);
  // Another thread may have stored the same key while this one was building. The stored record
  // wins and this one is dropped, so later callers share a single record.
  if (auto it = c.records.find(key); it != c.records.end()) return it->second;
  // A full cache evicts nothing: the new record is returned but not kept, and it is built again on
  // each request until the cache is forgotten.
  if (c.records.size() < kWeaponStatsCacheLimit) c.records.emplace(key, made);
  return made;
}

// Adding the missing colon lets "ak47" and "ak47:" share one cache entry. No perks or variant
// apply, and without a catalogue the zones are empty, leaving only the optional games as a source.
weapons::WeaponRef weapon_from_spec(const content::Content* catalogue, std::string_view spec) {
  ClassGun gun;
  gun.spec = spec.find(':') == std::string_view::npos ? std::string(spec) + ":" : std::string(spec);
  gun.label = base::to_ascii_upper(gun.spec);
  std::span<const drelk::Zone> zones;
  if (catalogue && catalogue->zones) zones = *catalogue->zones;
  return class_weapon_stats(zones, gun, {});
}

}  // namespace loadout
