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
  X(WaitTillFrameEnd, slow) X(WaitTill, slow) X(WaitTillMatch, slow) X(Assign, fast)

#define LSC_OP_ENUM(name, path) name,
enum class Op : std::uint8_t { LSC_OPS(LSC_OP_ENUM) };
#undef LSC_OP_ENUM
#define LSC_OP_COUNT(name, path) +1
inline constexpr std::size_t kOpCount = 0 LSC_OPS(LSC_OP_COUNT);
#undef LSC_OP_COUNT
static_assert(static_cast<std::size_t>(Op::Assign) + 1 == kOpCount, "the last instruction closes the list");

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

// Runs of instructions the interpreter may execute in one step when their
// operands are numbers (see mark_fused_runs). The instructions themselves
// stay as they are and still run one by one whenever the shortcut does not apply.
enum class Fused : std::uint8_t {
  None,
  LocalLocalBinary,   // LoadLocal, LoadLocal, Binary
  LocalIntBinary,     // LoadLocal, PushInt, Binary
  IntBinary,          // PushInt, Binary (on the value below)
  LocalFloatBinary,   // LoadLocal, PushFloat, Binary
  FloatBinary,        // PushFloat, Binary (on the value below)
  LocalLocalIndex,    // LoadLocal (an array), LoadLocal (an Int key), Index
  LocalBinary,        // LoadLocal, Binary (on the value below)
  LocalStore,         // LoadLocal, Assign to a local
};
inline constexpr std::uint8_t kFusedBranch = 0x10;  // ... followed by JumpIfFalse
inline constexpr std::uint8_t kFusedStore = 0x20;   // ... followed by Assign to a local

struct Instr {
  Op op = Op::PushUndefined;
  // BinOp code, argument count, receive count or AssignRoot, by kind.
  std::uint8_t a = 0;
  std::uint8_t flags = 0;
  CalleeKind callee = CalleeKind::Unresolved;  // PushFunc, Call
  std::uint16_t slot = 0;                      // LoadLocal, Assign
  std::uint8_t fused = 0;                      // Fused kind, with kFusedBranch / kFusedStore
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
};

// Marks the runs that the interpreter can take in one step.
void mark_fused_runs(std::vector<Instr>& code);

// A listing of one instruction ("PushInt 5", "Call foo argc=1 method"), for tests and tools.
std::string instr_text(const Instr& in);

}  // namespace lsc::vm
