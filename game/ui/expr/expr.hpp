#pragma once
// The menus' expression language: a flat token list (operators and operands
// in source order, function calls as the function's operator followed by its
// arguments, commas and a closing parenthesis) evaluated directly by
// precedence climbing against a context that supplies settings, stats, local
// variables, open menus, string tables, localized text and the clock.
// Evaluation never fails: missing operands read as Int 0, stray operators in
// operand position as Int 0, unclosed lists simply end, division by zero is 0.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "drelk/generic/menu.hpp"

namespace ui::expr {

using drelk::zone::generic::ExprEntry;
using drelk::zone::generic::ExprFloat;
using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;

// Int (32-bit signed), Float (32-bit) or String; booleans are Int 0 or 1.
using ExprValue = std::variant<std::int32_t, float, std::string>;

// Operator numbers of the token lists (the base game's operation numbering).
enum Op : std::uint8_t {
  OP_NOOP = 0, OP_RIGHTPAREN = 1, OP_MULTIPLY = 2, OP_DIVIDE = 3, OP_MODULUS = 4, OP_ADD = 5,
  OP_SUBTRACT = 6, OP_NOT = 7, OP_LESSTHAN = 8, OP_LESSTHANEQUALTO = 9, OP_GREATERTHAN = 10,
  OP_GREATERTHANEQUALTO = 11, OP_EQUALS = 12, OP_NOTEQUAL = 13, OP_AND = 14, OP_OR = 15,
  OP_LEFTPAREN = 16, OP_COMMA = 17, OP_BITWISEAND = 18, OP_BITWISEOR = 19, OP_BITWISENOT = 20,
  OP_BITSHIFTLEFT = 21, OP_BITSHIFTRIGHT = 22,
  OP_SIN = 23, OP_COS = 24, OP_MIN = 25, OP_MAX = 26, OP_MILLISECONDS = 27, OP_DVARINT = 28,
  OP_DVARBOOL = 29, OP_DVARFLOAT = 30, OP_DVARSTRING = 31, OP_STAT = 32, OP_UIACTIVE = 33,
  OP_FLASHBANGED = 34, OP_SCOPED = 35, OP_SCOREBOARDVISIBLE = 36, OP_INKILLCAM = 37,
  OP_PLAYERFIELD = 38, OP_SELECTINGLOCATION = 39, OP_TEAMFIELD = 40, OP_OTHERTEAMFIELD = 41,
  OP_MARINESFIELD = 42, OP_OPFORFIELD = 43, OP_MENUISOPEN = 44, OP_SECONDSASTIME = 55,
  OP_TABLELOOKUP = 56, OP_LOCALIZESTRING = 57, OP_LOCALVARINT = 58, OP_LOCALVARBOOL = 59,
  OP_LOCALVARFLOAT = 60, OP_LOCALVARSTRING = 61, OP_TIMELEFT = 62, OP_SECONDSASCOUNTDOWN = 63,
  OP_GAMEMSGWNDACTIVE = 64, OP_TOINT = 65, OP_TOSTRING = 66, OP_TOFLOAT = 67,
  OP_GAMETYPENAME = 68, OP_GAMETYPE = 69, OP_GAMETYPEDESCRIPTION = 70, OP_SCORE = 71,
  OP_FOLLOWING = 73, OP_STATRANGEBITSSET = 74, OP_MAXPLAYERS = 78, OP_ISINTERMISSION = 80,
};

// The source of outside values.
class ExprContext {
 public:
  virtual ~ExprContext() = default;
  virtual std::string dvar_text(std::string_view name) const = 0;
  virtual std::int32_t stat_value(std::int32_t index) const = 0;
  // The indexes from first to last inclusive that hold a stat, in any order;
  // every other index reads 0. Lets a range test walk only stored stats.
  virtual std::vector<std::int32_t> stats_in_range(std::int32_t first, std::int32_t last) const = 0;
  virtual std::string local_var_text(std::string_view name) const = 0;
  virtual bool menu_is_open(std::string_view name) const = 0;
  virtual std::string table_lookup(std::string_view table, std::int32_t key_column, std::string_view key,
                                   std::int32_t value_column) const = 0;
  virtual std::string localize(std::string_view text) const = 0;
  virtual std::int32_t milliseconds() const = 0;
  virtual std::string team_name() const = 0;
  // Lets the context answer a function before the common definition.
  virtual std::optional<ExprValue> call_function(std::uint8_t op, std::span<const ExprValue> args) const = 0;
};

// What one evaluation walks; the position only moves forward.
struct ExprCursor {
  std::span<const ExprEntry> entries;
  const ExprContext& ctx;
  std::size_t pos = 0;
};

ExprValue menu_expr_eval(ExprCursor& cur, int min_precedence);
ExprValue menu_expr_parse(ExprCursor& cur);
std::vector<ExprValue> expr_parse_args(ExprCursor& cur);
// A fresh cursor at position 0, minimum precedence 0.
ExprValue evaluate(std::span<const ExprEntry> entries, const ExprContext& ctx);

// Text read as a number: trimmed, a decimal float (or inf/infinity/nan), else none.
std::optional<float> text_number(std::string_view text);
// Float to integer: truncation toward zero, NaN 0, saturating at the i32 range.
std::int32_t float_to_int(float f);

std::string menu_value_to_string(const ExprValue& v);
float expr_to_float(const ExprValue& v);
std::int32_t expr_to_int(const ExprValue& v);
bool expr_truthy(const ExprValue& v);

// Operators 23 and up; unlisted numbers give Int 0.
ExprValue menu_expr_function(std::uint8_t op, std::span<const ExprValue> args, const ExprContext& ctx);
ExprValue expr_arg_value(std::span<const ExprValue> args, std::size_t i);
std::string expr_arg_text(std::span<const ExprValue> args, std::size_t i);
// Whole minutes, a colon and two-digit seconds of a count clamped below at 0.
std::string seconds_as_time(std::int32_t seconds);

// The highlight test of a list item, exactly the five entries
// OP_LOCALVARINT, "ui_highlight" (any letter case), ")", "==" and an integer
// n: gives n; none for any other window.
std::optional<std::int32_t> menu_action_ui_highlight(std::span<const ExprEntry> window);

}  // namespace ui::expr
