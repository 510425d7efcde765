#pragma once
// The Sorrel zone schema: its embedded layouts, constants, reading rules and
// asset kinds, parsed once per process, and the small services the zone
// reader asks of it (block numbers, asset types, reading order, member rules,
// the pointer test).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/schema/schema.hpp"
#include "drelk/schema/types.hpp"
#include "drelk/generic/value.hpp"

namespace tosvik {

namespace zs = drelk::zone::schema;

// The embedded text and the parsed, shared, read-only schema.
std::string_view tosvik_schema_text();
const zs::Schema& tosvik_schema();

// Block number of a block rule's name; every unknown name is block 3.
std::uint32_t tosvik_block_number(std::string_view name);

// Asset type number of an asset root type; 255 for any other type.
std::uint32_t tosvik_asset_type_of(const zs::Schema& schema, std::string_view type);
inline constexpr std::uint32_t kNoAssetType = 255;

// The type's members in reading order (declaration order with the type's
// reorder rule: each group is put back where its first-named member stood).
std::vector<const zs::Member*> tosvik_member_order(const zs::Schema& schema, std::string_view type);

// One enclosing struct whose rules may answer for a member: its type, the
// key prefix from it down to the struct being walked, and its frame index.
struct RuleScope {
  std::string type;
  std::string prefix;
  std::size_t frame = 0;
};
struct FoundRules {
  zs::MemberRules rules;  // all empty when nothing answered
  std::size_t frame = 0;
  bool found = false;
};
// The innermost scope whose type's rules hold the key (prefix "::" key).
FoundRules tosvik_member_rules(const zs::Schema& schema, const std::vector<RuleScope>& scopes, std::string_view key);

// Whether the type holds a pointer, directly or in inline members (depth
// limit 16). Answers are cached per thread until the thread's zone is done.
bool tosvik_type_holds_pointers(const zs::Schema& schema, std::string_view type);

// Primitive sizes of the built-in names.
std::optional<std::uint32_t> prim_type_size(std::string_view name);
// Size and alignment (at least 1); a name missing from the schema is (4, 4).
zs::Layout tosvik_type_size(const zs::Schema& schema, std::string_view name);

// The per-thread records kept while one zone is read on a thread.
namespace thread_records {
void clear();
void set_element_cursor(std::string_view type, std::uint64_t index);
std::optional<std::uint64_t> element_cursor(std::string_view type);
void record_recent_array(std::string_view name, std::vector<std::uint8_t> bytes, std::uint32_t element_size);
std::optional<std::int32_t> recent_array_element(std::string_view name, std::uint64_t index);
std::size_t pointer_cache_size();
}  // namespace thread_records

// Rule expressions of the Sorrel schema over the structs being read
// (outermost first) with `current` the struct whose rules hold the text.
struct EvalFrame {
  std::string_view type;
  std::span<const std::uint8_t> bytes;
};
base::Result<std::int64_t> tosvik_eval_rule_expr(std::string_view expr, std::span<const EvalFrame> frames,
                                                 std::size_t current);

// Integer or float value of a member path out of a struct's raw image.
struct ScalarValue {
  enum class Kind : std::uint8_t { None, Integer, Float };
  Kind kind = Kind::None;
  std::int64_t integer = 0;
  float real = 0;
};
ScalarValue tosvik_member_value(const zs::Schema& schema, std::string_view type, std::span<const std::uint8_t> raw,
                                std::string_view path);
// A scalar of a struct read through the embedded schema: as an integer a
// float is truncated with saturation (NaN 0); as a float an integer is
// converted; an absent member is 0 either way.
std::int64_t scalar_to_int(const ScalarValue& v);
float scalar_to_float(const ScalarValue& v);
std::int64_t tosvik_member_int(const drelk::GenericStruct& s, std::string_view path);
float tosvik_member_float(const drelk::GenericStruct& s, std::string_view path);

}  // namespace tosvik
