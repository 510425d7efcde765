// The interpreter: one thread's instructions, in a threaded loop with
// shortcuts for the common cases and a general switch for everything.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "fmt/format.h"
#include "lsc/machine.hpp"

namespace lsc::vm {
namespace {

enum class Outcome : std::uint8_t { Continue, Yield, Error };

// Arguments taken off the operand stack, inline for the common small counts.
class ArgBuf {
 public:
  void take(ValueStack& stack, std::size_t count) {
    n_ = std::min(count, stack.size());
    std::size_t from = stack.size() - n_;
    if (n_ > kInline) {
      heap_.assign(std::make_move_iterator(stack.begin() + from), std::make_move_iterator(stack.end()));
    } else {
      for (std::size_t i = 0; i < n_; ++i) inline_[i] = std::move(stack[from + i]);
    }
    stack.resize(from);
  }
  std::span<const ScriptValue> span() const { return n_ > kInline ? std::span<const ScriptValue>(heap_) : std::span<const ScriptValue>(inline_, n_); }
  std::span<ScriptValue> mut() { return n_ > kInline ? std::span<ScriptValue>(heap_) : std::span<ScriptValue>(inline_, n_); }

 private:
  static constexpr std::size_t kInline = 8;
  ScriptValue inline_[kInline];
  std::vector<ScriptValue> heap_;
  std::size_t n_ = 0;
};

inline ScriptValue pop(ValueStack& s) {
  if (s.empty()) return {};
  ScriptValue v = std::move(s.back());
  s.pop_back();
  return v;
}

void trace_call(const Vm& vm, const CompiledFunction& fn, const ScriptValue& self, std::span<const ScriptValue> args) {
  if (!vm.trace_pattern) return;
  if (fn.name.view().find(*vm.trace_pattern) == std::string_view::npos) return;
  std::string line = "lsc call ";
  line += fn.name.view();
  line += fmt::format(" at {:.2f} this ", vm.now);
  line += self.is(ValueTag::Object) ? object_description(vm, self.obj()) : vm_value_to_text(self);
  line += " args [";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ", ";
    line += debug_quote(vm_value_to_text(args[i]));
  }
  line += "]\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void push_frame(Vm& vm, Thread& t, FuncId func, ScriptValue self, std::span<ScriptValue> args) {
  const CompiledFunction& fn = *vm.functions[func];
  trace_call(vm, fn, self, args);
  Frame f;
  f.func = func;
  f.fn = &fn;
  f.locals_base = static_cast<std::uint32_t>(t.locals.size());
  std::size_t count = std::max<std::size_t>(fn.param_count, fn.local_count);
  f.locals_count = static_cast<std::uint32_t>(count);
  std::size_t keep = std::min<std::size_t>(args.size(), fn.param_count);
  for (std::size_t i = 0; i < keep; ++i) t.locals.push_back(std::move(args[i]));
  t.locals.resize(f.locals_base + count);
  f.self = std::move(self);
  f.stack_height = static_cast<std::uint32_t>(t.stack.size());
  t.frames.push_back(std::move(f));
}

namespace {


std::string_view current_animtree(const Vm& vm, const Thread& t) {
  if (t.frames.empty()) return {};
  const Text& path = vm.function_files[t.frames.back().func];
  auto it = vm.files.find(path.view());
  if (it == vm.files.end() || !it->second.animtree) return {};
  return *it->second.animtree;
}

base::Result<ScriptValue> index_value(Vm& vm, ScriptHost& host, const ScriptValue& c,
                                                    const ScriptValue& i) {
  switch (c.tag()) {
    case ValueTag::Undefined: return base::fail(std::string("index into undefined"));
    case ValueTag::Str: {
      if (!i.is_number()) return ScriptValue();
      std::int32_t k = i.is(ValueTag::Int) ? i.as_int() : float_to_int(i.as_float());
      if (k < 0) return ScriptValue();
      std::string_view s = c.text().view();
      if (c.text().is_ascii()) {
        // ASCII: characters are bytes.
        if (static_cast<std::size_t>(k) >= s.size()) return ScriptValue();
        return ScriptValue::of_str(Text(s.substr(static_cast<std::size_t>(k), 1)));
      }
      std::size_t pos = 0;
      for (std::int32_t at = 0; pos < s.size(); ++at) {
        char32_t ch = base::decode_utf8_at(s, pos);
        if (at == k) {
          std::string out;
          base::append_utf8(out, ch);
          return ScriptValue::of_str(Text(out));
        }
      }
      return ScriptValue();
    }
    case ValueTag::Vector: {
      if (!i.is_number()) return ScriptValue();
      std::int32_t k = i.is(ValueTag::Int) ? i.as_int() : float_to_int(i.as_float());
      if (k < 0 || k > 2) return ScriptValue();
      return ScriptValue::of_float(c.vec()[k]);
    }
    case ValueTag::Array: {
      auto key = array_key_of(i);
      if (!key) return ScriptValue();
      return array_get(c.array(), *key);
    }
    case ValueTag::Object:
      if (!i.is_text()) return ScriptValue();
      return value_field_get(vm, host, c, i.text().view());
    default: return base::fail("index into " + std::string(type_name(c)));
  }
}

// The endon and notify builtins.
base::Result<ScriptValue> endon_builtin(Vm& vm, ThreadId n, const ScriptValue* self,
                                                      std::span<const ScriptValue> args) {
  if (!self || !self->is(ValueTag::Object)) return base::fail(std::string("endon on a non-object"));
  if (args.empty() || !args[0].is_text()) return base::fail(std::string("endon without an event"));
  if (n < vm.threads.size()) {
    Thread& t = *vm.threads[n];
    std::uint32_t depth = t.frames.empty() ? 0 : static_cast<std::uint32_t>(t.frames.size() - 1);
    t.endons.push_back(EndOn{std::string(args[0].text().view()), self->obj(), depth});
    add_listener(vm, self->obj(), n);
  }
  return ScriptValue();
}

base::Result<ScriptValue> notify_builtin(Vm& vm, const ScriptValue* self,
                                                       std::span<const ScriptValue> args) {
  if (!self || !self->is(ValueTag::Object)) return base::fail(std::string("notify on a non-object"));
  if (args.empty() || !args[0].is_text()) return base::fail(std::string("notify without an event"));
  Text event = args[0].text();
  vm_notify(vm, self->obj(), event.view(), std::vector<ScriptValue>(args.begin() + 1, args.end()));
  return ScriptValue();
}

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

// The registers of the threaded loop: the top of the operand stack and the
// current frame's locals and place. The general switch loads them from the
// thread for the instructions whose bodies the two share.
struct Regs {
  ScriptValue* base;
  ScriptValue* sp;
  ScriptValue* cap;
  ScriptValue* locals;
  std::uint32_t local_count;
  const Instr* code;
  const Instr* ip;  // the next instruction
  std::uint32_t pc() const { return static_cast<std::uint32_t>(ip - code); }
};

[[gnu::always_inline]] inline void room(Regs& r, ValueStack& stack) {
  if (r.sp == r.cap) [[unlikely]] {
    stack.set_end(r.sp);
    stack.reserve_more();
    r.base = stack.data();
    r.sp = stack.end();
    r.cap = stack.capacity_end();
  }
}

// The bodies of the instructions that both the threaded loop and the
// general switch run.
[[gnu::always_inline]] inline void do_push_undefined(Regs& r, ValueStack& stack) {
  room(r, stack);
  new (r.sp++) ScriptValue();
}
[[gnu::always_inline]] inline void do_push_int(Regs& r, ValueStack& stack, const Instr& in) {
  room(r, stack);
  new (r.sp++) ScriptValue(ScriptValue::of_int(in.n.i));
}
[[gnu::always_inline]] inline void do_push_float(Regs& r, ValueStack& stack, const Instr& in) {
  room(r, stack);
  new (r.sp++) ScriptValue(ScriptValue::of_float(in.n.f));
}
[[gnu::always_inline]] inline void do_push_str(Regs& r, ValueStack& stack, const Instr& in) {
  room(r, stack);
  new (r.sp++) ScriptValue(ScriptValue::of_str(in.text));
}
[[gnu::always_inline]] inline void do_load_local(Regs& r, ValueStack& stack, const Instr& in) {
  room(r, stack);
  if (in.slot < r.local_count)
    new (r.sp++) ScriptValue(r.locals[in.slot]);
  else
    new (r.sp++) ScriptValue();
}
[[gnu::always_inline]] inline void do_pop(Regs& r) {
  if (r.sp != r.base) (--r.sp)->~ScriptValue();
}
[[gnu::always_inline]] inline void do_jump(Regs& r, const Instr& in) { r.ip = r.code + in.n.u; }
[[gnu::always_inline]] inline void do_jump_if_false(Regs& r, const Instr& in) {
  if (r.sp == r.base) {
    r.ip = r.code + in.n.u;
    return;
  }
  --r.sp;
  bool truth = r.sp->is(ValueTag::Int) ? r.sp->as_int() != 0 : is_true(*r.sp);
  r.sp->~ScriptValue();
  if (!truth) r.ip = r.code + in.n.u;
}
// An Assign to a local without keys.
[[gnu::always_inline]] inline void do_store_local(Regs& r, const Instr& in) {
  if (r.sp == r.base) {
    r.locals[in.slot] = ScriptValue();
  } else {
    --r.sp;
    r.locals[in.slot] = std::move(*r.sp);
    r.sp->~ScriptValue();
  }
}

// Makes the locals of a frame of `fn` on top of `locals`: the first of the
// `argc` arguments at `args` that are parameters move in (the operand stack
// forgets all of them afterwards, the others are dropped), the other locals
// start Undefined. Answers the first local.
[[gnu::always_inline]] inline ScriptValue* take_arguments(ValueStack& locals, const CompiledFunction& fn,
                                                          ScriptValue* args, std::size_t argc) {
  const std::size_t lbase = locals.size();
  const std::size_t lcount = fn.frame_locals;
  const std::size_t keep = std::min<std::size_t>(argc, fn.param_count);
  locals.ensure(lbase + lcount);
  ScriptValue* to = locals.data() + lbase;
  // One value at a time: a copy of unknown length would become a block copy
  // whose start-up costs more than the few values a call has.
  for (std::size_t i = 0; i < keep; ++i) new (to + i) ScriptValue(std::move(args[i]));
  for (std::size_t i = keep; i < lcount; ++i) new (to + i) ScriptValue();
  locals.set_end(to + lcount);
  for (std::size_t i = keep; i < argc; ++i) args[i].~ScriptValue();
  return to;
}

// A plain call of script function `func`: the arguments move straight from
// the operand stack into the callee's locals; a method call's receiver sits
// below them. The current frame's place is already stored.
[[gnu::always_inline]] inline void enter_script(Vm& vm, Thread& t, FuncId func, std::size_t argc_wanted, bool method) {
  ValueStack& stack = t.stack;
  const CompiledFunction& fn = *vm.functions[func];
  const std::size_t height = stack.size();
  const std::size_t argc = std::min(argc_wanted, height);
  const std::size_t from = height - argc;
  const bool own_self = method && from > 0;  // the receiver, moved from the stack
  const std::size_t keep_stack = own_self ? from - 1 : from;
  ScriptValue* args = stack.data() + from;
  if (vm.trace_pattern) [[unlikely]] {
    ScriptValue self = method ? (own_self ? args[-1] : ScriptValue()) : (t.frames.empty() ? ScriptValue() : t.frames.back().self);
    trace_call(vm, fn, self, std::span<const ScriptValue>(args, argc));
  }
  const std::size_t lbase = t.locals.size();
  const std::size_t lcount = fn.frame_locals;
  take_arguments(t.locals, fn, args, argc);
  // The new frame's self: the receiver, moved from the stack (the stack
  // forgets it below), or a share of the caller's, taken before the frames
  // may move.
  ScriptValue self = own_self ? std::move(args[-1])
                              : (!method && !t.frames.empty() ? ScriptValue(t.frames.back().self) : ScriptValue());
  t.frames.emplace(func, 0u, static_cast<std::uint32_t>(lbase), static_cast<std::uint32_t>(lcount), std::move(self),
                   static_cast<std::uint32_t>(keep_stack), &fn);
  stack.set_end(stack.data() + keep_stack);
}

// Leaves the current frame with `rv` as the call's value; false when that was
// the thread's last frame (the thread is then over).
[[gnu::always_inline]] inline bool leave_frame(Thread& t, ScriptValue rv) {
  if (t.frames.empty()) return false;
  t.locals.resize(t.frames.back().locals_base);
  t.frames.pop_back();
  if (t.frames.empty()) return false;
  const std::size_t remaining = t.frames.size();
  if (!t.endons.empty()) std::erase_if(t.endons, [&](const EndOn& e) { return e.depth >= remaining; });
  t.stack.push_back(std::move(rv));
  return true;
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
struct FreshSink {
  void* at;
  void set_int(std::int32_t i) { new (at) ScriptValue(ScriptValue::of_int(i)); }
  void set_float(float f) { new (at) ScriptValue(ScriptValue::of_float(f)); }
  void set_vector(float x, float y, float z) { new (at) ScriptValue(ScriptValue::of_vector(x, y, z)); }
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
template <BinOp OP, class Sink>
[[gnu::always_inline]] inline bool eval_op(const ScriptValue& l, const ScriptValue& r, Sink& out) {
  constexpr bool kBits = OP == BinOp::BitOr || OP == BinOp::BitXor || OP == BinOp::BitAnd || OP == BinOp::Shl ||
                         OP == BinOp::Shr;
  constexpr bool kCompare = OP == BinOp::Lt || OP == BinOp::Gt || OP == BinOp::Le || OP == BinOp::Ge ||
                            OP == BinOp::Eq || OP == BinOp::Ne;
  const ValueTag lt = l.tag(), rt = r.tag();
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

// The object a field store along one field step writes, when it is a plain
// one (no entity, not removed); none sends the store down the general path.
[[gnu::always_inline]] inline ScriptObject* plain_object(Vm& vm, const ScriptValue& v) {
  if (!v.is(ValueTag::Object) || v.obj() >= vm.objects.size()) return nullptr;
  ScriptObject& o = vm.objects[v.obj()];
  return o.kind == ObjKind::Entity || o.kind == ObjKind::Removed ? nullptr : &o;
}

// Stores `v` (moved from) as field `id` of `o`; Undefined removes the field.
[[gnu::always_inline]] inline void store_field(ScriptObject& o, FieldId id, ScriptValue& v) {
  if (v.is_undefined())
    o.fields.erase(id);
  else
    o.fields.slot(id) = std::move(v);
}

// Reports, once for each place, a wait of NaN seconds; the thread goes on.
[[gnu::cold, gnu::noinline]] void report_nan_wait(Vm& vm, const Thread& t) {
  if (t.frames.empty()) return;
  const Frame& f = t.frames.back();
  const std::uint64_t place = (static_cast<std::uint64_t>(f.func) << 32) | f.pc;
  if (!vm.nan_waits.insert(place).second) return;
  add_report(vm, t, "wait of NaN seconds; waits 0.001 s");
}

struct Interp {
  Vm& vm;
  ScriptHost& host;
  ThreadId n;
  Thread* t;
  std::string err;

  Outcome fail(std::string msg) {
    err = std::move(msg);
    return Outcome::Error;
  }
  Outcome fail(const base::Error& e) { return fail(e.to_string()); }

  // Runs a body shared with the threaded loop on registers loaded from the thread.
  template <class Body>
  [[gnu::always_inline]] Outcome shared(Body body) {
    ValueStack& stack = t->stack;
    Frame& f = t->frames.back();
    const Instr* code = f.fn->code.data();
    Regs r{stack.data(), stack.end(), stack.capacity_end(), t->locals.data() + f.locals_base, f.locals_count,
           code, code + f.pc};
    body(r);
    stack.set_end(r.sp);
    f.pc = r.pc();
    return Outcome::Continue;
  }

  Outcome call(const Instr& in) {
    auto& stack = t->stack;
    ScriptValue fv;
    if (in.op == Op::CallValue) fv = pop(stack);
    const bool method = in.flags & kMethodFlag;
    const bool threaded = in.flags & kThreadFlag;
    bool script = false;
    FuncId func = 0;
    Text name;
    if (in.op == Op::CallValue) {
      if (fv.is(ValueTag::Func)) {
        script = true;
        func = fv.func();
      } else if (fv.is(ValueTag::Builtin)) {
        name = fv.text();
      } else {
        return fail("call of " + std::string(type_name(fv)) + " as a function");
      }
    } else if (in.callee == CalleeKind::Func) {
      script = true;
      func = in.n.u;
    } else {
      name = in.text;
    }
    if (script) {
      if (func >= vm.functions.size()) return fail("call of a missing function");
      if (!threaded) {
        if (t->frames.size() > kMaxFrames) {
          std::string msg(vm.functions[func]->name.view());
          msg += ": call stack too deep";
          vm.errors.push_back(std::move(msg));
          if (t->state == ThreadState::Notify) release_wait(*t);
          t->state = ThreadState::Done;
          return Outcome::Yield;
        }
        enter_script(vm, *t, func, in.a, method);
        return Outcome::Continue;
      }
    }
    ArgBuf args;
    args.take(stack, in.a);
    ScriptValue self;
    if (method) self = pop(stack);
    if (script) {
      stack.push_back(ScriptValue());
      if (!thread_room(vm, func, t)) return Outcome::Continue;
      if (!method) self = t->frames.empty() ? ScriptValue() : t->frames.back().self;
      auto nt = std::make_unique<Thread>();
      push_frame(vm, *nt, func, std::move(self), args.mut());
      ThreadId id = vm.threads.size();
      vm.threads.push_back(std::move(nt));
      ++vm.run_new_threads;
      // The new thread runs first, then its starter goes on; should a run's
      // bound fall between them, the next run keeps that order.
      vm.threads[id]->ready_serial = ++vm.ready_serial;
      t->ready_serial = ++vm.ready_serial;
      vm.ready_queue.push_front(n);
      vm.ready_queue.push_front(id);
      return Outcome::Yield;
    }
    std::size_t depth = t->frames.size();
    auto r = call_builtin(vm, host, n, name.view(), method ? &self : nullptr, args.span());
    if (!r) return fail(std::move(r).error());
    if (t->state == ThreadState::Done) return Outcome::Yield;
    // A notify during the call may have unwound this frame; the caller then
    // already holds Undefined as the unwound call's value.
    if (t->frames.size() < depth) return Outcome::Continue;
    t->stack.push_back(threaded ? ScriptValue() : std::move(*r));
    return Outcome::Continue;
  }

  // A store along `k` into object `obj`; one field step goes by the field's number.
  base::Result<void> store_on(const Instr& in, ObjId obj, std::span<const ScriptValue> k, ScriptValue v) {
    if (k.size() == 1 && in.text.size() == 1 && in.text.view()[0] == '\1') {
      object_field_set(vm, host, obj, in.n.u, std::move(v));
      return {};
    }
    return object_path_set(vm, host, obj, k, std::move(v));
  }

  Outcome assign(const Instr& in) {
    if (in.a == static_cast<std::uint8_t>(AssignRoot::Local) && in.text.empty())
      return shared([&](Regs& r) { do_store_local(r, in); });
    auto& stack = t->stack;
    ScriptValue v = pop(stack);
    std::size_t nkeys = in.text.size();
    ArgBuf keys;
    keys.take(stack, nkeys);
    std::span<const ScriptValue> k = keys.span();
    switch (static_cast<AssignRoot>(in.a)) {
      case AssignRoot::Local: {
        if (t->frames.empty()) return fail("no frame");
        Frame& f = t->frames.back();
        std::size_t at = f.locals_base + in.slot;
        ScriptValue slot = std::move(t->locals[at]);
        auto r = value_path_set(vm, host, slot, k, std::move(v));
        if (t->frames.empty() || t->locals.size() <= at) return r ? Outcome::Continue : fail(std::move(r).error());
        t->locals[at] = std::move(slot);
        if (!r) return fail(std::move(r).error());
        return Outcome::Continue;
      }
      case AssignRoot::Self: {
        if (t->frames.empty() || k.empty()) return Outcome::Continue;
        ScriptValue self = t->frames.back().self;
        if (self.is(ValueTag::Object)) {
          auto r = store_on(in, self.obj(), k, std::move(v));
          if (!r) return fail(std::move(r).error());
        } else if (self.is(ValueTag::Array)) {
          self = ScriptValue();
          const std::size_t depth = t->frames.size();
          ScriptValue arr = std::move(t->frames.back().self);
          auto r = value_path_set(vm, host, arr, k, std::move(v));
          // A notify from the host may have unwound this frame; its caller keeps its own self.
          if (t->frames.size() == depth) t->frames.back().self = std::move(arr);
          if (!r) return fail(std::move(r).error());
        } else if (!self.is_undefined()) {
          return fail("self isn't an object");
        }
        return Outcome::Continue;
      }
      case AssignRoot::Level:
      case AssignRoot::Game:
      case AssignRoot::Anim: {
        if (k.empty()) return fail("assignment to an object itself");
        ObjId id = in.a == 2 ? vm.level_obj : in.a == 3 ? vm.game_obj : vm.anim_obj;
        auto r = store_on(in, id, k, std::move(v));
        if (!r) return fail(std::move(r).error());
        return Outcome::Continue;
      }
      case AssignRoot::Stack: {
        ScriptValue target = pop(stack);
        if (!target.is(ValueTag::Object)) return fail("field of " + std::string(type_name(target)));
        if (k.empty()) return fail("assignment to an object itself");
        auto r = store_on(in, target.obj(), k, std::move(v));
        if (!r) return fail(std::move(r).error());
        return Outcome::Continue;
      }
    }
    return Outcome::Continue;
  }

  Outcome exec(const Instr& in) {
    auto& stack = t->stack;
    switch (in.op) {
      case Op::PushUndefined: return shared([&](Regs& r) { do_push_undefined(r, stack); });
      case Op::PushInt: return shared([&](Regs& r) { do_push_int(r, stack, in); });
      case Op::PushFloat: return shared([&](Regs& r) { do_push_float(r, stack, in); });
      case Op::PushStr: return shared([&](Regs& r) { do_push_str(r, stack, in); });
      case Op::PushIStr: stack.push_back(ScriptValue::of_istr(in.text)); return Outcome::Continue;
      case Op::PushAnim:
        stack.push_back(ScriptValue::of_anim(in.text, Text(current_animtree(vm, *t))));
        return Outcome::Continue;
      case Op::PushAnimTree:
        stack.push_back(ScriptValue::of_animtree(Text(current_animtree(vm, *t))));
        return Outcome::Continue;
      case Op::NewArray: stack.push_back(ScriptValue::new_array()); return Outcome::Continue;
      case Op::MakeVector: {
        ScriptValue z = pop(stack), y = pop(stack), x = pop(stack);
        if (!x.is_number() || !y.is_number() || !z.is_number()) return fail("vector of non-numbers");
        stack.push_back(ScriptValue::of_vector(x.number(), y.number(), z.number()));
        return Outcome::Continue;
      }
      case Op::PushSelf:
        stack.push_back(t->frames.empty() ? ScriptValue() : t->frames.back().self);
        return Outcome::Continue;
      case Op::PushLevel: stack.push_back(ScriptValue::of_object(vm.level_obj)); return Outcome::Continue;
      case Op::PushGame: stack.push_back(ScriptValue::of_object(vm.game_obj)); return Outcome::Continue;
      case Op::PushAnimObject: stack.push_back(ScriptValue::of_object(vm.anim_obj)); return Outcome::Continue;
      case Op::LoadLocal: return shared([&](Regs& r) { do_load_local(r, stack, in); });
      case Op::GetField: {
        ScriptValue v = pop(stack);
        std::size_t depth = t->frames.size();
        auto r = value_field_get_id(vm, host, v, in.n.u);
        if (!r) return fail(std::move(r).error());
        if (t->state == ThreadState::Done) return Outcome::Yield;
        if (t->frames.size() < depth) return Outcome::Continue;
        t->stack.push_back(std::move(*r));
        return Outcome::Continue;
      }
      case Op::Index: {
        ScriptValue i = pop(stack);
        ScriptValue c = pop(stack);
        if (c.is(ValueTag::Array)) {
          // The common case without a detour.
          auto key = array_key_of(i);
          stack.push_back(key ? array_get(c.array(), *key) : ScriptValue());
          return Outcome::Continue;
        }
        std::size_t depth = t->frames.size();
        auto r = index_value(vm, host, c, i);
        if (!r) return fail(std::move(r).error());
        if (t->state == ThreadState::Done) return Outcome::Yield;
        if (t->frames.size() < depth) return Outcome::Continue;
        t->stack.push_back(std::move(*r));
        return Outcome::Continue;
      }
      case Op::PushFunc:
        if (in.callee == CalleeKind::Func)
          stack.push_back(ScriptValue::of_func(in.n.u));
        else
          stack.push_back(ScriptValue::of_builtin(in.text));
        return Outcome::Continue;
      case Op::Binary: {
        ScriptValue r = pop(stack);
        ScriptValue l = pop(stack);
        auto res = binary_op(static_cast<BinOp>(in.a), l, r);
        if (!res) return fail(std::move(res).error());
        stack.push_back(std::move(*res));
        return Outcome::Continue;
      }
      case Op::Not: {
        ScriptValue v = pop(stack);
        stack.push_back(ScriptValue::of_int(is_true(v) ? 0 : 1));
        return Outcome::Continue;
      }
      case Op::BitNot: {
        ScriptValue v = pop(stack);
        if (v.is(ValueTag::Int)) stack.push_back(ScriptValue::of_int(~v.as_int()));
        else if (v.is(ValueTag::Float)) stack.push_back(ScriptValue::of_int(~float_to_int(v.as_float())));
        else return fail("~ of a non-number");
        return Outcome::Continue;
      }
      case Op::Negate: {
        ScriptValue v = pop(stack);
        if (v.is(ValueTag::Int))
          stack.push_back(ScriptValue::of_int(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v.as_int()))));
        else if (v.is(ValueTag::Float)) stack.push_back(ScriptValue::of_float(-v.as_float()));
        else if (v.is(ValueTag::Vector)) stack.push_back(ScriptValue::of_vector(-v.vec()[0], -v.vec()[1], -v.vec()[2]));
        else return fail("- of " + std::string(type_name(v)));
        return Outcome::Continue;
      }
      case Op::Jump: return shared([&](Regs& r) { do_jump(r, in); });
      case Op::JumpIfFalse: return shared([&](Regs& r) { do_jump_if_false(r, in); });
      case Op::AndJump: {
        ScriptValue v = pop(stack);
        if (!is_true(v)) {
          stack.push_back(ScriptValue::of_int(0));
          t->frames.back().pc = in.n.u;
        }
        return Outcome::Continue;
      }
      case Op::OrJump: {
        ScriptValue v = pop(stack);
        if (is_true(v)) {
          stack.push_back(ScriptValue::of_int(1));
          t->frames.back().pc = in.n.u;
        }
        return Outcome::Continue;
      }
      case Op::ToBool: {
        ScriptValue v = pop(stack);
        stack.push_back(ScriptValue::of_int(is_true(v) ? 1 : 0));
        return Outcome::Continue;
      }
      case Op::Call:
      case Op::CallValue: return call(in);
      case Op::Pop: return shared([&](Regs& r) { do_pop(r); });
      case Op::Dup: stack.push_back(stack.empty() ? ScriptValue() : stack.back()); return Outcome::Continue;
      case Op::ReturnValue:
      case Op::Return: {
        if (leave_frame(*t, in.op == Op::ReturnValue ? pop(stack) : ScriptValue())) return Outcome::Continue;
        t->state = ThreadState::Done;
        return Outcome::Yield;
      }
      case Op::Wait: {
        ScriptValue v = pop(stack);
        if (!v.is_number()) return fail("wait of a non-number");
        float secs = v.number();
        // No time to wake at: the thread would sleep for ever.
        if (std::isinf(secs) && secs > 0) return fail("wait of an infinite time");
        // NaN and negative times wait the least time, as 0 does. A time that
        // ran out below 0 is an ordinary wait; NaN is no time at all and is
        // reported, once for each place that waits it.
        if (std::isnan(secs)) [[unlikely]]
          report_nan_wait(vm, *t);
        if (!(secs > kMinWait)) secs = kMinWait;
        t->wake_time = vm.now + static_cast<double>(secs);
        t->state = ThreadState::Sleep;
        return Outcome::Yield;
      }
      case Op::WaitTillFrameEnd: t->state = ThreadState::FrameEnd; return Outcome::Yield;
      case Op::WaitTill:
      case Op::WaitTillMatch: {
        const bool match = in.op == Op::WaitTillMatch;
        ScriptValue mv;
        if (match) mv = pop(stack);
        ScriptValue ev = pop(stack);
        ScriptValue obj = pop(stack);
        const char* what = match ? "waittillmatch" : "waittill";
        if (!obj.is(ValueTag::Object)) return fail(std::string(what) + " on " + std::string(type_name(obj)));
        if (!ev.is_text()) return fail(std::string(what) + " without an event name");
        t->receive_count = match ? 0 : in.a;
        t->wait_obj = obj.obj();
        add_listener(vm, t->wait_obj, n);
        t->wait_event = ev.text();
        if (match) t->wait_match = std::move(mv);
        else t->wait_match.reset();
        t->state = ThreadState::Notify;
        return Outcome::Yield;
      }
      case Op::Assign: {
        // A store that makes the values outgrow their budget fails (what it
        // stored stays; the thread's end frees what only it held).
        const std::int64_t before = value_memory_used();
        const Outcome o = assign(in);
        if (o == Outcome::Continue && value_memory_used() > before && value_memory_over())
          return fail(value_memory_error());
        return o;
      }
    }
    return Outcome::Continue;
  }
};

}  // namespace

void refresh_trace_switch(Vm& vm) {
  const char* raw = std::getenv("LSC_TRACE");
  if (raw && base::is_valid_utf8(raw))
    vm.trace_pattern = std::string(raw);
  else
    vm.trace_pattern.reset();
}

base::Result<ScriptValue> call_builtin(Vm& vm, ScriptHost& host, ThreadId n, std::string_view name,
                                                     const ScriptValue* self, std::span<const ScriptValue> args) {
  if (name == "endon") return endon_builtin(vm, n, self, args);
  if (name == "notify") return notify_builtin(vm, self, args);
  if (auto r = common_builtin(vm, name, args)) return std::move(*r);
  const std::int64_t before = value_memory_used();
  auto r = host.run_builtin(vm, name, self, args);
  // What the host made for the script counts against the budget too.
  if (r && *r && value_memory_used() > before && value_memory_over()) return base::fail(value_memory_error());
  if (!r) {
    auto it = vm.unknown_builtins.find(name);
    if (it == vm.unknown_builtins.end()) vm.unknown_builtins.emplace(std::string(name), 1);
    else ++it->second;
    return ScriptValue();
  }
  if (*r) return std::move(*r);
  return base::fail(std::string(name) + ": " + r->error().message());
}

namespace {

constexpr const char* kBudgetReport = "too many operations without a wait (infinite loop?)";

// After the general switch ran an instruction: false when the slice is over.
[[gnu::always_inline]] inline bool go_on(Vm& vm, Interp& ip, Outcome o, std::uint32_t& count) {
  if (o == Outcome::Continue) [[likely]] {
    if (ip.t->state == ThreadState::Done) return false;
    if (++count >= kInstructionBudget) {
      report_error(vm, ip.n, kBudgetReport);
      return false;
    }
    return true;
  }
  if (o == Outcome::Error) report_error(vm, ip.n, ip.err);
  return false;
}

// Every instruction through the general switch, without the threaded loop's
// shortcuts.
std::uint32_t run_general(Vm& vm, Interp& ip, std::uint32_t count = 0) {
  Thread* t = ip.t;
  while (true) {
    if (t->frames.empty()) {
      t->state = ThreadState::Done;
      return count;
    }
    Frame& f = t->frames.back();
    if (f.pc >= f.fn->code.size()) {
      t->state = ThreadState::Done;
      return count;
    }
    const Instr& in = f.fn->code[f.pc++];
    if (!go_on(vm, ip, ip.exec(in), count)) return count;
  }
}

}  // namespace

std::uint32_t run_slice(Vm& vm, ScriptHost& host, ThreadId n) {
  Thread* t = vm.threads[n].get();
  if (t->pending_values) {
    std::vector<ScriptValue> vals = std::move(*t->pending_values);
    t->pending_values.reset();
    for (std::size_t i = 0; i < t->pending_count; ++i)
      t->stack.push_back(i < vals.size() ? std::move(vals[i]) : ScriptValue());
  }
  Interp ip{vm, host, n, t, {}};
  if (!vm.fast_paths) return run_general(vm, ip);
  std::uint32_t count = 0;
  ValueStack& stack = t->stack;
  while (true) {
    if (t->frames.empty()) {
      t->state = ThreadState::Done;
      return count;
    }
    // Loading made sure that the code ends with a return and that its jumps
    // land inside it, so the place needs no check against the end.
    // The frame, its code, its locals and the top of the operand stack stay in
    // registers of this loop until an instruction that calls, returns or runs
    // other code; those write them back and take them again afterwards.
    Frame* f = &t->frames.back();
    const Instr* code = f->fn->code.data();
    // Between two checks of the budget the place only moves forward inside
    // this function's code, so at most its length in instructions run: a
    // check that finds the count below `limit` leaves room for all of them.
    // The check comes on entering a function and at every Jump (conditional
    // jumps only go forward; loading makes sure of it).
    // The limit is worked out when the function is loaded (run_limit).
    std::uint32_t limit = f->fn->run_limit;
    if (count >= limit) [[unlikely]]
      return run_general(vm, ip, count);
    Regs r{stack.data(), stack.end(), stack.capacity_end(), t->locals.data() + f->locals_base, f->locals_count,
           code, code + f->pc};
    const Instr* in;
#define LSC_SYNC() stack.set_end(r.sp)
#define LSC_ENTER(at)                                 \
  do {                                                \
    r.base = stack.data();                            \
    r.sp = stack.end();                               \
    r.cap = stack.capacity_end();                     \
    r.locals = t->locals.data() + f->locals_base;     \
    r.local_count = f->locals_count;                  \
    r.code = code;                                    \
    r.ip = (at);                                      \
  } while (0)
#define LSC_LABEL_fast(name) &&op_##name,
#define LSC_LABEL_slow(name) &&op_other,
#define LSC_LABEL(name, path) LSC_LABEL_##path(name)
    {
#define LSC_LABEL_BINARY(f, e, op) &&run_##f##_##e##_##op,
#define LSC_LABEL_OTHER(name) &&run_##name,
      static const void* const kDispatch[] = {LSC_OPS(LSC_LABEL) LSC_BINARY_RUNS(LSC_LABEL_BINARY)
                                                  LSC_OTHER_RUNS(LSC_LABEL_OTHER)};
      static_assert(std::size(kDispatch) == static_cast<std::size_t>(Entry::Count), "one dispatch entry per entry");
#undef LSC_LABEL_OTHER
#undef LSC_LABEL_BINARY
#undef LSC_LABEL
#undef LSC_LABEL_slow
#undef LSC_LABEL_fast
#define LSC_DISPATCH()                                     \
  do {                                                     \
    in = r.ip++;                                           \
    goto* kDispatch[static_cast<std::uint16_t>(in->xop)];  \
  } while (0)
// The budget is checked only where the code may go back (see `limit`).
#define LSC_NEXT() \
  do {             \
    ++count;       \
    LSC_DISPATCH(); \
  } while (0)
#define LSC_CHECK_DISPATCH()                         \
  do {                                               \
    if (count >= limit) [[unlikely]] goto careful;   \
    LSC_DISPATCH();                                  \
  } while (0)
      LSC_DISPATCH();
      {
        // The binary runs. Each form gives its operands, how many of its
        // instructions come before the end, how many stack values it consumes
        // and where it goes when its shortcut does not apply.
#define LSC_RUN_EVAL_S(OP, SINK) eval_op<BinOp::OP>(r.sp[-2], r.sp[-1], SINK)
#define LSC_RUN_EVAL_SK(OP, SINK) eval_op<BinOp::OP>(r.sp[-1], ScriptValue::of_int(in->n.i), SINK)
#define LSC_RUN_EVAL_SF(OP, SINK) eval_op<BinOp::OP>(r.sp[-1], ScriptValue::of_float(in->n.f), SINK)
#define LSC_RUN_EVAL_SL(OP, SINK) eval_op<BinOp::OP>(r.sp[-1], r.locals[in->slot], SINK)
#define LSC_RUN_EVAL_LL(OP, SINK) eval_op<BinOp::OP>(r.locals[in->slot], r.locals[r.ip[0].slot], SINK)
#define LSC_RUN_EVAL_LK(OP, SINK) eval_op<BinOp::OP>(r.locals[in->slot], ScriptValue::of_int(r.ip[0].n.i), SINK)
#define LSC_RUN_EVAL_LF(OP, SINK) eval_op<BinOp::OP>(r.locals[in->slot], ScriptValue::of_float(r.ip[0].n.f), SINK)
#define LSC_RUN_LEN_S 1
#define LSC_RUN_LEN_SK 2
#define LSC_RUN_LEN_SF 2
#define LSC_RUN_LEN_SL 2
#define LSC_RUN_LEN_LL 3
#define LSC_RUN_LEN_LK 3
#define LSC_RUN_LEN_LF 3
#define LSC_RUN_POP_S 2
#define LSC_RUN_POP_SK 1
#define LSC_RUN_POP_SF 1
#define LSC_RUN_POP_SL 1
#define LSC_RUN_POP_LL 0
#define LSC_RUN_POP_LK 0
#define LSC_RUN_POP_LF 0
#define LSC_RUN_ALONE_S slow
#define LSC_RUN_ALONE_SK op_PushInt
#define LSC_RUN_ALONE_SF op_PushFloat
#define LSC_RUN_ALONE_SL plain_load
#define LSC_RUN_ALONE_LL plain_load
#define LSC_RUN_ALONE_LK plain_load
#define LSC_RUN_ALONE_LF plain_load
// The ends. The consumed values were numbers or vectors: they need no
// destructor. A result pushed goes over the lowest consumed value, or into
// new room on top.
#define LSC_RUN_END_Push(F, OP)                                        \
  if constexpr (LSC_RUN_POP_##F > 0) {                                 \
    PutSink sink{r.sp[-LSC_RUN_POP_##F]};                              \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;           \
    r.sp -= LSC_RUN_POP_##F - 1;                                       \
  } else {                                                             \
    room(r, stack);                                                    \
    FreshSink sink{r.sp};                                              \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;           \
    ++r.sp;                                                            \
  }                                                                    \
  r.ip += LSC_RUN_LEN_##F - 1;                                         \
  count += LSC_RUN_LEN_##F - 1;
#define LSC_RUN_END_Branch(F, OP)                                                             \
  {                                                                                           \
    TruthSink sink;                                                                           \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;                                  \
    r.sp -= LSC_RUN_POP_##F;                                                                  \
    r.ip = sink.truth ? r.ip + LSC_RUN_LEN_##F : code + r.ip[LSC_RUN_LEN_##F - 1].n.u;         \
    count += LSC_RUN_LEN_##F;                                                                 \
  }
#define LSC_RUN_END_Store(F, OP)                                           \
  {                                                                        \
    StoreSink sink{r.locals[r.ip[LSC_RUN_LEN_##F - 1].slot]};       \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;               \
    r.sp -= LSC_RUN_POP_##F;                                               \
    r.ip += LSC_RUN_LEN_##F;                                               \
    count += LSC_RUN_LEN_##F;                                              \
  }
#define LSC_RUN_BODY(F, E, OP)                                          \
  run_##F##_##E##_##OP : {                                              \
    if (r.sp - r.base < LSC_RUN_POP_##F) goto LSC_RUN_ALONE_##F;        \
    LSC_RUN_END_##E(F, OP)                                              \
  }                                                                     \
  LSC_NEXT();
        LSC_BINARY_RUNS(LSC_RUN_BODY)
#undef LSC_RUN_BODY
        run_LocalStore:
          r.locals[r.ip[0].slot] = r.locals[in->slot];
          ++r.ip;
          ++count;
          LSC_NEXT();
        run_LocalLocalIndex: {
          // An element of a local array by a local Int key, without a share of the array.
          const ScriptValue& c = r.locals[in->slot];
          const ScriptValue& key = r.locals[r.ip[0].slot];
          if (!c.is(ValueTag::Array) || !key.is(ValueTag::Int)) goto plain_load;
          const std::int32_t k = key.as_int();
          const ScriptValue* direct = array_direct(c.array(), k);
          room(r, stack);
          if (direct)
            new (r.sp++) ScriptValue(*direct);
          else
            new (r.sp++) ScriptValue(array_get(c.array(), ArrayKey::of_int(k)));
          r.ip += 2;
          count += 2;
          LSC_NEXT();
        }
        run_LocalIndexField: {
          // A field of a plain object held in a local array at a local Int
          // key; anything else takes the element alone first.
          const ScriptValue& c = r.locals[in->slot];
          const ScriptValue& key = r.locals[r.ip[0].slot];
          if (!c.is(ValueTag::Array) || !key.is(ValueTag::Int)) goto plain_load;
          const ScriptValue* elem = array_direct(c.array(), key.as_int());
          if (!elem || !elem->is(ValueTag::Object) || elem->obj() >= vm.objects.size()) goto run_LocalLocalIndex;
          const ScriptObject& o = vm.objects[elem->obj()];
          if (o.kind == ObjKind::Entity) goto run_LocalLocalIndex;
          const ScriptValue* got = o.fields.find(r.ip[2].n.u);
          room(r, stack);
          if (got)
            new (r.sp++) ScriptValue(*got);
          else
            new (r.sp++) ScriptValue();
          r.ip += 3;
          count += 3;
          LSC_NEXT();
        }
        // A field of a plain object (an entity's go to the host first) read
        // from a local, self or level, without pushing the object.
#define LSC_FIELD_RUN(NAME, OBJ, ALONE)                                                \
  run_##NAME : {                                                                       \
    const ScriptValue& holder = OBJ;                                                   \
    if (holder.is(ValueTag::Array) && r.ip[0].n.u == vm.size_field) {                  \
      room(r, stack);                                                                  \
      new (r.sp++) ScriptValue(ScriptValue::of_int(static_cast<std::int32_t>(holder.array().entries.size()))); \
      ++r.ip;                                                                          \
      ++count;                                                                         \
      LSC_NEXT();                                                                      \
    }                                                                                  \
    if (!holder.is(ValueTag::Object) || holder.obj() >= vm.objects.size()) goto ALONE; \
    const ScriptObject& o = vm.objects[holder.obj()];                                  \
    if (o.kind == ObjKind::Entity) goto ALONE;                                         \
    const ScriptValue* got = o.fields.find(r.ip[0].n.u);                            \
    room(r, stack);                                                                    \
    if (got)                                                                           \
      new (r.sp++) ScriptValue(*got);                                                  \
    else                                                                               \
      new (r.sp++) ScriptValue();                                                      \
    ++r.ip;                                                                            \
    ++count;                                                                           \
  }                                                                                    \
  LSC_NEXT();
        LSC_FIELD_RUN(LocalField, r.locals[in->slot], plain_load)
        LSC_FIELD_RUN(SelfField, f->self, op_PushSelf)
        LSC_FIELD_RUN(LevelField, ScriptValue::of_object(vm.level_obj), op_PushLevel)
#undef LSC_FIELD_RUN
        // A loop's step and its jump back: local = local +/- Int literal, Jump.
#define LSC_STEP_RUN(OP)                                                                        \
  run_Step##OP : {                                                                              \
    StoreSink sink{r.locals[r.ip[2].slot]};                                              \
    if (!eval_op<BinOp::OP>(r.locals[in->slot], ScriptValue::of_int(r.ip[0].n.i), sink))     \
      goto plain_load;                                                                          \
    r.ip = code + r.ip[3].n.u;                                                                  \
    count += 5;                                                                                 \
  }                                                                                             \
  LSC_CHECK_DISPATCH();
        LSC_STEP_RUN(Add)
        LSC_STEP_RUN(Sub)
#undef LSC_STEP_RUN
        op_PushInt:
          do_push_int(r, stack, *in);
          LSC_NEXT();
        op_PushFloat:
          do_push_float(r, stack, *in);
          LSC_NEXT();
        op_PushStr:
          do_push_str(r, stack, *in);
          LSC_NEXT();
        op_PushUndefined:
          do_push_undefined(r, stack);
          LSC_NEXT();
        op_LoadLocal:
        plain_load:
          do_load_local(r, stack, *in);
          LSC_NEXT();
        op_Pop:
          do_pop(r);
          LSC_NEXT();
        op_Jump:
          do_jump(r, *in);
          ++count;
          LSC_CHECK_DISPATCH();
        op_JumpIfFalse:
          do_jump_if_false(r, *in);
          LSC_NEXT();
        op_Binary: {
          if (r.sp - r.base < 2) goto slow;
          if (r.sp[-2].is(ValueTag::Int) && r.sp[-1].is(ValueTag::Int)) {
            std::int32_t res;
            if (int_binop(static_cast<BinOp>(in->a), r.sp[-2].as_int(), r.sp[-1].as_int(), res)) {
              --r.sp;  // an Int needs no destructor
              r.sp[-1].set_int(res);
              LSC_NEXT();
            }
          }
          if (!num_binop(static_cast<BinOp>(in->a), r.sp[-2], r.sp[-1])) goto slow;
          --r.sp;  // a number or a vector needs no destructor
          LSC_NEXT();
        }
        op_PushSelf:
          room(r, stack);
          new (r.sp++) ScriptValue(f->self);
          LSC_NEXT();
        op_PushLevel:
          room(r, stack);
          new (r.sp++) ScriptValue(ScriptValue::of_object(vm.level_obj));
          LSC_NEXT();
        op_MakeVector:
          if (r.sp - r.base < 3 || !r.sp[-3].is_number() || !r.sp[-2].is_number() || !r.sp[-1].is_number())
            goto slow;
          r.sp[-3].set_vector(r.sp[-3].number(), r.sp[-2].number(), r.sp[-1].number());
          r.sp -= 2;  // numbers need no destructor
          LSC_NEXT();
        op_Negate:
          if (r.sp == r.base) goto slow;
          if (r.sp[-1].is(ValueTag::Float)) {
            r.sp[-1].set_float(-r.sp[-1].as_float());
            LSC_NEXT();
          }
          if (r.sp[-1].is(ValueTag::Vector)) {
            const float* v = r.sp[-1].vec();
            r.sp[-1].set_vector(-v[0], -v[1], -v[2]);
            LSC_NEXT();
          }
          goto slow;
        op_Not:
          if (r.sp == r.base) goto slow;
          r.sp[-1].set_int(is_true(r.sp[-1]) ? 0 : 1);
          LSC_NEXT();
        op_Index:
          if (r.sp - r.base < 2 || !r.sp[-2].is(ValueTag::Array) || !r.sp[-1].is(ValueTag::Int)) goto slow;
          {
            // `got` ends before the dispatch below: an indirect goto out of its
            // scope would skip its destructor.
            const Array& arr = r.sp[-2].array();
            const std::int32_t k = r.sp[-1].as_int();
            const ScriptValue* direct = array_direct(arr, k);
            ScriptValue got = direct ? *direct : array_get(arr, ArrayKey::of_int(k));
            --r.sp;
            r.sp[-1] = std::move(got);
          }
          LSC_NEXT();
        op_GetField:
          if (r.sp == r.base) goto slow;
          if (r.sp[-1].is(ValueTag::Object)) {
            // A plain object's own field; an entity's goes to the host first.
            const ObjId id = r.sp[-1].obj();
            if (id >= vm.objects.size()) goto slow;
            const ScriptObject& o = vm.objects[id];
            if (o.kind == ObjKind::Entity) {
              // What the host runs may change this thread, so the loop takes it afresh.
              f->pc = r.pc();
              --r.sp;  // an Object needs no destructor
              LSC_SYNC();
              {
                const std::size_t depth = t->frames.size();
                auto got = value_field_get_id(vm, host, ScriptValue::of_object(id), in->n.u);
                if (!got) {
                  report_error(vm, n, got.error().to_string());
                  return count;
                }
                if (t->state == ThreadState::Done) return count;
                // An unwound frame's caller already holds Undefined.
                if (t->frames.size() >= depth) t->stack.push_back(std::move(*got));
              }
              if (++count >= kInstructionBudget) [[unlikely]] {
                report_error(vm, n, kBudgetReport);
                return count;
              }
              goto reload;
            }
            const ScriptValue* got = o.fields.find(in->n.u);
            if (got)
              r.sp[-1] = *got;
            else
              r.sp[-1] = ScriptValue();
            LSC_NEXT();
          }
          if (in->n.u == vm.size_field) {
            ScriptValue& v = r.sp[-1];
            if (v.is(ValueTag::Array)) {
              v.set_int(static_cast<std::int32_t>(v.array().entries.size()));
              LSC_NEXT();
            }
            if (v.is_text()) {
              v.set_int(static_cast<std::int32_t>(v.text().char_count()));
              LSC_NEXT();
            }
          }
          goto slow;
        run_AssignField: {
          // One field step into an object: value on top, the field's name below it.
          // (A field named in the code adds no more than its one slot.)
          if (r.sp - r.base < 2) goto slow;
          ScriptValue level_like;
          const ScriptValue* root = nullptr;
          switch (static_cast<AssignRoot>(in->a)) {
            case AssignRoot::Local: root = &r.locals[in->slot]; break;
            case AssignRoot::Self: root = &f->self; break;
            case AssignRoot::Level: level_like = ScriptValue::of_object(vm.level_obj); root = &level_like; break;
            case AssignRoot::Game: level_like = ScriptValue::of_object(vm.game_obj); root = &level_like; break;
            case AssignRoot::Anim: level_like = ScriptValue::of_object(vm.anim_obj); root = &level_like; break;
            case AssignRoot::Stack:
              if (r.sp - r.base < 3) goto slow;
              root = &r.sp[-3];
              break;
          }
          if (!root->is(ValueTag::Object) || root->obj() >= vm.objects.size()) goto slow;
          const ObjId id = root->obj();
          ScriptObject& o = vm.objects[id];
          if (o.kind == ObjKind::Removed) goto slow;
          const bool stack_root = in->a == static_cast<std::uint8_t>(AssignRoot::Stack);
          if (o.kind == ObjKind::Entity) {
            // The host takes the store first, as the general path has it; what
            // it runs may change this thread, so the loop takes it afresh.
            f->pc = r.pc();
            {
              ScriptValue v = std::move(r.sp[-1]);
              (--r.sp)->~ScriptValue();
              (--r.sp)->~ScriptValue();
              if (stack_root) (--r.sp)->~ScriptValue();
              LSC_SYNC();
              object_field_set(vm, host, id, in->n.u, std::move(v));
            }
            if (t->state == ThreadState::Done) return count;
            if (++count >= kInstructionBudget) [[unlikely]] {
              report_error(vm, n, kBudgetReport);
              return count;
            }
            goto reload;
          }
          store_field(o, in->n.u, r.sp[-1]);
          (--r.sp)->~ScriptValue();
          (--r.sp)->~ScriptValue();
          if (stack_root) (--r.sp)->~ScriptValue();
          LSC_NEXT();
        }
        run_AssignLocal:
          do_store_local(r, *in);
          LSC_NEXT();
        run_AssignIndexField: {
          // local[int].field = value, the local holding an array of plain objects.
          if (r.sp - r.base < 3 || !r.sp[-3].is(ValueTag::Int)) goto slow;
          ScriptValue& slot = r.locals[in->slot];
          // A shared array is copied first: the general path does that and counts it.
          if (!slot.is(ValueTag::Array) || slot.array().refs > 1) goto slow;
          Array& arr = slot.array_mut();
          const std::int32_t k = r.sp[-3].as_int();
          const ScriptValue* elem = array_direct(arr, k);
          if (!elem) {
            auto pos = array_find(arr, ArrayKey::of_int(k));
            if (!pos) goto slow;
            elem = &arr.entries[*pos].second;
          }
          ScriptObject* o = plain_object(vm, *elem);
          if (!o) goto slow;
          store_field(*o, in->n.u, r.sp[-1]);
          (--r.sp)->~ScriptValue();
          (--r.sp)->~ScriptValue();
          --r.sp;  // the Int key
          LSC_NEXT();
        }
        run_AssignIndex: {
          // local[int] = value on an array the local holds.
          if (r.sp - r.base < 2 || !r.sp[-2].is(ValueTag::Int)) goto slow;
          ScriptValue& slot = r.locals[in->slot];
          if (!slot.is(ValueTag::Array) || slot.array().refs > 1) goto slow;
          Array& arr = slot.array_mut();
          const std::int32_t k = r.sp[-2].as_int();
          if (r.sp[-1].is_undefined()) {
            array_remove(arr, ArrayKey::of_int(k));
          } else if (ScriptValue* direct = array_direct(arr, k)) {
            *direct = std::move(r.sp[-1]);
          } else if (value_memory_over()) [[unlikely]] {
            // A new element past the memory budget: the general path reports it.
            goto slow;
          } else if (arr.index.count == 0 && k >= 0 && static_cast<std::size_t>(k) == arr.entries.size()) {
            // Every key so far sits at its own position, so k is new; it will be found by position.
            arr.entries.emplace_back(ArrayKey::of_int(k), std::move(r.sp[-1]));
            array_count_element(arr);
          } else {
            vm_array_insert(arr, ArrayKey::of_int(k), std::move(r.sp[-1]));
          }
          (--r.sp)->~ScriptValue();
          --r.sp;  // the Int key
          LSC_NEXT();
        }
        op_Assign:
          goto slow;
        op_Call:
          if (in->callee == CalleeKind::Builtin && in->n.u != 0) {
            // One of the language's own builtins: arguments straight from the stack.
            const std::size_t argc = std::min<std::size_t>(in->a, static_cast<std::size_t>(r.sp - r.base));
            LSC_SYNC();
            {
              // `res` ends before the dispatch below, which would skip its destructor.
              auto res = run_common_builtin(vm, static_cast<std::uint16_t>(in->n.u - 1),
                                            std::span<const ScriptValue>(r.sp - argc, argc));
              if (!res) {
                f->pc = r.pc();
                report_error(vm, n, res.error().to_string());
                return count;
              }
              for (std::size_t i = 0; i < argc; ++i) (--r.sp)->~ScriptValue();
              if ((in->flags & kMethodFlag) && r.sp != r.base) (--r.sp)->~ScriptValue();
              room(r, stack);
              new (r.sp++) ScriptValue((in->flags & kThreadFlag) ? ScriptValue() : std::move(*res));
            }
            LSC_NEXT();
          }
          // A plain call of a bound script function.
          if (in->callee != CalleeKind::Func || (in->flags & kThreadFlag) || t->frames.size() > kMaxFrames ||
              in->n.u >= vm.functions.size())
            goto slow;
          f->pc = r.pc();
          LSC_SYNC();
          enter_script(vm, *t, in->n.u, in->a, in->flags & kMethodFlag);
          if (++count >= kInstructionBudget) [[unlikely]] {
            report_error(vm, n, kBudgetReport);
            return count;
          }
          // The callee's registers taken here, as the loop's top would.
          f = &t->frames.back();
          code = f->fn->code.data();
          limit = f->fn->run_limit;
          if (count >= limit) [[unlikely]]
            return run_general(vm, ip, count);
          LSC_ENTER(code);
          LSC_DISPATCH();
        // A call that linking bound to a script function. The operand stack
        // does not move: the arguments go into the callee's locals, the stack
        // ends below them (and below a method's receiver), and the loop takes
        // the callee's code and locals as its registers. One check serves the
        // budget and the callee's limit, which is below the budget.
#define LSC_CALL_RUN(NAME, METHOD)                                                                     \
  run_##NAME : {                                                                                       \
    if (t->frames.size() > kMaxFrames || vm.trace_pattern) [[unlikely]]                                \
      goto op_Call;                                                                                    \
    /* vm_link bound the call to a loaded function, and functions stay. */                             \
    const FuncId func = in->n.u;                                                                       \
    const CompiledFunction& fn = *vm.functions[func];                                                  \
    f->pc = r.pc();                                                                                    \
    const std::size_t argc = std::min<std::size_t>(in->a, static_cast<std::size_t>(r.sp - r.base));   \
    ScriptValue* args = r.sp - argc;                                                                   \
    const std::uint32_t lbase = static_cast<std::uint32_t>(t->locals.size());                          \
    ScriptValue* callee_locals = take_arguments(t->locals, fn, args, argc);                            \
    if constexpr (METHOD) {                                                                            \
      /* The receiver, moved from the stack, or none when the stack ran short. */                      \
      ScriptValue self = args != r.base ? ScriptValue(std::move(*--args)) : ScriptValue();             \
      f = &t->frames.push_call(func, lbase, fn.frame_locals, static_cast<std::uint32_t>(args - r.base), \
                               &fn, std::move(self));                                                  \
    } else {                                                                                           \
      f = &t->frames.push_call_sharing_self(func, lbase, fn.frame_locals,                              \
                                            static_cast<std::uint32_t>(args - r.base), &fn);           \
    }                                                                                                  \
    r.sp = args;                                                                                       \
    code = fn.code.data();                                                                             \
    limit = fn.run_limit;                                                                              \
    r.locals = callee_locals;                                                                          \
    r.local_count = fn.frame_locals;                                                                   \
    r.code = code;                                                                                     \
    r.ip = code;                                                                                       \
    if (++count >= limit) [[unlikely]] {                                                               \
      LSC_SYNC();                                                                                      \
      if (count >= kInstructionBudget) {                                                               \
        report_error(vm, n, kBudgetReport);                                                            \
        return count;                                                                                  \
      }                                                                                                \
      return run_general(vm, ip, count);                                                               \
    }                                                                                                  \
  }                                                                                                    \
  LSC_DISPATCH();
        LSC_CALL_RUN(CallFunc, false)
        LSC_CALL_RUN(CallMethod, true)
#undef LSC_CALL_RUN
        // A return. The value returned is already on top of the stack, where
        // the caller finds it (the stack is not cut back): only a missing one
        // is pushed, as Undefined, once the frame is gone. The stack does not
        // move; the loop takes the caller's code and locals as its registers.
#define LSC_RETURN(HAS_VALUE)                                                                         \
  {                                                                                                   \
    t->locals.resize(f->locals_base);                                                                 \
    t->frames.pop_back();                                                                             \
    if (t->frames.empty()) [[unlikely]] {                                                             \
      LSC_SYNC();                                                                                     \
      if (HAS_VALUE) stack.pop_back();                                                                \
      t->state = ThreadState::Done;                                                                   \
      return count;                                                                                   \
    }                                                                                                 \
    if (!t->endons.empty()) [[unlikely]] {                                                            \
      const std::size_t remaining = t->frames.size();                                                 \
      std::erase_if(t->endons, [&](const EndOn& e) { return e.depth >= remaining; });                 \
    }                                                                                                 \
    if (!(HAS_VALUE)) {                                                                               \
      room(r, stack);                                                                                 \
      new (r.sp++) ScriptValue();                                                                     \
    }                                                                                                 \
    f = &t->frames.back();                                                                            \
    code = f->fn->code.data();                                                                        \
    limit = f->fn->run_limit;                                                                         \
    r.locals = t->locals.data() + f->locals_base;                                                     \
    r.local_count = f->locals_count;                                                                  \
    r.code = code;                                                                                    \
    r.ip = code + f->pc;                                                                              \
    if (++count >= limit) [[unlikely]] {                                                              \
      LSC_SYNC();                                                                                     \
      if (count >= kInstructionBudget) {                                                              \
        report_error(vm, n, kBudgetReport);                                                           \
        return count;                                                                                 \
      }                                                                                               \
      return run_general(vm, ip, count);                                                              \
    }                                                                                                 \
  }                                                                                                   \
  LSC_DISPATCH();
        op_ReturnValue:
          if (r.sp == r.base) goto op_Return;
          LSC_RETURN(true)
        op_Return:
          LSC_RETURN(false)
#undef LSC_RETURN
        op_other:
          goto slow;
      }
    careful:
      // Near the budget: every further instruction one by one, each counted
      // and checked.
      f->pc = r.pc();
      LSC_SYNC();
      return run_general(vm, ip, count);
    slow:
      f->pc = r.pc();
      LSC_SYNC();
    }
#undef LSC_NEXT
#undef LSC_DISPATCH
#undef LSC_SYNC
#undef LSC_ENTER
    if (!go_on(vm, ip, ip.exec(*in), count)) return count;
  reload:;
  }
}

}  // namespace lsc::vm
