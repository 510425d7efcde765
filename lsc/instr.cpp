#include "lsc/instr.hpp"

#include <array>
#include <string_view>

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
// Binary runs: the forms and ends in the order of LSC_BINARY_RUNS.
enum class Form : std::uint16_t { S, SK, SF, SL, LL, LK, LF, LS };
enum class End : std::uint16_t { Push, Branch, Store };
constexpr std::uint16_t kRunOps = 16;  // BitOr .. Mod, in BinOp order
static_assert(static_cast<std::uint16_t>(Entry::S_Push_Mod) - static_cast<std::uint16_t>(Entry::S_Push_BitOr) + 1 ==
              kRunOps);
static_assert(static_cast<std::uint16_t>(Entry::LS_Store_Mod) + 1 == static_cast<std::uint16_t>(Entry::LocalLocalIndex));
static_assert(static_cast<std::uint16_t>(Entry::SK_Branch_Lt) ==
              static_cast<std::uint16_t>(Entry::S_Push_BitOr) + (1 * 3 + 1) * kRunOps + 5);

bool run_op(const Instr& in) {
  return in.op == Op::Binary && in.a >= static_cast<std::uint8_t>(BinOp::BitOr) &&
         in.a <= static_cast<std::uint8_t>(BinOp::Mod);
}
bool store_to_local(const Instr& in) {
  return in.op == Op::Assign && in.a == static_cast<std::uint8_t>(AssignRoot::Local) && in.text.empty();
}
bool literal(const Instr& in) { return in.op == Op::PushInt || in.op == Op::PushFloat; }

// The entry of a binary run whose Binary is `bin` and whose next instruction is `after`.
Entry binary_run(Form form, const Instr& bin, const Instr* after) {
  End end = End::Push;
  if (after && after->op == Op::JumpIfFalse) end = End::Branch;
  else if (after && store_to_local(*after)) end = End::Store;
  const auto base = static_cast<std::uint16_t>(Entry::S_Push_BitOr);
  const auto k = static_cast<std::uint16_t>(static_cast<std::uint16_t>(form) * 3 + static_cast<std::uint16_t>(end));
  return static_cast<Entry>(base + k * kRunOps + (bin.a - static_cast<std::uint8_t>(BinOp::BitOr)));
}
}  // namespace

void mark_fused_runs(std::vector<Instr>& code) {
  const std::size_t n = code.size();
  auto at = [&](std::size_t i) -> const Instr* { return i < n ? &code[i] : nullptr; };
  for (std::size_t i = 0; i < n; ++i) {
    Instr& in = code[i];
    in.xop = static_cast<Entry>(in.op);
    const Instr* b = at(i + 1);
    const Instr* c = at(i + 2);
    if (in.op == Op::Assign) {
      const std::string_view steps = in.text.view();
      const bool local = in.a == static_cast<std::uint8_t>(AssignRoot::Local);
      if (steps.empty() && local) in.xop = Entry::AssignLocal;
      else if (steps == std::string_view("\1", 1)) in.xop = Entry::AssignField;
      else if (steps == std::string_view("\0\1", 2) && local) in.xop = Entry::AssignIndexField;
      else if (steps == std::string_view("\0", 1) && local) in.xop = Entry::AssignIndex;
    } else if ((in.op == Op::PushSelf || in.op == Op::PushLevel) && b && b->op == Op::GetField) {
      in.xop = in.op == Op::PushSelf ? Entry::SelfField : Entry::LevelField;
    } else if (run_op(in)) {
      in.xop = binary_run(Form::S, in, b);
    } else if (in.op == Op::LocalBinary && in.a >= static_cast<std::uint8_t>(BinOp::BitOr) &&
               in.a <= static_cast<std::uint8_t>(BinOp::Mod)) {
      in.xop = binary_run(Form::LS, in, b);
    } else if (literal(in) && b && run_op(*b)) {
      in.xop = binary_run(in.op == Op::PushInt ? Form::SK : Form::SF, *b, c);
    } else if (in.op == Op::LoadLocal && b) {
      if (run_op(*b)) {
        in.xop = binary_run(Form::SL, *b, c);
      } else if (store_to_local(*b)) {
        in.xop = Entry::LocalStore;
      } else if (b->op == Op::ReturnValue) {
        in.xop = Entry::ReturnLocal;
      } else if (b->op == Op::GetField) {
        in.xop = Entry::LocalField;
      } else if (c && b->op == Op::LoadLocal && c->op == Op::Index) {
        const Instr* d = at(i + 3);
        in.xop = d && d->op == Op::GetField ? Entry::LocalIndexField : Entry::LocalLocalIndex;
      } else if (c && run_op(*c) && b->op == Op::LoadLocal) {
        in.xop = binary_run(Form::LL, *c, at(i + 3));
      } else if (c && run_op(*c) && literal(*b)) {
        const Instr* d = at(i + 3);
        const Instr* e = at(i + 4);
        const bool step = b->op == Op::PushInt && d && store_to_local(*d) && e && e->op == Op::Jump &&
                          (c->a == static_cast<std::uint8_t>(BinOp::Add) || c->a == static_cast<std::uint8_t>(BinOp::Sub));
        if (step)
          in.xop = c->a == static_cast<std::uint8_t>(BinOp::Add) ? Entry::StepAdd : Entry::StepSub;
        else
          in.xop = binary_run(b->op == Op::PushInt ? Form::LK : Form::LF, *c, d);
      }
    }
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
    case Op::LocalBinary: s += " " + std::to_string(in.slot) + " " + std::to_string(in.a); break;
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
