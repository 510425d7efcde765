// The interpreter's threaded loop: one thread's instructions with shortcuts
// for the common cases; the rest goes through the general switch
// (interp_general.cpp).
#include "lsc/interp_last.hpp"  // first: its register is this file's alone

#include <cstring>

#include "lsc/interp_arith.hpp"
#include "lsc/interp_shared.hpp"

namespace lsc::vm {
namespace {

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

// Fewer than N values on the operand stack (a run's operands taken from it);
// no test at all for a run that takes none.
template <std::size_t N>
[[gnu::always_inline]] inline bool short_of(const Regs& r) {
  if constexpr (N == 0)
    return false;
  else
    return reinterpret_cast<std::uintptr_t>(r.sp) < reinterpret_cast<std::uintptr_t>(r.base) + N * sizeof(ScriptValue);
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
  if (!vm.fast_paths) return run_general(vm, host, n, 0);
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
      return run_general(vm, host, n, count);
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
      // The entity and field of an entity field read (see entity_field_read).
      ObjId entity_obj;
      FieldId entity_field;
      // The float result of the last arithmetic run (see eval_op).
      LastFloat last;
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
#define LSC_RUN_EVAL_S(OP, SINK) eval_op<BinOp::OP>(r.sp[-2], r.sp[-1], SINK, last)
#define LSC_RUN_EVAL_SK(OP, SINK) eval_op<BinOp::OP, kLastKeep>(r.sp[-1], IntLiteral{in->n.i}, SINK, last)
#define LSC_RUN_EVAL_SF(OP, SINK) eval_op<BinOp::OP, kLastKeep>(r.sp[-1], FloatLiteral{in->n.f}, SINK, last)
#define LSC_RUN_EVAL_SL(OP, SINK) eval_op<BinOp::OP, kLastKeep>(r.sp[-1], r.locals[in->slot], SINK, last)
#define LSC_RUN_EVAL_LL(OP, SINK) eval_op<BinOp::OP, kLastKeep>(r.locals[in->slot], r.locals[r.ip[0].slot], SINK, last)
#define LSC_RUN_EVAL_LK(OP, SINK) eval_op<BinOp::OP, kLastKeep>(r.locals[in->slot], IntLiteral{r.ip[0].n.i}, SINK, last)
#define LSC_RUN_EVAL_LF(OP, SINK) eval_op<BinOp::OP, kLastLeft>(r.locals[in->slot], FloatLiteral{r.ip[0].n.f}, SINK, last)
#define LSC_RUN_EVAL_LS(OP, SINK) eval_op<BinOp::OP, kLastRight>(r.locals[in->slot], r.sp[-1], SINK, last)
#define LSC_RUN_LEN_S 1
#define LSC_RUN_LEN_SK 2
#define LSC_RUN_LEN_SF 2
#define LSC_RUN_LEN_SL 2
#define LSC_RUN_LEN_LL 3
#define LSC_RUN_LEN_LK 3
#define LSC_RUN_LEN_LF 3
#define LSC_RUN_LEN_LS 1
#define LSC_RUN_POP_S 2
#define LSC_RUN_POP_SK 1
#define LSC_RUN_POP_SF 1
#define LSC_RUN_POP_SL 1
#define LSC_RUN_POP_LL 0
#define LSC_RUN_POP_LK 0
#define LSC_RUN_POP_LF 0
#define LSC_RUN_POP_LS 1
#define LSC_RUN_ALONE_S slow
#define LSC_RUN_ALONE_SK op_PushInt
#define LSC_RUN_ALONE_SF op_PushFloat
#define LSC_RUN_ALONE_SL plain_load
#define LSC_RUN_ALONE_LL plain_load
#define LSC_RUN_ALONE_LK plain_load
#define LSC_RUN_ALONE_LF plain_load
#define LSC_RUN_ALONE_LS slow
// What a run counts beyond its instructions (LocalBinary counts as two, see op_weight).
#define LSC_RUN_EXTRA_S 0
#define LSC_RUN_EXTRA_SK 0
#define LSC_RUN_EXTRA_SF 0
#define LSC_RUN_EXTRA_SL 0
#define LSC_RUN_EXTRA_LL 0
#define LSC_RUN_EXTRA_LK 0
#define LSC_RUN_EXTRA_LF 0
#define LSC_RUN_EXTRA_LS 1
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
  count += LSC_RUN_LEN_##F - 1 + LSC_RUN_EXTRA_##F;
#define LSC_RUN_END_Branch(F, OP)                                                             \
  {                                                                                           \
    TruthSink sink;                                                                           \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;                                  \
    r.sp -= LSC_RUN_POP_##F;                                                                  \
    r.ip = sink.truth ? r.ip + LSC_RUN_LEN_##F : code + r.ip[LSC_RUN_LEN_##F - 1].n.u;         \
    count += LSC_RUN_LEN_##F + LSC_RUN_EXTRA_##F;                                              \
  }
#define LSC_RUN_END_Store(F, OP)                                           \
  {                                                                        \
    StoreSink sink{r.locals[r.ip[LSC_RUN_LEN_##F - 1].slot]};       \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;               \
    r.sp -= LSC_RUN_POP_##F;                                               \
    r.ip += LSC_RUN_LEN_##F;                                               \
    count += LSC_RUN_LEN_##F + LSC_RUN_EXTRA_##F;                          \
  }
// The result written over the left operand's local, whose value the run
// found to be a number or a vector: nothing to release.
#define LSC_RUN_END_Update(F, OP)                                          \
  {                                                                        \
    PutSink sink{r.locals[in->slot]};                                      \
    if (!LSC_RUN_EVAL_##F(OP, sink)) goto LSC_RUN_ALONE_##F;               \
    r.sp -= LSC_RUN_POP_##F;                                               \
    r.ip += LSC_RUN_LEN_##F;                                               \
    count += LSC_RUN_LEN_##F + LSC_RUN_EXTRA_##F;                          \
  }
#define LSC_RUN_BODY(F, E, OP)                                          \
  run_##F##_##E##_##OP : {                                              \
    if (short_of<LSC_RUN_POP_##F>(r)) goto LSC_RUN_ALONE_##F;           \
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
        // from a local, self or level, without pushing the object. (No value
        // is made for the level: a goto out of its scope would skip its
        // destructor, which clang refuses.)
#define LSC_OBJECT_FIELD_READ(ID, ENTITY)                                              \
  {                                                                                    \
    const ObjId id = ID;                                                               \
    if (id >= vm.objects.size()) goto ENTITY;                                          \
    const ScriptObject& o = vm.objects[id];                                            \
    if (o.kind == ObjKind::Entity) goto ENTITY;                                        \
    const ScriptValue* got = o.fields.find(r.ip[0].n.u);                               \
    room(r, stack);                                                                    \
    if (got)                                                                           \
      new (r.sp++) ScriptValue(*got);                                                  \
    else                                                                               \
      new (r.sp++) ScriptValue();                                                      \
    ++r.ip;                                                                            \
    ++count;                                                                           \
  }                                                                                    \
  LSC_NEXT();
#define LSC_FIELD_RUN(NAME, OBJ, ALONE, ENTITY)                                        \
  run_##NAME : {                                                                       \
    const ScriptValue& holder = OBJ;                                                   \
    if (holder.is(ValueTag::Array) && r.ip[0].n.u == vm.size_field) {                  \
      room(r, stack);                                                                  \
      new (r.sp++) ScriptValue(ScriptValue::of_int(static_cast<std::int32_t>(holder.array().entries.size()))); \
      ++r.ip;                                                                          \
      ++count;                                                                         \
      LSC_NEXT();                                                                      \
    }                                                                                  \
    if (!holder.is(ValueTag::Object)) goto ALONE;                                      \
    LSC_OBJECT_FIELD_READ(holder.obj(), ENTITY)                                        \
  }
        LSC_FIELD_RUN(LocalField, r.locals[in->slot], plain_load, plain_load)
        LSC_FIELD_RUN(SelfField, f->self, op_PushSelf, self_entity_field)
        self_entity_field:
          // self.field on an entity: both instructions in one step, the
          // PushSelf counted here and the GetField by the read.
          if (f->self.obj() >= vm.objects.size()) goto op_PushSelf;
          entity_obj = f->self.obj();
          entity_field = r.ip[0].n.u;
          ++r.ip;
          ++count;
          goto entity_field_read;
        run_LevelField:
          LSC_OBJECT_FIELD_READ(vm.level_obj, op_PushLevel)
#undef LSC_FIELD_RUN
#undef LSC_OBJECT_FIELD_READ
        // A loop's step and its jump back: local = local +/- Int literal, Jump.
#define LSC_STEP_RUN(OP)                                                                        \
  run_Step##OP : {                                                                              \
    StoreSink sink{r.locals[r.ip[2].slot]};                                              \
    if (!eval_op<BinOp::OP>(r.locals[in->slot], IntLiteral{r.ip[0].n.i}, sink, last))     \
      goto plain_load;                                                                          \
    r.ip = code + r.ip[3].n.u;                                                                  \
    count += 5;                                                                                 \
  }                                                                                             \
  LSC_CHECK_DISPATCH();
        LSC_STEP_RUN(Add)
        LSC_STEP_RUN(Sub)
#undef LSC_STEP_RUN
        // A StepAdd and the loop's test it jumps back to (LoadLocal, then
        // PushInt or LoadLocal, Binary Lt, JumpIfFalse), each counted as
        // itself; the test goes through its own entry when its shortcut does
        // not apply, and the budget's check comes at the jump as it would.
#define LSC_STEP_LOOP_RUN(NAME, RIGHT)                                                      \
  run_##NAME : {                                                                            \
    {                                                                                       \
      StoreSink sink{r.locals[r.ip[2].slot]};                                               \
      if (!eval_op<BinOp::Add>(r.locals[in->slot], IntLiteral{r.ip[0].n.i}, sink, last))          \
        goto plain_load;                                                                    \
    }                                                                                       \
    r.ip = code + r.ip[3].n.u;                                                              \
    count += 5;                                                                             \
    if (count >= limit) [[unlikely]]                                                        \
      goto careful;                                                                         \
    const Instr* head = r.ip;                                                               \
    TruthSink sink;                                                                         \
    if (!eval_op<BinOp::Lt>(r.locals[head->slot], RIGHT, sink, last)) LSC_DISPATCH();             \
    r.ip = sink.truth ? head + 4 : code + head[3].n.u;                                      \
    count += 4;                                                                             \
  }                                                                                         \
  LSC_DISPATCH();
        LSC_STEP_LOOP_RUN(StepAddLtK, IntLiteral{head[1].n.i})
        LSC_STEP_LOOP_RUN(StepAddLtL, r.locals[head[1].slot])
#undef LSC_STEP_LOOP_RUN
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
              --r.sp;  // an Object needs no destructor
              entity_obj = id;
              entity_field = in->n.u;
              goto entity_field_read;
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
        entity_field_read: {
          // Field `entity_field` of entity object `entity_obj`, the object
          // off the stack and the place past the GetField (not yet counted):
          // the host's value, or else the object's own, as value_field_get_id
          // gives it. What the host runs may change this thread, so the loop
          // takes it afresh.
          f->pc = r.pc();
          LSC_SYNC();
          {
            const std::size_t depth = t->frames.size();
            std::optional<ScriptValue> got =
                host.get_field(vm, vm.objects[entity_obj].entity, vm_field_name(vm, entity_field));
            if (t->state == ThreadState::Done) return count;
            // An unwound frame's caller already holds Undefined.
            if (t->frames.size() >= depth) {
              if (got) {
                t->stack.push_back(std::move(*got));
              } else {
                const ScriptValue* own =
                    entity_obj < vm.objects.size() ? vm.objects[entity_obj].fields.find(entity_field) : nullptr;
                t->stack.push_back(own ? *own : ScriptValue());
              }
            }
          }
          if (++count >= kInstructionBudget) [[unlikely]] {
            report_error(vm, n, kBudgetReport);
            return count;
          }
          goto reload;
        }
        run_AssignField: {
          // One field step into an object: value on top, the field's name below it.
          // (A field named in the code adds no more than its one slot.)
          if (r.sp - r.base < 2) goto slow;
          // The object: a value's (a local, self or one on the stack) or the
          // level's, game's or anim's, taken by number without a value.
          const ScriptValue* root = nullptr;
          ObjId id = 0;
          switch (static_cast<AssignRoot>(in->a)) {
            case AssignRoot::Local: root = &r.locals[in->slot]; break;
            case AssignRoot::Self: root = &f->self; break;
            case AssignRoot::Level: id = vm.level_obj; break;
            case AssignRoot::Game: id = vm.game_obj; break;
            case AssignRoot::Anim: id = vm.anim_obj; break;
            case AssignRoot::Stack:
              if (r.sp - r.base < 3) goto slow;
              root = &r.sp[-3];
              break;
          }
          if (root) {
            if (!root->is(ValueTag::Object)) goto slow;
            id = root->obj();
          }
          if (id >= vm.objects.size()) goto slow;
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
              // object_field_set's rules, without its call: the object's own
              // table when the host does not take it (and the host did not
              // remove the object meanwhile).
              if (!host.set_field(vm, o.entity, vm_field_name(vm, in->n.u), v) && id < vm.objects.size()) {
                ScriptObject& own = vm.objects[id];
                if (own.kind != ObjKind::Removed) store_field(own, in->n.u, v);
              }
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
          (--r.sp)->end_here();  // the field's name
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
          Array& arr = const_cast<Array&>(slot.array());  // not shared (checked above)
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
          Array& arr = const_cast<Array&>(slot.array());  // not shared (checked above)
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
            return run_general(vm, host, n, count);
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
      return run_general(vm, host, n, count);                                                               \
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
      return run_general(vm, host, n, count);                                                              \
    }                                                                                                 \
  }                                                                                                   \
  LSC_DISPATCH();
        run_ReturnLocal:
          // The local pushed and counted, then the ReturnValue after it.
          do_load_local(r, stack, *in);
          ++r.ip;
          ++count;
          goto op_ReturnValue;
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
      return run_general(vm, host, n, count);
    slow:
      f->pc = r.pc();
      LSC_SYNC();
    }
#undef LSC_NEXT
#undef LSC_DISPATCH
#undef LSC_SYNC
#undef LSC_ENTER
    {
      const GeneralStep step = run_general_one(vm, host, n, *in, count);
      count = step.count;
      if (!step.go_on) return count;
    }
  reload:;
  }
}

}  // namespace lsc::vm

