#pragma once
// Member access by path ("info::name", "columnInfo[3]::width", "mins::v[2]")
// out of a struct's raw bytes through a schema, and the rule expressions of
// the schema ("numframes < 256", "(numBones - numRootBones) * 4").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/schema/schema.hpp"

namespace drelk {

struct MemberValue {
  enum class Kind : std::uint8_t { Integer, Float, Absent };
  Kind kind = Kind::Absent;
  std::int64_t integer = 0;
  float real = 0.0f;

  static MemberValue of_int(std::int64_t v) { return {Kind::Integer, v, 0.0f}; }
  static MemberValue of_float(float v) { return {Kind::Float, 0, v}; }
  static MemberValue absent() { return {}; }
  bool present() const { return kind != Kind::Absent; }
};

// How a primitive type name decodes, found once so that a read need not
// compare names.
enum class PrimCode : std::uint8_t { I32, U32, I16, U16, I8, U8, F32, Zero, Other };
PrimCode prim_code_of(std::string_view type);
// One primitive value of the type whose code is `code` (prim_code_of of its
// name) from the bytes.
MemberValue generic_prim_value(PrimCode code, std::span<const std::uint8_t> bytes);

// A member path of one type resolved once: where its value lies in the
// struct's bytes and how it decodes. Reading it gives what
// `generic_member_value` gives for that type and path.
struct CompiledPath {
  enum class Mode : std::uint8_t { Value, Pointer, BitField };
  bool found = false;
  Mode mode = Mode::Value;
  PrimCode prim = PrimCode::Other;  // of the last member's resolved type
  bool wide = false;                // that type is a 64-bit integer
  std::uint32_t offset = 0;
  std::uint32_t size = 0;  // the resolved type's layout size
  std::uint32_t bit_offset = 0, bits = 0;
};
CompiledPath compile_member_path(const zone::schema::Schema& schema, std::string_view type, std::string_view path);
MemberValue read_compiled_path(const CompiledPath& path, std::span<const std::uint8_t> raw, bool wide_bit_fields = false);
// A path's value as an integer where it is a whole primitive integer lying
// in `raw` (what rules mostly read): true with the value that
// member_value_to_int of read_compiled_path gives; false for any other,
// which is left to read_compiled_path. Inline: rules read it by the million.
[[gnu::always_inline]] inline bool read_compiled_int(const CompiledPath& p, std::span<const std::uint8_t> raw,
                                                     std::int64_t& out) {
  if (!p.found || p.mode != CompiledPath::Mode::Value || p.offset > raw.size() || raw.size() - p.offset < p.size)
    return false;
  const std::uint8_t* b = raw.data() + p.offset;
  switch (p.prim) {
    case PrimCode::I32:
      if (p.size < 4) return false;
      out = static_cast<std::int32_t>(base::load_le<std::uint32_t>(b));
      return true;
    case PrimCode::U32:
      if (p.size < 4) return false;
      out = base::load_le<std::uint32_t>(b);
      return true;
    case PrimCode::I16:
      if (p.size < 2) return false;
      out = static_cast<std::int16_t>(base::load_le<std::uint16_t>(b));
      return true;
    case PrimCode::U16:
      if (p.size < 2) return false;
      out = base::load_le<std::uint16_t>(b);
      return true;
    case PrimCode::I8:
      if (p.size < 1) return false;
      out = static_cast<std::int8_t>(b[0]);
      return true;
    case PrimCode::U8:
      if (p.size < 1) return false;
      out = b[0];
      return true;
    default:
      return false;
  }
}
// `wide_bit_fields`: a bit-field in a 64-bit storage unit is read from all
// eight bytes (otherwise such fields read as 0, as the base game's reader has them).
MemberValue generic_member_value(const zone::schema::Schema& schema, std::string_view type,
                                 std::span<const std::uint8_t> raw, std::string_view path,
                                 bool wide_bit_fields = false);

// Float to integer: truncation toward zero, saturating, NaN to 0.
std::int64_t member_value_to_int(const MemberValue& v);
float member_value_to_float(const MemberValue& v);

// Against a given schema (the optional games' readers pass their own).
std::int64_t generic_get_int_in(const zone::schema::Schema& schema, const GenericStruct& s, std::string_view path);
float generic_get_float_in(const zone::schema::Schema& schema, const GenericStruct& s, std::string_view path);

// Against the base game's embedded schema.
std::int64_t generic_get_int(const GenericStruct& s, std::string_view path);
float generic_get_float(const GenericStruct& s, std::string_view path);

// One struct being read: its type name and the bytes read so far.
struct ContextEntry {
  std::string_view type;
  std::span<const std::uint8_t> bytes;
  // The type's index in the schema's type list when the reader knows it
  // (compiled rule expressions compare indices, not names).
  std::uint32_t type_id = UINT32_MAX;
};

// What a reader that keeps element cursors and recent arrays adds to name
// resolution, and whether its messages quote the texts they name.
struct RuleExprHooks {
  virtual ~RuleExprHooks() = default;
  // The index of the element of this type being read, if any.
  virtual std::optional<std::uint64_t> element_cursor(std::string_view type) const = 0;
  // The signed 32-bit value at `index` of the array last read under `name`.
  virtual std::optional<std::int32_t> recent_array_element(std::string_view name, std::uint64_t index) const = 0;
  bool quote_texts = true;
};

// `hooks`, when given, adds the element-index form ("Elem - Owner::array"),
// computed bracket indices and recent arrays to operand resolution.
base::Result<std::int64_t> eval_rule_expr(const zone::schema::Schema& schema, std::string_view expr,
                                          std::span<const ContextEntry> context, std::size_t current,
                                          const RuleExprHooks* hooks = nullptr);

// A rule expression compiled once against a schema: enumeration constants
// folded, each identifier's member path resolved per type beforehand.
// Evaluation gives exactly what `eval_rule_expr` gives without hooks (texts
// that do not compile cleanly are handed to it unchanged).
class CompiledRuleExpr {
 public:
  // `type_ids` numbers the schema's types; `types_with_member`, when given,
  // lists for a member name the types where it may be found (the rest are
  // not tried).
  CompiledRuleExpr(const zone::schema::Schema& schema, std::string_view text,
                   const zone::schema::NameMap<std::uint32_t>& type_ids,
                   const zone::schema::NameMap<std::vector<std::uint32_t>>* types_with_member = nullptr);
  base::Result<std::int64_t> eval(std::span<const ContextEntry> context, std::size_t current) const;
  const std::string& text() const { return text_; }

  // Where an identifier's value is found first when the types of the
  // context's innermost entries are known beforehand (a reader's nested
  // structs): the entry, counted outward from the innermost, and the path
  // read there (`up` kNotKnown: not among those entries).
  struct KnownRead {
    static constexpr std::uint32_t kNotKnown = UINT32_MAX;
    std::uint32_t up = kNotKnown;
    CompiledPath path;
  };
  // One per identifier, for a context whose innermost entries have the
  // types `types` (innermost first) and whose current entry is `current_up`
  // entries out from the innermost. Empty when the text is not compiled.
  std::vector<KnownRead> known_reads(std::span<const std::uint32_t> types, std::size_t current_up) const;
  // `eval` and `choice_value` over such a context, each identifier read
  // where `known` says when its value is there (otherwise looked up as
  // `eval` looks it up): the same values.
  base::Result<std::int64_t> eval_known(std::span<const ContextEntry> context, std::size_t current,
                                        std::span<const KnownRead> known) const;
  std::optional<std::int64_t> choice_value_known(std::span<const ContextEntry> context, std::size_t current,
                                                 std::span<const KnownRead> known) const;
  bool compiled() const { return compiled_; }

  // A text that only compares one identifier with constants, joined by
  // "||" ("type == A", "t == A || t == B"): its value is 1 exactly when the
  // identifier's value is one of `choices()`.
  bool is_choice() const { return choice_; }
  std::span<const std::int64_t> choices() const { return choices_; }
  // The identifier's value for a choice text, as `eval` reads it; nullopt
  // when it does not resolve (`eval` then gives the error).
  std::optional<std::int64_t> choice_value(std::span<const ContextEntry> context, std::size_t current) const;
  // A text that only adds, subtracts, negates and multiplies ("a + b + c",
  // "n + 1", "32 * n", "N * M", "a - b"), no sum being multiplied: evaluated
  // as a constant plus products of identifiers, each identifier read once.
  // Wrapping arithmetic makes that the interpreter's value.
  bool is_sum() const { return sum_; }
  // A sum whose every product is a constant times one identifier ("n + 1",
  // "a + b + c", "4 * n"): its value is `constant()` plus each term's
  // coefficient times its identifier's value, in wrapping arithmetic.
  struct LinearTerm {
    std::int64_t coefficient = 1;
    std::uint32_t ident = 0;
  };
  bool is_linear() const { return sum_ && linear_; }
  std::int64_t constant() const { return sum_constant_; }
  std::span<const LinearTerm> linear_terms() const { return linear_terms_; }
  // Whether two choice texts compare the same identifier (so that its value,
  // read once, serves both).
  bool same_choice_identifier(const CompiledRuleExpr& o) const {
    return choice_ && o.choice_ && idents_[0].text == o.idents_[0].text;
  }

  enum class Op : std::uint8_t {
    Const, Ident, Neg, Not, BitNot,
    Or, And, BitOr, Xor, BitAnd, Eq, Ne, Lt, Le, Gt, Ge, Shl, Shr, Add, Sub, Mul, Div, Mod,
  };
  struct Step {
    Op op = Op::Const;
    std::uint32_t ident = 0;
    std::int64_t value = 0;
  };
  // A text that compares one identifier with a constant ("n > 1", "3 <= n"):
  // `compare(v)` is its value when the identifier's value is v.
  bool is_comparison() const { return comparison_; }
  std::int64_t compare(std::int64_t v) const {
    const std::int64_t a = compare_ident_first_ ? v : compare_constant_;
    const std::int64_t b = compare_ident_first_ ? compare_constant_ : v;
    switch (compare_op_) {
      case Op::Eq: return a == b;
      case Op::Ne: return a != b;
      case Op::Lt: return a < b;
      case Op::Le: return a <= b;
      case Op::Gt: return a > b;
      case Op::Ge: return a >= b;
      default: return 0;
    }
  }
  struct Ident {
    std::string text;
    std::uint32_t head_type = UINT32_MAX;  // the type before the first "::", when the schema has it
    CompiledPath head_path;                // the rest, in that type
    std::vector<std::pair<std::uint32_t, CompiledPath>> by_type;  // the whole text, in each type it names a member of
  };

 private:
  std::uint32_t id_of(const ContextEntry& e) const;
  // The identifier's value as an integer; nullopt when it does not resolve.
  std::optional<std::int64_t> resolve(const Ident& id, std::span<const ContextEntry> context, std::size_t current) const;
  // Identifier `i`'s value, read first where `known` says (when given).
  std::optional<std::int64_t> resolve_at(std::size_t i, std::span<const ContextEntry> context, std::size_t current,
                                         std::span<const KnownRead> known) const;
  base::Result<std::int64_t> eval_with(std::span<const ContextEntry> context, std::size_t current,
                                       std::span<const KnownRead> known) const;
  base::Result<std::int64_t> unresolved(const Ident& id, std::span<const ContextEntry> context) const;
  void compile_sum();

  const zone::schema::Schema* schema_;
  const zone::schema::NameMap<std::uint32_t>* type_ids_;
  std::string text_;
  bool compiled_ = false;
  std::size_t stack_ = 0;
  std::vector<Step> program_;  // postfix, in the interpreter's order of evaluation
  std::vector<Ident> idents_;
  bool choice_ = false;
  std::vector<std::int64_t> choices_;
  bool comparison_ = false;
  bool compare_ident_first_ = true;
  Op compare_op_ = Op::Eq;
  std::int64_t compare_constant_ = 0;
  // A sum: the constant, then each product (its coefficient and the
  // identifiers it multiplies, `factors_[first, first + count)`).
  struct Product {
    std::int64_t coefficient = 1;
    std::uint32_t first = 0, count = 0;
  };
  bool sum_ = false;
  bool linear_ = false;
  std::vector<LinearTerm> linear_terms_;
  std::int64_t sum_constant_ = 0;
  std::vector<Product> products_;
  std::vector<std::uint32_t> factors_;
};

}  // namespace drelk
