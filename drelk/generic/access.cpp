/*
 * Reads named members out of raw struct bytes and evaluates the integer expressions that rules are
 * written in. A member path is compiled against the schema to an offset and a way of reading, then
 * applied to the bytes. Rule texts are split into tokens and either evaluated directly by an
 * interpreter or compiled once to postfix steps, with shortcuts for some forms; a text the
 * compiler refuses goes back to the interpreter. Both have to agree, so a change to grammar,
 * arithmetic or name lookup in one belongs in the other too. Paths and tokens are cached per
 * thread.
 */
#include "drelk/generic/access.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>

#include "base/bytes.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "drelk/schema/types.hpp"
#include "drelk/zone/embedded_schema.hpp"

namespace drelk {
using zone::schema::Schema;

// `long` is taken as 32 bits wide here. `void`, `double` and the 64-bit integers share the code
// Zero and therefore read as 0, and a name not listed, such as that of a struct, becomes Other.
PrimCode prim_code_of(std::string_view t) {
  if (t == "int" || t == "long" || t == "int32_t") return PrimCode::I32;
  if (t == "uint" || t == "uint32_t") return PrimCode::U32;
  if (t == "short" || t == "int16_t") return PrimCode::I16;
  if (t == "ushort" || t == "uint16_t") return PrimCode::U16;
  if (t == "char" || t == "int8_t") return PrimCode::I8;
  if (t == "uchar" || t == "bool" || t == "uint8_t") return PrimCode::U8;
  if (t == "float") return PrimCode::F32;
  if (t == "void" || t == "double" || t == "int64_t" || t == "uint64_t" || t == "__int64") return PrimCode::Zero;
  return PrimCode::Other;
}

// Bytes too short for a listed type give an absent value rather than a partly read one, so a
// caller can go on looking elsewhere. Values are little-endian, and signed types are
// sign-extended: the bytes FE FF are -2 as I16 and 65534 as U16.
MemberValue generic_prim_value(PrimCode code, std::span<const std::uint8_t> b) {
  switch (code) {
    case PrimCode::I32:
      if (b.size() < 4) return MemberValue::absent();
      return MemberValue::of_int(static_cast<std::int32_t>(base::load_le<std::uint32_t>(b.data())));
    case PrimCode::U32:
      if (b.size() < 4) return MemberValue::absent();
      return MemberValue::of_int(base::load_le<std::uint32_t>(b.data()));
    case PrimCode::I16:
      if (b.size() < 2) return MemberValue::absent();
      return MemberValue::of_int(static_cast<std::int16_t>(base::load_le<std::uint16_t>(b.data())));
    case PrimCode::U16:
      if (b.size() < 2) return MemberValue::absent();
      return MemberValue::of_int(base::load_le<std::uint16_t>(b.data()));
    case PrimCode::I8:
      if (b.empty()) return MemberValue::absent();
      return MemberValue::of_int(static_cast<std::int8_t>(b[0]));
    case PrimCode::U8:
      if (b.empty()) return MemberValue::absent();
      return MemberValue::of_int(b[0]);
    case PrimCode::F32:
      if (b.size() < 4) return MemberValue::absent();
      return MemberValue::of_float(base::load_le<float>(b.data()));
    case PrimCode::Zero:
      return MemberValue::of_int(0);
    case PrimCode::Other:
      break;
  }
  if (b.empty()) return MemberValue::of_int(0);
  // Other types read as their first four bytes, padded with zeros when shorter: the two bytes FF
  // FF give 65535, not -1. Bytes after the fourth are ignored.
  std::uint8_t word[4] = {0, 0, 0, 0};
  std::memcpy(word, b.data(), std::min<std::size_t>(b.size(), 4));
  return MemberValue::of_int(static_cast<std::int32_t>(base::load_le<std::uint32_t>(word)));
}

// Absent becomes 0, so a caller who must tell a missing member from a stored 0 has to check
// `present` first. Floats are cut toward zero: -2.7 gives -2.
std::int64_t member_value_to_int(const MemberValue& v) {
  switch (v.kind) {
    case MemberValue::Kind::Absent: return 0;
    case MemberValue::Kind::Integer: return v.integer;
    case MemberValue::Kind::Float: {
      float f = v.real;
      if (std::isnan(f)) return 0;
      // Converting a float outside the target's range is undefined in C++, so such values are
      // clamped first, infinities included. The limit is 2^63, which a float holds exactly; the
      // largest int64 itself would round up to it.
      if (f >= 9223372036854775808.0f) return std::numeric_limits<std::int64_t>::max();
      if (f < -9223372036854775808.0f) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(f);
    }
  }
  return 0;
}

// A float has 24 bits of precision, so large integers lose their low bits: 16777217 becomes
// 16777216.
float member_value_to_float(const MemberValue& v) {
  switch (v.kind) {
    case MemberValue::Kind::Absent: return 0.0f;
    case MemberValue::Kind::Integer: return static_cast<float>(v.integer);
    case MemberValue::Kind::Float: return v.real;
  }
  return 0.0f;
}

// Walks the path segment by segment and adds up one offset from the start of the outermost struct;
// no pointer is followed on the way. For "spawnOrigin[1]::amplitude" it adds the offset of
// spawnOrigin, one stride of its element type and the offset of amplitude in that type. The early
// returns leave `found` unset, which makes readers report the member as absent.
CompiledPath compile_member_path(const Schema& schema, std::string_view type, std::string_view path) {
  CompiledPath out;
  std::string running = std::string(type);
  std::uint32_t offset = 0;
  const zone::schema::Member* last = nullptr;
  std::uint32_t last_ptr = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t sep = path.find("::", start);
    std::string_view seg = path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    // Catches an empty path as well as a leading, trailing or doubled "::". The loop can therefore
    // end normally only after a member was found, and `last` is not null below.
    if (seg.empty()) return out;
    std::string_view name = seg;
    std::uint32_t index = 0;
    if (std::size_t br = seg.find('['); br != std::string_view::npos) {
      name = seg.substr(0, br);
      // Something has to follow the bracket, or the length computed for the index would wrap below
      // zero.
      if (seg.size() < br + 2) return out;
      // The index runs to the segment's last character, whatever it is; a
      // last character inside a multi-byte sequence gives no valid number.
      std::string_view idx = seg.substr(br + 1, seg.size() - br - 2);
      auto parsed = base::parse_u32(idx);
      if (!parsed) return out;
      index = *parsed;
    }
    auto found = zone::schema::schema_member_offset(schema, running, name);
    if (!found) return out;
    zone::schema::ResolvedType r = zone::schema::schema_resolve_type(schema.types, found->member->type);
    // Pointer levels can come from the member itself and from the type name it resolves through,
    // so both are added.
    std::uint32_t ptr = found->member->ptr + r.ptr;
    std::uint32_t stride;
    if (ptr != 0) {
      // Pointers take 4 bytes in the stored layout, whatever they point to and whatever the host's
      // pointer size is.
      stride = 4;
    } else {
      // Dimensions that belong to the type count into the step: an index over a type that is
      // itself three floats moves 12 bytes. A zero product is treated as 1.
      std::uint64_t dims = 1;
      for (std::uint32_t d : r.dims) dims *= d;
      if (dims == 0) dims = 1;
      stride = static_cast<std::uint32_t>(zone::schema::schema_type_layout(schema.types, r.name).size * dims);
    }
    offset += found->offset + index * stride;  // wraps at 2^32 by design
    running = std::move(r.name);
    last = found->member;
    last_ptr = ptr;
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  out.found = true;
  out.offset = offset;
  // The last segment alone decides how the bytes are read. A bit width takes precedence over a
  // pointer, and what is neither is read as a plain value of the type's size.
  out.prim = prim_code_of(running);
  out.size = zone::schema::schema_type_layout(schema.types, running).size;
  if (last->bits) {
    out.mode = CompiledPath::Mode::BitField;
    out.bits = *last->bits;
    out.bit_offset = last->bit_offset;
    out.wide = running == "uint64_t" || running == "int64_t" || running == "__int64";
  } else if (last_ptr != 0) {
    out.mode = CompiledPath::Mode::Pointer;
  }
  return out;
}

// Applies a compiled path to one struct's bytes, which may end before the struct does: a value
// that does not fit is absent. An offset exactly at the end passes the first check with nothing
// left, and the size checks further down deal with it.
MemberValue read_compiled_path(const CompiledPath& p, std::span<const std::uint8_t> raw, bool wide_bit_fields) {
  if (!p.found) return MemberValue::absent();
  if (p.offset > raw.size()) return MemberValue::absent();
  std::span<const std::uint8_t> rest = raw.subspan(p.offset);
  switch (p.mode) {
    case CompiledPath::Mode::BitField: {
      MemberValue v = MemberValue::absent();
      // Without the flag, a bit field over a 64-bit type goes through the primitive code Zero and
      // reads as 0, whatever its bits are.
      if (p.wide && wide_bit_fields) {
        if (rest.size() < 8) return MemberValue::absent();
        v = MemberValue::of_int(static_cast<std::int64_t>(base::load_le<std::uint64_t>(rest.data())));
      } else {
        v = generic_prim_value(p.prim, rest);
      }
      if (!v.present()) return v;
      // The field is shifted down and masked, so it comes out unsigned even over a signed type: 3
      // bits at offset 4 of the byte 0x70 give 7, not -1. A width of 64 skips the mask, because
      // shifting by 64 is undefined.
      auto u = static_cast<std::uint64_t>(member_value_to_int(v));
      u >>= (p.bit_offset % 64);
      if (p.bits < 64) u &= (std::uint64_t{1} << p.bits) - 1;
      return MemberValue::of_int(static_cast<std::int64_t>(u));
    }
    case CompiledPath::Mode::Pointer:
      // The stored word itself is the value, so a rule can compare a pointer with 0.
      if (rest.size() < 4) return MemberValue::absent();
      return MemberValue::of_int(base::load_le<std::uint32_t>(rest.data()));
    case CompiledPath::Mode::Value:
      break;
  }
  if (rest.size() < p.size) return MemberValue::absent();
  return generic_prim_value(p.prim, rest.first(p.size));
}

namespace {

// Paths resolved once per thread, by schema, type and path; a schema's
// serial is unique, so a later schema never sees an earlier one's entries.
const CompiledPath& cached_member_path(const Schema& schema, std::string_view type, std::string_view path) {
  // Being per thread, the map and the key buffer need no lock. The buffer is reused, which spares
  // an allocation on a hit.
  thread_local zone::schema::NameMap<CompiledPath> cache;
  thread_local std::string key;
  key.clear();
  key.append(reinterpret_cast<const char*>(&schema.serial), sizeof schema.serial);
  key.append(type);
  // Separates type and path, so that type "ab" with path "c" and type "a" with path "bc" get
  // different keys. The serial has a fixed width and needs no separator.
  key.push_back('\0');
  key.append(path);
  if (auto it = cache.find(std::string_view(key)); it != cache.end()) return it->second;
  // Bounds the memory by dropping all entries at once. References returned earlier die with them,
  // so a caller has to finish with one before asking for the next path.
  if (cache.size() > 65536) cache.clear();
  return cache.emplace(key, compile_member_path(schema, type, path)).first->second;
}

}  // namespace

MemberValue generic_member_value(const Schema& schema, std::string_view type, std::span<const std::uint8_t> raw,
                                 std::string_view path, bool wide_bit_fields) {
  // A schema never prepared has no serial: resolve each time.
  if (schema.serial == 0) return read_compiled_path(compile_member_path(schema, type, path), raw, wide_bit_fields);
  return read_compiled_path(cached_member_path(schema, type, path), raw, wide_bit_fields);
}

// A member that is missing or lies beyond the bytes comes back as 0, just like a stored 0.
std::int64_t generic_get_int_in(const Schema& schema, const GenericStruct& s, std::string_view path) {
  return member_value_to_int(generic_member_value(schema, s.type_name, s.raw, path));
}
float generic_get_float_in(const Schema& schema, const GenericStruct& s, std::string_view path) {
  return member_value_to_float(generic_member_value(schema, s.type_name, s.raw, path));
}
// Short form for structs laid out by the zone's own schema. A struct of another schema has to go
// through the `_in` form, or its offsets would come from the wrong layout.
std::int64_t generic_get_int(const GenericStruct& s, std::string_view path) {
  return generic_get_int_in(zone::zone_schema(), s, path);
}
float generic_get_float(const GenericStruct& s, std::string_view path) {
  return generic_get_float_in(zone::zone_schema(), s, path);
}

// ---------------------------------------------------------------------------
// Rule expressions.

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The tokens are views into `s`, which has to stay alive and in place while they are used. Names
// keep their "::" parts and brackets, so `a::b[i + 1]` is one token and the text in the bracket is
// left to name lookup.
base::Result<std::vector<std::string_view>> tokenize(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t cp = base::decode_utf8_at(s, at);
    if (base::is_unicode_whitespace(cp)) {
      i = at;
      continue;
    }
    char c = s[i];
    std::size_t start = i;
    if (is_alpha(c) || c == '_') {
      while (i < s.size()) {
        char d = s[i];
        if (is_alpha(d) || is_digit(d) || d == '_') {
          ++i;
        } else if (d == ':' && i + 1 < s.size() && s[i + 1] == ':') {
          i += 2;
        } else if (d == '[') {
          std::size_t close = s.find(']', i);
          i = close == std::string_view::npos ? s.size() : close + 1;
        } else {
          break;
        }
      }
      out.push_back(s.substr(start, i - start));
    } else if (is_digit(c)) {
      // Letters are taken along so that 0x1F and 16u stay whole. A malformed number such as 12ab
      // also becomes one token and is rejected when it is parsed.
      while (i < s.size()) {
        char d = s[i];
        if (is_alpha(d) || is_digit(d) || d == '_') ++i;
        else if (d == ':' && i + 1 < s.size() && s[i + 1] == ':') i += 2;
        else break;
      }
      out.push_back(s.substr(start, i - start));
    } else {
      static constexpr std::string_view kPairs[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>"};
      // Taking the whole UTF-8 character keeps the next token from starting in its middle. A
      // two-character operator then overrides the length, so `<=` is not split into `<` and `=`.
      std::size_t len = at - i;  // one whole character
      if (i + 1 < s.size())
        for (std::string_view p : kPairs)
          if (s.substr(i, 2) == p) len = 2;
      out.push_back(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Computes the value while parsing, by recursive descent, without building a tree. `pos_` is the
// next token and only moves forward, so an object is good for one run. The context lists the
// enclosing structs with the innermost last, and `current_` is the index of the one asked first
// for plain names.
class Evaluator {
 public:
  Evaluator(const Schema& schema, std::string_view text, std::span<const std::string_view> tokens,
            std::span<const ContextEntry> context, std::size_t current, const RuleExprHooks* hooks)
      : schema_(schema), text_(text), tokens_(tokens), context_(context), current_(current), hooks_(hooks) {}

  base::Result<std::int64_t> run() {
    std::int64_t v = TW_TRY(binary(1));
    // Without this check, `a b` would yield the value of `a` and silently ignore the rest.
    if (pos_ < tokens_.size()) return base::fail("trailing tokens in expression " + quoted(text_));
    return v;
  }

 private:
  // Signed overflow is undefined in C++, so the sum is formed unsigned: the largest value plus 1
  // wraps to the smallest. The next two helpers work the same way.
  static std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
  }
  static std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
  }
  static std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
  }

  // Level 1 binds loosest and 10 tightest, in C's order, so `a & 1 == 0` means `a & (1 == 0)`.
  static bool level_has(int level, std::string_view t) {
    switch (level) {
      case 1: return t == "||";
      case 2: return t == "&&";
      case 3: return t == "|";
      case 4: return t == "^";
      case 5: return t == "&";
      case 6: return t == "==" || t == "!=";
      case 7: return t == "<" || t == "<=" || t == ">" || t == ">=";
      case 8: return t == "<<" || t == ">>";
      case 9: return t == "+" || t == "-";
      case 10: return t == "*" || t == "/" || t == "%";
    }
    return false;
  }

  // Both operands have been computed already, so `||` and `&&` do not cut evaluation short: a name
  // on the right that cannot be resolved fails the expression even when the left side has decided
  // it.
  static std::int64_t apply(std::string_view op, std::int64_t a, std::int64_t b) {
    if (op == "||") return (a != 0 || b != 0) ? 1 : 0;
    if (op == "&&") return (a != 0 && b != 0) ? 1 : 0;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    if (op == "&") return a & b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // The count is taken modulo 64, because a shift by 64 or more is undefined: `1 << 65` gives 2.
    // Shifting right keeps the sign, so `-8 >> 1` is -4.
    if (op == "<<") return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (static_cast<std::uint64_t>(b) & 63));
    if (op == ">>") return a >> (static_cast<std::uint64_t>(b) & 63);
    if (op == "+") return wrap_add(a, b);
    if (op == "-") return wrap_sub(a, b);
    if (op == "*") return wrap_mul(a, b);
    if (op == "/") {
      // Dividing by zero yields 0 instead of an error, and so does the remainder below.
      if (b == 0) return 0;
      if (a == std::numeric_limits<std::int64_t>::min() && b == -1) return a;  // the one overflowing division
      return a / b;
    }
    if (op == "%") {
      if (b == 0) return 0;
      // A remainder by -1 is 0 for any number, and computing it for the smallest one would
      // overflow.
      if (b == -1) return 0;
      return a % b;
    }
    return 0;
  }

  // Reads an operand from the next tighter level, then folds this level's operators from the left,
  // so `10 - 3 - 2` is 5. Past level 10 come the unary operators, which ends the descent.
  base::Result<std::int64_t> binary(int level) {
    if (level > 10) return unary();
    std::int64_t v = TW_TRY(binary(level + 1));
    while (pos_ < tokens_.size() && level_has(level, tokens_[pos_])) {
      std::string_view op = tokens_[pos_++];
      std::int64_t rhs = TW_TRY(binary(level + 1));
      v = apply(op, v, rhs);
    }
    return v;
  }

  base::Result<std::int64_t> unary() {
    if (pos_ < tokens_.size()) {
      std::string_view t = tokens_[pos_];
      if (t == "!" || t == "-" || t == "~") {
        ++pos_;
        // The limit keeps a long run of operators or parentheses from using up the call stack.
        if (++depth_ > 256) return base::fail("expression nested too deeply");
        std::int64_t v = TW_TRY(unary());
        --depth_;
        if (t == "!") return v == 0 ? 1 : 0;
        if (t == "-") return wrap_sub(0, v);
        return ~v;
      }
    }
    return primary();
  }

  // Holds the depth count while primary_token runs: an open parenthesis comes back here through
  // `binary`, so each nested one adds to it.
  base::Result<std::int64_t> primary() {
    if (pos_ >= tokens_.size()) return base::fail("unexpected end of expression");
    if (++depth_ > 256) return base::fail("expression nested too deeply");
    std::string_view t = tokens_[pos_++];
    base::Result<std::int64_t> r = primary_token(t);
    --depth_;
    return r;
  }

  base::Result<std::int64_t> primary_token(std::string_view t) {
    if (t == "(") {
      std::int64_t v = TW_TRY(binary(1));
      if (pos_ >= tokens_.size() || tokens_[pos_] != ")") return base::fail("missing )");
      ++pos_;
      return v;
    }
    return operand(t);
  }

  // The whole text has to consist of digits of the radix, and the value has to fit a signed 64-bit
  // integer: 0xFFFFFFFFFFFFFFFF is an error, not -1.
  static base::Result<std::int64_t> parse_int(std::string_view digits, int radix) {
    if (digits.empty()) return base::fail("cannot parse integer from empty string");
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, radix);
    if (ec == std::errc::result_out_of_range) return base::fail("number too large to fit in target type");
    if (ec != std::errc() || p != digits.data() + digits.size()) return base::fail("invalid digit found in string");
    return v;
  }

  std::string quoted(std::string_view t) const {
    return hooks_ && hooks_->quote_texts ? base::debug_quote(t) : std::string(t);
  }

  static std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  // A number or a name, as one operand of an expression is read.
  base::Result<std::int64_t> operand(std::string_view t) {
    if (t.starts_with("0x")) return parse_int(t.substr(2), 16);
    // Decimal numbers may carry a `u` suffix, which is dropped: 16u reads as 16.
    if (!t.empty() && is_digit(t[0])) {
      while (!t.empty() && t.back() == 'u') t.remove_suffix(1);
      return parse_int(t, 10);
    }
    return resolve(t);
  }

  // A bracket whose index is not a decimal number: the index is read as an
  // operand and the name is read again with its value in the brackets. An
  // unclosed bracket is an error; a decimal index is left to the member path.
  std::optional<base::Result<std::int64_t>> resolve_computed_index(std::string_view id) {
    std::size_t open = id.find('[');
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = id.find(']', open);
    if (close == std::string_view::npos) return base::Result<std::int64_t>(base::fail("unclosed [ in " + quoted(id)));
    std::string_view inner = id.substr(open + 1, close - open - 1);
    // An empty bracket passes this test too and is left to the member path. Only the first bracket
    // of the name is looked at.
    if (std::all_of(inner.begin(), inner.end(), [](char c) { return is_digit(c); })) return std::nullopt;
    if (++depth_ > 256) return base::Result<std::int64_t>(base::fail("expression nested too deeply"));
    auto v = operand(trim(inner));
    --depth_;
    if (!v) return v;
    // For `arr[n]` with n equal to 3 this gives `arr[3]`, followed by whatever came after the
    // bracket, so the second reading finds a decimal index.
    std::string rewritten = std::string(id.substr(0, open + 1)) + std::to_string(*v) + std::string(id.substr(close));
    // A deque does not move its elements when it grows at the end, so views that outer calls hold
    // into earlier texts stay valid while nested names add theirs.
    rewritten_.push_back(std::move(rewritten));
    if (++depth_ > 256) return base::Result<std::int64_t>(base::fail("expression nested too deeply"));
    auto r = resolve(rewritten_.back());
    --depth_;
    return r;
  }

  // The reader's own forms: the index of the element being read, a
  // computed index inside brackets, and arrays read just before.
  std::optional<base::Result<std::int64_t>> resolve_with_hooks(std::string_view id) {
    // The text inside a bracket is not split into tokens, so a difference such as `p - T::arr`
    // arrives here as a single name. If its right side is qualified, the hook is asked about the
    // left side; without an answer, the other forms are tried.
    if (std::size_t dash = id.find('-'); dash != std::string_view::npos) {
      std::string_view left = trim(id.substr(0, dash)), right = trim(id.substr(dash + 1));
      if (right.find("::") != std::string_view::npos)
        if (auto k = hooks_->element_cursor(left)) return static_cast<std::int64_t>(*k);
    }
    if (auto computed = resolve_computed_index(id)) return computed;
    std::size_t open = id.find('[');
    if (open != std::string_view::npos && id.back() == ']') {
      // For `T::arr[2]` the hook is asked for element 2 of `arr`: the qualifying type is cut off
      // first.
      std::string_view head = id.substr(0, open);
      if (std::size_t sep = head.rfind("::"); sep != std::string_view::npos) head = head.substr(sep + 2);
      std::string_view idx = id.substr(open + 1, id.size() - open - 2);
      if (!idx.empty() && idx.front() == '+') idx.remove_prefix(1);
      std::uint64_t n = 0;
      auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), n, 10);
      if (!idx.empty() && ec == std::errc() && p == idx.data() + idx.size())
        if (auto v = hooks_->recent_array_element(head, n)) return static_cast<std::int64_t>(*v);
    }
    return std::nullopt;
  }

  base::Result<std::int64_t> resolve(std::string_view id) {
    // Enum names win over members of the same name. The compiler keeps the same order.
    if (auto e = schema_.enum_value(id)) return *e;
    // With hooks, computed indices are tried whatever the schema says; without them, only if the
    // schema enables them.
    if (hooks_) {
      if (auto r = resolve_with_hooks(id)) return std::move(*r);
    } else if (schema_.computed_indices) {
      if (auto r = resolve_computed_index(id)) return std::move(*r);
    }
    if (std::size_t sep = id.find("::"); sep != std::string_view::npos) {
      std::string_view type = id.substr(0, sep);
      std::string_view rest = id.substr(sep + 2);
      // Asks the innermost entry of the named type and no outer one of that type. If the member is
      // absent there, the whole text is looked up as a plain path below.
      for (std::size_t i = context_.size(); i-- > 0;) {
        if (context_[i].type != type) continue;
        MemberValue v = generic_member_value(schema_, context_[i].type, context_[i].bytes, rest);
        if (v.present()) return member_value_to_int(v);
        break;
      }
    }
    // The current entry goes first; after it, the search runs from the innermost entry outwards
    // and takes the first one that holds a value.
    if (current_ < context_.size()) {
      MemberValue v = generic_member_value(schema_, context_[current_].type, context_[current_].bytes, id);
      if (v.present()) return member_value_to_int(v);
    }
    for (std::size_t i = context_.size(); i-- > 0;) {
      MemberValue v = generic_member_value(schema_, context_[i].type, context_[i].bytes, id);
      if (v.present()) return member_value_to_int(v);
    }
    std::string names;
    for (std::size_t i = 0; i < context_.size(); ++i) {
      if (i) names += ", ";
      names += "\"" + std::string(context_[i].type) + "\"";
    }
    return base::fail("cannot resolve " + quoted(id) + " in [" + names + "]");
  }

  const Schema& schema_;
  std::string_view text_;
  std::span<const std::string_view> tokens_;
  std::span<const ContextEntry> context_;
  std::size_t current_;
  const RuleExprHooks* hooks_;
  std::deque<std::string> rewritten_;  // texts of rewritten bracket indices, alive while resolved
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

base::Result<std::int64_t> eval_rule_expr(const Schema& schema, std::string_view expr,
                                          std::span<const ContextEntry> context, std::size_t current,
                                          const RuleExprHooks* hooks) {
  // Rules are evaluated many times per zone: each text is split into tokens
  // once per thread. The cache holds its own copy of the text, which the
  // tokens view, and a hit compares the text itself.
  struct Split {
    std::string text;
    // Views into `text` beside it. The struct sits behind a pointer, so moving it into the cache
    // leaves the characters where the views expect them, even for a short string stored inside the
    // object.
    std::vector<std::string_view> tokens;
  };
  thread_local std::unordered_map<const char*, std::unique_ptr<Split>> cache;
  auto& slot = cache[expr.data()];
  // The key is an address, which a different text may occupy later; comparing the contents catches
  // that and splits again.
  if (!slot || slot->text != expr) {
    if (cache.size() > 4096) {
      // `slot` refers into the map and is gone after the clear, so the call starts over. The map
      // then holds a single entry, and the second call cannot get here again.
      cache.clear();
      return eval_rule_expr(schema, expr, context, current, hooks);
    }
    auto split = std::make_unique<Split>();
    split->text = std::string(expr);
    split->tokens = TW_TRY(tokenize(split->text));
    slot = std::move(split);
  }
  Evaluator e(schema, slot->text, slot->tokens, context, current, hooks);
  return e.run();
}

// ---------------------------------------------------------------------------
// Compiled rule expressions.

namespace {

using Op = CompiledRuleExpr::Op;

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// The same arithmetic as the interpreter's.
std::int64_t apply_op(Op op, std::int64_t a, std::int64_t b) {
  switch (op) {
    case Op::Or: return (a != 0 || b != 0) ? 1 : 0;
    case Op::And: return (a != 0 && b != 0) ? 1 : 0;
    case Op::BitOr: return a | b;
    case Op::Xor: return a ^ b;
    case Op::BitAnd: return a & b;
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    case Op::Shl: return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (static_cast<std::uint64_t>(b) & 63));
    case Op::Shr: return a >> (static_cast<std::uint64_t>(b) & 63);
    case Op::Add: return wrapping_add(a, b);
    case Op::Sub: return wrapping_sub(a, b);
    case Op::Mul: return wrapping_mul(a, b);
    case Op::Div:
      if (b == 0) return 0;
      if (a == std::numeric_limits<std::int64_t>::min() && b == -1) return a;
      return a / b;
    case Op::Mod:
      if (b == 0 || b == -1) return 0;
      return a % b;
    default: return 0;
  }
}

// The same levels as the interpreter's level_has. The two tables have to change together, or a
// compiled text would group its operators differently from an interpreted one.
std::optional<Op> binary_op(int level, std::string_view t) {
  switch (level) {
    case 1: if (t == "||") return Op::Or; break;
    case 2: if (t == "&&") return Op::And; break;
    case 3: if (t == "|") return Op::BitOr; break;
    case 4: if (t == "^") return Op::Xor; break;
    case 5: if (t == "&") return Op::BitAnd; break;
    case 6: if (t == "==") return Op::Eq; if (t == "!=") return Op::Ne; break;
    case 7:
      if (t == "<") return Op::Lt;
      if (t == "<=") return Op::Le;
      if (t == ">") return Op::Gt;
      if (t == ">=") return Op::Ge;
      break;
    case 8: if (t == "<<") return Op::Shl; if (t == ">>") return Op::Shr; break;
    case 9: if (t == "+") return Op::Add; if (t == "-") return Op::Sub; break;
    case 10: if (t == "*") return Op::Mul; if (t == "/") return Op::Div; if (t == "%") return Op::Mod; break;
  }
  return std::nullopt;
}

// A name whose bracket is unclosed or holds something other than digits.
bool has_computed_index(std::string_view t) {
  std::size_t open = t.find('[');
  if (open == std::string_view::npos) return false;
  std::size_t close = t.find(']', open);
  // Counted as computed, so the text goes to the interpreter, which reports the unclosed bracket
  // when computed indices are enabled.
  if (close == std::string_view::npos) return true;
  return !std::all_of(t.begin() + open + 1, t.begin() + close, [](char c) { return is_digit(c); });
}

// Recursive descent over the interpreter's grammar, emitting postfix steps.
// Any text the interpreter would fail on syntactically fails here, and the
// expression is then left to the interpreter.
struct ExprCompiler {
  const Schema& schema;
  std::span<const std::string_view> tokens;
  std::vector<CompiledRuleExpr::Step>& program;
  std::vector<std::string_view>& ident_texts;
  std::size_t pos = 0;
  int depth = 0;
  // The height of the evaluation stack after the steps emitted so far, and its peak, from which
  // eval_with takes its stack size.
  std::size_t height = 0, max_height = 0;

  // Constants and names push one value, unary operators replace the top, and binary ones turn two
  // values into one. `a + b * 2` becomes a b 2 * + with a peak of 3.
  void emit(Op op, std::int64_t value = 0, std::uint32_t ident = 0) {
    program.push_back({op, ident, value});
    if (op == Op::Const || op == Op::Ident) max_height = std::max(max_height, ++height);
    else if (op != Op::Neg && op != Op::Not && op != Op::BitNot) --height;
  }

  // Emits the left operand, the right operand and then the operator, so `a - b - c` becomes a b -
  // c -, grouped from the left as in the interpreter.
  bool binary(int level) {
    if (level > 10) return unary();
    if (!binary(level + 1)) return false;
    while (pos < tokens.size()) {
      auto op = binary_op(level, tokens[pos]);
      if (!op) break;
      ++pos;
      if (!binary(level + 1)) return false;
      emit(*op);
    }
    return true;
  }

  bool unary() {
    if (pos < tokens.size()) {
      std::string_view t = tokens[pos];
      if (t == "!" || t == "-" || t == "~") {
        ++pos;
        // Lower than the interpreter's 256: a text nested between the two limits is refused here
        // but can still be evaluated there.
        if (++depth > 200) return false;
        if (!unary()) return false;
        --depth;
        emit(t == "!" ? Op::Not : t == "-" ? Op::Neg : Op::BitNot);
        return true;
      }
    }
    return primary();
  }

  bool primary() {
    if (pos >= tokens.size()) return false;
    if (++depth > 200) return false;
    std::string_view t = tokens[pos++];
    bool ok = primary_token(t);
    --depth;
    return ok;
  }

  // Gives no reason for a failure, because the text then goes to the interpreter, whose parse_int
  // words the error.
  static std::optional<std::int64_t> parse(std::string_view digits, int radix) {
    if (digits.empty()) return std::nullopt;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, radix);
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return v;
  }

  bool primary_token(std::string_view t) {
    if (t == "(") {
      if (!binary(1)) return false;
      if (pos >= tokens.size() || tokens[pos] != ")") return false;
      ++pos;
      return true;
    }
    if (t.starts_with("0x")) {
      auto v = parse(t.substr(2), 16);
      if (!v) return false;
      emit(Op::Const, *v);
      return true;
    }
    if (is_digit(t[0])) {
      while (!t.empty() && t.back() == 'u') t.remove_suffix(1);
      auto v = parse(t, 10);
      if (!v) return false;
      emit(Op::Const, *v);
      return true;
    }
    // Enum values are fixed by the schema, so they become constants in the program and cost no
    // lookup during evaluation.
    if (auto e = schema.enum_value(t)) {
      emit(Op::Const, *e);
      return true;
    }
    // A computed bracket index is read by the interpreter.
    if (schema.computed_indices && has_computed_index(t)) return false;
    // Each distinct text gets one number, in order of first appearance, so `t == 1 || t == 2` has
    // a single identifier. The choice and comparison shortcuts depend on that.
    std::uint32_t k = 0;
    while (k < ident_texts.size() && ident_texts[k] != t) ++k;
    if (k == ident_texts.size()) ident_texts.push_back(t);
    emit(Op::Ident, 0, k);
    return true;
  }
};

}  // namespace

// Keeps pointers to the schema and the type table, so both have to outlive the object. A text that
// does not compile still leaves a usable object: evaluation then goes through the interpreter,
// which also words the error.
CompiledRuleExpr::CompiledRuleExpr(const Schema& schema, std::string_view text,
                                   const zone::schema::NameMap<std::uint32_t>& type_ids,
                                   const zone::schema::NameMap<std::vector<std::uint32_t>>* types_with_member)
    : schema_(&schema), type_ids_(&type_ids), text_(text) {
  auto tokens = tokenize(text_);
  if (!tokens) return;
  std::vector<std::string_view> ident_texts;
  ExprCompiler c{schema, *tokens, program_, ident_texts};
  if (!c.binary(1) || c.pos != tokens->size()) {
    program_.clear();
    return;
  }
  stack_ = c.max_height;
  for (std::string_view t : ident_texts) {
    Ident id;
    id.text = std::string(t);
    if (std::size_t sep = t.find("::"); sep != std::string_view::npos) {
      std::string_view head = t.substr(0, sep);
      // A qualified name also gets its path within the named type. If the table does not know the
      // head, the name is looked up only as a whole path, by the types collected below.
      if (auto it = type_ids.find(head); it != type_ids.end()) {
        id.head_type = it->second;
        id.head_path = compile_member_path(schema, head, t.substr(sep + 2));
      }
    }
    // The first segment's member name decides which types can hold the path.
    std::string_view first = t.substr(0, std::min(t.find("::"), t.size()));
    first = first.substr(0, std::min(first.find('['), first.size()));
    auto try_type = [&](std::string_view name, std::uint32_t tid) {
      // Types in which the path does not resolve are left out, so finding a type in `by_type` also
      // says that it has the member.
      CompiledPath p = compile_member_path(schema, name, t);
      if (p.found) id.by_type.emplace_back(tid, p);
    };
    // The index only narrows the candidates to types with a member of that name. It has to be
    // complete, since a type missing from it is never tried.
    if (types_with_member) {
      if (auto it = types_with_member->find(first); it != types_with_member->end())
        for (auto& [name, tid] : type_ids)
          if (std::find(it->second.begin(), it->second.end(), tid) != it->second.end()) try_type(name, tid);
    } else {
      for (auto& [name, tid] : type_ids) try_type(name, tid);
    }
    idents_.push_back(std::move(id));
  }
  compiled_ = true;
  // A choice: "I == C" or "C == I" once, then again after each "||", all
  // over the one identifier.
  auto comparison = [&](std::size_t at) -> std::optional<std::int64_t> {
    if (at + 3 > program_.size() || program_[at + 2].op != Op::Eq) return std::nullopt;
    const Step& a = program_[at];
    const Step& b = program_[at + 1];
    if (a.op == Op::Ident && b.op == Op::Const) return b.value;
    if (a.op == Op::Const && b.op == Op::Ident) return a.value;
    return std::nullopt;
  };
  // In postfix, `t == 1 || t == 2` is t 1 == t 2 == ||. The first comparison takes three steps and
  // each later one four with its `||`, so `at` goes 0, 3, 7. With `t == 1 || (t == 2 || t == 3)`
  // both `||` stand at the end, and the text stays an ordinary program.
  if (idents_.size() == 1) {
    std::vector<std::int64_t> values;
    std::size_t at = 0;
    for (bool ok = true; ok && at < program_.size();) {
      auto v = comparison(at);
      ok = v.has_value() && (at == 0 || (at + 3 < program_.size() && program_[at + 3].op == Op::Or));
      if (!ok) break;
      values.push_back(*v);
      at += at == 0 ? 3 : 4;
    }
    // A match that stops early, as for `t == 1 || t > 4`, is discarded.
    if (at == program_.size() && !values.empty()) {
      choice_ = true;
      choices_ = std::move(values);
    }
  }
  // A comparison: "I op C" or "C op I".
  if (idents_.size() == 1 && program_.size() == 3) {
    const Step &a = program_[0], &b = program_[1];
    const Op op = program_[2].op;
    const bool compares = op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
    if (compares && ((a.op == Op::Ident && b.op == Op::Const) || (a.op == Op::Const && b.op == Op::Ident))) {
      comparison_ = true;
      // The side has to be remembered: `3 < n` and `n < 3` share operator and constant but differ
      // in meaning.
      compare_ident_first_ = a.op == Op::Ident;
      compare_op_ = op;
      compare_constant_ = compare_ident_first_ ? b.value : a.value;
    }
  }
  if (!choice_) compile_sum();
}

namespace {
// Also the length of the value array in eval_with; compile_sum refuses texts with more
// identifiers, so the array cannot overflow.
constexpr std::size_t kSumIdents = 8;
}  // namespace

void CompiledRuleExpr::compile_sum() {
  if (idents_.size() > kSumIdents) return;
  // The program run over sums of products instead of numbers; any other
  // operation, or a product of two sums, leaves the text as it is.
  struct Term {
    std::uint64_t coefficient;
    std::vector<std::uint32_t> idents;
  };
  // Sums are kept modulo 2^64, as in the program's own arithmetic, so regrouping terms does not
  // change the result even where a step overflows.
  struct Sum {
    std::uint64_t constant = 0;
    std::vector<Term> terms;
  };
  auto negate = [](Sum& v) {
    v.constant = 0 - v.constant;
    for (Term& t : v.terms) t.coefficient = 0 - t.coefficient;
  };
  std::vector<Sum> st;
  // `2 * a * b + 3 - c` ends as the constant 3 with two products: a and b with coefficient 2, and
  // c with coefficient -1.
  for (const Step& step : program_) {
    switch (step.op) {
      case Op::Const:
        st.push_back({static_cast<std::uint64_t>(step.value), {}});
        break;
      case Op::Ident:
        st.push_back({0, {{1, {step.ident}}}});
        break;
      case Op::Neg:
        negate(st.back());
        break;
      case Op::Add:
      case Op::Sub: {
        Sum b = std::move(st.back());
        st.pop_back();
        if (step.op == Op::Sub) negate(b);
        Sum& a = st.back();
        a.constant += b.constant;
        for (Term& t : b.terms) a.terms.push_back(std::move(t));
        break;
      }
      case Op::Mul: {
        Sum b = std::move(st.back());
        st.pop_back();
        Sum& a = st.back();
        // True for a bare constant or for one product with no constant beside it. `(a + 1) * 2` is
        // therefore not multiplied out and stays an ordinary program.
        const auto single = [](const Sum& v) { return v.terms.empty() || (v.terms.size() == 1 && v.constant == 0); };
        if (!single(a) || !single(b)) return;
        if (a.terms.empty() && b.terms.empty()) {
          a.constant *= b.constant;
        } else if (a.terms.empty() || b.terms.empty()) {
          // A constant times a product.
          const std::uint64_t c = a.terms.empty() ? a.constant : b.constant;
          Term t = std::move(a.terms.empty() ? b.terms[0] : a.terms[0]);
          t.coefficient *= c;
          a = {0, {std::move(t)}};
        } else {
          a.terms[0].coefficient *= b.terms[0].coefficient;
          for (std::uint32_t i : b.terms[0].idents) a.terms[0].idents.push_back(i);
        }
        break;
      }
      default:
        return;
    }
  }
  if (st.size() != 1) return;
  sum_ = true;
  // Linear means that each product has a single factor. A lone constant qualifies too, with no
  // terms at all.
  linear_ = std::all_of(st[0].terms.begin(), st[0].terms.end(), [](const Term& t) { return t.idents.size() == 1; });
  sum_constant_ = static_cast<std::int64_t>(st[0].constant);
  for (const Term& t : st[0].terms) {
    // A product is a slice of the shared `factors_` array, given by first index and length. The
    // index has to be taken before the identifiers are appended.
    products_.push_back({static_cast<std::int64_t>(t.coefficient), static_cast<std::uint32_t>(factors_.size()),
                         static_cast<std::uint32_t>(t.idents.size())});
    factors_.insert(factors_.end(), t.idents.begin(), t.idents.end());
    if (linear_) linear_terms_.push_back({static_cast<std::int64_t>(t.coefficient), t.idents[0]});
  }
}

// Gives the value that is compared with the choices, not the 1 or 0 of the whole text. An empty
// result means either that the text is not a choice or that the name did not resolve.
std::optional<std::int64_t> CompiledRuleExpr::choice_value(std::span<const ContextEntry> context,
                                                           std::size_t current) const {
  if (!choice_) return std::nullopt;
  return resolve(idents_[0], context, current);
}

namespace {
// A path's value as an integer (member_value_to_int of read_compiled_path),
// false when absent; inline for what rules mostly read, a whole primitive
// value lying in the bytes.
[[gnu::always_inline]] inline bool read_path_int(const CompiledPath& p, std::span<const std::uint8_t> raw,
                                                 std::int64_t& out) {
  if (read_compiled_int(p, raw, out)) return true;
  const MemberValue v = read_compiled_path(p, raw);
  if (!v.present()) return false;
  out = member_value_to_int(v);
  return true;
}
}  // namespace

// UINT32_MAX means "no index", both in an entry and in the answer for a type that the table lacks.
std::uint32_t CompiledRuleExpr::id_of(const ContextEntry& e) const {
  if (e.type_id != UINT32_MAX) return e.type_id;
  auto it = type_ids_->find(e.type);
  return it == type_ids_->end() ? UINT32_MAX : it->second;
}

std::optional<std::int64_t> CompiledRuleExpr::resolve(const Ident& id, std::span<const ContextEntry> context,
                                                      std::size_t current) const {
  // Readers of plans give every entry its type's index: the table is asked
  // only for entries made without one.
  auto type_of = [this](const ContextEntry& e) { return e.type_id != UINT32_MAX ? e.type_id : id_of(e); };
  std::int64_t v = 0;
  // Without this check, an entry of unknown type would match a name without a known head, since
  // both carry UINT32_MAX.
  if (id.head_type != UINT32_MAX) {
    for (std::size_t i = context.size(); i-- > 0;) {
      if (type_of(context[i]) != id.head_type) continue;
      if (read_path_int(id.head_path, context[i].bytes, v)) return v;
      // As in the interpreter, outer entries of the same type are not tried once the innermost one
      // lacks the value.
      break;
    }
  }
  // The path in the entry's type, if it names a member there.
  auto path_in = [&](const ContextEntry& e) -> const CompiledPath* {
    const std::uint32_t t = type_of(e);
    for (const auto& [tid, path] : id.by_type)
      if (tid == t) return &path;
    return nullptr;
  };
  if (current < context.size())
    if (const CompiledPath* path = path_in(context[current]); path && read_path_int(*path, context[current].bytes, v))
      return v;
  for (std::size_t i = context.size(); i-- > 0;)
    if (const CompiledPath* path = path_in(context[i]); path && read_path_int(*path, context[i].bytes, v)) return v;
  return std::nullopt;
}

std::optional<std::int64_t> CompiledRuleExpr::resolve_at(std::size_t i, std::span<const ContextEntry> context,
                                                         std::size_t current, std::span<const KnownRead> known) const {
  // `up` counts from the innermost entry, so 0 is the last of the context. The prediction holds
  // only for a context with the types that known_reads was given. If its read yields nothing, the
  // full search runs.
  if (i < known.size() && known[i].up < context.size()) {
    std::int64_t v = 0;
    if (read_path_int(known[i].path, context[context.size() - 1 - known[i].up].bytes, v)) return v;
  }
  return resolve(idents_[i], context, current);
}

// Works out from the types alone where each name will be found. `types` runs from the innermost
// entry outwards, the reverse of a context, and may leave out outer entries; a name that the
// listed types do not settle keeps a default slot.
std::vector<CompiledRuleExpr::KnownRead> CompiledRuleExpr::known_reads(std::span<const std::uint32_t> types,
                                                                        std::size_t current_up) const {
  std::vector<KnownRead> out;
  if (!compiled_) return out;
  out.resize(idents_.size());
  for (std::size_t i = 0; i < idents_.size(); ++i) {
    const Ident& id = idents_[i];
    auto path_in = [&](std::uint32_t t) -> const CompiledPath* {
      for (const auto& [tid, path] : id.by_type)
        if (tid == t) return &path;
      return nullptr;
    };
    auto known_at = [&](std::size_t up, const CompiledPath& path) {
      out[i].up = static_cast<std::uint32_t>(up);
      out[i].path = path;
    };
    // As `resolve` looks: the innermost entry of the named type, else the
    // path in the current entry, else in the innermost entry holding it.
    if (id.head_type != UINT32_MAX) {
      for (std::size_t up = 0; up < types.size(); ++up)
        if (types[up] == id.head_type) {
          known_at(up, id.head_path);
          break;
        }
      continue;  // an outer entry may hold the type
    }
    // The current entry is asked before the others, so while its type is unknown, no other entry
    // can be predicted.
    if (current_up >= types.size()) continue;  // the current entry's type is not known
    if (const CompiledPath* p = path_in(types[current_up])) {
      known_at(current_up, *p);
      continue;
    }
    for (std::size_t up = 0; up < types.size(); ++up)
      if (const CompiledPath* p = path_in(types[up])) {
        known_at(up, *p);
        break;
      }
  }
  return out;
}

std::optional<std::int64_t> CompiledRuleExpr::choice_value_known(std::span<const ContextEntry> context,
                                                                 std::size_t current,
                                                                 std::span<const KnownRead> known) const {
  if (!choice_) return std::nullopt;
  return resolve_at(0, context, current, known);
}

base::Result<std::int64_t> CompiledRuleExpr::eval_known(std::span<const ContextEntry> context, std::size_t current,
                                                        std::span<const KnownRead> known) const {
  return eval_with(context, current, known);
}

// Worded like the interpreter's message without hooks, so an error reads the same whichever way
// the text was evaluated.
base::Result<std::int64_t> CompiledRuleExpr::unresolved(const Ident& id, std::span<const ContextEntry> context) const {
  std::string names;
  for (std::size_t i = 0; i < context.size(); ++i) {
    if (i) names += ", ";
    names += "\"" + std::string(context[i].type) + "\"";
  }
  return base::fail("cannot resolve " + id.text + " in [" + names + "]");
}

base::Result<std::int64_t> CompiledRuleExpr::eval(std::span<const ContextEntry> context, std::size_t current) const {
  return eval_with(context, current, {});
}

base::Result<std::int64_t> CompiledRuleExpr::eval_with(std::span<const ContextEntry> context, std::size_t current,
                                                       std::span<const KnownRead> known) const {
  if (!compiled_) return eval_rule_expr(*schema_, text_, context, current);
  // A choice whose name does not resolve falls through to the program below, which fails on that
  // name with the proper error. No sum is compiled for a choice, so the next branch is not taken.
  if (choice_)
    if (auto v = resolve_at(0, context, current, known))
      return std::find(choices_.begin(), choices_.end(), *v) != choices_.end() ? 1 : 0;
  if (sum_) {
    // Every identifier is read, in the order the text names them (the
    // program's order, so the first that does not resolve is its error).
    std::uint64_t values[kSumIdents];
    // Names whose coefficient came out as 0 are read as well, so `0 * x` still fails when x cannot
    // be resolved.
    for (std::size_t i = 0; i < idents_.size(); ++i) {
      auto v = resolve_at(i, context, current, known);
      if (!v) return unresolved(idents_[i], context);
      values[i] = static_cast<std::uint64_t>(*v);
    }
    auto total = static_cast<std::uint64_t>(sum_constant_);
    // For `2 * a * b + 3` with a = 4 and b = 5, the total is 3 + 2 * 4 * 5 = 43.
    for (const Product& p : products_) {
      auto product = static_cast<std::uint64_t>(p.coefficient);
      for (std::uint32_t k = p.first; k < p.first + p.count; ++k) product *= values[factors_[k]];
      total += product;
    }
    return static_cast<std::int64_t>(total);
  }
  std::int64_t small[32];
  std::vector<std::int64_t> large;
  std::int64_t* st = small;
  // The peak height was counted while compiling, so the loop needs no bounds checks; the heap is
  // used only for programs that need more than 32 values.
  if (stack_ > 32) {
    large.resize(stack_);
    st = large.data();
  }
  std::size_t sp = 0;
  // An identifier stands for one value throughout a text ("t == A || t ==
  // B"): the first few are resolved once each.
  constexpr std::uint32_t kKept = 8;
  std::int64_t kept[kKept];
  std::uint32_t have = 0;
  for (const Step& s : program_) {
    switch (s.op) {
      case Op::Const:
        st[sp++] = s.value;
        break;
      case Op::Ident: {
        // Bit n of `have` says that `kept[n]` is filled. Names numbered 8 and up are looked up at
        // each use.
        if (s.ident < kKept && (have >> s.ident & 1u)) {
          st[sp++] = kept[s.ident];
          break;
        }
        const Ident& id = idents_[s.ident];
        auto v = resolve_at(s.ident, context, current, known);
        if (!v) return unresolved(id, context);
        st[sp] = *v;
        if (s.ident < kKept) {
          kept[s.ident] = st[sp];
          have |= 1u << s.ident;
        }
        ++sp;
        break;
      }
      case Op::Neg: st[sp - 1] = wrapping_sub(0, st[sp - 1]); break;
      case Op::Not: st[sp - 1] = st[sp - 1] == 0 ? 1 : 0; break;
      case Op::BitNot: st[sp - 1] = ~st[sp - 1]; break;
      default: {
        // The right operand was pushed last and lies on top: for `7 - 2` this pops 2 and replaces
        // the 7 with 5.
        std::int64_t b = st[--sp];
        st[sp - 1] = apply_op(s.op, st[sp - 1], b);
      }
    }
  }
  return st[0];
}

}  // namespace drelk
