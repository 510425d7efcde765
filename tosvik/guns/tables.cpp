/*
 * Builds the gun tables of an install. build_sorrel_tables mounts the archives, reads three zones
 * on threads of their own, joins them, and then passes the rows of each string table to its
 * reader. The row readers work on plain cells, drop rows that fail their checks and touch no
 * shared state. Guns come after the weapon definitions and strings are in place, because their
 * rows are checked against the one and named from the other. Notes gather progress and failures
 * for the caller.
 */
#include "tosvik/guns/tables.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "tosvik/convert/convert.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericStruct;

namespace {

constexpr std::uint32_t kMaterialType = 5;
constexpr std::uint32_t kLocalizeType = 27;
constexpr std::uint32_t kStringTableType = 37;

using Clock = std::chrono::steady_clock;
// The steady clock never runs backwards, so a change of the system time cannot distort the
// duration.
std::string since(Clock::time_point start) {
  return base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start));
}

// A null list is allowed and drops the text.
void note(TablesNotes* notes, bool warning, std::string text) {
  if (notes) notes->push_back({warning, std::move(text)});
}

// Returns a reference, so a missing cell needs an object that outlives the call: the static empty
// string. For a cell that exists, the row must outlive the reference.
const std::string& cell(const std::vector<std::string>& row, std::size_t i) {
  static const std::string empty;
  return i < row.size() ? row[i] : empty;
}

// The match is exact and case-sensitive; other text gives no class, and sorrel_guns_from_rows then
// drops the row.
std::optional<SorrelGunClass> gun_class(std::string_view text) {
  static constexpr std::pair<std::string_view, SorrelGunClass> kClasses[] = {
      {"weapon_assault", SorrelGunClass::Assault},   {"weapon_smg", SorrelGunClass::Smg},
      {"weapon_lmg", SorrelGunClass::Lmg},           {"weapon_sniper", SorrelGunClass::Sniper},
      {"weapon_shotgun", SorrelGunClass::Shotgun},   {"weapon_machine_pistol", SorrelGunClass::MachinePistol},
      {"weapon_pistol", SorrelGunClass::Pistol}};
  for (auto [name, c] : kClasses)
    if (text == name) return c;
  return std::nullopt;
}

// A zone read on a helper thread: its outcome, or that it threw.
template <class T>
struct ThreadOutcome {
  // Once the thread is joined, either this is set or threw is true, so threw has to be tested
  // before the value is used.
  std::optional<T> value;
  bool threw = false;
};

// An exception that left the thread's function would end the process, so it is caught here and
// kept as a flag. The thread writes to out by reference: out, and whatever body captures by
// reference, must live until the join.
template <class T, class F>
std::jthread reader(ThreadOutcome<T>& out, F body) {
  return std::jthread([&out, body = std::move(body)] {
    try {
      out.value.emplace(body());
    } catch (...) {
      out.threw = true;
    }
  });
}

}  // namespace

// The map must be keyed in upper case, as only the key is converted here. On a miss the key comes
// back in its own case: "Foo" stays "Foo".
std::string localized_text(const std::unordered_map<std::string, std::string>& strings, std::string_view key) {
  auto it = strings.find(base::to_ascii_upper(key));
  return it != strings.end() ? it->second : std::string(key);
}

// The bounds check lets end run past the model list. For the models {"m4_view", "", "m4_camo1",
// "m4_camo2"} and the range 1 to 4 the result is {2, 3}.
std::vector<std::uint32_t> gun_camo_slots(const SorrelWeaponDef& def, std::uint32_t first, std::uint32_t end) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t k = first; k < end; ++k)
    if (k < def.gun_models.size() && !def.gun_models[k].empty()) out.push_back(k);
  return out;
}

std::unordered_map<std::string, SorrelWeaponDef> index_weapon_defs(std::vector<SorrelWeaponDef> defs) {
  std::unordered_map<std::string, SorrelWeaponDef> out;
  for (SorrelWeaponDef& d : defs) {
    // The key is taken before the definition is moved from, as its name may be gone afterwards.
    std::string key = base::to_ascii_lower(d.name);
    out.insert_or_assign(std::move(key), std::move(d));
  }
  return out;
}

// The first copy that parses wins. Failures before it are not lost: they go into a warning on
// success, or into the error if no copy parses.
base::Result<TosvikZone> sorrel_load_zone(const std::filesystem::path& install, std::string_view name,
                                          TablesNotes* notes) {
  std::vector<std::string> failures;
  drelk::PathList candidates = drelk::tosvik_zone_paths(install, name);
  for (const std::filesystem::path& path : candidates) {
    // The lambda gives each attempt a return of its own, so a failed step ends this candidate and
    // not the whole search.
    auto read = [&]() -> base::Result<TosvikZone> {
      drelk::ZoneImage image = TW_TRY(drelk::tosvik_load_fastfile(path));
      TosvikZone z = TW_TRY(tosvik_read_zone(image.bytes(), kNoStopType));
      // A zone whose parse stopped midway counts as a failure, so callers never get half of one.
      if (z.error) return base::fail("parsing stopped at " + *z.error);
      return z;
    };
    base::Result<TosvikZone> zone = read();
    if (!zone) {
      failures.push_back(path.string() + ": " + zone.error().message());
      continue;
    }
    if (!failures.empty()) {
      std::string joined;
      for (const std::string& f : failures) joined += (joined.empty() ? "" : "; ") + f;
      note(notes, true, "sorrel guns: " + std::string(name) + " read from " + path.string() + " after: " + joined);
    }
    return zone;
  }
  // No candidate at all gets a message of its own, apart from the one for copies that exist but
  // fail to parse.
  if (candidates.empty())
    return base::fail(std::string(name) + ".ff not found under " + (install / "zone").string());
  std::string joined;
  for (const std::string& f : failures) joined += (joined.empty() ? "" : "; ") + f;
  return base::fail(std::string(name) + ".ff: no copy parses (" + joined + ")");
}

// The cells are stored as one flat list. The first table whose name matches, ignoring case, is cut
// up and returned; later ones of that name are not looked at.
std::vector<std::vector<std::string>> sorrel_string_table(const TosvikZone& zone, std::string_view name) {
  for (const TosvikAsset& a : zone.assets) {
    if (a.type != kStringTableType) continue;
    std::optional<std::string> table_name = drelk::generic_get_string(a.value, "name");
    if (!table_name || !base::iequals(*table_name, name)) continue;
    std::int64_t columns = tosvik_member_int(a.value, "columnCount");
    // A count below 2 gives one cell per row. With a width of 0 the test for a full row would
    // never hold after the first cell, and the whole table would end up in one row.
    const std::size_t width = columns < 2 ? 1 : static_cast<std::size_t>(std::min<std::int64_t>(columns, 1 << 20));
    std::vector<std::vector<std::string>> rows;
    for (const GenericStruct& c : drelk::generic_get_structs(a.value, "values")) {
      // A row is opened only when a cell arrives for it, so no empty row trails the table. With a
      // width of 3, seven cells give rows of 3, 3 and 1; readers must therefore check row lengths.
      if (rows.empty() || rows.back().size() == width) rows.emplace_back();
      // A cell without a string still takes its place as empty text, or the columns after it would
      // shift.
      rows.back().push_back(drelk::generic_get_string(c, "string").value_or(std::string()));
    }
    return rows;
  }
  return {};
}

// Materials are picked by name prefix and stand for their first texture. One with no texture or
// image reference is left out, while one whose image can't be read is kept with the reason as its
// error, so a lookup can tell the two apart.
std::unordered_map<std::string, UiImage> collect_weapon_ui_images(const TosvikZone& zone) {
  static constexpr std::string_view kPrefixes[] = {"weapon_", "ui_camoskin_", "hud_icon_",
                                                   "scope_overlay", "killicon", "reticle_"};
  std::unordered_map<std::string, UiImage> out;
  for (const TosvikAsset& a : zone.assets) {
    if (a.type != kMaterialType || a.name.size() <= 6 || a.name.starts_with(',')) continue;
    // Each prefix is tested whole, so a 7-character name passes only
    // "weapon_", an 8-character one only "killicon" or "reticle_".
    if (std::ranges::none_of(kPrefixes, [&](std::string_view p) { return a.name.starts_with(p); })) continue;
    std::span<const GenericStruct> textures = drelk::generic_get_structs(a.value, "textureTable");
    if (textures.empty()) continue;
    const GenericStruct* u = drelk::generic_get_struct(textures.front(), "u");
    std::optional<std::uint32_t> image = u ? drelk::generic_get_asset_ref(*u, "image") : std::nullopt;
    if (!image) continue;
    // This error stands if the index lies outside the zone's assets; the branch below replaces it
    // otherwise.
    UiImage result = std::unexpected(std::string("image asset out of range"));
    if (*image < zone.assets.size()) {
      drelk::ImageAsset converted = tosvik_convert_image(zone.assets[*image].value);
      std::optional<TextureLevels> levels =
          converted.pixels ? tosvik_image_levels(*converted.pixels) : std::nullopt;
      if (levels) result = std::move(*levels);
      else result = std::unexpected("image " + converted.name + " has no readable pixels");
    }
    out.insert_or_assign(base::to_ascii_lower(a.name), std::move(result));
  }
  return out;
}

// A row becomes a gun if it has a known class, a number and a definition called name + "_mp", and
// no earlier row gave a gun of that name. Output keeps the order of the rows.
std::vector<SorrelGun> sorrel_guns_from_rows(const std::vector<std::vector<std::string>>& rows,
                                             const std::unordered_map<std::string, SorrelWeaponDef>& defs,
                                             const std::unordered_map<std::string, std::string>& strings) {
  std::vector<SorrelGun> out;
  for (const auto& row : rows) {
    // Three cells are enough for the direct reads of columns 0 and 2; later columns go through
    // cell or a bounds check.
    if (row.size() < 3) continue;
    std::optional<SorrelGunClass> c = gun_class(row[2]);
    std::optional<std::int32_t> number = base::parse_i32(row[0]);
    if (!c || !number) continue;
    const std::string& name = cell(row, 4);
    auto def = defs.find(base::to_ascii_lower(name + "_mp"));
    if (def == defs.end()) continue;
    if (std::ranges::any_of(out, [&](const SorrelGun& g) { return g.name == name; })) continue;
    SorrelGun gun;
    gun.name = name;
    gun.display_key = cell(row, 3);
    gun.display = localized_text(strings, gun.display_key);
    gun.column7 = cell(row, 7);
    gun.column6 = cell(row, 6);
    for (std::size_t col = 11; col <= 21 && col < row.size(); ++col) {
      if (row[col].empty()) continue;
      std::string att = base::to_ascii_lower(row[col]);
      // An attachment counts only if the gun has a definition with it: for "m4" and "ACOG" the key
      // is "m4_acog_mp". Without that key the cell is ignored and the gun stays.
      if (defs.contains(base::to_ascii_lower(name + "_" + att + "_mp"))) gun.attachments.push_back(std::move(att));
    }
    // The search starts at 1, so slot 0 is never listed, even when it names a model.
    gun.camo_slots = gun_camo_slots(def->second, 1, static_cast<std::uint32_t>(def->second.gun_models.size()));
    // The sum is made in 64 bits because a large number would overflow 32; it is capped at
    // INT32_MAX. 12 gives 812 and -3 gives 797. Adding a positive amount can't pass the lower
    // limit, so only the upper one is tested.
    gun.stat_number = static_cast<std::int32_t>(static_cast<std::int64_t>(*number) + 800 > INT32_MAX
                                                    ? INT32_MAX
                                                    : static_cast<std::int64_t>(*number) + 800);
    gun.weapon_class = *c;
    out.push_back(std::move(gun));
  }
  return out;
}

std::vector<SorrelAttachment> sorrel_attachments_from_rows(const std::vector<std::vector<std::string>>& rows,
                                                           const std::unordered_map<std::string, std::string>& strings) {
  std::vector<SorrelAttachment> out;
  for (const auto& row : rows) {
    // The length test must come first, since columns 3 and 4 are read directly. The number in
    // column 0 only marks a real row and is not stored.
    if (row.size() < 5 || row[4].empty() || row[4] == "none" || row[4] == "done" || !base::parse_i32(row[0])) continue;
    SorrelAttachment a;
    a.name = base::to_ascii_lower(row[4]);
    a.display_key = row[3];
    a.display = localized_text(strings, row[3]);
    a.column7 = cell(row, 7);
    a.column6 = cell(row, 6);
    out.push_back(std::move(a));
  }
  return out;
}

// The first row names the columns. A cell that is exactly "no" yields the pair of row name and
// column name, in that order; the reverse pair appears only if the table states it too. Cells past
// the header's width have no column name and are ignored.
std::set<std::pair<std::string, std::string>> sorrel_no_combos_from_rows(const std::vector<std::vector<std::string>>& rows) {
  std::set<std::pair<std::string, std::string>> out;
  if (rows.empty()) return out;
  const std::vector<std::string>& header = rows.front();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.empty()) continue;
    for (std::size_t c = 0; c < row.size() && c < header.size(); ++c)
      if (row[c] == "no") out.emplace(base::to_ascii_lower(row[0]), base::to_ascii_lower(header[c]));
  }
  return out;
}

std::vector<SorrelCamo> sorrel_camos_from_rows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<SorrelCamo> out;
  for (const auto& row : rows) {
    // A leading minus is turned away before the unsigned parse. Together with the zero test below,
    // this keeps each stored number at 1 or more.
    if (row.size() < 5 || row[0].starts_with('-')) continue;
    std::optional<std::uint64_t> number = base::parse_u64(row[0]);
    if (!number || *number == 0) continue;
    out.push_back({{row[1], row[2], row[3], row[4]}, *number});
  }
  return out;
}

// Columns 2 to 6 hold the five values. One that does not parse drops the whole row, so no
// attribute carries a mix of read and default values.
std::vector<SorrelAttribute> sorrel_attributes_from_rows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<SorrelAttribute> out;
  for (const auto& row : rows) {
    if (row.size() < 7 || row[1].empty()) continue;
    SorrelAttribute a{row[0], base::to_ascii_lower(row[1]), {}};
    bool ok = true;
    for (std::size_t i = 0; i < 5 && ok; ++i) {
      std::optional<std::int32_t> v = base::parse_i32(base::trim_unicode(row[2 + i]));
      if (v) a.values[i] = *v;
      else ok = false;
    }
    if (ok) out.push_back(std::move(a));
  }
  return out;
}

base::Result<SorrelTables> build_sorrel_tables(const base::Result<std::filesystem::path>& install, TablesNotes* notes) {
  const Clock::time_point start = Clock::now();
  // The note and the returned error carry the same reason, and the note is not marked as a
  // warning.
  auto unavailable = [&](std::string text) -> base::Result<SorrelTables> {
    note(notes, false, "sorrel guns: Sorrel guns unavailable: " + text);
    return base::fail(std::move(text));
  };
  if (!install) return unavailable(install.error().message());
  auto archives = drelk::tosvik_mount_main_archives(*install);
  if (!archives) return unavailable(archives.error().message());

  using Weapons = base::Result<std::pair<std::unordered_map<std::string, SorrelWeaponDef>,
                                         std::unordered_map<std::string, UiImage>>>;
  // The outcomes and note lists stand outside the block below because the threads write to them by
  // reference. The jthreads join as the block closes, and only then may this function read them.
  ThreadOutcome<Weapons> weapons;
  ThreadOutcome<base::Result<TosvikZone>> code;
  ThreadOutcome<std::unordered_map<std::string, std::string>> strings;
  // Each reader keeps its own notes; they are joined in a fixed order after.
  TablesNotes weapon_notes, code_notes, string_notes;
  {
    std::jthread a = reader(weapons, [&]() -> Weapons {
      const Clock::time_point t = Clock::now();
      TosvikZone zone = TW_TRY(sorrel_load_zone(*install, "common_mp", &weapon_notes));
      // The zone dies with this lambda, so definitions and images are drawn from it here, on the
      // thread, and only they are passed on.
      std::vector<SorrelWeaponDef> defs = tosvik_zone_weapons(zone);
      auto images = collect_weapon_ui_images(zone);
      weapon_notes.push_back({false, "sorrel guns: weapons read in " + since(t)});
      return std::pair{index_weapon_defs(std::move(defs)), std::move(images)};
    });
    std::jthread b = reader(code, [&] { return sorrel_load_zone(*install, "code_post_gfx_mp", &code_notes); });
    std::jthread c = reader(strings, [&] {
      const Clock::time_point t = Clock::now();
      std::unordered_map<std::string, std::string> out;
      // An unreadable strings zone does not fail the build: the map stays empty and localized_text
      // falls back to the keys. Keys are upper-cased to match its lookup.
      if (auto zone = sorrel_load_zone(*install, "localized_code_post_gfx_mp", &string_notes))
        for (const TosvikAsset& asset : zone->assets)
          if (asset.type == kLocalizeType)
            out.insert_or_assign(base::to_ascii_upper(asset.name),
                                 drelk::generic_get_string(asset.value, "value").value_or(std::string()));
      string_notes.push_back({false, "sorrel guns: strings read in " + since(t)});
      return out;
    });
  }
  // Passed on before the checks below, so the caller gets the readers' notes even when the build
  // fails.
  for (TablesNotes* n : {&weapon_notes, &code_notes, &string_notes})
    for (TablesNote& x : *n) note(notes, x.warning, std::move(x.text));
  // The thrown cases go first: their value is empty and must not be dereferenced. Of several
  // failures, the first in this order is reported.
  if (weapons.threw) return unavailable("reading common_mp panicked");
  if (code.threw) return unavailable("reading code_post_gfx_mp panicked");
  if (strings.threw) return unavailable("reading strings panicked");
  if (!*weapons.value) return unavailable(weapons.value->error().message());
  if (!*code.value) return unavailable(code.value->error().message());

  SorrelTables t;
  t.install = *install;
  t.archives = std::move(*archives);
  // Definitions and strings are moved into the result before the tables are read, as the calls
  // below take them from there.
  t.weapon_defs = std::move((*weapons.value)->first);
  t.images = std::move((*weapons.value)->second);
  t.strings = std::move(*strings.value);
  const TosvikZone& zone = **code.value;
  // A table the zone lacks gives no rows and so an empty list, not a failure.
  t.guns = sorrel_guns_from_rows(sorrel_string_table(zone, "mp/statstable.csv"), t.weapon_defs, t.strings);
  t.attachments = sorrel_attachments_from_rows(sorrel_string_table(zone, "mp/attachmenttable.csv"), t.strings);
  t.no_combos = sorrel_no_combos_from_rows(sorrel_string_table(zone, "mp/attachmentcombos.csv"));
  t.camos = sorrel_camos_from_rows(sorrel_string_table(zone, "mp/camotable.csv"));
  t.attributes = sorrel_attributes_from_rows(sorrel_string_table(zone, "mp/attributestable.csv"));
  note(notes, false, "sorrel guns: tables and weapons read in " + since(start));
  note(notes, false, "sorrel guns: " + std::to_string(t.guns.size()) + " guns, " + std::to_string(t.attachments.size()) +
                         " attachments, " + std::to_string(t.camos.size()) + " camos");
  return t;
}

}  // namespace tosvik
