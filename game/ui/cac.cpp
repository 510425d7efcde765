/*
 * Reads and changes the attachments of custom class slots, which are kept as bit masks in the
 * stats. A weapon's stat sits at the slot, an attachment number at slot + 1 and the mask at slot +
 * 4000; slot_attachment_mask reads these and cac_attachment_store writes them. A click goes
 * through toggle_for_weapon or toggle_for_weapon_name, which pick one of four rule sets for what
 * may be combined. The text functions go the other way, from a menu expression to a slot, its mask
 * and a joined label.
 */
#include "game/ui/cac.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::cac {

// Sets the order in which names are shown, not their bits. It holds the same 27 names as
// kTableOrder, which puts them in another order.
const std::array<std::string_view, 27> kDisplayOrder = {
    "reflex",   "elbit",      "acog",   "lps",      "vzoom",   "ir",       "upgradesight", "silencer", "snub",
    "grip",     "gl",         "mk",     "ft",       "extclip", "dualclip", "rf",           "auto",     "speed",
    "aperture", "telescopic", "scoped", "silenced", "flash",   "bayonet",  "bigammo",      "bipod",    "sawoff"};
const std::array<std::string_view, 16> kSorrelDisplayOrder = {
    "reflex", "eotech",   "acog",      "thermal", "silencer", "grip",  "gl",      "shotgun",
    "akimbo", "tactical", "heartbeat", "fmj",     "rof",      "xmags", "lockair", "boom"};

namespace {

namespace gen = drelk::zone::generic;

constexpr std::string_view kAttachmentTable = "mp/attachmenttable.csv";
// These are compared with the results of bit_of, so they must agree with the bits that the
// attachment table gives to the same names.
constexpr std::int32_t kGl = 32, kAcog = 2, kReflex = 4, kGrip = 16;

// The first 27 rows of the attachment bit table, in table order.
constexpr std::array<std::string_view, 27> kTableOrder = {
    "gl",           "acog",       "reflex", "grip",     "silencer", "elbit",    "lps",     "vzoom", "ir",
    "upgradesight", "snub",       "mk",     "ft",       "extclip",  "dualclip", "rf",      "auto",  "speed",
    "aperture",     "telescopic", "scoped", "silenced", "flash",    "bayonet",  "bigammo", "bipod", "sawoff"};

// An unknown name gives 0, which tests as absent in any mask; the toggles treat it as a name they
// can't use.
std::int32_t bit_of(std::string_view name) { return assets::attachment_bit(name).value_or(0); }

// Sets the changed flag when a stat is new or differs. Storing 0 in a missing stat counts as a
// change, because the entry is created; storing an equal value does not.
void set_stat(StatsStore& store, std::int32_t index, std::int32_t value) {
  auto [it, inserted] = store.stats.try_emplace(index, value);
  if (inserted) {
    store.changed = true;
    return;
  }
  if (it->second == value) return;
  it->second = value;
  store.changed = true;
}

// A table cell read as a number: a float converted with saturation, 0 for none or NaN.
std::int32_t cell_number(std::string_view text) {
  const auto v = base::parse_f32(base::trim_ascii(text));
  if (!v || std::isnan(*v)) return 0;
  // As a float this literal rounds up to 2147483648, so everything that passes both tests fits the
  // cast.
  if (*v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (*v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(*v);
}

// The names of the display order whose bits are in the mask.
template <std::size_t N>
std::vector<std::string_view> present_names(const std::array<std::string_view, N>& order, std::int32_t mask) {
  // The result follows the given order, whatever the bits' values, and a set bit whose name isn't
  // in that order is left out.
  std::vector<std::string_view> out;
  for (std::string_view n : order)
    if ((mask & bit_of(n)) != 0) out.push_back(n);
  return out;
}

// The first entry that matches without regard to case wins; a null list is the same as no match.
const AttachmentEntry* find_entry(const std::vector<AttachmentEntry>* entries, std::string_view name) {
  if (!entries) return nullptr;
  for (const auto& e : *entries)
    if (base::iequals(e.name, name)) return &e;
  return nullptr;
}

bool is_int_token(const gen::ExprEntry& e, std::int32_t* value = nullptr) {
  const auto* i = std::get_if<gen::ExprInt>(&e);
  if (i && value) *value = i->value;
  return i != nullptr;
}
bool has_string(const gen::Expression& tokens, std::string_view text) {
  for (const auto& e : tokens)
    if (const auto* s = std::get_if<gen::ExprString>(&e); s && base::iequals(s->value, text)) return true;
  return false;
}
std::optional<std::int32_t> last_int(const gen::Expression& tokens) {
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
    if (std::int32_t v = 0; is_int_token(*it, &v)) return v;
  return std::nullopt;
}
// The expression reads the attachment table's display column.
bool shows_attachment_text(const gen::Expression& tokens) {
  // The column is taken to be the last integer in the expression, so 3 must come after any other
  // number.
  return has_string(tokens, kAttachmentTable) && last_int(tokens) == 3;
}

}  // namespace

std::string mask_attachment_names(std::string_view weapon, std::int32_t mask) {
  // Names are joined in display order: with reflex and acog both set the result is "reflex+acog",
  // whichever was added first.
  const auto names =
      weapon.starts_with("tosvik_") ? present_names(kSorrelDisplayOrder, mask) : present_names(kDisplayOrder, mask);
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += '+';
    out += n;
  }
  return out;
}

std::string_view attachment_flag_name(std::int32_t mask) {
  // Several bits may be set, but one name comes back: the first in table order. For acog and
  // reflex together that is "acog", although the display order begins with "reflex". A mask
  // without known bits gives "none".
  for (std::string_view n : kTableOrder)
    if ((mask & bit_of(n)) != 0) return n;
  return "none";
}

std::int32_t slot_attachment_mask(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t s) {
  // The upper limit keeps s + 4000, and with it s + 1, from overflowing.
  if (s < 0 || s > std::numeric_limits<std::int32_t>::max() - 4000) return 0;
  const std::int32_t m = stat_get(stats, s + 4000);
  // From 400 up the mask stands by itself and the attachment number is not consulted.
  if (stat_get(stats, s) > 399) return m;
  // Looks the stored number up in column 9 and takes the name from column 4, the reverse of the
  // lookup in cac_attachment_store.
  const std::string name = ui_table_lookup(*content, kAttachmentTable, 9, std::to_string(stat_get(stats, s + 1)), 4);
  // The mask counts if its first name agrees with the stored number. If the number says "acog", a
  // mask of acog and reflex is kept, but a mask of reflex alone is dropped and the acog bit
  // returned.
  if (m != 0 && base::iequals(attachment_flag_name(m), name)) return m;
  return bit_of(name);
}

std::optional<std::vector<AttachmentEntry>> grenmark_attachment_entries() {
  const auto* t = grenmark::grenmark_tables();
  if (!t) return std::nullopt;
  std::vector<AttachmentEntry> out;
  // An empty cell becomes no group, so that entries without one don't all count as sharing a
  // group.
  for (const auto& a : t->attachments)
    out.push_back(
        {a.reference_name, a.display_name, a.cell1.empty() ? std::nullopt : std::optional<std::string>(a.cell1)});
  return out;
}

std::optional<std::vector<AttachmentEntry>> ostvald_attachment_entries() {
  const auto* c = ostvald::ostvald_catalog();
  if (!c) return std::nullopt;
  std::vector<AttachmentEntry> out;
  for (const auto& a : c->attachments) out.push_back({a.name, a.display_name, std::nullopt});
  return out;
}

std::optional<std::vector<AttachmentEntry>> sorrel_attachment_entries() {
  const auto* t = sorrel::sorrel_tables_if_built();
  if (!t) return std::nullopt;
  std::vector<AttachmentEntry> out;
  for (const auto& a : t->attachments) out.push_back({a.name, a.display, std::nullopt});
  return out;
}

// The result points into the Sorrel tables and isn't the caller's to free; null means the tables
// aren't built.
const ForbiddenPairs* sorrel_forbidden_pairs() {
  const auto* t = sorrel::sorrel_tables_if_built();
  return t ? &t->no_combos : nullptr;
}

bool sorrel_attachments_combine(const ForbiddenPairs& forbidden, std::string_view a, std::string_view b) {
  if (a == b) return false;
  const std::string sa(a), sb(b);
  // A pair may be listed in either order, so both are looked up.
  return !forbidden.contains({sa, sb}) && !forbidden.contains({sb, sa});
}

std::int32_t grenmark_group_filter(std::int32_t mask, std::span<const std::string_view> present,
                                   std::span<const AttachmentEntry> entries, const std::optional<std::string>& group) {
  for (std::string_view name : present) {
    const AttachmentEntry* entry = nullptr;
    for (const auto& e : entries)
      if (base::iequals(e.name, name)) {
        entry = &e;
        break;
      }
    // A listed attachment goes if it shares the given group. One that isn't listed goes when no
    // group is given. A listed one therefore stays when the group is empty, and bits outside the
    // present names are left alone.
    const bool remove = entry ? group && entry->group == group : !group;
    if (remove) mask &= ~bit_of(name);
  }
  return mask;
}

// A name without a bit yields 0, a set bit is taken out, and otherwise the new bit is added once
// whatever it excludes has been removed.
std::int32_t attachment_toggle_harnak(std::int32_t mask, std::string_view name) {
  const std::int32_t b = bit_of(name);
  if (b == 0) return 0;
  if ((mask & b) != 0) return mask & ~b;
  // The launcher stands alone and replaces the whole mask.
  if (name == "gl") return kGl;
  std::int32_t rest = mask & ~kGl;
  // The two sights exclude each other: with reflex and grip set (4 + 16), adding acog drops the 4
  // and gives 2 + 16 = 18.
  if (b == kAcog || b == kReflex) rest &= ~(kAcog | kReflex);
  if (b == kGrip || b == kGl) rest &= ~(kGrip | kGl);
  return b | rest;
}

// One attachment at a time: a new one replaces the mask, and clicking the current one takes it
// out.
std::int32_t attachment_toggle_ostvald(std::int32_t mask, std::string_view name) {
  const std::int32_t b = bit_of(name);
  if (b == 0) return 0;
  if ((mask & b) != 0) return mask & ~b;
  return b;
}

std::int32_t attachment_toggle_sorrel(std::int32_t mask, std::string_view name, const ForbiddenPairs* forbidden) {
  const std::int32_t b = bit_of(name);
  if (b == 0) return 0;
  if ((mask & b) != 0) return mask & ~b;
  if (!forbidden) return b;
  std::optional<std::string_view> kept;
  for (std::string_view other : present_names(kSorrelDisplayOrder, mask))
    if (sorrel_attachments_combine(*forbidden, other, name)) kept = other;
  return kept ? b | bit_of(*kept) : b;
}

std::int32_t attachment_toggle_grenmark(std::int32_t mask, std::string_view name,
                                        const std::vector<AttachmentEntry>* entries) {
  const std::int32_t b = bit_of(name);
  if (b == 0) return 0;
  if ((mask & b) != 0) return mask & ~b;
  // Without the table there are no groups to go by, so the new bit is simply added.
  if (!entries) return mask | b;
  const AttachmentEntry* own = find_entry(entries, name);
  const std::optional<std::string> group = own ? own->group : std::nullopt;
  const auto present = present_names(kDisplayOrder, mask);
  // The members of the new attachment's group make way for it, while those of other groups stay
  // set.
  return b | grenmark_group_filter(mask, present, *entries, group);
}

std::int32_t attachment_toggle_sorrel(std::int32_t mask, std::string_view name) {
  return attachment_toggle_sorrel(mask, name, sorrel_forbidden_pairs());
}
std::int32_t attachment_toggle_grenmark(std::int32_t mask, std::string_view name) {
  const auto entries = grenmark_attachment_entries();
  // The pointer goes to the local list, which lives until the call returns.
  return attachment_toggle_grenmark(mask, name, entries ? &*entries : nullptr);
}

// The click's toggle by the slot's weapon value: the base game's below 400,
// Ostvald's 600-799, Sorrel's 800-999, Grenmark's otherwise.
std::int32_t toggle_for_weapon(std::int32_t w, std::int32_t mask, std::string_view key) {
  // The four callees are thin forwards whose names don't tell the rules: this one leads to
  // attachment_toggle_harnak, the next to the Ostvald rules, then Sorrel, and the last to
  // Grenmark. Values 400 to 599 and from 1000 up end in the last.
  if (w < 400) return cac_custom_class_ownerdraw(mask, key);
  if (w >= 600 && w <= 799) return cac_camo_popup_open(mask, key);
  if (w >= 800 && w <= 999) return cac_camo_item_name(mask, key);
  return cac_attachment_label(mask, key);
}

// The same choice by the weapon name's prefix; a name with none of the three gets the base game's
// rules.
std::int32_t toggle_for_weapon_name(std::string_view weapon, std::int32_t mask, std::string_view key) {
  if (weapon.starts_with("peskar_")) return cac_attachment_label(mask, key);
  if (weapon.starts_with("ulkor_")) return cac_camo_popup_open(mask, key);
  if (weapon.starts_with("tosvik_")) return cac_camo_item_name(mask, key);
  return cac_custom_class_ownerdraw(mask, key);
}

void cac_attachment_store(StatsStore& stats_store, const assets::ContentHandle& content, std::int32_t slot,
                          std::int32_t mask) {
  // The slot's companion stats reach 4000 above it.
  if (slot < 0 || slot > std::numeric_limits<std::int32_t>::max() - 4000) return;
  const auto weapon = stats_store.stats.find(slot);
  // A slot without a weapon stat takes the lower path, like a value below 400. From 400 up the
  // number is cleared, the mask alone is kept, and the stat at base + 5 is not touched.
  if (weapon != stats_store.stats.end() && weapon->second >= 400) {
    set_stat(stats_store, slot + 1, 0);
    set_stat(stats_store, slot + 4000, mask);
    return;
  }
  const std::string_view first = attachment_flag_name(mask);
  // The number describes just the first name in table order. slot_attachment_mask compares the
  // same name when reading, so both sides must go on using attachment_flag_name.
  set_stat(stats_store, slot + 1, cell_number(ui_table_lookup(*content, kAttachmentTable, 4, first, 9)));
  set_stat(stats_store, slot + 4000, mask);

  // For slot 201 or 203 the base is 200, so the weapons are read at 201 and 203 and the perk at
  // 205. This comes after the stores above, because the masks read here must include the new one.
  const std::int32_t base = slot - slot % 10;
  const std::int32_t primary = slot_attachment_mask(stats_store, content, base + 1);
  const std::int32_t secondary = slot_attachment_mask(stats_store, content, base + 3);
  const std::int32_t m = stat_get(stats_store, base + 5);
  std::int32_t perk = m;
  // The primary weapon is asked before the secondary. With no launcher or grip on either, 191 to
  // 193 go back to 190, and any other value stays as the player set it.
  if (primary & kGl) perk = 191;
  else if (primary & kGrip) perk = 192;
  else if (secondary & (kGl | kGrip)) perk = 193;
  else if (m == 191 || m == 192 || m == 193) perk = 190;
  set_stat(stats_store, base + 5, perk);
}

std::string attachment_label(const assets::ContentHandle& content, std::string_view name) {
  const std::string text = ui_table_lookup(*content, kAttachmentTable, 4, name, 3);
  // The table's text is taken as a localisation key. Failing that come the built-in labels, and
  // last the name itself.
  if (!text.empty()) return content ? localize_text(*content, "@" + text) : text;
  static constexpr std::pair<std::string_view, std::string_view> kBuiltIn[] = {{"gl", "Grenade Launcher"},
                                                                               {"acog", "ACOG Scope"},
                                                                               {"grip", "Grip"},
                                                                               {"reflex", "Red Dot Sight"},
                                                                               {"silencer", "Silencer"}};
  for (auto [n, label] : kBuiltIn)
    if (n == name) return std::string(label);
  return std::string(name);
}

std::vector<std::string> attachment_labels(const assets::ContentHandle& content,
                                           const std::vector<AttachmentEntry>* grenmark,
                                           const std::vector<AttachmentEntry>* ostvald,
                                           const std::vector<AttachmentEntry>* sorrel,
                                           std::span<const std::string_view> names) {
  std::vector<std::string> out;
  for (std::string_view name : names) {
    // The lists are searched in a fixed order, so a name found in more than one takes its label
    // from the first. Labels from these lists are used as they are, without localisation.
    const AttachmentEntry* e = find_entry(grenmark, name);
    if (!e) e = find_entry(ostvald, name);
    if (!e) e = find_entry(sorrel, name);
    if (e) {
      out.push_back(e->label);
      continue;
    }
    const std::string key = "@" + ui_table_lookup(*content, kAttachmentTable, 4, name, 3);
    out.push_back(content ? localize_text(*content, key) : key);
  }
  return out;
}

std::optional<std::string> cac_attachment_item_text(const MenuCore& core, const StatsStore& stats,
                                                    const assets::ContentHandle& content,
                                                    const gen::Expression& text_exp) {
  auto c = custom_class_stat_in_expr(text_exp);
  // The fixed slot is tried first; the highlighted class is worked out only if the expression
  // names none.
  if (!c) c = highlighted_class_stat_in_expr(text_exp, [&](std::string_view n) { return dvar_get(core, n); });
  if (!c) return std::nullopt;
  const std::int32_t mask = slot_attachment_mask(stats, content, *c);
  const auto it = stats.stats.find(*c);
  const bool optional_gun = it != stats.stats.end() && it->second > 399;
  const auto general = present_names(kDisplayOrder, mask);
  // A single attachment gets a joined text only for weapons from 400 up; for the others at least
  // two are needed.
  if (general.size() < 2 && !(general.size() == 1 && optional_gun)) return std::nullopt;
  const bool sorrel = optional_gun && it->second >= 800 && it->second <= 999 && sorrel_forbidden_pairs();
  const auto names = sorrel ? present_names(kSorrelDisplayOrder, mask) : general;
  const auto g = grenmark_attachment_entries();
  const auto o = ostvald_attachment_entries();
  const auto s = sorrel_attachment_entries();
  std::string out;
  // The three lists are locals of this function, so the pointers passed here hold for the whole
  // loop.
  for (const auto& label : attachment_labels(content, g ? &*g : nullptr, o ? &*o : nullptr, s ? &*s : nullptr, names)) {
    if (!out.empty()) out += " + ";
    out += label;
  }
  return out;
}

std::optional<std::int32_t> custom_class_stat_in_expr(const gen::Expression& tokens) {
  // Stopping one short of the end lets each operator look at the token after it, and an empty or
  // one-token expression skips the loop.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto* op = std::get_if<gen::ExprOp>(&tokens[i]);
    std::int32_t a = 0;
    if (!op || op->op != 32 || !is_int_token(tokens[i + 1], &a)) continue;
    // Accepts 202 to 249 ending in 2 or 4, and the slot is one less: 202 gives 201 and 204 gives
    // 203, the two weapon slots that cac_attachment_store works on.
    if (a < 202 || a > 249 || (a % 10 != 2 && a % 10 != 4)) continue;
    // The first number that fits decides: if the expression doesn't show the attachment text,
    // later tokens aren't tried.
    if (!shows_attachment_text(tokens)) return std::nullopt;
    return a - 1;
  }
  return std::nullopt;
}

std::optional<std::int32_t> highlighted_class_stat_in_expr(const gen::Expression& tokens,
                                                           const SettingReader& setting) {
  std::optional<std::int32_t> d;
  for (const auto& e : tokens)
    if (std::int32_t v = 0; is_int_token(e, &v) && (v == 202 || v == 204)) {
      d = v;
      break;
    }
  if (!d) return std::nullopt;
  const auto dt = base::parse_f32(base::trim_ascii(setting("ui_multi_dt")));
  const auto highlighted = base::parse_i32(base::trim_ascii(setting("ui_custom_class_highlighted"))).value_or(0);
  // Written as a negated comparison so that NaN is refused together with zero and negative values.
  if (!has_string(tokens, "ui_custom_class_highlighted") || !dt || !(*dt > 0) || !shows_attachment_text(tokens))
    return std::nullopt;
  // With 10 highlighted and 204 in the expression this gives 10 + 204 - 1 = 213. The sum is made
  // in 64 bits so that an extreme setting is caught by the range test instead of overflowing.
  const std::int64_t stat = static_cast<std::int64_t>(highlighted) + *d - 1;
  if (stat > std::numeric_limits<std::int32_t>::max() || stat < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  return static_cast<std::int32_t>(stat);
}

std::int32_t weapon_unlock_stat_lookup(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t v) {
  return slot_attachment_mask(stats, content, v);
}
// This and the three toggles below just pass their arguments on; the rules are in the
// attachment_toggle functions, so a change of rule belongs there.
std::int32_t cac_custom_class_ownerdraw(std::int32_t bits, std::string_view key) {
  return attachment_toggle_harnak(bits, key);
}
std::int32_t cac_camo_popup_open(std::int32_t bits, std::string_view key) {
  return attachment_toggle_ostvald(bits, key);
}
std::int32_t cac_attachment_label(std::int32_t bits, std::string_view key) {
  return attachment_toggle_grenmark(bits, key);
}
// Calls the two-argument form, which fetches the forbidden pairs itself.
std::int32_t cac_camo_item_name(std::int32_t bits, std::string_view key) { return attachment_toggle_sorrel(bits, key); }
void cac_ownerdraw_dispatch(StatsStore& stats, const assets::ContentHandle& content, std::int32_t v,
                            std::int32_t bits) {
  cac_attachment_store(stats, content, v, bits);
}

}  // namespace ui::cac
