/*
 * Chooses the entry at which the interpreter's threaded loop starts on each instruction, and
 * prints instructions as text. The marking pass looks up to four instructions ahead, recognises a
 * run by its shape and, for runs built around a binary operator, takes the entry from a table
 * indexed by form, end and operator. Only `xop` is written, so the code keeps its length and its
 * jump targets. The name and run tables expand the same macro lists as the enums, which keeps
 * their orders in step.
 */
#include "lsc/instr.hpp"

#include <array>
#include <string_view>

namespace lsc::vm {
namespace {
#define LSC_OP_NAME(name, path) #name,
constexpr const char* kNames[] = {LSC_OPS(LSC_OP_NAME)};
#undef LSC_OP_NAME
static_assert(std::size(kNames) == kOpCount);
// In AssignRoot order, because instr_text indexes it with the instruction's `a`.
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
enum class End : std::uint16_t { Push, Branch, Store, Update };
// BinOp has 18 codes; Or (0) and And (1) have no runs, so codes 2 to 17 map to columns 0 to 15.
// Lt, code 7, lands in column 5.
constexpr std::uint16_t kRunOps = 16;  // BitOr .. Mod, in BinOp order
constexpr std::size_t kForms = 8, kEnds = 4;

// The entry of each form, end and operator (Entry::Count where the form has no such end).
struct RunTable {
  Entry at[kForms][kEnds][kRunOps];
  // The cells are filled with Count first because a zeroed cell would read as PushUndefined, a
  // real entry. The S, SK, SF and SL rows keep Count under Update, as the list has no such runs.
  constexpr RunTable() : at{} {
    for (auto& f : at)
      for (auto& e : f)
        for (Entry& x : e) x = Entry::Count;
#define LSC_RUN_TABLE(f, e, op)                                                                     \
  at[static_cast<std::size_t>(Form::f)][static_cast<std::size_t>(End::e)]                           \
    [static_cast<std::size_t>(BinOp::op) - static_cast<std::size_t>(BinOp::BitOr)] = Entry::f##_##e##_##op;
    LSC_BINARY_RUNS(LSC_RUN_TABLE)
#undef LSC_RUN_TABLE
  }
};
constexpr RunTable kRuns;
// Checks the table's last corner, which would no longer match if the forms, ends or operators here
// fell out of step with the list.
static_assert(kRuns.at[static_cast<std::size_t>(Form::LS)][static_cast<std::size_t>(End::Update)][kRunOps - 1] ==
              Entry::LS_Update_Mod);

// Keeps Or and And out, so that subtracting BitOr in binary_run cannot wrap below zero.
bool run_op(const Instr& in) {
  return in.op == Op::Binary && in.a >= static_cast<std::uint8_t>(BinOp::BitOr) &&
         in.a <= static_cast<std::uint8_t>(BinOp::Mod);
}
// Empty text means the path has no steps: the value replaces the whole local, not an element or
// field of it.
bool store_to_local(const Instr& in) {
  return in.op == Op::Assign && in.a == static_cast<std::uint8_t>(AssignRoot::Local) && in.text.empty();
}
bool literal(const Instr& in) { return in.op == Op::PushInt || in.op == Op::PushFloat; }

// The entry of a binary run whose Binary is `bin` and whose next instruction
// is `after`; `left` is the local the form's left operand is, if any.
Entry binary_run(Form form, const Instr& bin, const Instr* after, const Instr* left = nullptr) {
  // Push is the fallback, also at the end of the code. With slot 3 on the left, `x = x + e`
  // storing to slot 3 gives Update, while storing to slot 4 gives Store. Forms that pass no `left`
  // can never reach Update, whose cells hold Count for them.
  End end = End::Push;
  if (after && after->op == Op::JumpIfFalse) end = End::Branch;
  else if (after && store_to_local(*after)) end = left && left->slot == after->slot ? End::Update : End::Store;
  return kRuns.at[static_cast<std::size_t>(form)][static_cast<std::size_t>(end)]
                 [bin.a - static_cast<std::uint8_t>(BinOp::BitOr)];
}
}  // namespace

// Instructions inside a run are marked too: when a shortcut does not apply, the loop executes the
// first instruction alone and dispatches the next by its own `xop`. Longer shapes must be tested
// before the shorter ones they contain.
void mark_fused_runs(std::vector<Instr>& code) {
  const std::size_t n = code.size();
  auto at = [&](std::size_t i) -> const Instr* { return i < n ? &code[i] : nullptr; };
  for (std::size_t i = 0; i < n; ++i) {
    Instr& in = code[i];
    // The cast holds because Entry begins with the instructions in Op order. Whatever matches no
    // run below keeps this entry.
    in.xop = static_cast<Entry>(in.op);
    const Instr* b = at(i + 1);
    const Instr* c = at(i + 2);
    if (in.op == Op::Assign) {
      // One byte per step, 1 for a field and 0 for an index. The comparisons below give explicit
      // lengths because a view built from "\0" alone would stop at the zero byte and be empty.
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
      // The instruction is both the Binary and the holder of the left local, so it is passed twice
      // and its slot decides between Update and Store.
      in.xop = binary_run(Form::LS, in, b, &in);
    } else if (literal(in) && b && run_op(*b)) {
      in.xop = binary_run(in.op == Op::PushInt ? Form::SK : Form::SF, *b, c);
    } else if (in.op == Op::LoadLocal && b) {
      // The local is the right operand here; the left one is already on the stack.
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
        in.xop = binary_run(Form::LL, *c, at(i + 3), &in);
      } else if (c && run_op(*c) && literal(*b)) {
        const Instr* d = at(i + 3);
        const Instr* e = at(i + 4);
        // The assigned slot is not compared with the loaded one, so `y = x + 1` followed by a Jump
        // is a step too. The loop reads the target slot from the Assign.
        const bool step = b->op == Op::PushInt && d && store_to_local(*d) && e && e->op == Op::Jump &&
                          (c->a == static_cast<std::uint8_t>(BinOp::Add) || c->a == static_cast<std::uint8_t>(BinOp::Sub));
        if (step) {
          in.xop = c->a == static_cast<std::uint8_t>(BinOp::Add) ? Entry::StepAdd : Entry::StepSub;
          // The loop's test, already marked: the jump goes back to it.
          const std::size_t head = e->n.u;
          // Marking runs forward, so only an instruction before `i` has its final `xop`. With a
          // test `i < 10` at 4 marked LK_Branch_Lt, a step at 20 whose Jump targets 4 becomes
          // StepAddLtK. Steps that subtract are not joined to a test.
          if (in.xop == Entry::StepAdd && head < i) {
            if (code[head].xop == Entry::LK_Branch_Lt) in.xop = Entry::StepAddLtK;
            else if (code[head].xop == Entry::LL_Branch_Lt) in.xop = Entry::StepAddLtL;
          }
        }
        else
          in.xop = binary_run(b->op == Op::PushInt ? Form::LK : Form::LF, *c, d, &in);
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
    // The operator is printed as its BinOp code: slot 3 with Add gives "LocalBinary 3 13".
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
      // A root code past the table prints as Stack, index 5, instead of reading beyond the array.
      s += kRoots[in.a < kRoots.size() ? in.a : 5];
      if (in.a == 0) s += " " + std::to_string(in.slot);
      s += " [";
      // Storing to a field of an element of local 2 has the step bytes 0 and 1, and prints as
      // "Assign Local 2 [0,1]".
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
