// The interpreter's general switch: every instruction by its general rules,
// for what the threaded loop (interp.cpp) has no shortcut for; and the frames
// and builtin calls both share.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "fmt/format.h"
#include "lsc/interp_shared.hpp"

namespace lsc::vm {
namespace {

// How one instruction ended, as go_on reads it: Continue counts the instruction and lets the slice
// run on, Yield stops the slice without a report because the thread's state or the ready queue has
// been set already, and Error stops it after reporting the message left in Interp::err.
enum class Outcome : std::uint8_t { Continue, Yield, Error };

// Arguments taken off the operand stack, inline for the common small counts.
class ArgBuf {
 public:
  // Moves the top `count` values off the stack, keeping their order, so that the last argument
  // pushed is the last in the span. A stack shorter than `count` gives what it has. Eight values
  // fit inline; nine go to the heap vector.
  void take(ValueStack& stack, std::size_t count) {
    n_ = std::min(count, stack.size());
    std::size_t from = stack.size() - n_;
    if (n_ > kInline) {
      heap_.assign(std::make_move_iterator(stack.begin() + from), std::make_move_iterator(stack.end()));
    } else {
      for (std::size_t i = 0; i < n_; ++i) inline_[i] = std::move(stack[from + i]);
    }
    // The moved-from slots are cut off here, so whatever lay under the arguments, such as a method
    // call's self, is on top for the next pop.
    stack.resize(from);
  }
  // Chooses the storage by the same test as take(), so the two must change together. The span
  // points into this object and holds no longer than the ArgBuf does.
  std::span<const ScriptValue> span() const { return n_ > kInline ? std::span<const ScriptValue>(heap_) : std::span<const ScriptValue>(inline_, n_); }
  std::span<ScriptValue> mut() { return n_ > kInline ? std::span<ScriptValue>(heap_) : std::span<ScriptValue>(inline_, n_); }

 private:
  static constexpr std::size_t kInline = 8;
  ScriptValue inline_[kInline];
  std::vector<ScriptValue> heap_;
  std::size_t n_ = 0;
};

// An empty stack yields Undefined instead of touching back(), so handlers need no depth check of
// their own before taking operands.
inline ScriptValue pop(ValueStack& s) {
  if (s.empty()) return {};
  ScriptValue v = std::move(s.back());
  s.pop_back();
  return v;
}

}  // namespace

void trace_call(const Vm& vm, const CompiledFunction& fn, const ScriptValue& self, std::span<const ScriptValue> args) {
  if (!vm.trace_pattern) return;
  // The pattern is a plain substring of the function's name: "spawn" would match both "spawn" and
  // "respawn_all".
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
  // The line is built whole and written by one call, rather than piece by piece as its parts are
  // formatted.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Starts a call by laying its locals at the end of the thread's shared locals array; leave_frame
// cuts them off again at locals_base. The arguments are moved from, so the caller's span holds
// spent values afterwards, which is also why the trace is taken first.
void push_frame(Vm& vm, Thread& t, FuncId func, ScriptValue self, std::span<ScriptValue> args) {
  const CompiledFunction& fn = *vm.functions[func];
  trace_call(vm, fn, self, args);
  Frame f;
  f.func = func;
  f.fn = &fn;
  f.locals_base = static_cast<std::uint32_t>(t.locals.size());
  std::size_t count = std::max<std::size_t>(fn.param_count, fn.local_count);
  f.locals_count = static_cast<std::uint32_t>(count);
  // Surplus arguments are dropped and absent ones become Undefined. With two parameters, five
  // locals and three arguments, two values are moved in and the resize below adds three Undefined
  // slots, five in all.
  std::size_t keep = std::min<std::size_t>(args.size(), fn.param_count);
  for (std::size_t i = 0; i < keep; ++i) t.locals.push_back(std::move(args[i]));
  t.locals.resize(f.locals_base + count);
  f.self = std::move(self);
  // Records how high the operand stack stood when the frame was entered, before the call has
  // pushed anything of its own.
  f.stack_height = static_cast<std::uint32_t>(t.stack.size());
  t.frames.push_back(std::move(f));
}

namespace {

// Finds the animtree by the file that holds the running function, not by the caller's file.
// Without a frame, a known file or a tree in it the name is empty. The view points into vm.files,
// so the handlers copy it into a Text before pushing it.
std::string_view current_animtree(const Vm& vm, const Thread& t) {
  if (t.frames.empty()) return {};
  const Text& path = vm.function_files[t.frames.back().func];
  auto it = vm.files.find(path.view());
  if (it == vm.files.end() || !it->second.animtree) return {};
  return *it->second.animtree;
}

// Reads one element of `c`. An index of the wrong kind or out of range gives Undefined, while a
// container that can't be indexed at all is an error. The Object case goes through value_field_get
// with the host, so the caller has to check afterwards that its frame is still there.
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
      // Other text is indexed by code point, so it is decoded from the start up to the k-th
      // character. In "aéb" index 2 is "b", though that letter sits at byte 3. The cost grows with
      // k.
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
      // A vector has just the components 0, 1 and 2; the check has to come before vec() is
      // subscripted.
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
    // The endon belongs to the frame that called it, recorded by that frame's index: with three
    // frames on the thread the depth is 2. leave_frame uses this number to drop the endon when the
    // frame returns.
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
  // Holds its own Text for the event, so the view handed to vm_notify doesn't hang on the argument
  // span while threads are being woken or ended.
  Text event = args[0].text();
  // The event name is left out of the values passed on: a notify with "hit", 5 and 7 sends the
  // list 5, 7.
  vm_notify(vm, self->obj(), event.view(), std::vector<ScriptValue>(args.begin() + 1, args.end()));
  return ScriptValue();
}

// Leaves the current frame with `rv` as the call's value; false when that was
// the thread's last frame (the thread is then over).
[[gnu::always_inline]] inline bool leave_frame(Thread& t, ScriptValue rv) {
  if (t.frames.empty()) return false;
  // The locals go first, because locals_base is read from the frame that the next line removes.
  t.locals.resize(t.frames.back().locals_base);
  t.frames.pop_back();
  if (t.frames.empty()) return false;
  const std::size_t remaining = t.frames.size();
  // Drops the endons set by the frame just left. If three frames become two, `remaining` is 2 and
  // an endon of depth 2 goes, while those of depth 0 and 1 belong to frames still running and
  // stay.
  if (!t.endons.empty()) std::erase_if(t.endons, [&](const EndOn& e) { return e.depth >= remaining; });
  t.stack.push_back(std::move(rv));
  return true;
}

// Reports, once for each place, a wait of NaN or of negative seconds; the
// thread goes on and waits the least time.
[[gnu::cold, gnu::noinline]] void report_bad_wait(Vm& vm, const Thread& t, bool negative) {
  if (t.frames.empty()) return;
  const Frame& f = t.frames.back();
  // Packs function, pc and kind of fault into one key, so a place that waits both NaN and a
  // negative time is reported once for each. Function 1 at pc 5 with a negative time gives ((1 <<
  // 32 | 5) << 1) | 1, which is 8589934603. The pc is the one stored in the frame when the wait
  // runs.
  const std::uint64_t place = (((static_cast<std::uint64_t>(f.func) << 32) | f.pc) << 1) | negative;
  if (!vm.bad_waits.insert(place).second) return;
  add_report(vm, t, negative ? "wait of a negative time; waits 0.001 s" : "wait of NaN seconds; waits 0.001 s");
}

// The state for running instructions of one thread. The thread is held by plain pointer, which
// stays good when vm.threads grows, since the list holds pointers to separately allocated threads.
// References to frames or locals have no such guarantee and must be fetched again after a call
// that can change them.
struct Interp {
  Vm& vm;
  ScriptHost& host;
  ThreadId n;
  Thread* t;
  std::string err;

  // Keeps the message in `err` until go_on reports it, so a handler can fail with a single return
  // statement.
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

  // Runs a call in one of three ways: a plain script call enters a new frame on this thread, a
  // threaded one starts another thread, and a builtin runs to its end at once. The stack holds
  // self for a method, then the arguments, then the function value for CallValue, so they are
  // taken off in the reverse order.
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
      // A function value can be carried about by a script, so its number is checked against the
      // table before it is used as an index.
      if (func >= vm.functions.size()) return fail("call of a missing function");
      if (!threaded) {
        if (t->frames.size() > kMaxFrames) {
          std::string msg(vm.functions[func]->name.view());
          msg += ": call stack too deep";
          // This ends the thread on the spot and records the error itself. It returns Yield, not
          // Error, so that go_on doesn't report the same failure again.
          ++vm.run_errors;
          vm.errors.push_back(std::move(msg));
          if (t->state == ThreadState::Notify) release_wait(*t);
          t->state = ThreadState::Done;
          return Outcome::Yield;
        }
        // The arguments and self are still on the stack here; enter_script receives their count
        // and the method flag. The ArgBuf below serves just thread starts and builtins.
        enter_script(vm, *t, func, in.a, method);
        return Outcome::Continue;
      }
    }
    ArgBuf args;
    args.take(stack, in.a);
    ScriptValue self;
    if (method) self = pop(stack);
    if (script) {
      // A threaded call's value is Undefined. It is pushed before the check for room, so the
      // starter finds its operand on the stack whether or not the new thread is made.
      stack.push_back(ScriptValue());
      if (!thread_room(vm, func, t)) {
        if (vm.run_errors < kMaxRunErrors) return Outcome::Continue;
        // Past the run's error bound the starter goes on in the next run,
        // so that a loop of refused starts cannot hold this one.
        t->ready_serial = ++vm.ready_serial;
        vm.ready_queue.push_front(n);
        return Outcome::Yield;
      }
      // A thread started without an object inherits the self of the function that starts it. A
      // builtin called that way gets a null self instead.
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
      // Pushed to the front after the starter, so it stands before it. With ready_serial at 40,
      // the new thread gets 41 and the starter 42, and the queue begins with the new thread, in
      // line with the serials.
      vm.ready_queue.push_front(id);
      return Outcome::Yield;
    }
    std::size_t depth = t->frames.size();
    auto r = call_builtin(vm, host, n, name.view(), method ? &self : nullptr, args.span());
    if (!r) return fail(std::move(r).error());
    // The builtin may have ended this very thread. Its result is then dropped, and go_on isn't
    // left to count a step for a finished thread.
    if (t->state == ThreadState::Done) return Outcome::Yield;
    // A notify during the call may have unwound this frame; the caller then
    // already holds Undefined as the unwound call's value.
    if (t->frames.size() < depth) return Outcome::Continue;
    // `threaded` doesn't put a builtin on a thread of its own: the call has already run, and the
    // flag just replaces its result with Undefined.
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

  // Stores the top of the stack at a root plus a path of keys. A bare local has no path and takes
  // the code shared with the threaded loop.
  Outcome assign(const Instr& in) {
    if (in.a == static_cast<std::uint8_t>(AssignRoot::Local) && in.text.empty())
      return shared([&](Regs& r) { do_store_local(r, in); });
    auto& stack = t->stack;
    ScriptValue v = pop(stack);
    // The path text has one character for each key on the stack, so its length is the number of
    // keys to take. The value lies above the keys, and for a Stack root the target object lies
    // below them, hence the order of the pops.
    std::size_t nkeys = in.text.size();
    ArgBuf keys;
    keys.take(stack, nkeys);
    std::span<const ScriptValue> k = keys.span();
    switch (static_cast<AssignRoot>(in.a)) {
      case AssignRoot::Local: {
        if (t->frames.empty()) return fail("no frame");
        Frame& f = t->frames.back();
        std::size_t at = f.locals_base + in.slot;
        // The local is moved out, changed and put back, because value_path_set can reach the host,
        // and a reference into t->locals might not outlast a change to that array. Until it is put
        // back the slot holds a moved-from value.
        ScriptValue slot = std::move(t->locals[at]);
        auto r = value_path_set(vm, host, slot, k, std::move(v));
        // The frame may be gone by now. If `at` is 12 and an unwinding cut the locals to 10, there
        // is no slot to put the value back in, so it is dropped, though an error is still passed
        // on.
        if (t->frames.empty() || t->locals.size() <= at) return r ? Outcome::Continue : fail(std::move(r).error());
        // Put back before the error check, so a failed store doesn't lose the local's old
        // contents.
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
          // Releases the copy made above before the array is changed, so that it isn't one more
          // holder of the same value during the store.
          self = ScriptValue();
          const std::size_t depth = t->frames.size();
          ScriptValue arr = std::move(t->frames.back().self);
          auto r = value_path_set(vm, host, arr, k, std::move(v));
          // A notify from the host may have unwound this frame; its caller keeps its own self.
          if (t->frames.size() == depth) t->frames.back().self = std::move(arr);
          if (!r) return fail(std::move(r).error());
        } else if (!self.is_undefined()) {
          // Not reached for an undefined self: a store to a field of it does nothing and the
          // script goes on.
          return fail("self isn't an object");
        }
        return Outcome::Continue;
      }
      case AssignRoot::Level:
      case AssignRoot::Game:
      case AssignRoot::Anim: {
        if (k.empty()) return fail("assignment to an object itself");
        // The literals 2 and 3 have to agree with AssignRoot::Level and AssignRoot::Game; the
        // remaining root of this case is Anim.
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

  // Carries out one instruction whose pc has already been advanced, so a handler that does nothing
  // to the pc falls through to the next one, and a thread that yields resumes after the
  // instruction that stopped it.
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
        // The components were pushed x, y, z, so z comes off first. The three declarators run from
        // left to right, which makes this order dependable.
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
        // Reading a field may run host code that ends the thread or unwinds frames. The depth
        // taken here shows whether this frame survived; if it didn't, the result mustn't be
        // pushed, since the stack now serves the caller.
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
          // A key that can't index an array gives Undefined, just as index_value does for the same
          // case; the two have to stay alike.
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
      case Op::LocalBinary: {
        ScriptValue r = pop(stack);
        const Frame& f = t->frames.back();
        // The left operand comes from the local slot and just the right one from the stack. A slot
        // beyond the frame's count reads as Undefined, not as a local of some other frame.
        const ScriptValue l = in.slot < f.locals_count ? t->locals[f.locals_base + in.slot] : ScriptValue();
        auto res = binary_op(static_cast<BinOp>(in.a), l, r);
        if (!res) return fail(std::move(res).error());
        stack.push_back(std::move(*res));
        return Outcome::Continue;
      }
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
      // The short circuit of "and": a false left side leaves 0 as the result and skips the right
      // side. A true one leaves nothing, so the code that follows must push the result itself.
      // OrJump mirrors this with 1.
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
      // The conditional makes a separate copy of the top value before push_back runs, so growth of
      // the stack can't invalidate what is being pushed.
      case Op::Dup: stack.push_back(stack.empty() ? ScriptValue() : stack.back()); return Outcome::Continue;
      case Op::ReturnValue:
      case Op::Return: {
        // The value is popped before leave_frame runs, as an argument of it. When the last frame
        // goes, the value is dropped and the thread is over.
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
        // NaN and negative times wait the least time, as 0 does, and are
        // reported once for each place that waits them: neither is a time a
        // script means to wait (minus infinity among them).
        if (std::isnan(secs) || secs < 0) [[unlikely]]
          report_bad_wait(vm, *t, secs < 0);
        // Written as a negated comparison so that NaN, for which every comparison is false, also
        // ends up at kMinWait. A plain `secs < kMinWait` would let NaN through into wake_time.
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
        // Plain waittill keeps a count from the instruction for the values it is to receive;
        // waittillmatch receives none.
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
        // Fails just the store that raised the use. Going from 120 to 110 with a budget of 100
        // passes, so a script over its budget can still free memory by assigning.
        if (o == Outcome::Continue && value_memory_used() > before && value_memory_over())
          return fail(value_memory_error());
        return o;
      }
    }
    return Outcome::Continue;
  }
};

// Before the general switch runs `in`: a LocalBinary counts its load of the
// local first, as the LoadLocal it stands for would; false when that ends the
// slice.
[[gnu::always_inline]] inline bool count_before(Vm& vm, Interp& ip, const Instr& in, std::uint32_t& count) {
  if (in.op != Op::LocalBinary) [[likely]]
    return true;
  // Together with the step that go_on counts, a LocalBinary costs two. If this first step reaches
  // the budget, the instruction isn't run.
  if (++count >= kInstructionBudget) {
    report_error(vm, ip.n, kBudgetReport);
    return false;
  }
  return true;
}

// After the general switch ran an instruction: false when the slice is over.
[[gnu::always_inline]] inline bool go_on(Vm& vm, Interp& ip, Outcome o, std::uint32_t& count) {
  if (o == Outcome::Continue) [[likely]] {
    // An instruction may return Continue although something it called has finished the thread, as
    // a field store through the host can; the state is checked so that no further instruction
    // runs.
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

}  // namespace

void refresh_trace_switch(Vm& vm) {
  // Reads the environment again at each call, so the pattern changes just when this is called. A
  // value that isn't valid UTF-8 turns tracing off, as an unset one does.
  const char* raw = std::getenv("LSC_TRACE");
  if (raw && base::is_valid_utf8(raw))
    vm.trace_pattern = std::string(raw);
  else
    vm.trace_pattern.reset();
}

// Looks a builtin up in a fixed order: endon and notify, which need the VM's own thread data, then
// the common ones, then the host. The host therefore can't replace a name that an earlier step
// handles.
base::Result<ScriptValue> call_builtin(Vm& vm, ScriptHost& host, ThreadId n, std::string_view name,
                                                     const ScriptValue* self, std::span<const ScriptValue> args) {
  if (name == "endon") return endon_builtin(vm, n, self, args);
  if (name == "notify") return notify_builtin(vm, self, args);
  if (auto r = common_builtin(vm, name, args)) return std::move(*r);
  const std::int64_t before = value_memory_used();
  auto r = host.run_builtin(vm, name, self, args);
  // What the host made for the script counts against the budget too.
  if (r && *r && value_memory_used() > before && value_memory_over()) return base::fail(value_memory_error());
  // A name the host doesn't know isn't an error: it is tallied in unknown_builtins and the call
  // gives Undefined, so the script goes on. A builtin that is known but fails returns an error
  // with its name in front.
  if (!r) {
    auto it = vm.unknown_builtins.find(name);
    if (it == vm.unknown_builtins.end()) vm.unknown_builtins.emplace(std::string(name), 1);
    else ++it->second;
    return ScriptValue();
  }
  if (*r) return std::move(*r);
  return base::fail(std::string(name) + ": " + r->error().message());
}

// Runs the thread until it yields, fails, ends or uses up its budget, and returns the running
// count so that the caller can carry it on. `count` comes in with what the slice has already
// spent.
std::uint32_t run_general(Vm& vm, ScriptHost& host, ThreadId n, std::uint32_t count) {
  Interp ip{vm, host, n, vm.threads[n].get(), {}};
  Thread* t = ip.t;
  while (true) {
    if (t->frames.empty()) {
      t->state = ThreadState::Done;
      return count;
    }
    // Fetched anew on each round, since exec may push or pop frames and leave an older reference
    // dangling. `in` refers to the function's code, not to the frame, and so isn't affected by
    // that.
    Frame& f = t->frames.back();
    if (f.pc >= f.fn->code.size()) {
      t->state = ThreadState::Done;
      return count;
    }
    // The pc moves on before exec runs, because jumps overwrite it and a call or wait must come
    // back to the instruction after this one.
    const Instr& in = f.fn->code[f.pc++];
    if (!count_before(vm, ip, in, count) || !go_on(vm, ip, ip.exec(in), count)) return count;
  }
}

// Runs a single instruction for a caller that keeps its own loop. Unlike run_general it doesn't
// advance the pc, so the frame must already hold the pc of the next instruction. The caller gets
// back the new count and whether the slice may go on.
GeneralStep run_general_one(Vm& vm, ScriptHost& host, ThreadId n, const Instr& in, std::uint32_t count) {
  Interp ip{vm, host, n, vm.threads[n].get(), {}};
  const bool more = count_before(vm, ip, in, count) && go_on(vm, ip, ip.exec(in), count);
  return {more, count};
}

}  // namespace lsc::vm
