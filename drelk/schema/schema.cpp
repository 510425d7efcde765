/*
 * Turns the JSON text of a schema into a Schema and answers lookups by name on it. parse_schema
 * has TreeBuilder turn the parser's events into a JValue tree, then fills the types, enums, rules
 * and assets maps by running read_map with one converter per map, and finishes with
 * schema_prepare. The converters are built from record_fields and the as_ helpers. The first error
 * ends the load and travels up as a Result, with the names of the enclosing entries added on the
 * way.
 */
#include "drelk/schema/schema.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "drelk/schema/types.hpp"

namespace drelk::zone::schema {

// The result points into the schema's own map, so it is valid only while the schema and that entry
// exist.
const TypeDef* Schema::type(std::string_view name) const {
  auto it = types.find(name);
  return it == types.end() ? nullptr : &it->second;
}
std::optional<std::int64_t> Schema::enum_value(std::string_view name) const {
  auto it = enums.find(name);
  if (it == enums.end()) return std::nullopt;
  return it->second;
}
const Rules* Schema::rules_of(std::string_view name) const { return schema_type_rules(rules, name); }
const std::string* Schema::asset_kind(std::string_view type_name) const {
  auto it = assets.find(type_name);
  return it == assets.end() ? nullptr : &it->second;
}

// The match is exact and case-sensitive. Any other text gives Kind::Other instead of an error, and
// read_type keeps the original text next to this tag.
Kind kind_of(std::string_view kind) {
  if (kind == "struct") return Kind::Struct;
  if (kind == "union") return Kind::Union;
  if (kind == "typedef") return Kind::Typedef;
  if (kind == "prim") return Kind::Prim;
  return Kind::Other;
}

namespace {

// A small JSON tree that keeps repeated keys, so the loader can tell a
// repeated record field (invalid) from a repeated map name (later wins).
struct JValue {
  enum class T : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object } t = T::Null;
  bool b = false;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  std::string s;  // string value, or the float's text
  std::vector<JValue> arr;
  // A pair would need JValue complete here; a member struct declared now and
  // defined below does not.
  struct Member;
  std::vector<Member> obj;
};

struct JValue::Member {
  std::string key;
  JValue value;
};

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  JValue root;
  std::string error;

  bool null() override { return put(JValue{}); }
  bool boolean(bool v) override {
    JValue j;
    j.t = JValue::T::Bool;
    j.b = v;
    return put(std::move(j));
  }
  // nlohmann reports a number with a leading minus here and other integers through
  // number_unsigned, so the converters have to accept both forms.
  bool number_integer(number_integer_t v) override {
    JValue j;
    j.t = JValue::T::Int;
    j.i = v;
    return put(std::move(j));
  }
  bool number_unsigned(number_unsigned_t v) override {
    JValue j;
    j.t = JValue::T::UInt;
    j.u = v;
    return put(std::move(j));
  }
  // The converted double is dropped. No schema field takes a float, so the text is needed only to
  // quote it in an error.
  bool number_float(number_float_t, const string_t& text) override {
    JValue j;
    j.t = JValue::T::Float;
    j.s = text;
    return put(std::move(j));
  }
  bool string(string_t& v) override {
    JValue j;
    j.t = JValue::T::String;
    j.s = std::move(v);
    return put(std::move(j));
  }
  // JSON text has no binary values; the override is here because the base class declares it pure
  // virtual.
  bool binary(binary_t&) override { return put(JValue{}); }
  bool start_object(std::size_t) override {
    JValue j;
    j.t = JValue::T::Object;
    return open(std::move(j));
  }
  // Held until the value arrives. attach moves it out as soon as that value starts, so the keys of
  // a nested object can't overwrite one still in use.
  bool key(string_t& k) override {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    JValue j;
    j.t = JValue::T::Array;
    return open(std::move(j));
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Places a value at the root, at the end of the open array, or under the pending key of the open
  // object. It returns the value's final address so that open can add children to it there.
  JValue* attach(JValue v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    JValue* top = stack_.back();
    if (top->t == JValue::T::Array) {
      top->arr.push_back(std::move(v));
      return &top->arr.back();
    }
    top->obj.push_back(JValue::Member{std::move(pending_key_), std::move(v)});
    return &top->obj.back().value;
  }
  bool put(JValue v) {
    attach(std::move(v));
    return true;
  }
  bool open(JValue v) {
    // Pointers into vectors stay valid: a container only grows while it is
    // the innermost open one, and its children are complete by then.
    stack_.push_back(attach(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  std::vector<JValue*> stack_;
  std::string pending_key_;
};

std::string describe(const JValue& v) {
  switch (v.t) {
    case JValue::T::Null: return "null";
    case JValue::T::Bool: return fmt::format("boolean `{}`", v.b);
    case JValue::T::Int: return fmt::format("integer `{}`", v.i);
    case JValue::T::UInt: return fmt::format("integer `{}`", v.u);
    case JValue::T::Float: return fmt::format("floating point `{}`", v.s);
    case JValue::T::String: return fmt::format("string \"{}\"", v.s);
    case JValue::T::Array: return "sequence";
    case JValue::T::Object: return "map";
  }
  return "value";
}

base::Error invalid_type(const JValue& v, std::string_view expected) {
  return base::Error(fmt::format("invalid type: {}, expected {}", describe(v), expected));
}

using Fields = std::vector<const JValue*>;  // one slot per declared field

// Collects a record's fields, from an object (unknown keys skipped, a
// repeated key invalid) or from an array of all fields in order.
base::Result<Fields> record_fields(const JValue& v, std::string_view record, std::initializer_list<std::string_view> names) {
  Fields out(names.size(), nullptr);
  if (v.t == JValue::T::Array) {
    if (v.arr.size() != names.size())
      return base::fail(fmt::format("invalid length {}, expected struct {} with {} elements", v.arr.size(), record,
                                    names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = &v.arr[i];
    return out;
  }
  if (v.t != JValue::T::Object) return base::fail(invalid_type(v, fmt::format("struct {}", record)));
  for (const auto& [k, val] : v.obj) {
    std::size_t i = 0;
    for (std::string_view n : names) {
      if (n == k) {
        // A filled slot marks the key as seen even if its value was null, so "of": null followed
        // by "of": "x" is refused.
        if (out[i]) return base::fail(fmt::format("duplicate field `{}`", k));
        out[i] = &val;
        break;
      }
      ++i;
    }
  }
  return out;
}

base::Error missing(std::string_view field) { return base::Error(fmt::format("missing field `{}`", field)); }

// For optional settings a written null counts as not given. Fields with plain defaults test only
// the pointer, so a null there reaches the converter and fails.
bool absent(const JValue* v) { return v == nullptr || v->t == JValue::T::Null; }

// 4294967295 is the largest value accepted; 4294967296 is an error and isn't cut to 0.
base::Result<std::uint32_t> as_u32(const JValue& v) {
  if (v.t == JValue::T::UInt) {
    if (v.u > 0xFFFFFFFFull) return base::fail(fmt::format("invalid value: integer `{}`, expected u32", v.u));
    return static_cast<std::uint32_t>(v.u);
  }
  if (v.t == JValue::T::Int) {
    if (v.i == 0) return 0u;  // "-0"
    return base::fail(fmt::format("invalid value: integer `{}`, expected u32", v.i));
  }
  return base::fail(invalid_type(v, "u32"));
}
base::Result<std::int64_t> as_i64(const JValue& v) {
  if (v.t == JValue::T::Int) return v.i;
  if (v.t == JValue::T::UInt) {
    if (v.u > static_cast<std::uint64_t>(INT64_MAX))
      return base::fail(fmt::format("invalid value: integer `{}`, expected i64", v.u));
    return static_cast<std::int64_t>(v.u);
  }
  return base::fail(invalid_type(v, "i64"));
}
base::Result<std::string> as_text(const JValue& v) {
  if (v.t != JValue::T::String) return base::fail(invalid_type(v, "a string"));
  return v.s;
}
base::Result<bool> as_bool(const JValue& v) {
  if (v.t != JValue::T::Bool) return base::fail(invalid_type(v, "a boolean"));
  return v.b;
}
base::Result<std::vector<std::uint32_t>> as_u32_list(const JValue& v) {
  if (v.t != JValue::T::Array) return base::fail(invalid_type(v, "a sequence"));
  std::vector<std::uint32_t> out;
  out.reserve(v.arr.size());
  for (const JValue& e : v.arr) out.push_back(TW_TRY(as_u32(e)));
  return out;
}
base::Result<std::vector<std::string>> as_text_list(const JValue& v) {
  if (v.t != JValue::T::Array) return base::fail(invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  for (const JValue& e : v.arr) out.push_back(TW_TRY(as_text(e)));
  return out;
}

template <class T, class F>
base::Result<std::optional<T>> optional_of(const JValue* v, F convert) {
  if (absent(v)) return std::optional<T>{};
  return std::optional<T>(TW_TRY(convert(*v)));
}

// type, ptr and arr must be given; the other fields keep the defaults of Member. The indexes into
// f follow the order of the names listed here.
base::Result<Member> read_member(const JValue& v) {
  Fields f = TW_TRY(record_fields(v, "Member", {"name", "type", "ptr", "arr", "pointee_arr", "offset", "size", "bits",
                                                "bit_offset", "anon"}));
  Member m;
  m.name = TW_TRY(optional_of<std::string>(f[0], as_text));
  if (!f[1]) return base::fail(missing("type"));
  m.type = TW_TRY(as_text(*f[1]));
  if (!f[2]) return base::fail(missing("ptr"));
  m.ptr = TW_TRY(as_u32(*f[2]));
  if (!f[3]) return base::fail(missing("arr"));
  m.arr = TW_TRY(as_u32_list(*f[3]));
  if (f[4]) m.pointee_arr = TW_TRY(as_u32_list(*f[4]));
  if (f[5]) m.offset = TW_TRY(as_u32(*f[5]));
  if (f[6]) m.size = TW_TRY(as_u32(*f[6]));
  m.bits = TW_TRY(optional_of<std::uint32_t>(f[7], as_u32));
  if (f[8]) m.bit_offset = TW_TRY(as_u32(*f[8]));
  if (f[9]) m.anon = TW_TRY(as_bool(*f[9]));
  return m;
}

base::Result<TypeDef> read_type(const JValue& v) {
  Fields f = TW_TRY(record_fields(v, "TypeDef", {"kind", "size", "align", "members", "of", "ptr", "arr", "force_align"}));
  TypeDef t;
  if (!f[0]) return base::fail(missing("kind"));
  t.kind = TW_TRY(as_text(*f[0]));
  t.kind_tag = kind_of(t.kind);
  if (f[1]) t.size = TW_TRY(as_u32(*f[1]));
  if (f[2]) t.align = TW_TRY(as_u32(*f[2]));
  if (f[3]) {
    if (f[3]->t != JValue::T::Array) return base::fail(invalid_type(*f[3], "a sequence"));
    for (const JValue& m : f[3]->arr) t.members.push_back(TW_TRY(read_member(m)));
  }
  t.of = TW_TRY(optional_of<std::string>(f[4], as_text));
  if (f[5]) t.ptr = TW_TRY(as_u32(*f[5]));
  if (f[6]) t.arr = TW_TRY(as_u32_list(*f[6]));
  t.force_align = TW_TRY(optional_of<std::uint32_t>(f[7], as_u32));
  return t;
}

base::Result<MemberRules> read_member_rules(const JValue& v) {
  Fields f = TW_TRY(record_fields(v, "MemberRules", {"string", "reusable", "scriptstring", "count", "condition",
                                                     "arraysize", "block", "allocalign", "assetref"}));
  MemberRules r;
  if (f[0]) r.string = TW_TRY(as_bool(*f[0]));
  if (f[1]) r.reusable = TW_TRY(as_bool(*f[1]));
  if (f[2]) r.scriptstring = TW_TRY(as_bool(*f[2]));
  // Has to follow the order of the names from index 3 on: f[3] is count and goes to texts[0], f[8]
  // is assetref and goes to texts[5].
  std::optional<std::string>* texts[] = {&r.count, &r.condition, &r.arraysize, &r.block, &r.allocalign, &r.assetref};
  for (int i = 0; i < 6; ++i) *texts[i] = TW_TRY(optional_of<std::string>(f[3 + i], as_text));
  return r;
}

base::Result<TypeRules> read_type_rules(const JValue& v) {
  Fields f = TW_TRY(record_fields(v, "TypeRules", {"block", "reorder", "allocalign"}));
  TypeRules r;
  r.block = TW_TRY(optional_of<std::string>(f[0], as_text));
  r.reorder = TW_TRY(optional_of<std::vector<std::string>>(f[1], as_text_list));
  r.allocalign = TW_TRY(optional_of<std::uint32_t>(f[2], as_u32));
  return r;
}

// Takes objects only, with no array form. On failure out keeps the entries read so far, so callers
// drop it with the error.
template <class V, class F>
base::Result<void> read_map(const JValue& v, NameMap<V>& out, F convert) {
  if (v.t != JValue::T::Object) return base::fail(invalid_type(v, "a map"));
  for (const auto& [k, val] : v.obj) {
    auto r = convert(val);
    // Each map level puts its key in front. A count written as 5 for surfs of XModel reads: in
    // "XModel": in "surfs": invalid type: integer `5`, expected a string.
    if (!r) return base::fail(base::Error(fmt::format("in \"{}\": {}", k, r.error().message())));
    out.insert_or_assign(k, std::move(*r));  // a repeated name keeps the later entry
  }
  return {};
}

// Both parts are optional, so an empty object gives an entry with no rules set, which differs from
// a type that has no entry.
base::Result<Rules> read_rules(const JValue& v) {
  Fields f = TW_TRY(record_fields(v, "Rules", {"type", "members"}));
  Rules r;
  if (!absent(f[0])) r.type = TW_TRY(read_type_rules(*f[0]));
  if (!absent(f[1])) TW_TRY_VOID(read_map(*f[1], r.members, read_member_rules));
  return r;
}

}  // namespace

base::Result<Schema> parse_schema(std::string_view text) {
  TreeBuilder tree;
  // The last two arguments demand that the whole input is one JSON document, so trailing text is
  // an error, and refuse comments.
  bool ok = nlohmann::json::sax_parse(text, &tree, nlohmann::json::input_format_t::json, true, false);
  if (!ok) return base::fail(tree.error.empty() ? std::string("invalid JSON") : tree.error);
  // Fields in declaration order (the order of the array form); the
  // documents themselves write their keys alphabetically.
  Fields f = TW_TRY(record_fields(tree.root, "Schema", {"types", "enums", "rules", "assets"}));
  static const char* const kNames[] = {"types", "enums", "rules", "assets"};
  // Checks only that the key was written. A null section gets past this and fails in read_map,
  // which expects a map.
  for (int i = 0; i < 4; ++i)
    if (!f[i]) return base::fail(missing(kNames[i]));
  Schema s;
  TW_TRY_VOID(read_map(*f[0], s.types, read_type));
  TW_TRY_VOID(read_map(*f[1], s.enums, as_i64));
  TW_TRY_VOID(read_map(*f[2], s.rules, read_rules));
  TW_TRY_VOID(read_map(*f[3], s.assets, as_text));
  // Runs last, when all four maps are filled.
  schema_prepare(s);
  return s;
}

// For text that has to be valid: an error ends in a panic carrying the parse message. The move
// below needs a parsed value, so control must not return from panic.
Schema load_embedded_schema(std::string_view text) {
  auto s = parse_schema(text);
  if (!s) base::panic("valid schema.json: " + s.error().message(), "drelk/schema");
  return std::move(*s);
}

}  // namespace drelk::zone::schema
