#pragma once
// Member access by path ("info::name", "columnInfo[3]::width", "mins::v[2]")
// out of a struct's raw bytes through a schema, and the rule expressions of
// the schema ("numframes < 256", "(numBones - numRootBones) * 4").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

MemberValue generic_prim_value(std::string_view type, std::span<const std::uint8_t> bytes);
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

}  // namespace drelk
