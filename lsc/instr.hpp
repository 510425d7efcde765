#pragma once
// The flat instruction list that compiled script functions are made of.
#include <cstdint>
#include <string>
#include <vector>

#include "lsc/value.hpp"

namespace lsc::vm {

enum class Op : std::uint8_t {
  PushUndefined, PushInt, PushFloat, PushStr, PushIStr, PushAnim, PushAnimTree, NewArray, MakeVector,
  PushSelf, PushLevel, PushGame, PushAnimObject, LoadLocal, GetField, Index, PushFunc, Binary, Not,
  BitNot, Negate, Jump, JumpIfFalse, AndJump, OrJump, ToBool, Call, CallValue, Pop, Dup, ReturnValue,
  Return, Wait, WaitTillFrameEnd, WaitTill, WaitTillMatch, Assign
};

enum class BinOp : std::uint8_t {
  Or, And, BitOr, BitXor, BitAnd, Eq, Ne, Lt, Gt, Le, Ge, Shl, Shr, Add, Sub, Mul, Div, Mod
};

enum class CalleeKind : std::uint8_t { Unresolved, Func, Builtin };

enum class AssignRoot : std::uint16_t { Local, Self, Level, Game, Anim, Stack };

inline constexpr std::uint8_t kMethodFlag = 1;
inline constexpr std::uint8_t kThreadFlag = 2;
inline constexpr std::uint8_t kHasPathFlag = 4;  // Unresolved callee written with a path

// Runs of instructions the interpreter may execute in one step when their
// operands are integers (see mark_fused_runs). The instructions themselves
// stay as they are and still run one by one whenever the shortcut does not apply.
enum class Fused : std::uint8_t {
  None,
  LocalLocalBinary,   // LoadLocal, LoadLocal, Binary
  LocalIntBinary,     // LoadLocal, PushInt, Binary
  IntBinary,          // PushInt, Binary (on the value below)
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
    std::uint32_t u;  // jump target, FuncId of a bound callee
  } n{0};
  std::uint32_t line = 0;  // Call, CallValue: source line of the call
  // Literal text, field name, animation name, callee name, or for Assign the
  // step-kind bytes (1 field step, 0 index step).
  Text text;
  Text path;  // Unresolved callee's script path when written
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
