#pragma once
// What the interpreter's threaded loop (interp.cpp) and its general switch
// (interp_general.cpp) share: the loop's registers, the instruction bodies
// both run, and the entry into a called script function.
#include <cstdint>
#include <span>

#include "lsc/machine.hpp"

namespace lsc::vm {

inline constexpr const char* kBudgetReport = "too many operations without a wait (infinite loop?)";

// Writes the call-trace line of a call of `fn` when the trace switch names it.
void trace_call(const Vm& vm, const CompiledFunction& fn, const ScriptValue& self, std::span<const ScriptValue> args);

// Runs thread n's instructions one by one through the general switch, from
// `count` already counted, until it yields, ends or fails; answers the count.
std::uint32_t run_general(Vm& vm, ScriptHost& host, ThreadId n, std::uint32_t count);
// Runs the one instruction `in` (the current frame's place already past it)
// through the general switch and counts it: the count, and false when the
// slice is over. (The count goes by value, so that the loop may keep its own
// in a register.)
struct GeneralStep {
  bool go_on;
  std::uint32_t count;
};
GeneralStep run_general_one(Vm& vm, ScriptHost& host, ThreadId n, const Instr& in, std::uint32_t count);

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
  (new (r.sp++) ScriptValue)->put_int(in.n.i);  // tag and payload alone (see FreshSink)
}
[[gnu::always_inline]] inline void do_push_float(Regs& r, ValueStack& stack, const Instr& in) {
  room(r, stack);
  (new (r.sp++) ScriptValue)->put_float(in.n.f);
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

}  // namespace lsc::vm
