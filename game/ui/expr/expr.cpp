/*
 * Evaluates a menu expression straight from its token list, with no tree built in between.
 * menu_expr_eval reads one operand through menu_expr_parse and folds infix operators onto it
 * through combine; menu_expr_parse calls back into it for parentheses, unary minus and function
 * arguments. They all advance one shared ExprCursor, so each must leave the position just past
 * what it used. Functions are answered by menu_expr_function, which asks the context before using
 * its own definition.
 */
#include "game/ui/expr/expr.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/text_replace.hpp"

#include "drelk/generic/menu.hpp"

namespace ui::expr {
namespace {

// Higher numbers bind tighter. The -1 given to a closing parenthesis or a comma is what makes
// menu_expr_eval stop there and leave the entry for its caller.
int precedence(std::uint8_t op) {
  switch (op) {
    case OP_MULTIPLY: case OP_DIVIDE: case OP_MODULUS: return 9;
    case OP_ADD: case OP_SUBTRACT: return 8;
    case OP_BITSHIFTLEFT: case OP_BITSHIFTRIGHT: return 7;
    case OP_LESSTHAN: case OP_LESSTHANEQUALTO: case OP_GREATERTHAN: case OP_GREATERTHANEQUALTO: return 6;
    case OP_EQUALS: case OP_NOTEQUAL: return 5;
    case OP_BITWISEAND: return 4;
    case OP_BITWISEOR: return 3;
    case OP_AND: return 2;
    case OP_OR: return 1;
    default: return -1;  // not infix
  }
}

// Null means either the end of the list or an operand at the cursor; both end an operator chain.
const ExprOp* op_at(const ExprCursor& cur) {
  if (cur.pos >= cur.entries.size()) return nullptr;
  return std::get_if<ExprOp>(&cur.entries[cur.pos]);
}

bool both_int(const ExprValue& l, const ExprValue& r) {
  return std::holds_alternative<std::int32_t>(l) && std::holds_alternative<std::int32_t>(r);
}
std::int32_t as_int(const ExprValue& v) { return std::get<std::int32_t>(v); }
// Keeps the low 32 bits, so 2147483648 becomes -2147483648. Callers compute in 64 bits first,
// since signed 32-bit overflow would be undefined.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// -1 less, 0 equal, 1 greater.
int compare(const ExprValue& l, const ExprValue& r) {
  // Letters decide only when both sides are texts: "10" is below "9" as text, but against Int 9 it
  // is read as the number 10.
  if (std::holds_alternative<std::string>(l) && std::holds_alternative<std::string>(r)) {
    const std::string& a = std::get<std::string>(l);
    const std::string& b = std::get<std::string>(r);
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      auto ca = static_cast<unsigned char>(base::ascii_lower(a[i]));
      auto cb = static_cast<unsigned char>(base::ascii_lower(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  float a = expr_to_float(l), b = expr_to_float(r);
  // With NaN on either side the result is 0, so ==, <= and >= hold while <, > and != do not.
  if (std::isnan(a) || std::isnan(b) || a == b) return 0;
  return a < b ? -1 : 1;
}

// Both operands arrive already evaluated, so AND and OR do not skip their right side. Arithmetic
// on two Ints stays Int; other pairs go through float, except a sum with a text in it.
ExprValue combine(std::uint8_t op, const ExprValue& l, const ExprValue& r) {
  switch (op) {
    case OP_MULTIPLY:
      if (both_int(l, r)) return wrap(std::int64_t(as_int(l)) * as_int(r));
      return expr_to_float(l) * expr_to_float(r);
    case OP_SUBTRACT:
      if (both_int(l, r)) return wrap(std::int64_t(as_int(l)) - as_int(r));
      return expr_to_float(l) - expr_to_float(r);
    case OP_ADD:
      // Tested before the numeric cases, so one text operand is enough to concatenate: "1" + 2 is
      // "12", not 3.
      if (std::holds_alternative<std::string>(l) || std::holds_alternative<std::string>(r))
        return menu_value_to_string(l) + menu_value_to_string(r);
      if (both_int(l, r)) return wrap(std::int64_t(as_int(l)) + as_int(r));
      return expr_to_float(l) + expr_to_float(r);
    case OP_DIVIDE:
      if (both_int(l, r)) {
        if (as_int(r) == 0) return std::int32_t{0};
        // The smallest integer over -1 wraps to itself instead of trapping.
        return wrap(std::int64_t(as_int(l)) / as_int(r));
      } else {
        float d = expr_to_float(r);
        if (d == 0.0f) return 0.0f;
        return expr_to_float(l) / d;
      }
    case OP_MODULUS:
      if (both_int(l, r)) {
        if (as_int(r) == 0) return std::int32_t{0};
        return wrap(std::int64_t(as_int(l)) % as_int(r));
      } else {
        float d = expr_to_float(r);
        if (d == 0.0f) return 0.0f;
        return std::fmod(expr_to_float(l), d);
      }
    case OP_BITWISEAND: return expr_to_int(l) & expr_to_int(r);
    case OP_BITWISEOR: return expr_to_int(l) | expr_to_int(r);
    case OP_BITSHIFTLEFT:
      // The count uses its low five bits, so a shift by 33 moves by 1. Shifting as unsigned keeps
      // bits that reach the sign position well defined.
      return wrap(std::int64_t(static_cast<std::uint32_t>(expr_to_int(l)) << (expr_to_int(r) & 31)));
    case OP_BITSHIFTRIGHT: return expr_to_int(l) >> (expr_to_int(r) & 31);
    case OP_AND: return std::int32_t(expr_truthy(l) && expr_truthy(r));
    case OP_OR: return std::int32_t(expr_truthy(l) || expr_truthy(r));
    case OP_LESSTHAN: return std::int32_t(compare(l, r) < 0);
    case OP_LESSTHANEQUALTO: return std::int32_t(compare(l, r) <= 0);
    case OP_GREATERTHAN: return std::int32_t(compare(l, r) > 0);
    case OP_GREATERTHANEQUALTO: return std::int32_t(compare(l, r) >= 0);
    case OP_EQUALS: return std::int32_t(compare(l, r) == 0);
    case OP_NOTEQUAL: return std::int32_t(compare(l, r) != 0);
    default: return std::int32_t{0};
  }
}

std::int32_t text_int(std::string_view text) { return float_to_int(text_number(text).value_or(0.0f)); }
float text_float(std::string_view text) { return text_number(text).value_or(0.0f); }
bool text_truthy(std::string_view text) { return expr_truthy(ExprValue{std::string(text)}); }

// The first argument localised, its "&&i" marks replaced by the further
// arguments (localised too); an argument whose mark the text lacks is
// appended.
std::string localized_string(std::span<const ExprValue> args, const ExprContext& ctx) {
  const std::string text = ctx.localize(expr_arg_text(args, 0));
  std::vector<std::string> fills;
  for (std::size_t i = 1; i < args.size(); ++i) fills.push_back(ctx.localize(menu_value_to_string(args[i])));
  std::vector<bool> placed;
  std::string out = base::replace_numbered_args(text, fills, &placed);
  // Appending keeps argument order: "Kills:" with 3 and "x" becomes "Kills:3x". The index relies
  // on placed having one flag per fill.
  for (std::size_t i = 0; i < fills.size(); ++i)
    if (!placed[i]) out += fills[i];
  return out;
}

std::string game_type_text(const ExprContext& ctx, std::int32_t column) {
  return ctx.localize("@" + ctx.table_lookup("mp/gametypesTable.csv", 0, ctx.dvar_text("ui_netGametypeName"), column));
}

}  // namespace

std::optional<float> text_number(std::string_view text) { return base::parse_f32(base::trim_ascii(text)); }

std::int32_t float_to_int(float f) {
  if (std::isnan(f)) return 0;
  // 2147483648.0f is exact in a float while 2147483647 is not, so the test is against the first
  // value out of range. Without both bounds the cast below would be undefined.
  if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(f);
}

std::string menu_value_to_string(const ExprValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    if (std::isnan(*f)) return "NaN";
    if (std::isinf(*f)) return *f < 0 ? "-inf" : "inf";
    return base::format_plain(*f);
  }
  return std::get<std::string>(v);
}

float expr_to_float(const ExprValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return static_cast<float>(*i);
  if (auto* f = std::get_if<float>(&v)) return *f;
  return text_float(std::get<std::string>(v));
}

std::int32_t expr_to_int(const ExprValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return float_to_int(*f);
  return text_int(std::get<std::string>(v));
}

bool expr_truthy(const ExprValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i != 0;
  if (auto* f = std::get_if<float>(&v)) return *f != 0.0f;  // NaN is true
  const std::string& s = std::get<std::string>(v);
  // A text that parses is judged by its value, so " -0 " is false; one that does not parse is true
  // unless empty, so "false" and a few blanks are both true.
  if (auto n = text_number(s)) return *n != 0.0f;
  return !s.empty();
}

// Takes operators whose level is at least min_precedence. In 2 + 3 * 4 the right side of + is read
// with minimum 9, so it takes 3 * 4 = 12 before the sum gives 14.
ExprValue menu_expr_eval(ExprCursor& cur, int min_precedence) {
  ExprValue left = menu_expr_parse(cur);
  while (const ExprOp* op = op_at(cur)) {
    int prec = precedence(op->op);
    if (prec < 0 || prec < min_precedence) break;
    std::uint8_t code = op->op;
    ++cur.pos;
    // The + 1 makes equal levels group to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3, as the inner
    // call stops at the second minus.
    ExprValue right = menu_expr_eval(cur, prec + 1);
    left = combine(code, left, right);
  }
  return left;
}

ExprValue menu_expr_parse(ExprCursor& cur) {
  if (cur.pos >= cur.entries.size()) return std::int32_t{0};
  // Consumed before its kind is known, so every call on a non-empty rest moves forward and the
  // loops around it end.
  const ExprEntry& entry = cur.entries[cur.pos++];
  if (auto* i = std::get_if<ExprInt>(&entry)) return i->value;
  if (auto* f = std::get_if<ExprFloat>(&entry)) return f->value;
  if (auto* s = std::get_if<ExprString>(&entry)) return s->value;
  std::uint8_t op = std::get<ExprOp>(entry).op;
  switch (op) {
    case OP_SUBTRACT: {
      // Level 8 lets the minus cover the sums and products after it: -1 + 2 is read as -(1 + 2) =
      // -3. Comparisons and shifts stay outside.
      ExprValue v = menu_expr_eval(cur, 8);
      if (auto* i = std::get_if<std::int32_t>(&v)) return wrap(-std::int64_t(*i));
      return -expr_to_float(v);
    }
    // Takes a single operand and not a whole chain, so ! a == b compares the negated a with b.
    case OP_NOT: return std::int32_t(!expr_truthy(menu_expr_parse(cur)));
    case OP_LEFTPAREN: {
      ExprValue v = menu_expr_eval(cur, 0);
      if (const ExprOp* close = op_at(cur); close && close->op == OP_RIGHTPAREN) ++cur.pos;
      return v;
    }
    case OP_BITWISENOT: return ~expr_to_int(menu_expr_parse(cur));
    default:
      // Lower numbers are operators that found no left side. They are consumed as 0, so a comma
      // followed by + 4 gives 4.
      if (op < OP_SIN) return std::int32_t{0};
      std::vector<ExprValue> args = expr_parse_args(cur);
      return menu_expr_function(op, args, cur.ctx);
  }
}

// The function operator stands for its own opening parenthesis, so the list starts at the first
// argument; a closing parenthesis right away means no arguments.
std::vector<ExprValue> expr_parse_args(ExprCursor& cur) {
  std::vector<ExprValue> args;
  if (const ExprOp* op = op_at(cur); op && op->op == OP_RIGHTPAREN) {
    ++cur.pos;
    return args;
  }
  while (cur.pos < cur.entries.size()) {
    args.push_back(menu_expr_eval(cur, 0));
    const ExprOp* op = op_at(cur);
    if (op && op->op == OP_COMMA) {
      ++cur.pos;
      continue;
    }
    if (op && op->op == OP_RIGHTPAREN) ++cur.pos;
    break;
  }
  return args;
}

ExprValue evaluate(std::span<const ExprEntry> entries, const ExprContext& ctx) {
  ExprCursor cur{entries, ctx, 0};
  return menu_expr_eval(cur, 0);
}

ExprValue expr_arg_value(std::span<const ExprValue> args, std::size_t i) {
  return i < args.size() ? args[i] : ExprValue{std::int32_t{0}};
}
std::string expr_arg_text(std::span<const ExprValue> args, std::size_t i) {
  return menu_value_to_string(expr_arg_value(args, i));
}

std::string seconds_as_time(std::int32_t seconds) {
  // Clamped first, since the remainder of a negative count would be negative. Minutes do not roll
  // over into hours: 3600 gives "60:00".
  if (seconds < 0) seconds = 0;
  std::int32_t rest = seconds % 60;
  return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

ExprValue menu_expr_function(std::uint8_t op, std::span<const ExprValue> args, const ExprContext& ctx) {
  if (auto answer = ctx.call_function(op, args)) return *answer;
  auto num = [&](std::size_t i) { return expr_to_float(expr_arg_value(args, i)); };
  auto integer = [&](std::size_t i) { return expr_to_int(expr_arg_value(args, i)); };
  auto text = [&](std::size_t i) { return expr_arg_text(args, i); };
  switch (op) {
    case OP_SIN: return std::sin(num(0));
    case OP_COS: return std::cos(num(0));
    // Compares as numbers but returns the argument itself, so the smaller of "5" and 3 is Int 3,
    // and a tie keeps the first argument with its type.
    case OP_MIN: return num(1) < num(0) ? expr_arg_value(args, 1) : expr_arg_value(args, 0);
    case OP_MAX: return num(0) < num(1) ? expr_arg_value(args, 1) : expr_arg_value(args, 0);
    case OP_MILLISECONDS: return ctx.milliseconds();
    case OP_DVARINT: return text_int(ctx.dvar_text(text(0)));
    case OP_DVARBOOL: return std::int32_t(text_truthy(ctx.dvar_text(text(0))));
    case OP_DVARFLOAT: return text_float(ctx.dvar_text(text(0)));
    case OP_DVARSTRING: return ctx.dvar_text(text(0));
    case OP_STAT: return ctx.stat_value(integer(0));
    case OP_UIACTIVE: return std::int32_t{1};
    case OP_TEAMFIELD: return ctx.team_name();
    case OP_MENUISOPEN: return std::int32_t(ctx.menu_is_open(text(0)));
    case OP_SECONDSASTIME: return seconds_as_time(integer(0));
    case OP_TABLELOOKUP: return ctx.table_lookup(text(0), integer(1), text(2), integer(3));
    case OP_LOCALIZESTRING: return localized_string(args, ctx);
    case OP_LOCALVARINT: return text_int(ctx.local_var_text(text(0)));
    case OP_LOCALVARBOOL: return std::int32_t(text_truthy(ctx.local_var_text(text(0))));
    case OP_LOCALVARFLOAT: return text_float(ctx.local_var_text(text(0)));
    case OP_LOCALVARSTRING: return ctx.local_var_text(text(0));
    case OP_SECONDSASCOUNTDOWN: return seconds_as_time(float_to_int(std::ceil(num(0))));
    case OP_TOINT: return expr_to_int(expr_arg_value(args, 0));
    case OP_TOSTRING: return menu_value_to_string(expr_arg_value(args, 0));
    case OP_TOFLOAT: return expr_to_float(expr_arg_value(args, 0));
    case OP_GAMETYPENAME: return game_type_text(ctx, 1);
    case OP_GAMETYPE: return ctx.dvar_text("ui_netGametypeName");
    case OP_GAMETYPEDESCRIPTION: return game_type_text(ctx, 2);
    case OP_STATRANGEBITSSET: {
      std::int32_t first = integer(0), last = integer(1), mask = integer(2);
      if (last < first) return std::int32_t{0};
      // Only stored stats can share a bit with the mask: walk those, not
      // every index of a range that data may stretch over the whole i32 span.
      for (std::int32_t index : ctx.stats_in_range(first, last))
        if (index >= first && index <= last && (ctx.stat_value(index) & mask) != 0) return std::int32_t{1};
      return std::int32_t{0};
    }
    case OP_MAXPLAYERS: return std::int32_t{18};
    // Also reached by operators named in Op without a case here, such as OP_TIMELEFT, when the
    // context gave no answer.
    default: return std::int32_t{0};
  }
}

std::optional<std::int32_t> menu_action_ui_highlight(std::span<const ExprEntry> w) {
  if (w.size() != 5) return std::nullopt;
  const auto* call = std::get_if<ExprOp>(&w[0]);
  const auto* name = std::get_if<ExprString>(&w[1]);
  const auto* close = std::get_if<ExprOp>(&w[2]);
  const auto* equals = std::get_if<ExprOp>(&w[3]);
  const auto* n = std::get_if<ExprInt>(&w[4]);
  if (!call || !name || !close || !equals || !n) return std::nullopt;
  if (call->op != Op::OP_LOCALVARINT || close->op != Op::OP_RIGHTPAREN || equals->op != Op::OP_EQUALS) return std::nullopt;
  // Twelve is the length of the name, so longer or shorter names drop out before a lowered copy is
  // made.
  if (name->value.size() != 12 || base::to_ascii_lower(name->value) != "ui_highlight") return std::nullopt;
  return n->value;
}

}  // namespace ui::expr
