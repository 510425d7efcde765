// The binary operators of the Binary instruction.
#include <cmath>
#include <cstdint>

#include "lsc/vm.hpp"

namespace lsc::vm {
namespace {

// All type mismatches are worded here, so the messages of binary_op share one form. The first
// argument is "bit op", "compare" or a single arithmetic sign.
std::string op_error(std::string_view what, const ScriptValue& l, const ScriptValue& r) {
  std::string s(what);
  s += " of ";
  s += type_name(l);
  s += " and ";
  s += type_name(r);
  return s;
}

// The text form of a value without copying texts; `scratch` holds any
// other value's form.
std::string_view text_form(const ScriptValue& v, std::string& scratch) {
  // The result points into v or into scratch, so both must outlive it, and each operand needs a
  // scratch string of its own.
  if (v.is_text()) return v.text().view();
  append_value_text(scratch, v);
  return scratch;
}

base::Result<ScriptValue> concat(const ScriptValue& l, const ScriptValue& r) {
  std::string ls, rs;
  const std::string_view a = text_form(l, ls), b = text_form(r, rs);
  // Room is asked for before the joined text is built, so a string that would not fit fails
  // without being allocated.
  if (!value_memory_room(a.size() + b.size() + value_memory::kTextOverhead)) return base::fail(value_memory_error());
  return ScriptValue::of_str(Text::concat(a, b));
}

// The cast through unsigned keeps the low 32 bits: 2147483647 + 1 arrives as 2147483648 and leaves
// as -2147483648. Callers widen to 64 bits first, because signed overflow in 32 bits is undefined.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

// Each case returns a result or breaks, and a break means that no rule fits the operand types,
// which the failure at the end reports. Both operands arrive evaluated, so Or and And cannot skip
// the right one here.
base::Result<ScriptValue> binary_op(BinOp op, const ScriptValue& l, const ScriptValue& r) {
  using V = ScriptValue;
  const bool li = l.is(ValueTag::Int), ri = r.is(ValueTag::Int);
  switch (op) {
    case BinOp::Or: return V::of_int(is_true(l) || is_true(r) ? 1 : 0);
    case BinOp::And: return V::of_int(is_true(l) && is_true(r) ? 1 : 0);
    case BinOp::BitOr:
    case BinOp::BitXor:
    case BinOp::BitAnd:
    case BinOp::Shl:
    case BinOp::Shr: {
      if (!l.is_number() || !r.is_number()) return base::fail(op_error("bit op", l, r));
      // Float operands become integers first, so a bit operation answers an integer even for two
      // floats.
      std::int32_t a = li ? l.as_int() : float_to_int(l.as_float());
      std::int32_t b = ri ? r.as_int() : float_to_int(r.as_float());
      std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
      switch (op) {
        case BinOp::BitOr: return V::of_int(a | b);
        case BinOp::BitXor: return V::of_int(a ^ b);
        case BinOp::BitAnd: return V::of_int(a & b);
        // The count is taken modulo 32, since a shift by 32 or more is undefined: 1 << 33 shifts
        // by 1 and gives 2. Shifting the unsigned form lets bits fall off the top.
        case BinOp::Shl: return V::of_int(static_cast<std::int32_t>(ua << (ub & 31)));
        // The signed operand is shifted, so the sign is kept: -8 >> 1 is -4.
        default: return V::of_int(a >> (ub & 31));
      }
    }
    case BinOp::Eq: return V::of_int(value_equals(l, r) ? 1 : 0);
    case BinOp::Ne: return V::of_int(value_equals(l, r) ? 0 : 1);
    case BinOp::Lt:
    case BinOp::Gt:
    case BinOp::Le:
    case BinOp::Ge: {
      if (!l.is_number() || !r.is_number()) return base::fail(op_error("compare", l, r));
      // Both sides are compared as floats, so integers and floats mix: 2 < 2.5 gives 1.
      float a = l.number(), b = r.number();
      bool res = op == BinOp::Lt ? a < b : op == BinOp::Gt ? a > b : op == BinOp::Le ? a <= b : a >= b;
      return V::of_int(res ? 1 : 0);
    }
    case BinOp::Add:
      // The order of these tests is the rule: text on either side joins before numbers or vectors
      // are considered, so "1" + 2 gives "12".
      if (l.is_text()) return concat(l, r);
      if (li && ri) return V::of_int(wrap(static_cast<std::int64_t>(l.as_int()) + r.as_int()));
      if (r.is_text()) return concat(l, r);
      // A vector adds only to another vector. With a number on either side the case ends in the
      // failure below.
      if (r.is(ValueTag::Vector)) {
        if (!l.is(ValueTag::Vector)) break;
        return V::of_vector(l.vec()[0] + r.vec()[0], l.vec()[1] + r.vec()[1], l.vec()[2] + r.vec()[2]);
      }
      if (l.is_number() && r.is_number()) return V::of_float(l.number() + r.number());
      break;
    case BinOp::Sub:
      if (li && ri) return V::of_int(wrap(static_cast<std::int64_t>(l.as_int()) - r.as_int()));
      if (l.is_number() && r.is_number()) return V::of_float(l.number() - r.number());
      if (l.is(ValueTag::Vector) && r.is(ValueTag::Vector))
        return V::of_vector(l.vec()[0] - r.vec()[0], l.vec()[1] - r.vec()[1], l.vec()[2] - r.vec()[2]);
      break;
    case BinOp::Mul:
      // The product of two 32-bit integers fits in 64 bits, so only wrap() cuts it: 65536 * 65536
      // gives 0.
      if (li && ri) return V::of_int(wrap(static_cast<std::int64_t>(l.as_int()) * r.as_int()));
      // A number scales a vector from either side, while two vectors multiply component by
      // component: (1, 2, 3) * (2, 2, 2) is (2, 4, 6).
      if (l.is(ValueTag::Vector) && r.is_number()) {
        float k = r.number();
        return V::of_vector(l.vec()[0] * k, l.vec()[1] * k, l.vec()[2] * k);
      }
      if (l.is_number() && r.is(ValueTag::Vector)) {
        float k = l.number();
        return V::of_vector(r.vec()[0] * k, r.vec()[1] * k, r.vec()[2] * k);
      }
      if (l.is(ValueTag::Vector) && r.is(ValueTag::Vector))
        return V::of_vector(l.vec()[0] * r.vec()[0], l.vec()[1] * r.vec()[1], l.vec()[2] * r.vec()[2]);
      if (l.is_number() && r.is_number()) return V::of_float(l.number() * r.number());
      break;
    case BinOp::Div:
      // There is no integer division: 7 / 2 gives 3.5, and 4 / 2 gives the float 2. The zero test
      // also catches -0.0.
      if (l.is_number() && r.is_number()) {
        float d = r.number();
        if (d == 0.0f) return base::fail(std::string("divide by 0"));
        return V::of_float(l.number() / d);
      }
      if (l.is(ValueTag::Vector) && r.is_number()) {
        float d = r.number();
        if (d == 0.0f) return base::fail(std::string("divide by 0"));
        return V::of_vector(l.vec()[0] / d, l.vec()[1] / d, l.vec()[2] / d);
      }
      break;
    case BinOp::Mod:
      if (li && ri) {
        std::int32_t d = r.as_int();
        if (d == 0) return base::fail(std::string("divide by 0"));
        // -1 is answered directly: the smallest integer modulo -1 would trap.
        if (d == -1) return V::of_int(0);
        // The remainder takes the sign of the left operand: -7 % 3 is -1.
        return V::of_int(l.as_int() % d);
      }
      if (l.is_number() && r.is_number()) return V::of_float(std::fmod(l.number(), r.number()));
      break;
  }
  static constexpr char kSigns[] = "+-*/%";
  // Only the arithmetic cases break out of the switch, so op lies between Add and Mod. The index
  // relies on BinOp listing Add, Sub, Mul, Div and Mod in a row, in the order of kSigns.
  char sign = kSigns[static_cast<int>(op) - static_cast<int>(BinOp::Add)];
  return base::fail(op_error(std::string_view(&sign, 1), l, r));
}

}  // namespace lsc::vm
