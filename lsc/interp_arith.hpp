#pragma once
// The operators on numbers and vectors that the threaded loop runs in place,
// with the results binary_op gives; anything else goes down the general path.
#include <bit>
#include <cmath>
#include <cstdint>

#include "lsc/interp_last.hpp"
#include "lsc/machine.hpp"

namespace lsc::vm {

// The integer results of the operators that have one; false sends the
// operands down the general path (other operators, a zero divisor).
[[gnu::always_inline]] inline bool int_binop(BinOp op, std::int32_t a, std::int32_t b, std::int32_t& res) {
  const std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
  switch (op) {
    case BinOp::Add: res = static_cast<std::int32_t>(ua + ub); return true;
    case BinOp::Sub: res = static_cast<std::int32_t>(ua - ub); return true;
    case BinOp::Mul: res = static_cast<std::int32_t>(ua * ub); return true;
    case BinOp::Mod:
      if (b == 0) return false;
      res = b == -1 ? 0 : a % b;  // the smallest integer modulo -1 would trap
      return true;
    case BinOp::BitAnd: res = a & b; return true;
    case BinOp::BitOr: res = a | b; return true;
    case BinOp::BitXor: res = a ^ b; return true;
    case BinOp::Shl: res = static_cast<std::int32_t>(ua << (ub & 31)); return true;
    case BinOp::Shr: res = a >> (ub & 31); return true;
    case BinOp::Lt: res = static_cast<float>(a) < static_cast<float>(b); return true;
    case BinOp::Gt: res = static_cast<float>(a) > static_cast<float>(b); return true;
    case BinOp::Le: res = static_cast<float>(a) <= static_cast<float>(b); return true;
    case BinOp::Ge: res = static_cast<float>(a) >= static_cast<float>(b); return true;
    case BinOp::Eq: res = a == b; return true;
    case BinOp::Ne: res = a != b; return true;
    default: return false;
  }
}

// Where a run's result goes: each one writes it in place or takes its truth.
// A value on the stack that had no shared part, overwritten.
struct PutSink {
  ScriptValue& v;
  void set_int(std::int32_t i) { v.put_int(i); }
  void set_float(float f) { v.put_float(f); }
  void set_vector(float x, float y, float z) { v.put_vector(x, y, z); }
};
// Raw room on top of the stack, made a value.
// (Made Undefined and then overwritten, so that only the tag and the
// payload are stored: a copy of a whole made value would store its 16 bytes
// first.)
struct FreshSink {
  void* at;
  void set_int(std::int32_t i) { (new (at) ScriptValue)->put_int(i); }
  void set_float(float f) { (new (at) ScriptValue)->put_float(f); }
  void set_vector(float x, float y, float z) { (new (at) ScriptValue)->put_vector(x, y, z); }
};
// A local, whose old value is released.
struct StoreSink {
  ScriptValue& v;
  void set_int(std::int32_t i) { v.set_int(i); }
  void set_float(float f) { v.set_float(f); }
  void set_vector(float x, float y, float z) { v.set_vector(x, y, z); }
};
// The truth of the result, as is_true gives it.
struct TruthSink {
  bool truth = false;
  void set_int(std::int32_t i) { truth = i != 0; }
  void set_float(float f) { truth = f != 0.0f; }  // NaN is true as well
  void set_vector(float, float, float) { truth = true; }
};

// Operator OP on two numbers converted to float, as binary_op gives it.
template <BinOp OP, class Sink>
[[gnu::always_inline]] inline bool float_op(float x, float y, Sink& out) {
  if constexpr (OP == BinOp::Lt) out.set_int(x < y);
  else if constexpr (OP == BinOp::Gt) out.set_int(x > y);
  else if constexpr (OP == BinOp::Le) out.set_int(x <= y);
  else if constexpr (OP == BinOp::Ge) out.set_int(x >= y);
  else if constexpr (OP == BinOp::Eq) out.set_int(x == y);
  else if constexpr (OP == BinOp::Ne) out.set_int(x != y);
  else if constexpr (OP == BinOp::Add) out.set_float(x + y);
  else if constexpr (OP == BinOp::Sub) out.set_float(x - y);
  else if constexpr (OP == BinOp::Mul) out.set_float(x * y);
  else if constexpr (OP == BinOp::Div) {
    if (y == 0.0f) return false;
    out.set_float(x / y);
  } else {
    out.set_float(std::fmod(x, y));  // a zero divisor gives NaN, not an error
  }
  return true;
}

// The result of operator OP on two numbers or vectors, as binary_op gives
// it, handed to `out` once every operand is read; false sends the operands
// down the general path (texts and the other kinds, a zero divisor, bit
// operators on floats) and leaves `out` alone. OP is known when the
// interpreter is compiled, so each run gets its own few instructions.
// A literal operand taken from the instruction: its kind is known where the
// run is compiled, so the checks on it fold away and no value is made for it.
struct IntLiteral {
  std::int32_t i;
  static constexpr ValueTag tag() { return ValueTag::Int; }
  std::int32_t as_int() const { return i; }
  float as_float() const { return 0.0f; }
  float number() const { return static_cast<float>(i); }
  const float* vec() const { return nullptr; }
};
struct FloatLiteral {
  float f;
  static constexpr ValueTag tag() { return ValueTag::Float; }
  std::int32_t as_int() const { return 0; }
  float as_float() const { return f; }
  float number() const { return f; }
  const float* vec() const { return nullptr; }
};


// A sink whose float results are also kept as the loop's last float (see
// eval_op).
template <class Sink>
struct KeepLast {
  Sink& out;
  LastFloat& last;
  void set_int(std::int32_t i) { out.set_int(i); }
  void set_float(float f) {
    last.set(f);
    out.set_float(f);
  }
  void set_vector(float x, float y, float z) { out.set_vector(x, y, z); }
};

// True when the stored float `v` is `last` bit for bit.
[[gnu::always_inline]] inline bool is_last(const ScriptValue& v, const LastFloat& last) {
  return std::bit_cast<std::uint32_t>(v.as_float()) == std::bit_cast<std::uint32_t>(last.get());
}

// `last` is the float result of the arithmetic run before, held in a
// register of the threaded loop. A chain of float operations (`v = v - x *
// k * dt; x = x + v * dt`) hands each result to the next through the stack
// or a local, and the next run's load would wait for the store just made to
// be forwarded to it. An operand whose stored bits are `last`'s is that
// value, so the operation takes it from the register; the test of the bits
// only decides a branch. A stale `last` (another path, a call between) fails
// the test and the stored value is read.
// LAST says what a form does with it: kLastNone neither keeps its result nor
// takes an operand; kLastKeep keeps a float result; kLastLeft and kLastRight
// keep it and take that operand. Only the forms of a local with a float
// literal (the left local) and of a local with the top (the top) take one:
// taking one in the other forms as well led GCC to keep the loop's count and
// thread in memory (script calls ran a sixth slower).
enum : int { kLastNone, kLastKeep, kLastLeft, kLastRight };
template <BinOp OP, int LAST = kLastNone, class Sink, class L, class R>
[[gnu::always_inline]] inline bool eval_op(const L& l, const R& r, Sink& out, LastFloat& last) {
  constexpr bool kBits = OP == BinOp::BitOr || OP == BinOp::BitXor || OP == BinOp::BitAnd || OP == BinOp::Shl ||
                         OP == BinOp::Shr;
  constexpr bool kCompare = OP == BinOp::Lt || OP == BinOp::Gt || OP == BinOp::Le || OP == BinOp::Ge ||
                            OP == BinOp::Eq || OP == BinOp::Ne;
  // The arithmetic operators try two floats first: a float operation then
  // goes straight through, and an integer one pays one untaken test (the
  // comparisons, modulo and the bit operators stay integer first: loops'
  // tests and counters).
  constexpr bool kFloatsFirst = OP == BinOp::Add || OP == BinOp::Sub || OP == BinOp::Mul || OP == BinOp::Div;
  const ValueTag lt = l.tag(), rt = r.tag();
  if constexpr (kFloatsFirst) {
    if (lt == ValueTag::Float && rt == ValueTag::Float) {
      if constexpr (LAST == kLastNone) return float_op<OP>(l.as_float(), r.as_float(), out);
      KeepLast<Sink> keep{out, last};
      float a = l.as_float(), b = r.as_float();
      if constexpr (LAST == kLastLeft)
        if (is_last(l, last)) a = last.get();
      if constexpr (LAST == kLastRight)
        if (is_last(r, last)) b = last.get();
      return float_op<OP>(a, b, keep);
    }
  }
  if (lt == ValueTag::Int && rt == ValueTag::Int) {
    const std::int32_t a = l.as_int(), b = r.as_int();
    const std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    if constexpr (OP == BinOp::Add) out.set_int(static_cast<std::int32_t>(ua + ub));
    else if constexpr (OP == BinOp::Sub) out.set_int(static_cast<std::int32_t>(ua - ub));
    else if constexpr (OP == BinOp::Mul) out.set_int(static_cast<std::int32_t>(ua * ub));
    else if constexpr (OP == BinOp::BitAnd) out.set_int(a & b);
    else if constexpr (OP == BinOp::BitOr) out.set_int(a | b);
    else if constexpr (OP == BinOp::BitXor) out.set_int(a ^ b);
    else if constexpr (OP == BinOp::Shl) out.set_int(static_cast<std::int32_t>(ua << (ub & 31)));
    else if constexpr (OP == BinOp::Shr) out.set_int(a >> (ub & 31));
    else if constexpr (OP == BinOp::Eq) out.set_int(a == b);
    else if constexpr (OP == BinOp::Ne) out.set_int(a != b);
    // Comparisons convert both sides to float, as the general path does.
    else if constexpr (OP == BinOp::Lt) out.set_int(static_cast<float>(a) < static_cast<float>(b));
    else if constexpr (OP == BinOp::Gt) out.set_int(static_cast<float>(a) > static_cast<float>(b));
    else if constexpr (OP == BinOp::Le) out.set_int(static_cast<float>(a) <= static_cast<float>(b));
    else if constexpr (OP == BinOp::Ge) out.set_int(static_cast<float>(a) >= static_cast<float>(b));
    else if constexpr (OP == BinOp::Mod) {
      if (b == 0) return false;
      out.set_int(b == -1 ? 0 : a % b);  // the smallest integer modulo -1 would trap
    } else if constexpr (OP == BinOp::Div) {
      if (b == 0) return false;
      out.set_float(static_cast<float>(a) / static_cast<float>(b));  // integer division gives a float
    }
    return true;
  }
  if constexpr (kBits) {
    return false;
  } else {
    if constexpr (!kFloatsFirst)
      if (lt == ValueTag::Float && rt == ValueTag::Float) return float_op<OP>(l.as_float(), r.as_float(), out);
    const bool ln = lt == ValueTag::Int || lt == ValueTag::Float;
    const bool rn = rt == ValueTag::Int || rt == ValueTag::Float;
    if (ln && rn) return float_op<OP>(l.number(), r.number(), out);
    if constexpr (kCompare || OP == BinOp::Mod) {
      return false;
    } else {
      const bool lv = lt == ValueTag::Vector, rv = rt == ValueTag::Vector;
      const float* x = l.vec();
      const float* y = r.vec();
      if constexpr (OP == BinOp::Add || OP == BinOp::Sub) {
        if (!lv || !rv) return false;
        if constexpr (OP == BinOp::Add) out.set_vector(x[0] + y[0], x[1] + y[1], x[2] + y[2]);
        else out.set_vector(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
      } else if constexpr (OP == BinOp::Mul) {
        if (lv && rv) {
          out.set_vector(x[0] * y[0], x[1] * y[1], x[2] * y[2]);
        } else if (lv && rn) {
          const float m = r.number();
          out.set_vector(x[0] * m, x[1] * m, x[2] * m);
        } else if (rv && ln) {
          const float m = l.number();
          out.set_vector(y[0] * m, y[1] * m, y[2] * m);
        } else {
          return false;
        }
      } else {
        if (!lv || !rn) return false;
        const float d = r.number();
        if (d == 0.0f) return false;
        out.set_vector(x[0] / d, x[1] / d, x[2] / d);
      }
      return true;
    }
  }
}

// The number and vector results of the operators, as binary_op gives them,
// written over `l`; false sends the operands down the general path.
[[gnu::always_inline]] inline bool num_binop(BinOp op, ScriptValue& l, const ScriptValue& r) {
  if (l.is_number() && r.is_number()) {
    const float a = l.number(), b = r.number();
    switch (op) {
      case BinOp::Add: l.set_float(a + b); return true;
      case BinOp::Sub: l.set_float(a - b); return true;
      case BinOp::Mul: l.set_float(a * b); return true;
      case BinOp::Div:
        if (b == 0.0f) return false;
        l.set_float(a / b);
        return true;
      case BinOp::Mod:
        if (l.is(ValueTag::Int) && r.is(ValueTag::Int)) return false;  // an integer modulo 0 fails
        l.set_float(std::fmod(a, b));
        return true;
      case BinOp::Lt: l.set_int(a < b); return true;
      case BinOp::Gt: l.set_int(a > b); return true;
      case BinOp::Le: l.set_int(a <= b); return true;
      case BinOp::Ge: l.set_int(a >= b); return true;
      case BinOp::Eq: l.set_int(a == b); return true;
      case BinOp::Ne: l.set_int(a != b); return true;
      default: return false;
    }
  }
  const bool lv = l.is(ValueTag::Vector), rv = r.is(ValueTag::Vector);
  if (!lv && !rv) return false;
  const float* x = l.vec();
  const float* y = r.vec();
  switch (op) {
    case BinOp::Add:
      if (!lv || !rv) return false;
      l.set_vector(x[0] + y[0], x[1] + y[1], x[2] + y[2]);
      return true;
    case BinOp::Sub:
      if (!lv || !rv) return false;
      l.set_vector(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
      return true;
    case BinOp::Mul:
      if (lv && rv) {
        l.set_vector(x[0] * y[0], x[1] * y[1], x[2] * y[2]);
      } else if (lv && r.is_number()) {
        const float k = r.number();
        l.set_vector(x[0] * k, x[1] * k, x[2] * k);
      } else if (rv && l.is_number()) {
        const float k = l.number();
        l.set_vector(y[0] * k, y[1] * k, y[2] * k);
      } else {
        return false;
      }
      return true;
    case BinOp::Div: {
      if (!lv || !r.is_number()) return false;
      const float d = r.number();
      if (d == 0.0f) return false;
      l.set_vector(x[0] / d, x[1] / d, x[2] / d);
      return true;
    }
    default: return false;
  }
}

}  // namespace lsc::vm
