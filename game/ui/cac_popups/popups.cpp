/*
 * Builds a menu from an item key by filling one of the base game's popups, found by class prefix,
 * with rows of label, action and highlight value. The key is parsed once and its kind picks the
 * builder: chooser, weapon groups, weapon list, camos or attachments. What differs between the
 * games sits in one constant record each, so the builders are shared and branch on the game only
 * where its rows differ. Camo and attachment popups read the slot's stat while they are built, so
 * they show the state at that moment. A malformed key or an absent template yields no menu.
 */
#include "game/ui/cac_popups/popups.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <span>
#include <vector>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac_popups/keys.hpp"
#include "game/ui/cac_popups/row_list.hpp"
#include "game/ui/camos/cac_rows.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/progression/unlock_rows.hpp"
#include "game/ui/record_set.hpp"
#include "tosvik/guns/tables.hpp"

namespace ui::cac_popups {
namespace {

constexpr std::string_view kClick = "\"play\" \"mouse_click\" ; ";

// The position in this table is the group number stored in CacWeapon::group, so the entries must
// keep their places, as in the two tables below. The order on screen is chosen separately in
// build().
constexpr std::array<CacGroup, 6> kGrenmarkGroups = {{
    {"assault", "@MPUI_ASSAULT_RIFLES", "popup_cac_assault", "assault"},
    {"smg", "@MPUI_SUB_MACHINE_GUNS", "popup_cac_smg", "smg"},
    {"lmg", "@MPUI_LIGHT_MACHINE_GUNS", "popup_cac_lmg", "lmg"},
    {"sniper", "@MPUI_SNIPER_RIFLES", "popup_cac_sniper", "sniper"},
    {"shotgun", "@MPUI_SHOTGUNS", "popup_cac_shotgun", "shotgun"},
    {"pistol", "@MPUI_PISTOLS", "popup_cac_secondary", "pistol"},
}};
constexpr std::array<CacGroup, 6> kOstvaldGroups = {{
    {"boltaction", "@ULKOR_MPUI_BOLT_ACTION_RIFLES", "popup_cac_sniper", "sniper"},
    {"rifle", "@ULKOR_MPUI_RIFLES", "popup_cac_assault", "assault"},
    {"smg", "@ULKOR_MPUI_SUB_MACHINE_GUNS", "popup_cac_smg", "smg"},
    {"shotgun", "@ULKOR_MPUI_SHOTGUNS", "popup_cac_shotgun", "shotgun"},
    {"lmg", "@ULKOR_MPUI_LIGHT_MACHINE_GUNS", "popup_cac_lmg", "lmg"},
    {"pistol", "@MPUI_PISTOLS", "popup_cac_secondary", "pistol"},
}};
// Machine pistols and handguns are separate groups here but share the base game's secondary list
// and the pistol attachment popup.
constexpr std::array<CacGroup, 7> kSorrelGroups = {{
    {"assault", "@TOSVIK_MPUI_ASSAULT_RIFLES", "popup_cac_assault", "assault"},
    {"smg", "@TOSVIK_MPUI_SUB_MACHINE_GUNS", "popup_cac_smg", "smg"},
    {"lmg", "@TOSVIK_MPUI_LIGHT_MACHINE_GUNS", "popup_cac_lmg", "lmg"},
    {"sniper", "@TOSVIK_MPUI_SNIPER_RIFLES", "popup_cac_sniper", "sniper"},
    {"shotgun", "@TOSVIK_MPUI_SHOTGUNS", "popup_cac_shotgun", "shotgun"},
    {"machinepistol", "@TOSVIK_MPUI_MACHINE_PISTOLS", "popup_cac_secondary", "pistol"},
    {"pistol", "@TOSVIK_MPUI_HANDGUNS", "popup_cac_secondary", "pistol"},
}};

enum class GameId { Grenmark, Ostvald, Sorrel };
// What the shared builders need to know of one game. `content` is a pointer to member, so the
// record can be constant while the weapons come from whichever CacContents is passed in.
struct Game {
  GameId id;
  std::string_view prefix, label_prefix, ref_prefix, list_word, pick_word, no_camo_word;
  std::span<const CacGroup> groups;
  std::optional<CacGameContent> CacContents::*content;
};
constexpr Game kGrenmark{GameId::Grenmark, "peskar", "@PESKAR_", "peskar_", "peskarList", "peskarPick", "",
                         kGrenmarkGroups, &CacContents::grenmark};
constexpr Game kOstvald{GameId::Ostvald, "ulkor", "@ULKOR_", "ulkor_", "ulkorList", "ulkorPick", "ulkorNoCamo",
                        kOstvaldGroups, &CacContents::ostvald};
constexpr Game kSorrel{GameId::Sorrel, "tosvik", "@TOSVIK_", "tosvik_", "tosvikList", "tosvikPick", "tosvikNoCamo",
                       kSorrelGroups, &CacContents::sorrel};

std::optional<std::uint8_t> group_index(const Game& g, std::string_view name) {
  for (std::size_t i = 0; i < g.groups.size(); ++i)
    if (g.groups[i].name == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

// Tells which highlight setting a weapon list uses. Sorrel's 4 to 6 are shotguns, machine pistols
// and handguns; in the other two games only 5, the pistols, counts. A Grenmark shotgun is
// therefore a primary and a Sorrel one is not.
bool secondary_group(const Game& g, std::uint8_t index) {
  return g.id == GameId::Sorrel ? index >= 4 && index <= 6 : index == 5;
}

std::shared_ptr<const Menu> find_template(const assets::ContentHandle& content, std::string_view p,
                                          std::string_view rest) {
  if (!content) return nullptr;
  // Templates are named by class: "assault" and "_popup_cac_camo" look up
  // "assault_popup_cac_camo".
  return ui_menu_find(*content, std::string(p) + std::string(rest));
}

CacListEntry entry(std::string_view label, std::string action, const std::optional<std::string>& hl,
                   std::string_view replace_to) {
  CacListEntry e{label_expr(label), std::move(action), std::nullopt, {}};
  // Without a highlight value from the template there is nothing to replace, so the row gets no
  // replacement pair and `replace_to` is dropped.
  if (hl) {
    e.replace_from = *hl;
    e.replace_to = std::string(replace_to);
  }
  return e;
}

std::optional<Menu> build_chooser(const assets::ContentHandle& content, std::string_view name, const ItemKey& key,
                                  const CacContents& contents) {
  const auto tmpl = find_template(content, key.prefix, "_popup_cac_primary");
  if (!tmpl) return std::nullopt;
  struct Row {
    std::string_view label, short_key;
    bool present;
  };
  // The first row needs no optional content, so the chooser has at least this row even with
  // nothing installed.
  const Row rows[] = {{"@PESKAR_GAME_HARNAK", "harnak", true},
                      {"@PESKAR_GAME_SORREL", "sorrel", contents.sorrel.has_value()},
                      {"@PESKAR_GAME_GRENMARK", "grenmark", contents.grenmark.has_value()},
                      {"@PESKAR_GAME_OSTVALD", "ostvald", contents.ostvald.has_value()}};
  // Each row closes the chooser before it sends its command, so a popup opened by the command
  // takes the chooser's place. Slot and tail travel on in the command, as in "harnak" "assault"
  // "201" "primary".
  std::vector<CacListEntry> entries;
  for (const Row& r : rows)
    if (r.present)
      entries.push_back(entry(r.label,
                              fmt::format("{}\"close\" \"self\" ; \"uiScript\" \"peskarGame\" \"{}\" \"{}\" \"{}\" \"{}\" ;",
                                          kClick, r.short_key, key.prefix, key.stat, key.tail),
                              std::nullopt, {}));
  return cac_weapon_list_build(*tmpl, name, entries);
}

std::optional<Menu> build_groups(const Game& g, const assets::ContentHandle& ui_content, std::string_view name,
                                 const ItemKey& key, const CacGameContent& content,
                                 std::span<const std::uint8_t> sequence) {
  const auto tmpl = find_template(ui_content, key.prefix, "_popup_cac_primary");
  if (!tmpl) return std::nullopt;
  std::vector<CacListEntry> entries;
  // The sequence sets both the order and the choice of groups: an index absent from it is not
  // shown even when it has weapons.
  for (std::uint8_t index : sequence) {
    // A group without weapons would lead to a list without rows, so it gets no row here.
    const bool used = std::any_of(content.weapons.begin(), content.weapons.end(),
                                  [&](const CacWeapon& w) { return w.group == index; });
    if (!used) continue;
    const CacGroup& group = g.groups[index];
    entries.push_back(entry(group.label,
                            fmt::format("{}\"uiScript\" \"{}\" \"{}\" \"{}\" \"{}\" ;", kClick, g.list_word,
                                        key.prefix, key.stat, group.name),
                            std::nullopt, {}));
  }
  return cac_weapon_list_build(*tmpl, name, entries);
}

std::optional<Menu> build_list(const Game& g, const assets::ContentHandle& ui_content, std::string_view name,
                               const ItemKey& key, const CacGameContent& content) {
  // The tail names the group. A name from another game's table, such as "rifle" for Grenmark,
  // finds no index and builds nothing.
  const auto index = group_index(g, key.tail);
  if (!index) return std::nullopt;
  const auto tmpl = find_template(ui_content, key.prefix, "_" + std::string(g.groups[*index].list_template));
  if (!tmpl) return std::nullopt;
  // The value that the template's own scripts give the setting. In each row it is replaced by that
  // row's gun, so "set ui_primary_highlighted v1" becomes "set ui_primary_highlighted peskar_m4".
  const auto hl = camos::script_set_value(
      *tmpl, secondary_group(g, *index) ? "ui_sidearm_highlighted" : "ui_primary_highlighted");
  std::vector<CacListEntry> entries;
  std::vector<std::int32_t> locks;
  // For a Grenmark gun with the display key "Ak_Name" and the reference "ak", the label is
  // "@PESKAR_AK_NAME" and the highlight value "peskar_ak".
  for (const CacWeapon& w : content.weapons) {
    if (w.group != *index) continue;
    entries.push_back(entry(std::string(g.label_prefix) + base::to_ascii_upper(w.display_key),
                            fmt::format("{}\"uiScript\" \"{}\" \"{}\" \"{}\" \"{}\" ;", kClick, g.pick_word,
                                        key.prefix, key.stat, w.id),
                            hl, std::string(g.ref_prefix) + w.reference));
    // The lock stat is the weapon id plus 3000, so id 413 gives 3413. Locks and entries are pushed
    // in step, one each per weapon, and must stay so to match by position. The sum is made in 64
    // bits so that a large id cannot overflow it.
    locks.push_back(static_cast<std::int32_t>(static_cast<std::int64_t>(w.id) + 3000));
  }
  // Sorrel's rows carry no lock test, so the whole list is dropped.
  if (g.id == GameId::Sorrel) locks.clear();
  auto menu = cac_weapon_list_build(*tmpl, name, entries, locks);
  if (!menu) return std::nullopt;
  // This open script takes the place of the template's. Both settings get the first gun's
  // reference, whichever of them the rows change later. With no rows or no highlight value there
  // is no gun to name.
  const std::string first = !entries.empty() && entries.front().replace_from ? entries.front().replace_to : "";
  menu->on_open = fmt::format(
      "\"execnow\" \"set ui_primary_highlighted {0}; set ui_sidearm_highlighted {0}\" ; ", first);
  return menu;
}

std::optional<Menu> build_camos(const Game& g, const StatsStore& stats, const assets::ContentHandle& ui_content,
                                std::string_view name, const ItemKey& key, const CacGameContent& content) {
  // The rows write the class's camo stat, its tens plus 9, which must stay a 32-bit stat.
  const std::int64_t camo_stat = static_cast<std::int64_t>(key.stat) / 10 * 10 + 9;
  // Slot 201 gives 209. Slot 2147483641 would give 2147483649 and is refused, which can be seen
  // only because the sum is 64 bits wide.
  if (camo_stat > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  const auto tmpl = find_template(ui_content, key.prefix, "_popup_cac_camo");
  if (!tmpl) return std::nullopt;
  const auto hl = camos::script_set_value(*tmpl, "ui_camo_highlighted");
  std::vector<CacListEntry> entries;
  // Grenmark's camo rows, and Sorrel's in the same form under its own names.
  auto add_grenmark_camos = [&](std::span<const CacCamo> shown) {
    // The row maker takes its own entry type, so name and number are carried over. It returns
    // text, action and highlight key ready for entry().
    std::vector<camos::GrenmarkCamoEntry> list;
    for (const CacCamo& c : shown) list.push_back({c.name, c.number});
    for (const auto& row : camos::cac_camo_popup_rows(list, key.stat, "")) entries.push_back(entry(row.text, row.action, hl, row.key));
  };
  auto add_sorrel_camos = [&](std::span<const CacCamo> shown) {
    for (const CacCamo& c : shown) {
      // The number and not the name makes the key: camo 2 is "tosvik_camo_2". The row's action
      // looks that up in column 4 of the table and writes column 11 of the same line to the camo
      // stat.
      const std::string camo_key = fmt::format("tosvik_camo_{}", c.number);
      entries.push_back(entry(
          "@TOSVIK_" + base::to_ascii_upper(c.name),
          fmt::format("{}\"statsetusingtable\" ( \"{}\" , \"tablelookup\" ( \"mp/attachmenttable.csv\" , 4 , \"{}\" , "
                      "\"11\" ) ) ; \"close\" \"self\" ;",
                      kClick, camo_stat, camo_key),
          hl, camo_key));
    }
  };
  // Going without a camo is done by a command that gets the slot, not by a table lookup.
  // Grenmark's popup does not use this text.
  const std::string no_camo = fmt::format("{}\"uiScript\" \"{}\" \"{}\" \"{}\" ; \"close\" \"self\" ;", kClick,
                                          g.no_camo_word, key.prefix, key.stat);
  switch (g.id) {
    case GameId::Grenmark:
      add_grenmark_camos(content.camos);
      break;
    case GameId::Ostvald:
      // Ostvald's camo table is not read: this row and the two common ones at the end are its
      // whole popup.
      entries.push_back(entry("@ULKOR_WEAPON_NO_CAMO", no_camo, hl, "camo_none"));
      break;
    case GameId::Sorrel: {
      entries.push_back(entry("@MPUI_NONE", no_camo, hl, "camo_none"));
      // Only camos that the slot's weapon lists are offered, in the order of the game's camo
      // table. A weapon with camos 1 and 2 does not get number 3. If the slot holds no Sorrel
      // weapon, none is added, yet the popup still opens with its other rows.
      std::vector<CacCamo> accepted;
      if (const CacWeapon* w = cac_weapon_by_id(content, stat_get(stats, key.stat)))
        for (const CacCamo& c : content.camos)
          if (std::find(w->camos.begin(), w->camos.end(), c.number) != w->camos.end()) accepted.push_back(c);
      add_sorrel_camos(accepted);
      break;
    }
  }
  // These two rows end the popup of each game. They pass on the slot stat, not the camo stat, and
  // their actions do not close the popup.
  entries.push_back(entry("@TARNWICK_CAMO_CUSTOM",
                          fmt::format("{}\"uiScript\" \"ccamoOpen\" \"{}\" ;", kClick, key.stat), hl, "camo_custom"));
  entries.push_back(entry("@TARNWICK_RETICLE",
                          fmt::format("{}\"uiScript\" \"creticleOpen\" \"{}\" ;", kClick, key.stat), hl,
                          "camo_reticle"));
  return cac_weapon_list_build(*tmpl, name, entries);
}

std::optional<Menu> build_attachments(const Game& g, const StatsStore& stats, const assets::ContentHandle& ui_content,
                                      std::string_view name, const ItemKey& key, const CacGameContent& content) {
  // The weapon comes from the slot's stat and not from the key, so the key builds a popup only
  // while the slot holds a weapon of this game.
  const CacWeapon* weapon = cac_weapon_by_id(content, stat_get(stats, key.stat));
  // The rows write the stat after the slot's.
  if (!weapon || weapon->group >= g.groups.size() || key.stat == std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  const auto tmpl = find_template(ui_content, key.prefix,
                                  "_attachment_popup_" + std::string(g.groups[weapon->group].attachment_class));
  if (!tmpl) return std::nullopt;
  const auto hl = camos::script_set_value(*tmpl, "ui_attachment_highlighted");
  // Slot stats end in 1 for a class's primary weapon: 201 is primary, 203 is not.
  const bool primary = key.stat % 10 == 1;
  // Appended to the row actions so that choosing an attachment leads on to the camo popup of the
  // same slot. It stays empty for a slot that is not primary, for Ostvald and for a Sorrel weapon
  // without the camo flag.
  std::string follow_up;
  if (g.id == GameId::Grenmark && primary)
    follow_up = fmt::format("\"open\" \"{}\" ; ", cac_item_key_format("popup_cac_camo", key.prefix, key.stat, ""));
  if (g.id == GameId::Sorrel && primary && weapon->camo_flag)
    follow_up = fmt::format("\"open\" \"{}\" ; ", cac_camo_popup_name(key.prefix, key.stat));

  std::vector<CacListEntry> entries;
  auto add = [&](const std::string& label, const std::string& action, const std::string& attachment) {
    entries.push_back(entry(label, action, hl, attachment));
  };
  switch (g.id) {
    case GameId::Grenmark: {
      // The "none" row comes from the same row maker as the attachments and gets the same
      // follow-up, so taking no attachment still leads to the camos.
      const auto none =
          progression::grenmark_attachment_row(stats, ui_content, *weapon, key.stat, "none", "@MPUI_NONE", follow_up);
      add(none.label, none.action, none.key);
      for (const auto& row : progression::grenmark_attachment_rows(stats, ui_content, *weapon, key.stat,
                                                                   weapon->attachments, content.attachments, follow_up))
        add(row.label, row.action, row.key);
      break;
    }
    case GameId::Ostvald: {
      const auto none = progression::ostvald_attachment_row(stats, ui_content, *weapon, key.stat, "none", "@MPUI_NONE");
      add(none.label, none.action, none.key);
      for (const auto& row : progression::ostvald_attachment_rows(stats, ui_content, *weapon, key.stat,
                                                                  weapon->attachments, content.attachments))
        add(row.label, row.action, row.key);
      break;
    }
    case GameId::Sorrel: {
      // Sorrel's row maker takes attachment records of another type; only their name and label are
      // filled here.
      std::vector<tosvik::SorrelAttachment> records;
      for (const CacAttachment& a : content.attachments) records.push_back({a.name, {}, a.label, {}, {}});
      const auto none = camos::cac_attachment_popup_row("@MPUI_NONE", "none", key.stat, "", follow_up);
      add(none.text, none.action, none.key);
      for (const auto& row : camos::cac_attachment_popup_rows(weapon->attachments, records, key.stat, "", follow_up))
        add(row.text, row.action, row.key);
      break;
    }
  }
  return cac_weapon_list_build(*tmpl, name, entries);
}

std::optional<Menu> build(const Game& g, const StatsStore& stats, const assets::ContentHandle& ui_content,
                          std::string_view lower, const CacContents& contents) {
  const auto key = item_key_parse(lower, g.prefix);
  if (!key) return std::nullopt;
  // The chooser comes before the content test because it opens even when Grenmark itself is not
  // installed.
  if (g.id == GameId::Grenmark && key->kind == "game") return build_chooser(ui_content, lower, *key, contents);
  const auto& content = contents.*g.content;
  if (!content) return std::nullopt;
  if (key->kind == "groups") {
    // Orders on screen, by table index: Grenmark shows shotguns (4) before snipers (3). Pistols
    // (5) are left out for Grenmark and Ostvald, and 4 to 6 for Sorrel, as these are the groups
    // secondary_group() accepts.
    static constexpr std::uint8_t kGrenmarkOrder[] = {0, 1, 2, 4, 3}, kOstvaldOrder[] = {0, 1, 2, 3, 4},
                                  kSorrelOrder[] = {0, 1, 2, 3};
    const std::span<const std::uint8_t> order = g.id == GameId::Grenmark ? std::span<const std::uint8_t>(kGrenmarkOrder)
                                                : g.id == GameId::Ostvald ? std::span<const std::uint8_t>(kOstvaldOrder)
                                                                          : std::span<const std::uint8_t>(kSorrelOrder);
    return build_groups(g, ui_content, lower, *key, *content, order);
  }
  if (key->kind == "secondary_groups" && g.id == GameId::Sorrel) {
    // Only Sorrel has several groups to choose from here; in the other two games pistols are the
    // one secondary group.
    static constexpr std::uint8_t kSecondaryOrder[] = {5, 4, 6};
    return build_groups(g, ui_content, lower, *key, *content, kSecondaryOrder);
  }
  if (key->kind == "list") return build_list(g, ui_content, lower, *key, *content);
  if (key->kind == "popup_cac_camo") return build_camos(g, stats, ui_content, lower, *key, *content);
  if (key->kind == "attachment_popup") return build_attachments(g, stats, ui_content, lower, *key, *content);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> peskar_class_index(std::string_view name) { return group_index(kGrenmark, name); }
std::optional<std::uint8_t> tosvik_class_index(std::string_view name) { return group_index(kSorrel, name); }

const CacGroup* cac_group(std::string_view game, std::uint8_t index) {
  // An unknown game word gives a null record, which the next line tests before it looks at the
  // index.
  const Game* g = game == "peskar" ? &kGrenmark : game == "ulkor" ? &kOstvald : game == "tosvik" ? &kSorrel : nullptr;
  return g && index < g->groups.size() ? &g->groups[index] : nullptr;
}

std::optional<Menu> peskar_popup_build(const StatsStore& stats, const assets::ContentHandle& content,
                                       std::string_view lower, const CacContents& contents) {
  return build(kGrenmark, stats, content, lower, contents);
}
std::optional<Menu> ulkor_popup_build(const StatsStore& stats, const assets::ContentHandle& content,
                                      std::string_view lower, const CacContents& contents) {
  return build(kOstvald, stats, content, lower, contents);
}
std::optional<Menu> tosvik_popup_build(const StatsStore& stats, const assets::ContentHandle& content,
                                       std::string_view lower, const CacContents& contents) {
  return build(kSorrel, stats, content, lower, contents);
}

std::shared_ptr<const Menu> cac_popups_build(const StatsStore& stats, const assets::ContentHandle& content,
                                             std::string_view lower, std::shared_ptr<const Menu> menu) {
  // A menu found under this name wins, and the installed contents are not fetched for it.
  if (menu) return menu;
  // Names that are not item keys leave here, also before the contents are fetched.
  if (!lower.starts_with("peskar|") && !lower.starts_with("ulkor|") && !lower.starts_with("tosvik|")) return nullptr;
  const CacContents contents = cac_contents();
  // Each builder accepts only keys with its own prefix, so at most one of them can succeed for a
  // name.
  std::optional<Menu> built = peskar_popup_build(stats, content, lower, contents);
  if (!built) built = ulkor_popup_build(stats, content, lower, contents);
  if (!built) built = tosvik_popup_build(stats, content, lower, contents);
  return built ? std::make_shared<const Menu>(std::move(*built)) : nullptr;
}

}  // namespace ui::cac_popups
