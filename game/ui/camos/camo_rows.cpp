/*
 * Adds camo rows to the attachment table, picks out of the stats table the weapons that camos
 * apply to, and builds or rewrites the expression tokens and scripts that test and set a slot's
 * camo. The weapon lists build on one another: camo_weapon_rows gives the list that
 * camo_pistol_rows filters, and camo_harnak_rows takes both. The functions keep no state between
 * calls; they change what they are handed or return new values. Table access goes through cell and
 * rows_of, which count rows by the size of values and not by row_count.
 */
#include "game/ui/camos/camo_rows.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/camos/number_list.hpp"

#include <algorithm>
#include <charconv>

#include "base/ascii.hpp"
#include "game/content/fire_light.hpp"
#include "game/netplay/class_rules.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/script.hpp"

namespace ui::camos {
namespace {

namespace gen = drelk::zone::generic;

gen::ExprEntry op(std::uint8_t code) { return gen::ExprOp{code}; }
gen::ExprEntry num(std::int32_t v) { return gen::ExprInt{v}; }
gen::ExprEntry str(std::string_view s) { return gen::ExprString{std::string(s)}; }

// The column check is needed besides the size check: with 12 columns, row 0 and column 12 give
// index 12, a valid cell that belongs to row 1.
std::string* cell(gen::StringTable& t, std::uint64_t row, std::uint64_t col) {
  const std::uint64_t i = row * t.column_count + col;
  return col < t.column_count && i < t.values.size() ? &t.values[i] : nullptr;
}
const std::string* cell(const gen::StringTable& t, std::uint64_t row, std::uint64_t col) {
  const std::uint64_t i = row * t.column_count + col;
  return col < t.column_count && i < t.values.size() ? &t.values[i] : nullptr;
}
// Rounds down, so a partly filled last row is not counted; a table without columns has no rows,
// which also avoids a division by zero.
std::uint64_t rows_of(const gen::StringTable& t) { return t.column_count == 0 ? 0 : t.values.size() / t.column_count; }

// The first match wins when a reference occurs twice. A table with fewer than five columns has no
// column 4 and so never matches.
std::optional<std::uint64_t> row_with_reference(const gen::StringTable& t, std::string_view reference) {
  for (std::uint64_t r = 0; r < rows_of(t); ++r)
    if (const std::string* c = cell(t, r, 4); c && *c == reference) return r;
  return std::nullopt;
}

bool member(const std::vector<std::int32_t>& list, std::int32_t v) { return number_in_list(list, v); }

// The type is checked along with the value, so the integer 12 is not taken for operator 12.
bool is_op(const gen::ExprEntry& e, std::uint8_t code) {
  const auto* o = std::get_if<gen::ExprOp>(&e);
  return o && o->op == code;
}
bool is_int(const gen::ExprEntry& e, std::int32_t v) {
  const auto* i = std::get_if<gen::ExprInt>(&e);
  return i && i->value == v;
}

// from_chars accepts no leading plus, so one is removed first. The whole text must be used up and
// fit 32 bits: "+12" gives 12, while "12a", "" and "2147483648" give nothing.
std::optional<std::int32_t> whole_i32(std::string_view s) {
  std::int32_t v = 0;
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.starts_with('+')) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

const char* mastery_camo_description(std::int32_t camo) {
  return camo == 200 ? "Earn Gold, then reach 500 kills with this weapon."
                     : "Get 150 kills and 150 headshots with this weapon.";
}

// Without the table nothing happens, not even the texts are registered. Mastery rows are rewritten
// on a repeated call, while an extra row that is already there is left as it is.
void add_camo_rows(StringTables& tables, Localized& localized) {
  auto it = tables.find("mp/attachmenttable.csv");
  if (it == tables.end()) return;
  gen::StringTable& t = it->second;
  for (const MasteryCamoRow& m : kMasteryCamoRows) {
    const std::string key = m.key, desc = key + "_DESC";
    localized[key] = m.text;
    localized[desc] = mastery_camo_description(m.camo);
    // Column 11 is the highest one written below, so a table needs at least 12 columns; the texts
    // above are registered either way.
    if (t.column_count <= 11) continue;
    // A missing reference gives the row count, which is the index the appended row will have.
    const std::uint64_t row = row_with_reference(t, m.reference).value_or(rows_of(t));
    if (row == rows_of(t)) {
      t.values.resize(t.column_count * rows_of(t));  // whole rows only
      t.row_count = rows_of(t);
      table_append_blank_row(t);
    }
    *cell(t, row, 2) = "camo";
    *cell(t, row, 3) = key;
    *cell(t, row, 4) = m.reference;
    *cell(t, row, 6) = m.image;
    *cell(t, row, 7) = desc;
    *cell(t, row, 8) = desc;
    *cell(t, row, 10) = std::to_string(m.unlock_bit);
    *cell(t, row, 11) = std::to_string(m.camo);
  }
  // Checked again because the loop above only skips its own row work on a narrow table.
  if (t.column_count <= 11 || rows_of(t) == 0) return;
  // The index stays valid through the loop below, since new rows go in at the end only.
  const auto none = row_with_reference(t, "camo_none");
  if (!none) return;
  for (const ExtraCamoRow& x : kExtraCamoRows) {
    const std::string key = x.key, desc = key + "_DESC";
    localized[key] = x.text;
    localized[desc] = x.description;
    if (row_with_reference(t, x.reference)) continue;
    // The row is copied out first, because inserting a vector's own range into itself is not
    // allowed: the insert may move the storage the iterators point to.
    std::vector<std::string> copy(t.values.begin() + static_cast<std::ptrdiff_t>(*none * t.column_count),
                                  t.values.begin() + static_cast<std::ptrdiff_t>((*none + 1) * t.column_count));
    copy[3] = key;
    copy[4] = x.reference;
    copy[6] = x.image;
    copy[7] = desc;
    copy[8] = desc;
    // Replaces the camo value copied from the model row. Columns not set here, such as 2 and 10,
    // keep the model's content.
    copy[11] = "999";
    // Drops a partial last row so that the copy starts on a row boundary; otherwise its cells
    // would land in shifted columns.
    t.values.resize(t.column_count * rows_of(t));
    t.values.insert(t.values.end(), copy.begin(), copy.end());
    t.row_count = rows_of(t);
  }
}

std::vector<std::int32_t> camo_weapon_rows(const gen::StringTable* table) {
  std::vector<std::int32_t> out;
  if (!table || table->column_count < 3) return out;
  for (std::uint64_t r = 0; r < rows_of(*table); ++r) {
    const std::string* cls = cell(*table, r, 2);
    const std::string* reference = cell(*table, r, 4);
    // The rpg is let in by its reference, whatever its class column holds. With three or four
    // columns there is no reference cell, so the next check skips every row.
    const bool weapon = (cls && (netplay::is_primary_group(*cls) || *cls == netplay::kPistolGroup)) ||
                        (table->column_count >= 5 && reference && *reference == "rpg");
    if (!weapon || !reference || reference->empty() || reference->starts_with("peskar_") ||
        reference->starts_with("ulkor_"))
      continue;
    if (auto n = table_row_int(*table, r)) out.push_back(*n);
  }
  return out;
}

// Being in the list a is required as well as the pistol class, so a pistol that camo_weapon_rows
// left out by its prefix stays out here too.
std::vector<std::int32_t> camo_pistol_rows(const gen::StringTable* table, const std::vector<std::int32_t>& a) {
  std::vector<std::int32_t> out;
  if (!table) return out;
  for (std::uint64_t r = 0; r < rows_of(*table); ++r)
    if (const std::string* cls = cell(*table, r, 2); cls && *cls == netplay::kPistolGroup)
      if (auto n = table_row_int(*table, r); n && member(a, *n)) out.push_back(*n);
  return out;
}

std::vector<std::int32_t> camo_harnak_rows(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  std::vector<std::int32_t> out;
  // id_not_excluded takes unsigned ids, hence the converted copy. It also drops 55, which need not
  // be in b: {10, 20, 55, 41} with pistols {20} gives {10, 41}.
  const std::vector<std::uint32_t> excluded(b.begin(), b.end());
  for (std::int32_t w : a)
    if (content::id_not_excluded(excluded, static_cast<std::uint32_t>(w))) out.push_back(w);
  return out;
}

Tokens camo_weapon_condition(std::int32_t s, const std::vector<std::int32_t>& list) {
  const std::vector<std::int32_t> perk{186};
  const auto& weapons = s % 10 == 5 ? perk : list;
  // Tested after the list is chosen, so a perk slot still gets its comparison with 186 when the
  // weapon list is empty.
  if (weapons.empty()) return {num(0)};
  Tokens out;
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    if (i > 0) out.push_back(op(expr::OP_OR));
    // OP_STAT opens its own parenthesis, which is why one OP_LEFTPAREN is matched by two
    // OP_RIGHTPAREN.
    for (auto&& e : {op(expr::OP_LEFTPAREN), op(expr::OP_STAT), num(s), op(expr::OP_RIGHTPAREN), op(expr::OP_EQUALS),
                     num(weapons[i]), op(expr::OP_RIGHTPAREN)})
      out.push_back(e);
  }
  return out;
}

Tokens camo_highlight_condition(std::int32_t mode) {
  Tokens out;
  const char* refs[] = {"camo_gold", "camo_platinum"};
  for (int i = 0; i < 2; ++i) {
    // The mode picks both operators and must be 0 or 1. Mode 0 joins with 14 (and) and compares
    // with 13 (not equal); mode 1 joins with 15 (or) and compares with 12 (equal).
    if (i > 0) out.push_back(op(static_cast<std::uint8_t>(14 + mode)));
    for (auto&& e : {op(expr::OP_LEFTPAREN), op(expr::OP_DVARSTRING), str("ui_camo_highlighted"), op(expr::OP_RIGHTPAREN),
                     op(static_cast<std::uint8_t>(13 - mode)), str(refs[i]), op(expr::OP_RIGHTPAREN)})
      out.push_back(e);
  }
  return out;
}

Tokens expr_and(const Tokens& first, const Tokens& second) {
  Tokens out{op(expr::OP_LEFTPAREN)};
  out.insert(out.end(), first.begin(), first.end());
  out.push_back(op(expr::OP_RIGHTPAREN));
  out.push_back(op(expr::OP_AND));
  // An empty second operand becomes 1, so the AND keeps a right side and the result depends on the
  // first alone.
  if (second.empty()) out.push_back(num(1));
  else out.insert(out.end(), second.begin(), second.end());
  return out;
}

// Three tokens are stat, n and the closing parenthesis; four have an explicit opening parenthesis
// after stat. Each length is checked before its tokens are read.
std::optional<std::size_t> expr_match_stat_call(const Tokens& t, std::int32_t n, std::size_t p) {
  if (p + 3 <= t.size() && is_op(t[p], expr::OP_STAT) && is_int(t[p + 1], n) && is_op(t[p + 2], expr::OP_RIGHTPAREN))
    return 3;
  if (p + 4 <= t.size() && is_op(t[p], expr::OP_STAT) && is_op(t[p + 1], expr::OP_LEFTPAREN) && is_int(t[p + 2], n) &&
      is_op(t[p + 3], expr::OP_RIGHTPAREN))
    return 4;
  return std::nullopt;
}

void camo_stat_display_wrap(Tokens& tokens, std::int32_t n) {
  if (tokens.size() < 3) return;
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  for (std::size_t p = 0; p + 3 <= tokens.size(); ++p)
    if (auto len = expr_match_stat_call(tokens, n, p)) matches.emplace_back(p, *len);
  // With the wrap a stat of 150 shows 150, 200 shows 0 and 201 shows 6, the camo value of the gold
  // row.
  const Tokens stat{op(expr::OP_STAT), num(n), op(expr::OP_RIGHTPAREN)};
  Tokens wrap{op(expr::OP_LEFTPAREN)};
  auto add = [&](std::initializer_list<gen::ExprEntry> es) { wrap.insert(wrap.end(), es.begin(), es.end()); };
  wrap.insert(wrap.end(), stat.begin(), stat.end());
  add({op(expr::OP_MULTIPLY), op(expr::OP_LEFTPAREN)});
  wrap.insert(wrap.end(), stat.begin(), stat.end());
  add({op(expr::OP_LESSTHAN), num(200), op(expr::OP_RIGHTPAREN), op(expr::OP_ADD), num(6), op(expr::OP_MULTIPLY),
       op(expr::OP_LEFTPAREN)});
  wrap.insert(wrap.end(), stat.begin(), stat.end());
  add({op(expr::OP_EQUALS), num(201), op(expr::OP_RIGHTPAREN), op(expr::OP_RIGHTPAREN)});
  // Matches were collected beforehand and are replaced from the back, so earlier positions stay
  // valid and the stat reads inside the inserted text are not wrapped again.
  for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
    // Only the matched tokens go; with the four-token form the closing token after them stays.
    const auto at = tokens.begin() + static_cast<std::ptrdiff_t>(m->first);
    tokens.erase(at, at + static_cast<std::ptrdiff_t>(m->second));
    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(m->first), wrap.begin(), wrap.end());
  }
}

void item_renumber_slot_stats(gen::Item& item, std::int32_t b, std::int32_t s) {
  for (Tokens* list : {&item.visible_exp, &item.text_exp, &item.material_exp}) {
    for (auto& e : *list) {
      auto* i = std::get_if<gen::ExprInt>(&e);
      if (!i) continue;
      // The else chain changes a number once at most. Moving 201 to 202 with separate tests would
      // hit b + 1 next and end at 203. For b 201 and s 203, 209 becomes 4803.
      if (i->value == b) i->value = s;
      else if (i->value == b + 1) i->value = s + 1;
      else if (i->value == b + 8) i->value = s % 10 == 1 ? s + 8 : s + 4600;
    }
    if (s % 10 != 5) continue;
    // The pattern holds s, not b, so it can match only after the loop above has renumbered the
    // list. It turns stat(stat(s) + 3000) into stat(3055).
    const Tokens from{op(expr::OP_STAT), op(expr::OP_STAT), num(s), op(expr::OP_RIGHTPAREN), op(expr::OP_ADD), num(3000),
                      op(expr::OP_RIGHTPAREN)};
    const Tokens to{op(expr::OP_STAT), num(3055), op(expr::OP_RIGHTPAREN)};
    for (auto at = std::search(list->begin(), list->end(), from.begin(), from.end()); at != list->end();
         at = std::search(list->begin(), list->end(), from.begin(), from.end())) {
      // Kept as an offset because erase invalidates the iterator.
      const auto pos = at - list->begin();
      list->erase(at, at + static_cast<std::ptrdiff_t>(from.size()));
      list->insert(list->begin() + pos, to.begin(), to.end());
    }
  }
}

std::optional<std::pair<std::int32_t, std::string>> camo_statset_parse(std::string_view script) {
  const auto tokens = menu_script_tokenize(script);
  std::size_t i = 0;
  for (; i < tokens.size(); ++i)
    if (const auto* t = std::get_if<ScriptText>(&tokens[i]); t && base::iequals(t->text, "statsetusingtable")) break;
  if (i == tokens.size()) return std::nullopt;
  std::vector<std::string> args;
  for (++i; i < tokens.size(); ++i) {
    if (const auto* p = std::get_if<ScriptPunct>(&tokens[i])) {
      // Arguments end at the first semicolon; other punctuation is skipped. Only the first
      // statsetusingtable command is looked at, even if its arguments do not fit.
      if (p->sign == ';') break;
      continue;
    }
    args.push_back(std::get<ScriptText>(tokens[i]).text);
  }
  if (args.size() < 6 || args[3] != "4" || args[5] != "11" || !base::iequals(args[2], "mp/attachmenttable.csv"))
    return std::nullopt;
  const auto stat = whole_i32(args[0]);
  if (!stat) return std::nullopt;
  return std::pair{*stat, args[4]};
}

std::string camo_pick_script(std::string_view script, std::int32_t s, std::string_view camo) {
  const std::string lower = base::to_ascii_lower(script);
  // The position found in the lowered copy is used on the original script, which relies on
  // lowering keeping every byte in place. The quotes are part of the search, so an unquoted
  // command is left unchanged.
  const auto at = lower.find("\"statsetusingtable\"");
  if (at == std::string::npos) return std::string(script);
  const auto semi = script.find(';', at);
  if (semi == std::string_view::npos) return std::string(script);
  return std::string(script.substr(0, at)) + "\"uiScript\" \"camoPick\" \"" + std::to_string(s) + "\" \"" +
         std::string(camo) + "\" ; " + std::string(script.substr(semi + 1));
}

}  // namespace ui::camos
