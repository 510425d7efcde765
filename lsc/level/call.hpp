#pragma once
// What the builtin families share inside the level runtime: one call's
// context, its lenient argument readers and the name table.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lsc/level/level.hpp"

namespace lsc::level {

using Out = std::optional<base::Result<ScriptValue>>;

struct Call {
  LevelState& s;
  vm::Vm& vm;
  std::string_view name;
  const ScriptValue* self;
  std::span<const ScriptValue> args;

  // Self as an entity id, when it is an entity object.
  std::optional<std::uint64_t> self_ent() const;
  LevelEntity* self_rec() const;
  bool self_is_player() const { return self_ent() == PLAYER_ID; }
  std::optional<vm::ObjId> self_obj() const {
    if (self && self->is(ValueTag::Object)) return self->obj();
    return std::nullopt;
  }

  // Argument i, or null when missing.
  const ScriptValue* arg(std::size_t i) const { return i < args.size() ? &args[i] : nullptr; }
  bool present(std::size_t i) const { return i < args.size() && !args[i].is_undefined(); }
  // The readers take their defaults for a missing argument; an argument of
  // the wrong type takes the default too and is reported on the script
  // machine's error list (the calling thread goes on).
  std::string text(std::size_t i) const;
  float num(std::size_t i, float def = 0) const;
  std::optional<float> num_opt(std::size_t i) const;
  Vec3 vec(std::size_t i, Vec3 def = {0, 0, 0}) const;
  std::optional<Vec3> vec_opt(std::size_t i) const;
  std::optional<std::uint64_t> ent(std::size_t i) const;
  std::string as_text(std::size_t i) const;
  std::int32_t int_num(std::size_t i) const;
  std::uint64_t index(std::size_t i) const;
  bool truth(std::size_t i) const;
  // Name of an animation: an animation value or a Str.
  std::string anim_name(std::size_t i) const;
  void wrong(std::size_t i, std::string_view expected) const;

  void forward() const;  // a Call request for an entity self, nothing otherwise
  void forward_for(std::uint64_t ent) const;
};

inline Out undef() { return base::Result<ScriptValue>(ScriptValue()); }
inline Out value(ScriptValue v) { return base::Result<ScriptValue>(std::move(v)); }
inline Out int_value(std::int32_t v) { return value(ScriptValue::of_int(v)); }
inline Out float_value(float v) { return value(ScriptValue::of_float(v)); }
inline Out vec_value(const Vec3& v) { return value(ScriptValue::of_vector(v[0], v[1], v[2])); }
inline Out str_value(std::string_view v) { return value(vm_str_value(v)); }
inline Vec3 to_vec(const ScriptValue& v) { return {v.vec()[0], v.vec()[1], v.vec()[2]}; }

// A builtin; none means "not for this self: go on with the name rules".
using BuiltinFn = Out (*)(Call&);
struct BuiltinEntry {
  std::string_view name;
  BuiltinFn fn;
};

// The families' tables.
std::span<const BuiltinEntry> general_builtins();
std::span<const BuiltinEntry> actor_builtins();
std::span<const BuiltinEntry> object_builtins();

// Saturating conversions.
std::int32_t sat_i32(float f);
std::uint64_t sat_u64(float f);

}  // namespace lsc::level
