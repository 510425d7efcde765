#include "lsc/instr.hpp"

#include <array>

namespace lsc::vm {
namespace {
#define LSC_OP_NAME(name, path) #name,
constexpr const char* kNames[] = {LSC_OPS(LSC_OP_NAME)};
#undef LSC_OP_NAME
static_assert(std::size(kNames) == kOpCount);
constexpr std::array<const char*, 6> kRoots = {"Local", "Self", "Level", "Game", "Anim", "Stack"};

std::string callee_text(const Instr& in) {
  switch (in.callee) {
    case CalleeKind::Func: return "Func(" + std::to_string(in.n.u) + ")";
    case CalleeKind::Builtin: return "Builtin(" + std::string(in.text.view()) + ")";
    case CalleeKind::Unresolved:
      return "Unresolved(" + ((in.flags & kHasPathFlag) ? std::string(in.path.view()) + "::" : std::string()) +
             std::string(in.text.view()) + ")";
  }
  return {};
}
std::string call_flags(const Instr& in) {
  std::string s = " argc=" + std::to_string(in.a);
  if (in.flags & kMethodFlag) s += " method";
  if (in.flags & kThreadFlag) s += " thread";
  return s;
}
}  // namespace

namespace {
bool int_fast_op(std::uint8_t a) {
  switch (static_cast<BinOp>(a)) {
    case BinOp::Add: case BinOp::Sub: case BinOp::Mul: case BinOp::Div: case BinOp::Mod: case BinOp::BitAnd:
    case BinOp::BitOr: case BinOp::BitXor: case BinOp::Shl: case BinOp::Shr: case BinOp::Lt:
    case BinOp::Gt: case BinOp::Le: case BinOp::Ge: case BinOp::Eq: case BinOp::Ne: return true;
    default: return false;
  }
}
}  // namespace

void mark_fused_runs(std::vector<Instr>& code) {
  for (std::size_t i = 0; i + 1 < code.size(); ++i) {
    if (i + 2 >= code.size()) {
      code[i].fused = 0;
      if (code[i + 1].op == Op::Binary && int_fast_op(code[i + 1].a)) {
        if (code[i].op == Op::PushInt) code[i].fused = static_cast<std::uint8_t>(Fused::IntBinary);
        if (code[i].op == Op::PushFloat) code[i].fused = static_cast<std::uint8_t>(Fused::FloatBinary);
      }
      continue;
    }
    Instr& first = code[i];
    first.fused = 0;
    if ((first.op == Op::PushInt || first.op == Op::PushFloat) && code[i + 1].op == Op::Binary &&
        int_fast_op(code[i + 1].a)) {
      first.fused = static_cast<std::uint8_t>(first.op == Op::PushInt ? Fused::IntBinary : Fused::FloatBinary);
      continue;
    }
    if (first.op == Op::LoadLocal && code[i + 1].op == Op::Binary && int_fast_op(code[i + 1].a)) {
      first.fused = static_cast<std::uint8_t>(Fused::LocalBinary);
      continue;
    }
    if (first.op == Op::LoadLocal && code[i + 1].op == Op::Assign &&
        code[i + 1].a == static_cast<std::uint8_t>(AssignRoot::Local) && code[i + 1].text.empty()) {
      first.fused = static_cast<std::uint8_t>(Fused::LocalStore);
      continue;
    }
    if (first.op == Op::LoadLocal && code[i + 1].op == Op::LoadLocal && code[i + 2].op == Op::Index) {
      first.fused = static_cast<std::uint8_t>(Fused::LocalLocalIndex);
      continue;
    }
    if (first.op != Op::LoadLocal || code[i + 2].op != Op::Binary || !int_fast_op(code[i + 2].a)) continue;
    const Instr& second = code[i + 1];
    std::uint8_t kind;
    if (second.op == Op::LoadLocal) kind = static_cast<std::uint8_t>(Fused::LocalLocalBinary);
    else if (second.op == Op::PushInt) kind = static_cast<std::uint8_t>(Fused::LocalIntBinary);
    else if (second.op == Op::PushFloat) kind = static_cast<std::uint8_t>(Fused::LocalFloatBinary);
    else continue;
    if (i + 3 < code.size()) {
      const Instr& tail = code[i + 3];
      if (tail.op == Op::JumpIfFalse) kind |= kFusedBranch;
      else if (tail.op == Op::Assign && tail.a == static_cast<std::uint8_t>(AssignRoot::Local) && tail.text.empty())
        kind |= kFusedStore;
    }
    first.fused = kind;
  }
}

const char* op_name(Op op) {
  const auto i = static_cast<std::size_t>(op);
  return i < kOpCount ? kNames[i] : "?";
}

std::string instr_text(const Instr& in) {
  std::string s = op_name(in.op);
  switch (in.op) {
    case Op::PushInt: s += " " + std::to_string(in.n.i); break;
    case Op::PushFloat: s += " " + float_text(in.n.f); break;
    case Op::PushStr:
    case Op::PushIStr:
    case Op::PushAnim: s += " " + debug_quote(in.text.view()); break;
    case Op::GetField: s += " " + std::string(in.text.view()); break;
    case Op::LoadLocal: s += " " + std::to_string(in.slot); break;
    case Op::PushFunc: s += " " + callee_text(in); break;
    case Op::Binary:
    case Op::WaitTill: s += " " + std::to_string(in.a); break;
    case Op::Jump:
    case Op::JumpIfFalse:
    case Op::AndJump:
    case Op::OrJump: s += " " + std::to_string(in.n.u); break;
    case Op::Call: s += " " + callee_text(in) + call_flags(in); break;
    case Op::CallValue: s += call_flags(in); break;
    case Op::Assign: {
      s += " ";
      s += kRoots[in.a < kRoots.size() ? in.a : 5];
      if (in.a == 0) s += " " + std::to_string(in.slot);
      s += " [";
      for (std::size_t i = 0; i < in.text.size(); ++i) {
        if (i) s += ",";
        s += in.text.view()[i] ? "1" : "0";
      }
      s += "]";
      break;
    }
    default: break;
  }
  return s;
}

}  // namespace lsc::vm
