// The language's own builtins: maths in degrees, conversions, type tests,
// strings, vectors, the seeded generator, structs, array keys and printing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "lsc/vm.hpp"

namespace lsc {
namespace {

using R = base::Result<ScriptValue>;
using Args = std::span<const ScriptValue>;

// Script angles are in degrees while the standard maths functions take radians, so angles are
// scaled by this on the way in and by kRadToDeg on the way out.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// The numeric value of an entry is what common_builtin_number hands out and run_common_builtin
// casts back, so inserting one in the middle renumbers those after it.
enum class B {
  Abs, Int, Float, Min, Max, Sin, Cos, Tan, Asin, Acos, Atan, Sqrt, Squared, Ceil, Floor, IsInt, IsFloat,
  IsString, IsVector, IsArray, IsDefined, Length, LengthSquared, Distance, DistanceSquared, Distance2d,
  VectorDot, VectorScale, VectorNormalize, VectorToAngles, AnglesToForward, AnglesToRight, AnglesToUp,
  CombineAngles, PointOnSegment, ToLower, ToUpper, StrTok, IsSubStr, GetSubStr, GetTime, RandomInt,
  RandomIntRange, RandomFloat, RandomFloatRange, SpawnStruct, GetArrayKeys, Print, NoOp
};

// Maps script names to builtins. The match is exact, so "abs" is found and "Abs" isn't. Several
// names can share one entry, as "print", "println" and "logstring" do.
const std::unordered_map<std::string_view, B>& table() {
  // Built once, on the first call. The keys view string literals, which live as long as the
  // program, so the views stay valid.
  static const std::unordered_map<std::string_view, B> t = {
      {"abs", B::Abs}, {"int", B::Int}, {"float", B::Float}, {"min", B::Min}, {"max", B::Max},
      {"sin", B::Sin}, {"cos", B::Cos}, {"tan", B::Tan}, {"asin", B::Asin}, {"acos", B::Acos},
      {"atan", B::Atan}, {"sqrt", B::Sqrt}, {"squared", B::Squared}, {"ceil", B::Ceil}, {"floor", B::Floor},
      {"isint", B::IsInt}, {"isfloat", B::IsFloat}, {"isstring", B::IsString}, {"isvector", B::IsVector},
      {"isarray", B::IsArray}, {"isdefined", B::IsDefined}, {"length", B::Length},
      {"lengthsquared", B::LengthSquared}, {"distance", B::Distance}, {"distancesquared", B::DistanceSquared},
      {"distance2d", B::Distance2d}, {"vectordot", B::VectorDot}, {"vectorscale", B::VectorScale},
      {"vectornormalize", B::VectorNormalize}, {"vectortoangles", B::VectorToAngles},
      {"anglestoforward", B::AnglesToForward}, {"anglestoright", B::AnglesToRight},
      {"anglestoup", B::AnglesToUp}, {"combineangles", B::CombineAngles},
      {"pointonsegmentnearesttopoint", B::PointOnSegment}, {"tolower", B::ToLower}, {"toupper", B::ToUpper},
      {"strtok", B::StrTok}, {"issubstr", B::IsSubStr}, {"getsubstr", B::GetSubStr}, {"gettime", B::GetTime},
      {"randomint", B::RandomInt}, {"randomintrange", B::RandomIntRange}, {"randomfloat", B::RandomFloat},
      {"randomfloatrange", B::RandomFloatRange}, {"spawnstruct", B::SpawnStruct},
      {"getarraykeys", B::GetArrayKeys}, {"print", B::Print}, {"println", B::Print}, {"logstring", B::Print},
      {"assert", B::NoOp}, {"assertex", B::NoOp}, {"assertmsg", B::NoOp}, {"fprintln", B::NoOp},
      {"prof_begin", B::NoOp}, {"prof_end", B::NoOp}};
  return t;
}

// Takes the zero-based index and reports it one-based: bad(0, "a number") gives "argument 1 isn't
// a number".
std::string bad(std::size_t n, const char* what) { return "argument " + std::to_string(n + 1) + " isn't " + what; }

// A missing argument and one of the wrong type give the same error, so callers needn't check the
// argument count first.
base::Result<float> number(Args a, std::size_t i) {
  if (i >= a.size() || !a[i].is_number()) return base::fail(bad(i, "a number"));
  return a[i].number();
}
// The view points into the argument's own text, so it must not outlive the argument.
base::Result<std::string_view> string(Args a, std::size_t i) {
  if (i >= a.size() || !a[i].is_text()) return base::fail(bad(i, "a string"));
  return a[i].text().view();
}
struct Vec {
  float x, y, z;
};
base::Result<Vec> vector(Args a, std::size_t i) {
  if (i >= a.size() || !a[i].is(ValueTag::Vector)) return base::fail(bad(i, "a vector"));
  return Vec{a[i].vec()[0], a[i].vec()[1], a[i].vec()[2]};
}

ScriptValue fl(float f) { return ScriptValue::of_float(f); }
ScriptValue vec(Vec v) { return ScriptValue::of_vector(v.x, v.y, v.z); }
ScriptValue boolean(bool b) { return ScriptValue::of_int(b ? 1 : 0); }

// Text read as a float after trimming; unreadable text gives 0.
float parse_float(std::string_view text) {
  std::string s(base::trim_unicode(text));
  // Text that is empty after trimming leaves here, before s[0] is read.
  if (s.empty()) return 0.0f;
  std::size_t start = 0;
  // The sign is left out of the check only; strtof below still reads it, so "-1.5" is checked as
  // "1.5" and gives -1.5.
  if (s[0] == '+' || s[0] == '-') start = 1;
  // Accept only decimal forms (digits, one dot, an exponent) and the words inf, infinity and nan.
  std::string_view body(s.data() + start, s.size() - start);
  std::string lower;
  for (char c : body) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  bool word = lower == "inf" || lower == "infinity" || lower == "nan";
  // The form is checked by hand because strtof accepts more than the language does: it would read
  // "0x10" as 16, while here the 'x' gives 0.
  if (!word) {
    bool digit = false, dot = false, exp = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
      char c = body[i];
      if (c >= '0' && c <= '9') digit = true;
      else if (c == '.' && !dot && !exp) dot = true;
      else if ((c == 'e' || c == 'E') && digit && !exp) {
        // After the exponent letter one sign may be skipped, and something must follow: "1e" and
        // "1e+" give 0, "1e+5" gives 100000. The loop then lets only digits through.
        exp = true;
        if (i + 1 < body.size() && (body[i + 1] == '+' || body[i + 1] == '-')) ++i;
        if (i + 1 >= body.size()) return 0.0f;
      } else return 0.0f;
    }
    // Rejects text such as "." that passed the loop without a single digit.
    if (!digit) return 0.0f;
  }
  char* end = nullptr;
  float f = std::strtof(s.c_str(), &end);
  // strtof must have used the whole text; a number with something left over counts as unreadable.
  if (end != s.c_str() + s.size()) return 0.0f;
  return f;
}

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0 and values out of range stick
// at the nearest limit, because casting them directly is undefined behaviour.
std::int64_t to_i64(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 9.2233720368547758e18f) return INT64_MAX;
  if (f < -9.2233720368547758e18f) return INT64_MIN;
  return static_cast<std::int64_t>(f);
}

// One xorshift step on the VM's generator. The same starting state gives the same sequence, so an
// added or dropped call shifts the numbers that follow. A state of 0 would stay 0, so the seed has
// to be nonzero.
std::uint64_t step(vm::Vm& vm) {
  std::uint64_t s = vm.rng_state;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  vm.rng_state = s;
  return s;
}

// Keeps the low 32 bits and drops the rest: 4294967297 becomes 1, and 2147483648 becomes
// -2147483648.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }

// fmod keeps the sign of its input, so a negative remainder is moved up one turn: -90 gives 270,
// 450 gives 90.
float wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  return a;
}

// A builtin's result, or the memory error when what it made took the values
// past their budget (they held `before` bytes when it started).
R grown(R r, std::int64_t before) {
  // Both tests are needed: a builtin that added nothing isn't blamed for a budget that was already
  // exceeded. An error already in r passes through unchanged.
  if (r && value_memory_used() > before && value_memory_over()) return R(base::fail(value_memory_error()));
  return r;
}

// Turns a script number into a position from 0 to len. NaN and negatives give 0, fractions are
// cut, so 2.7 gives 2, and anything past the end gives len.
std::size_t clamp_pos(float f, std::size_t len) {
  if (std::isnan(f) || f < 0) return 0;
  if (f >= static_cast<float>(len)) return len;
  return static_cast<std::size_t>(f);
}

}  // namespace

// Builds the three axes from angles in degrees. Zero angles give forward (1, 0, 0), right (0, -1,
// 0) and up (0, 0, 1). Positive pitch tips forward down: pitch 90 gives about (0, 0, -1). Roll
// turns right and up but leaves forward alone.
Axes angles_to_axes(float pitch, float yaw, float roll) {
  float p = pitch * kDegToRad, y = yaw * kDegToRad, r = roll * kDegToRad;
  float sp = std::sin(p), cp = std::cos(p), sy = std::sin(y), cy = std::cos(y), sr = std::sin(r), cr = std::cos(r);
  Axes a;
  a.forward[0] = cp * cy;
  a.forward[1] = cp * sy;
  a.forward[2] = -sp;
  a.right[0] = -sr * sp * cy + cr * sy;
  a.right[1] = -sr * sp * sy - cr * cy;
  a.right[2] = -sr * cp;
  a.up[0] = cr * sp * cy + sr * sy;
  a.up[1] = cr * sp * sy - sr * cy;
  a.up[2] = cr * cp;
  return a;
}

// The number lets a caller look the name up once and then call run_common_builtin directly. No
// value means the name isn't one of these builtins.
std::optional<std::uint16_t> common_builtin_number(std::string_view name) {
  const auto& t = table();
  auto it = t.find(name);
  if (it == t.end()) return std::nullopt;
  return static_cast<std::uint16_t>(it->second);
}

// An empty optional means the name is unknown here, which differs from a builtin that was found
// and returned an error.
std::optional<R> common_builtin(vm::Vm& vm, std::string_view name, Args a) {
  auto number = common_builtin_number(name);
  if (!number) return std::nullopt;
  return run_common_builtin(vm, *number, a);
}

// Arguments are checked inside each case, and a failed check returns its error from the whole
// function. Extra arguments are mostly ignored.
R run_common_builtin(vm::Vm& vm, std::uint16_t which, Args a) {
// Declares a float named var from argument i, or returns the error. It expands to several
// statements and also declares var_r, so it needs a braced case and can't be the body of an
// unbraced if.
#define NUM(var, i)                                 \
  auto var##_r = number(a, i);                      \
  if (!var##_r) return R(base::fail(var##_r.error())); \
  float var = *var##_r
#define STR(var, i)                                 \
  auto var##_r = string(a, i);                      \
  if (!var##_r) return R(base::fail(var##_r.error())); \
  std::string_view var = *var##_r
#define VEC(var, i)                                 \
  auto var##_r = vector(a, i);                      \
  if (!var##_r) return R(base::fail(var##_r.error())); \
  Vec var = *var##_r
  switch (static_cast<B>(which)) {
    case B::Abs: {
      if (!a.empty() && a[0].is(ValueTag::Int)) {
        std::int32_t v = a[0].as_int();
        // An Int stays an Int. The negation is done unsigned because -2147483648 has no positive
        // counterpart; it comes back as itself instead of overflowing.
        return R(ScriptValue::of_int(v < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v));
      }
      NUM(x, 0);
      return R(fl(std::fabs(x)));
    }
    case B::Int: {
      if (a.empty()) return R(base::fail(bad(0, "a number")));
      float f;
      if (a[0].is(ValueTag::Str)) f = parse_float(a[0].text().view());
      else if (a[0].is_number()) f = a[0].number();
      else return R(base::fail(bad(0, "a number")));
      return R(ScriptValue::of_int(float_to_int(f)));
    }
    case B::Float: {
      if (a.empty()) return R(base::fail(bad(0, "a number")));
      if (a[0].is(ValueTag::Str)) return R(fl(parse_float(a[0].text().view())));
      if (a[0].is_number()) return R(fl(a[0].number()));
      return R(base::fail(bad(0, "a number")));
    }
    case B::Min:
    case B::Max: {
      NUM(x, 0);
      NUM(y, 1);
      // A NaN on one side is ignored and the other number wins; with two NaNs the result is NaN.
      // The result is a float even for two ints.
      if (std::isnan(y)) return R(fl(x));
      if (std::isnan(x)) return R(fl(y));
      return R(fl(static_cast<B>(which) == B::Min ? (y < x ? y : x) : (y > x ? y : x)));
    }
    case B::Sin: { NUM(x, 0); return R(fl(std::sin(x * kDegToRad))); }
    case B::Cos: { NUM(x, 0); return R(fl(std::cos(x * kDegToRad))); }
    case B::Tan: { NUM(x, 0); return R(fl(std::tan(x * kDegToRad))); }
    case B::Asin:
    case B::Acos: {
      NUM(x, 0);
      // Clamping keeps a rounding excess such as 1.0000001 from turning into NaN. NaN is set apart
      // first, since fmin and fmax would replace it with a limit.
      float c = std::isnan(x) ? x : std::fmax(-1.0f, std::fmin(1.0f, x));
      return R(fl((static_cast<B>(which) == B::Asin ? std::asin(c) : std::acos(c)) * kRadToDeg));
    }
    case B::Atan: { NUM(x, 0); return R(fl(std::atan(x) * kRadToDeg)); }
    // Negative numbers, zero and NaN all fail x > 0 and give 0.
    case B::Sqrt: { NUM(x, 0); return R(fl(x > 0 ? std::sqrt(x) : 0.0f)); }
    case B::Squared: { NUM(x, 0); return R(fl(x * x)); }
    case B::Ceil: { NUM(x, 0); return R(fl(std::ceil(x))); }
    case B::Floor: { NUM(x, 0); return R(fl(std::floor(x))); }
    case B::IsInt: return R(boolean(!a.empty() && a[0].is(ValueTag::Int)));
    case B::IsFloat: return R(boolean(!a.empty() && a[0].is(ValueTag::Float)));
    case B::IsString: return R(boolean(!a.empty() && a[0].is(ValueTag::Str)));
    case B::IsVector: return R(boolean(!a.empty() && a[0].is(ValueTag::Vector)));
    case B::IsArray: return R(boolean(!a.empty() && a[0].is(ValueTag::Array)));
    case B::IsDefined: {
      if (a.empty() || a[0].is_undefined()) return R(boolean(false));
      // An object value holds an index into vm.objects and can outlast the object, so one whose
      // slot is marked Removed counts as undefined.
      if (a[0].is(ValueTag::Object))
        return R(boolean(a[0].obj() < vm.objects.size() && vm.objects[a[0].obj()].kind != ObjKind::Removed));
      return R(boolean(true));
    }
    case B::Length:
    case B::LengthSquared: {
      VEC(v, 0);
      // The squared form multiplies this rounded root by itself, so its last digits can differ
      // from the plain sum of squares.
      float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      return R(fl(static_cast<B>(which) == B::Length ? l : l * l));
    }
    case B::Distance:
    case B::DistanceSquared: {
      VEC(p, 0);
      VEC(q, 1);
      float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
      float l = std::sqrt(dx * dx + dy * dy + dz * dz);
      return R(fl(static_cast<B>(which) == B::Distance ? l : l * l));
    }
    case B::Distance2d: {
      VEC(p, 0);
      VEC(q, 1);
      float dx = p.x - q.x, dy = p.y - q.y;
      return R(fl(std::sqrt(dx * dx + dy * dy)));
    }
    case B::VectorDot: {
      VEC(p, 0);
      VEC(q, 1);
      return R(fl(p.x * q.x + p.y * q.y + p.z * q.z));
    }
    case B::VectorScale: {
      VEC(p, 0);
      NUM(k, 1);
      return R(vec({p.x * k, p.y * k, p.z * k}));
    }
    case B::VectorNormalize: {
      VEC(p, 0);
      float sq = p.x * p.x + p.y * p.y + p.z * p.z;
      // A zero vector has no direction and would divide by zero, so it is returned unchanged.
      if (sq > 0) {
        float l = std::sqrt(sq);
        return R(vec({p.x / l, p.y / l, p.z / l}));
      }
      return R(vec(p));
    }
    case B::VectorToAngles: {
      VEC(p, 0);
      // A vertical vector has no yaw, so yaw is set to 0. Straight up gives pitch 270 and straight
      // down 90; the zero vector also takes the 90 branch.
      if (p.x == 0 && p.y == 0) return R(vec({p.z > 0 ? 270.0f : 90.0f, 0.0f, 0.0f}));
      float yaw = wrap360(std::atan2(p.y, p.x) * kRadToDeg);
      // z is negated to match angles_to_axes, where positive pitch points down: (1, 0, 1) gives
      // -45, wrapped to 315.
      float pitch = wrap360(std::atan2(-p.z, std::sqrt(p.x * p.x + p.y * p.y)) * kRadToDeg);
      return R(vec({pitch, yaw, 0.0f}));
    }
    case B::AnglesToForward:
    case B::AnglesToRight:
    case B::AnglesToUp: {
      VEC(p, 0);
      // The vector's components are read as pitch, yaw and roll, in that order.
      Axes ax = angles_to_axes(p.x, p.y, p.z);
      const float* v = static_cast<B>(which) == B::AnglesToForward ? ax.forward : static_cast<B>(which) == B::AnglesToRight ? ax.right : ax.up;
      return R(ScriptValue::of_vector(v[0], v[1], v[2]));
    }
    case B::CombineAngles: {
      VEC(p, 0);
      VEC(q, 1);
      // The sums aren't wrapped, so 350 and 20 give 370.
      return R(vec({p.x + q.x, p.y + q.y, p.z + q.z}));
    }
    case B::PointOnSegment: {
      VEC(A, 0);
      VEC(Bv, 1);
      VEC(P, 2);
      Vec d{Bv.x - A.x, Bv.y - A.y, Bv.z - A.z};
      float dd = d.x * d.x + d.y * d.y + d.z * d.z;
      // The share of the way from A to Bv at which P projects. With A (0, 0, 0), Bv (10, 0, 0) and
      // P (3, 4, 0) it is 30 / 100 = 0.3, giving (3, 0, 0). When both ends coincide it is 0, so
      // the answer is A.
      float tt = dd > 0 ? ((P.x - A.x) * d.x + (P.y - A.y) * d.y + (P.z - A.z) * d.z) / dd : 0.0f;
      tt = tt < 0 ? 0.0f : tt > 1 ? 1.0f : tt;  // NaN stays as it is
      return R(vec({A.x + d.x * tt, A.y + d.y * tt, A.z + d.z * tt}));
    }
    case B::ToLower:
    case B::ToUpper: {
      STR(s, 0);
      // The mapped text is about as long as the text.
      if (!value_memory_room(2 * s.size())) return R(base::fail(value_memory_error()));
      // Has to be read before the result is built, as grown compares against it.
      const std::int64_t before = value_memory_used();
      return grown(R(vm_str_value(static_cast<B>(which) == B::ToLower ? base::utf8_lower(s) : base::utf8_upper(s))),
                   before);
    }
    case B::StrTok: {
      STR(s, 0);
      STR(d, 1);
      // Each piece is at most the text, and the pieces together too.
      if (!value_memory_room(2 * s.size())) return R(base::fail(value_memory_error()));
      const std::int64_t before = value_memory_used();
      // The delimiters as a set: ASCII ones in a table, the others sorted.
      bool ascii_delim[128] = {};
      std::vector<char32_t> other_delims;
      // There is no increment because decode_utf8_at moves pos past the character it reads.
      for (std::size_t pos = 0; pos < d.size();) {
        const char32_t c = base::decode_utf8_at(d, pos);
        if (c < 128) ascii_delim[c] = true;
        else other_delims.push_back(c);
      }
      // is_delim uses binary_search, which needs the list sorted.
      std::sort(other_delims.begin(), other_delims.end());
      auto is_delim = [&](char32_t c) {
        return c < 128 ? ascii_delim[c] : std::binary_search(other_delims.begin(), other_delims.end(), c);
      };
      std::vector<ScriptValue> parts;
      std::string piece;
      std::size_t pos = 0;
      while (pos < s.size()) {
        std::size_t start = pos;
        char32_t c = base::decode_utf8_at(s, pos);
        if (is_delim(c)) {
          // Empty pieces are dropped, so runs of delimiters count as one and those at either end
          // add nothing: ",a,,b" split on "," gives "a" and "b".
          if (!piece.empty()) parts.push_back(vm_str_value(piece));
          piece.clear();
        } else {
          // Copies the character's original bytes rather than encoding it again.
          piece.append(s.substr(start, pos - start));
        }
      }
      // The last piece has no delimiter after it to push it.
      if (!piece.empty()) parts.push_back(vm_str_value(piece));
      return grown(R(vm::vm_array_from_values(std::move(parts))), before);
    }
    case B::IsSubStr: {
      STR(s, 0);
      STR(sub, 1);
      // Compares bytes, so case matters. An empty search text is found in any text and gives 1.
      return R(boolean(s.find(sub) != std::string_view::npos));
    }
    case B::GetSubStr: {
      STR(s, 0);
      NUM(start_f, 1);
      // Positions count characters; the text is read in place, never widened.
      const Text& text = a[0].text();
      const std::int64_t before = value_memory_used();
      const std::size_t len = text.char_count();
      const std::size_t start = clamp_pos(start_f, len);
      std::size_t end = len;
      // The end is exclusive: "hello" with 1 and 3 gives "el". A third argument that isn't a
      // number is ignored, not an error. Raising end to at least start keeps end - start from
      // wrapping below zero.
      if (a.size() > 2 && a[2].is_number()) end = std::max(start, clamp_pos(a[2].number(), len));
      // In ASCII text one character is one byte, so positions serve as byte offsets and no
      // decoding is needed.
      if (text.is_ascii()) return grown(R(vm_str_value(s.substr(start, end - start))), before);
      std::size_t pos = 0;
      // Characters vary in length, so the byte offset of start is found by decoding those before
      // it.
      for (std::size_t at = 0; at < start; ++at) base::decode_utf8_at(s, pos);
      const std::size_t from = pos;
      bool valid = true;
      for (std::size_t at = start; at < end; ++at) {
        const std::size_t before = pos;
        const char32_t c = base::decode_utf8_at(s, pos);
        // A damaged sequence reads as U+FFFD and is written as one.
        if (c == base::kReplacementChar && !(pos - before == 3 && static_cast<unsigned char>(s[before]) == 0xEF))
          valid = false;
      }
      // With no damage in the range its bytes can be copied as they are; otherwise the loop below
      // decodes it a second time and writes each character afresh.
      if (valid) return grown(R(vm_str_value(s.substr(from, pos - from))), before);
      std::string out;
      for (std::size_t at = start, p = from; at < end; ++at) base::append_utf8(out, base::decode_utf8_at(s, p));
      return grown(R(vm_str_value(out)), before);
    }
    case B::GetTime: {
      double ms = vm.now * 1000.0;
      std::int32_t v;
      // The limits are tested before the cast, which is undefined out of range. A vm.now of 1.5
      // gives 1500, and a clock past the int range stays at 2147483647.
      if (std::isnan(ms)) v = 0;
      else if (ms >= 2147483647.0) v = 2147483647;
      else if (ms <= -2147483648.0) v = -2147483647 - 1;
      else v = static_cast<std::int32_t>(ms);
      return R(ScriptValue::of_int(v));
    }
    case B::RandomInt: {
      NUM(nf, 0);
      std::int64_t n = to_i64(nf);
      // Leaves without stepping the generator, so such a call doesn't disturb the sequence.
      if (n < 1) return R(ScriptValue::of_int(0));
      std::uint64_t r = step(vm);
      // The result runs from 0 to n - 1: with n = 5, a draw of 13 gives 3.
      return R(ScriptValue::of_int(low32(static_cast<std::int64_t>(r % static_cast<std::uint64_t>(n)))));
    }
    case B::RandomIntRange: {
      NUM(lf, 0);
      NUM(hf, 1);
      std::int64_t l = to_i64(lf), h = to_i64(hf);
      // An empty or reversed range gives the lower bound and leaves the generator where it was.
      if (l >= h) return R(ScriptValue::of_int(low32(l)));
      std::uint64_t r = step(vm);
      // The lower bound is included and the upper isn't: for 3 and 7 the span is 4, and a draw of
      // 10 gives 3 + 2 = 5. The subtraction is unsigned because the distance between two far-apart
      // bounds can exceed a signed 64-bit number.
      std::uint64_t span = static_cast<std::uint64_t>(h) - static_cast<std::uint64_t>(l);
      return R(ScriptValue::of_int(low32(static_cast<std::int64_t>(static_cast<std::uint64_t>(l) + r % span))));
    }
    case B::RandomFloat: {
      // The step comes before the argument check, so a call that fails on its argument still
      // advances the sequence, unlike in the other random builtins.
      std::uint64_t r = step(vm);
      NUM(m, 0);
      return R(fl(static_cast<float>(r % 1000000) / 1000000.0f * m));
    }
    case B::RandomFloatRange: {
      NUM(l, 0);
      NUM(h, 1);
      std::uint64_t r = step(vm);
      // The draw becomes a fraction in millionths, below 1: a remainder of 250000 between 2 and 6
      // gives 4 * 0.25 + 2 = 3.
      return R(fl((h - l) * (static_cast<float>(r % 1000000) / 1000000.0f) + l));
    }
    case B::SpawnStruct: {
      const std::int64_t before = value_memory_used();
      return grown(R(ScriptValue::of_object(vm::vm_new_object(vm, ObjKind::Struct))), before);
    }
    case B::GetArrayKeys: {
      const std::int64_t before = value_memory_used();
      std::vector<ScriptValue> keys;
      // Anything but an array, or no argument, gives an empty array rather than an error.
      if (!a.empty() && a[0].is(ValueTag::Array)) {
        const auto& e = a[0].array().entries;
        // Walks the entries backwards, so the key of the last entry comes first.
        for (auto i = e.rbegin(); i != e.rend(); ++i) keys.push_back(array_key_value(i->first));
      }
      return grown(R(vm::vm_array_from_values(std::move(keys))), before);
    }
    case B::Print: {
      // Output is off unless the variable is present in the environment; the arguments aren't
      // turned into text in that case.
      if (!base::env_present("LSC_PRINTLN")) return R(ScriptValue());
      std::string line = "lsc: ";
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) line += ' ';
        append_value_text(line, a[i]);
      }
      // The sink gets the line without a newline; only the stdout path adds one. A call with 1 and
      // 2 makes "lsc: 1 2".
      if (vm.print_sink) {
        vm.print_sink(line);
      } else {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
      }
      return R(ScriptValue());
    }
    // The arguments aren't looked at, so a false condition given to assert doesn't stop the
    // script.
    case B::NoOp: return R(ScriptValue());
  }
#undef NUM
#undef STR
#undef VEC
  // Reached when the number matches no case; the call then gives a default value, not an error.
  return R(ScriptValue());
}

}  // namespace lsc
