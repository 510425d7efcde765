#pragma once
// The flat instruction list that compiled script functions are made of.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lsc/value.hpp"

namespace lsc::vm {

// Every instruction, in code order, with whether the interpreter's threaded
// loop has its own entry for it (`fast`) or hands it to the general switch
// (`slow`). The enum, the name table and the loop's dispatch table are all
// made from this one list.
#define LSC_OPS(X)                                                                                        \
  X(PushUndefined, fast) X(PushInt, fast) X(PushFloat, fast) X(PushStr, fast) X(PushIStr, slow)            \
  X(PushAnim, slow) X(PushAnimTree, slow) X(NewArray, slow) X(MakeVector, fast) X(PushSelf, fast)          \
  X(PushLevel, fast) X(PushGame, slow) X(PushAnimObject, slow) X(LoadLocal, fast) X(GetField, fast)        \
  X(Index, fast) X(PushFunc, slow) X(Binary, fast) X(Not, fast) X(BitNot, slow) X(Negate, fast)            \
  X(Jump, fast) X(JumpIfFalse, fast) X(AndJump, slow) X(OrJump, slow) X(ToBool, slow) X(Call, fast)        \
  X(CallValue, slow) X(Pop, fast) X(Dup, slow) X(ReturnValue, fast) X(Return, fast) X(Wait, slow)          \
  X(WaitTillFrameEnd, slow) X(WaitTill, slow) X(WaitTillMatch, slow) X(Assign, fast)        \
  X(LocalBinary, slow)

#define LSC_OP_ENUM(name, path) name,
enum class Op : std::uint8_t { LSC_OPS(LSC_OP_ENUM) };
#undef LSC_OP_ENUM
#define LSC_OP_COUNT(name, path) +1
inline constexpr std::size_t kOpCount = 0 LSC_OPS(LSC_OP_COUNT);
#undef LSC_OP_COUNT
static_assert(static_cast<std::size_t>(Op::LocalBinary) + 1 == kOpCount, "the last instruction closes the list");

// LocalBinary stands for a LoadLocal of `slot` before the right operand and the
// Binary after it (the right operand cannot change a local): it counts as those
// two instructions against the budget, and its place in the code is the
// Binary's.
inline constexpr std::uint32_t op_weight(Op op) { return op == Op::LocalBinary ? 2 : 1; }

// The instruction's name ("PushInt").
const char* op_name(Op op);

enum class BinOp : std::uint8_t {
  Or, And, BitOr, BitXor, BitAnd, Eq, Ne, Lt, Gt, Le, Ge, Shl, Shr, Add, Sub, Mul, Div, Mod
};

enum class CalleeKind : std::uint8_t { Unresolved, Func, Builtin };

enum class AssignRoot : std::uint16_t { Local, Self, Level, Game, Anim, Stack };

inline constexpr std::uint8_t kMethodFlag = 1;
inline constexpr std::uint8_t kThreadFlag = 2;
inline constexpr std::uint8_t kHasPathFlag = 4;  // Unresolved callee written with a path

// Runs of instructions that the interpreter's threaded loop may take in one
// step when their operands are numbers or vectors (see mark_fused_runs). The
// instructions themselves stay as they are: each one's `xop` names the loop's
// entry for a run starting there, and the run falls back to the instruction
// alone whenever its shortcut does not apply.
//
// A binary run is specialised by its operator, by where its operands come
// from and by what follows:
//   S   Binary                          the two values on top of the stack
//   SK  PushInt, Binary                 the top and the Int literal
//   SF  PushFloat, Binary               the top and the Float literal
//   SL  LoadLocal, Binary               the top and the local
//   LL  LoadLocal, LoadLocal, Binary    two locals
//   LK  LoadLocal, PushInt, Binary      a local and the Int literal
//   LF  LoadLocal, PushFloat, Binary    a local and the Float literal
//   LS  LocalBinary                     the local and the top
// then Push (the result on the stack), Branch (a JumpIfFalse on the result),
// Store (an Assign of the result to a local without keys) or, for the forms
// whose left operand is a local, Update (that Assign to the left operand's
// own local: `x = x + e`, `x += e`). An Update writes over a value the run
// has just found to be a number or a vector, so it has nothing to release.
#define LSC_RUN_BINOPS(X, F, E)                                                                          \
  X(F, E, BitOr) X(F, E, BitXor) X(F, E, BitAnd) X(F, E, Eq) X(F, E, Ne) X(F, E, Lt) X(F, E, Gt)          \
  X(F, E, Le) X(F, E, Ge) X(F, E, Shl) X(F, E, Shr) X(F, E, Add) X(F, E, Sub) X(F, E, Mul) X(F, E, Div)   \
  X(F, E, Mod)
#define LSC_RUN_ENDS(X, F) LSC_RUN_BINOPS(X, F, Push) LSC_RUN_BINOPS(X, F, Branch) LSC_RUN_BINOPS(X, F, Store)
#define LSC_LOCAL_RUN_ENDS(X, F) LSC_RUN_ENDS(X, F) LSC_RUN_BINOPS(X, F, Update)
#define LSC_BINARY_RUNS(X)                                                                                    \
  LSC_RUN_ENDS(X, S) LSC_RUN_ENDS(X, SK) LSC_RUN_ENDS(X, SF) LSC_RUN_ENDS(X, SL) LSC_LOCAL_RUN_ENDS(X, LL)       \
  LSC_LOCAL_RUN_ENDS(X, LK) LSC_LOCAL_RUN_ENDS(X, LF) LSC_LOCAL_RUN_ENDS(X, LS)
// The other runs:
//   LocalLocalIndex   LoadLocal (an array), LoadLocal (an Int key), Index
//   LocalStore        LoadLocal, Assign to a local without keys
//   LocalIndexField   LoadLocal (an array), LoadLocal (an Int key), Index, GetField
//   LocalField        LoadLocal, GetField
//   SelfField         PushSelf, GetField
//   LevelField        PushLevel, GetField
//   StepAdd, StepSub  LoadLocal, PushInt, Binary Add or Sub, Assign to a local, Jump
//   StepAddLtK, StepAddLtL  a StepAdd whose Jump goes back to a loop's test
//                     `local < Int literal` (LK_Branch_Lt) or `local < local`
//                     (LL_Branch_Lt): the step, the jump and the test in one
//   ReturnLocal       LoadLocal, ReturnValue
// and the Assign instructions by the shape of their path:
//   AssignLocal       a local without keys
//   AssignField       one field step from any root
//   AssignIndexField  a local's element by an index, then one field step
//   AssignIndex       a local's element by an index
// and the Call instructions that linking bound to a script function, without
// `thread` (vm_link sets these):
//   CallFunc          a plain call: the callee's self is the caller's
//   CallMethod        a method call: the receiver below the arguments is the callee's self
#define LSC_OTHER_RUNS(X)                                                                              \
  X(LocalLocalIndex) X(LocalIndexField) X(LocalStore) X(LocalField) X(SelfField) X(LevelField) X(StepAdd) X(StepSub) X(StepAddLtK) X(StepAddLtL) X(ReturnLocal) \
  X(AssignLocal) X(AssignField) X(AssignIndexField) X(AssignIndex) X(CallFunc) X(CallMethod)

// The threaded loop's entries: one per instruction kind, then the runs.
enum class Entry : std::uint16_t {
#define LSC_ENTRY_OP(name, path) name,
#define LSC_ENTRY_BINARY(f, e, op) f##_##e##_##op,
#define LSC_ENTRY_OTHER(name) name,
  LSC_OPS(LSC_ENTRY_OP) LSC_BINARY_RUNS(LSC_ENTRY_BINARY) LSC_OTHER_RUNS(LSC_ENTRY_OTHER)
#undef LSC_ENTRY_OP
#undef LSC_ENTRY_BINARY
#undef LSC_ENTRY_OTHER
  Count
};
static_assert(static_cast<std::size_t>(Entry::LocalBinary) + 1 == kOpCount, "the instructions' entries come first");

struct Instr {
  Op op = Op::PushUndefined;
  // BinOp code (Binary, LocalBinary), argument count, receive count or AssignRoot, by kind.
  std::uint8_t a = 0;
  std::uint8_t flags = 0;
  CalleeKind callee = CalleeKind::Unresolved;  // PushFunc, Call
  std::uint16_t slot = 0;                      // LoadLocal, LocalBinary, Assign
  Entry xop = Entry::PushUndefined;            // the threaded loop's entry (see mark_fused_runs)
  union {
    std::int32_t i;
    float f;
    // Jump target, FuncId of a bound callee, the language builtin's number + 1
    // of a Builtin callee (0: another name), FieldId of GetField or of an
    // Assign whose last step is a field.
    std::uint32_t u;
  } n{0};
  std::uint32_t line = 0;  // Call, CallValue: source line of the call
  // Literal text, field name, animation name, callee name, or for Assign the
  // step-kind bytes (1 field step, 0 index step).
  Text text;
  Text path;  // Unresolved callee's script path when written; an Assign's last step when a field
};

struct CompiledFunction {
  std::vector<Instr> code;
  std::vector<std::uint32_t> lines;
  Text name;  // "PATH::NAME"
  std::uint32_t param_count = 0;
  std::uint32_t local_count = 0;
  // Set when the machine loads the function: the frame's number of locals
  // (parameters included) and the instruction count below which the
  // threaded loop may enter the code without checking the budget again
  // before its next backward jump (0: always run it one by one).
  std::uint32_t frame_locals = 0;
  std::uint32_t run_limit = 0;
};

// Sets every instruction's `xop`: its own kind's entry, or the entry of the
// run that starts there.
void mark_fused_runs(std::vector<Instr>& code);

// A listing of one instruction ("PushInt 5", "Call foo argc=1 method"), for tests and tools.
std::string instr_text(const Instr& in);

}  // namespace lsc::vm
