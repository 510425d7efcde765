/*
 * Walks one parsed function and appends stack-machine instructions to a single flat list.
 * Expressions push their value, statements use up what they push, and a forward jump is emitted
 * without a target and patched by index once its destination is known. A name gets its slot number
 * at its first mention, so the order in which subexpressions are visited decides the numbering.
 * Code that can't be encoded throws a private exception, which the entry function at the end turns
 * into an error result.
 */
#include "lsc/compile.hpp"

#include <unordered_map>

#include "base/panic.hpp"

namespace lsc {
namespace {

using vm::Instr;
using vm::Op;

// Unwinds from any depth of the recursive walk straight to compile_function, which catches it.
struct CompileError {
  std::string message;
};

// The operator a compound assignment applies.
vm::BinOp binop_of(AssignOp op) {
  switch (op) {
    // Set falls out to the panic: assign() handles it before asking for an operator, so arriving
    // here is a bug in the compiler and not in the script.
    case AssignOp::Set: break;
    case AssignOp::Add: return vm::BinOp::Add;
    case AssignOp::Sub: return vm::BinOp::Sub;
    case AssignOp::Mul: return vm::BinOp::Mul;
    case AssignOp::Div: return vm::BinOp::Div;
    case AssignOp::Mod: return vm::BinOp::Mod;
    case AssignOp::BitAnd: return vm::BinOp::BitAnd;
    case AssignOp::BitOr: return vm::BinOp::BitOr;
    case AssignOp::BitXor: return vm::BinOp::BitXor;
    case AssignOp::Shl: return vm::BinOp::Shl;
    case AssignOp::Shr: return vm::BinOp::Shr;
  }
  base::panic("lsc compiler: a plain assignment has no operator");
}

// State for a single function, good for one run because run() moves out_ away. The definition and
// the path are only referred to, so both have to outlive the run.
class Compiler {
 public:
  Compiler(const FuncDef& def, std::string_view path) : def_(def), path_(path) {}

  vm::CompiledFunction run() {
    line_ = def_.line;
    // Parameters claim their slots before the body is walked: f(a, b) puts a in slot 0 and b in
    // slot 1, and the body's own names follow.
    for (const auto& p : def_.params) local(p);
    for (const auto& s : def_.body) stmt(*s);
    // Emitted even after an explicit return. A loop or an if at the end of the body patches its
    // exit to the next index, and this instruction makes sure that index exists.
    emit(Op::Return);
    // Runs on the finished list, when each jump already has its target.
    vm::mark_fused_runs(out_.code);
    out_.name = Text(std::string(path_) + "::" + def_.name);
    out_.param_count = static_cast<std::uint32_t>(def_.params.size());
    out_.local_count = next_slot_;
    return std::move(out_);
  }

 private:
  [[noreturn]] void fail(std::uint32_t line, const std::string& msg) {
    throw CompileError{"line " + std::to_string(line) + ": " + msg};
  }

  // Returns the slot of a name, giving it the next free one on first use. Reading a name is enough
  // to create it, and there is no block scope: one name is one slot throughout the function.
  std::uint16_t local(const std::string& name) {
    auto [it, inserted] = locals_.try_emplace(name, next_slot_);
    if (inserted) {
      // Slots run from 0 to 0xFFFE, so 65535 names fit and the next new one fails here.
      if (next_slot_ == 0xFFFF) fail(line_, "too many local variables");
      ++next_slot_;
    }
    return it->second;
  }

  // Keeps code and lines the same length, one line per instruction. The reference is good only
  // until the next emit, which may move the vector's storage, so operands are compiled before the
  // instruction that is being filled in.
  Instr& emit(Op op) {
    out_.code.emplace_back();
    out_.code.back().op = op;
    out_.lines.push_back(line_);
    return out_.code.back();
  }
  std::size_t here() const { return out_.code.size(); }
  // Returns the index of the jump, not a reference, since the list keeps growing before the jump
  // is patched.
  std::size_t emit_jump(Op op) {
    emit(op);
    return here() - 1;
  }
  void patch(std::size_t at, std::size_t target) {
    Instr& in = out_.code[at];
    if (in.op != Op::Jump && in.op != Op::JumpIfFalse && in.op != Op::AndJump && in.op != Op::OrJump)
      base::panic("lsc compiler: patching an instruction that is not a jump");
    in.n.u = static_cast<std::uint32_t>(target);
  }
  void jump_to(std::size_t target) { patch(emit_jump(Op::Jump), target); }

  // Argument and value counts travel in an instruction's 8-bit field, so 255 fits and 256 is an
  // error instead of wrapping to 0.
  std::uint8_t count8(std::size_t n, std::uint32_t line, const char* what) {
    if (n > 255) fail(line, std::string("more than 255 ") + what);
    return static_cast<std::uint8_t>(n);
  }

  // Operands are compiled before their operator, leaving one result on the stack for the
  // surrounding code to consume.
  void expr(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Undefined: emit(Op::PushUndefined); break;
      case ExprKind::Int: emit(Op::PushInt).n.i = e.int_value; break;
      case ExprKind::Float: emit(Op::PushFloat).n.f = e.float_value; break;
      case ExprKind::Str: emit(Op::PushStr).text = Text(e.text); break;
      case ExprKind::IStr: emit(Op::PushIStr).text = Text(e.text); break;
      case ExprKind::AnimRef: emit(Op::PushAnim).text = Text(e.text); break;
      case ExprKind::AnimTree: emit(Op::PushAnimTree); break;
      case ExprKind::Vector:
        expr(*e.a);
        expr(*e.b);
        expr(*e.c);
        emit(Op::MakeVector);
        break;
      case ExprKind::EmptyArray: emit(Op::NewArray); break;
      case ExprKind::SelfRef: emit(Op::PushSelf); break;
      case ExprKind::Level: emit(Op::PushLevel); break;
      case ExprKind::Game: emit(Op::PushGame); break;
      case ExprKind::Anim: emit(Op::PushAnimObject); break;
      case ExprKind::Var:
        // true and false are constants only while no local has that name. After "true = 0" later
        // reads load the slot, while reads compiled earlier stay PushInt 1.
        if ((e.text == "true" || e.text == "false") && !locals_.contains(e.text)) {
          emit(Op::PushInt).n.i = e.text == "true" ? 1 : 0;
        } else {
          std::uint16_t slot = local(e.text);
          emit(Op::LoadLocal).slot = slot;
        }
        break;
      case ExprKind::Field:
        expr(*e.a);
        emit(Op::GetField).text = Text(e.text);
        break;
      case ExprKind::Index:
        expr(*e.a);
        expr(*e.b);
        emit(Op::Index);
        break;
      case ExprKind::FuncRef: {
        Instr& in = emit(Op::PushFunc);
        set_unresolved(in, e);
        break;
      }
      case ExprKind::Call: call(e); break;
      case ExprKind::Binary:
        if (e.op == vm::BinOp::Or || e.op == vm::BinOp::And) {
          expr(*e.a);
          // The jump skips both the right side and its ToBool, so when it is taken the instruction
          // itself has to supply the result. For a && b the list is a, AndJump 4, b, ToBool, with
          // index 4 the first instruction after the expression.
          std::size_t j = emit_jump(e.op == vm::BinOp::Or ? Op::OrJump : Op::AndJump);
          expr(*e.b);
          emit(Op::ToBool);
          patch(j, here());
        } else if (local_left(e)) {
          // local OP (expression): the right side cannot change the local, so
          // the local is read by the operator itself instead of pushed first.
          const std::uint16_t slot = local(e.a->text);  // numbered first, as a load would
          expr(*e.b);
          Instr& in = emit(Op::LocalBinary);
          in.a = static_cast<std::uint8_t>(e.op);
          in.slot = slot;
        } else {
          expr(*e.a);
          expr(*e.b);
          emit(Op::Binary).a = static_cast<std::uint8_t>(e.op);
        }
        break;
      case ExprKind::Not: expr(*e.a); emit(Op::Not); break;
      case ExprKind::BitNot: expr(*e.a); emit(Op::BitNot); break;
      case ExprKind::Neg: expr(*e.a); emit(Op::Negate); break;
    }
  }

  // A binary operator whose left operand is a local and whose right one is
  // neither a single leaf (those have their own runs) nor holds a call (a call
  // moves the line the instructions after it report).
  bool local_left(const Expr& e) const {
    const Expr& l = *e.a;
    if (l.kind != ExprKind::Var || ((l.text == "true" || l.text == "false") && !locals_.contains(l.text))) return false;
    return right_of_local(*e.b);
  }
  static bool right_of_local(const Expr& b) {
    switch (b.kind) {
      case ExprKind::Binary:
      case ExprKind::Index:
      case ExprKind::Field:
      case ExprKind::Not:
      case ExprKind::BitNot:
      case ExprKind::Neg:
      case ExprKind::Vector: return !holds_call(b);
      default: return false;
    }
  }
  // Searches the whole subtree, because a call nested at any depth counts: in n - (2 * -g()) it
  // sits two levels below the right operand.
  static bool holds_call(const Expr& e) {
    if (e.kind == ExprKind::Call) return true;
    for (const ExprPtr* p : {&e.a, &e.b, &e.c})
      if (*p && holds_call(**p)) return true;
    for (const ExprPtr& p : e.args)
      if (p && holds_call(*p)) return true;
    return false;
  }

  // Leaves the callee as a name, with the path added only when the script wrote one.
  void set_unresolved(Instr& in, const Expr& e) {
    in.callee = vm::CalleeKind::Unresolved;
    in.text = Text(e.text);
    if (e.path) {
      in.flags |= vm::kHasPathFlag;
      in.path = Text(*e.path);
    }
  }

  void call(const Expr& e) {
    // Set before the arguments, so they are recorded under the call's line even when they stand on
    // later lines.
    line_ = e.line;
    std::uint8_t argc = count8(e.args.size(), e.line, "arguments in a call");
    if (e.a) expr(*e.a);
    for (const auto& arg : e.args) expr(*arg);
    std::uint8_t flags = (e.a ? vm::kMethodFlag : 0) | (e.thread ? vm::kThreadFlag : 0);
    if (e.pointer) {
      expr(*e.b);
      Instr& in = emit(Op::CallValue);
      // An argument that is itself a call has moved line_ by now, so the instruction carries its
      // own line.
      in.line = e.line;
      in.a = argc;
      in.flags = flags;
    } else {
      Instr& in = emit(Op::Call);
      set_unresolved(in, e);
      in.line = e.line;
      in.a = argc;
      // Added with OR, since set_unresolved may already have set the path flag.
      in.flags |= flags;
    }
  }

  // A store destination taken apart: where it starts, then the fields and indexes that lead to the
  // final element.
  struct Target {
    vm::AssignRoot root = vm::AssignRoot::Stack;
    std::uint16_t slot = 0;
    const Expr* base = nullptr;          // root Stack: the innermost expression
    std::vector<const Expr*> steps;      // Field or Index nodes, root first
  };

  // Walks from the outermost node inwards and then reverses the chain. For a.b[i] it meets the
  // index first, then the field, then a, and returns root Local with steps b, [i]. A root local is
  // numbered here, before the names inside the indexes.
  Target resolve(const Expr& t) {
    Target out;
    std::vector<const Expr*> chain;
    const Expr* cur = &t;
    while (cur->kind == ExprKind::Field || cur->kind == ExprKind::Index) {
      chain.push_back(cur);
      cur = cur->a.get();
    }
    out.steps.assign(chain.rbegin(), chain.rend());
    switch (cur->kind) {
      case ExprKind::Var: out.root = vm::AssignRoot::Local; out.slot = local(cur->text); break;
      case ExprKind::SelfRef: out.root = vm::AssignRoot::Self; break;
      case ExprKind::Level: out.root = vm::AssignRoot::Level; break;
      case ExprKind::Game: out.root = vm::AssignRoot::Game; break;
      case ExprKind::Anim: out.root = vm::AssignRoot::Anim; break;
      default: out.root = vm::AssignRoot::Stack; out.base = cur; break;
    }
    return out;
  }

  // The text operand holds one byte per step, 1 for a field and 0 for an index, so a.b[i] gives
  // 1,0. The bytes may be zero, which is why they travel as a sized string. A final field's name
  // is also stored in path.
  void emit_assign(const Target& t, std::string path_bytes) {
    Instr& in = emit(Op::Assign);
    in.a = static_cast<std::uint8_t>(t.root);
    in.slot = t.slot;
    in.text = Text(path_bytes);
    if (!t.steps.empty() && t.steps.back()->kind == ExprKind::Field) in.path = Text(t.steps.back()->text);
  }

  // Stack order is the base if there is one, then a key per step, then the new value. A null value
  // stands for the 1 of ++ and --; a plain Set must bring a value.
  void assign(const Expr& target, AssignOp op, const Expr* value) {
    Target t = resolve(target);
    // A target such as f() in "f() = 1" has nowhere to store: the value is evaluated and dropped,
    // and f isn't called.
    if (t.root == vm::AssignRoot::Stack && t.steps.empty()) {
      if (value) expr(*value); else emit(Op::PushInt).n.i = 1;
      emit(Op::Pop);
      return;
    }
    if (t.root == vm::AssignRoot::Stack) expr(*t.base);
    std::string path;
    for (const Expr* s : t.steps) {
      if (s->kind == ExprKind::Field) {
        emit(Op::PushStr).text = Text(s->text);
        path += '\1';
      } else {
        expr(*s->b);
        path += '\0';
      }
    }
    if (op == AssignOp::Set) {
      expr(*value);
    } else if (t.root == vm::AssignRoot::Local && t.steps.empty() && value && right_of_local(*value)) {
      // local OP= (expression): as local OP (expression), the target numbered first.
      expr(*value);
      Instr& in = emit(Op::LocalBinary);
      in.a = static_cast<std::uint8_t>(binop_of(op));
      in.slot = t.slot;
    } else {
      // The target is compiled a second time as a read, after its keys were pushed for the store.
      // Hence a[f()] += 1 calls f twice.
      expr(target);
      if (value) expr(*value); else emit(Op::PushInt).n.i = 1;
      emit(Op::Binary).a = static_cast<std::uint8_t>(binop_of(op));
    }
    emit_assign(t, std::move(path));
  }

  // Accepts only a statement-level method call without a path or thread and with an event
  // argument. Anything else of that name is compiled as an ordinary call.
  bool is_event_wait(const Expr& e) const {
    return e.kind == ExprKind::Call && !e.pointer && !e.path && e.a && !e.thread && !e.args.empty() &&
           (e.text == "waittill" || e.text == "waittillmatch");
  }

  void event_wait(const Expr& e) {
    expr(*e.a);
    expr(*e.args[0]);
    if (e.text == "waittillmatch" && e.args.size() >= 2) {
      expr(*e.args[1]);
      emit(Op::WaitTillMatch);
      return;
    }
    // waittillmatch with a lone event argument also ends up here and receives no values.
    std::size_t n = e.text == "waittill" ? e.args.size() - 1 : 0;
    emit(Op::WaitTill).a = count8(n, e.line, "values received by a waittill");
    // The last value is on top of the stack, so targets are served from last to first.
    for (std::size_t k = n; k >= 1; --k) {
      const Expr& v = *e.args[k];
      if (v.kind == ExprKind::Field || v.kind == ExprKind::Index) {
        // Fields and indexes receive nothing, but their value still has to leave the stack.
        emit(Op::Pop);
        continue;
      }
      emit_assign(resolve(v), {});
    }
  }

  // Only some statements set line_. The others, such as if, for and return, leave their
  // instructions on the line of whatever was compiled before them.
  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::ExprStmt:
        line_ = s.line;
        // An event wait leaves nothing behind, so it skips the Pop that an ordinary expression
        // needs.
        if (is_event_wait(*s.e1)) {
          event_wait(*s.e1);
        } else {
          expr(*s.e1);
          emit(Op::Pop);
        }
        break;
      case StmtKind::Assign:
        line_ = s.line;
        assign(*s.e1, s.op, s.e2.get());
        break;
      case StmtKind::IncDec:
        line_ = s.line;
        assign(*s.e1, s.increment ? AssignOp::Add : AssignOp::Sub, nullptr);
        break;
      case StmtKind::Wait:
        line_ = s.line;
        expr(*s.e1);
        emit(Op::Wait);
        break;
      case StmtKind::WaitTillFrameEnd: emit(Op::WaitTillFrameEnd); break;
      case StmtKind::If: {
        expr(*s.e1);
        std::size_t a = emit_jump(Op::JumpIfFalse);
        stmt(*s.s1);
        if (s.s2) {
          std::size_t b = emit_jump(Op::Jump);
          patch(a, here());
          stmt(*s.s2);
          patch(b, here());
        } else {
          patch(a, here());
        }
        break;
      }
      case StmtKind::While: {
        std::size_t start = here();
        expr(*s.e1);
        std::size_t a = emit_jump(Op::JumpIfFalse);
        breaks_.emplace_back();
        continues_.emplace_back();
        stmt(*s.s1);
        // continue returns to the condition, so its target is already known.
        for (std::size_t j : continues_.back()) patch(j, start);
        continues_.pop_back();
        jump_to(start);
        patch(a, here());
        for (std::size_t j : breaks_.back()) patch(j, here());
        breaks_.pop_back();
        break;
      }
      case StmtKind::For: {
        if (s.s1) stmt(*s.s1);
        std::size_t start = here();
        std::optional<std::size_t> a;
        if (s.e1) {
          expr(*s.e1);
          a = emit_jump(Op::JumpIfFalse);
        }
        breaks_.emplace_back();
        continues_.emplace_back();
        stmt(*s.s3);
        // In a for loop continue lands on the step, not on the condition; otherwise i++ would be
        // skipped.
        for (std::size_t j : continues_.back()) patch(j, here());
        continues_.pop_back();
        if (s.s2) stmt(*s.s2);
        jump_to(start);
        if (a) patch(*a, here());
        for (std::size_t j : breaks_.back()) patch(j, here());
        breaks_.pop_back();
        break;
      }
      case StmtKind::Switch: switch_stmt(s); break;
      case StmtKind::Break:
        if (breaks_.empty()) fail(s.line, "break outside a loop or switch");
        breaks_.back().push_back(emit_jump(Op::Jump));
        break;
      case StmtKind::Continue:
        if (continues_.empty()) fail(s.line, "continue outside a loop");
        continues_.back().push_back(emit_jump(Op::Jump));
        break;
      case StmtKind::Return:
        if (s.e1) {
          expr(*s.e1);
          emit(Op::ReturnValue);
        } else {
          emit(Op::Return);
        }
        break;
      case StmtKind::Block:
        for (const auto& b : s.body) stmt(*b);
        break;
      case StmtKind::Empty: break;
    }
  }

  void switch_stmt(const Stmt& s) {
    // The value is kept in a hidden local so it is evaluated once. The instruction index in the
    // name separates switches: compiling the value emits code, so no later or nested switch starts
    // at the same index.
    std::uint16_t hidden = local(" switch" + std::to_string(here()));
    expr(*s.e1);
    {
      Instr& in = emit(Op::Assign);
      in.a = static_cast<std::uint8_t>(vm::AssignRoot::Local);
      in.slot = hidden;
      in.text = Text(std::string_view());
    }
    // All tests come first and the bodies follow in one piece, which lets a case fall through into
    // the next.
    std::vector<std::pair<std::size_t, std::size_t>> case_jumps;  // (jump index, case position)
    for (const auto& c : s.cases) {
      if (!c.value) continue;
      emit(Op::LoadLocal).slot = hidden;
      expr(*c.value);
      emit(Op::Binary).a = static_cast<std::uint8_t>(vm::BinOp::Eq);
      std::size_t next = emit_jump(Op::JumpIfFalse);
      std::size_t to_case = emit_jump(Op::Jump);
      patch(next, here());
      case_jumps.emplace_back(to_case, c.position);
    }
    std::size_t d = emit_jump(Op::Jump);
    // Only breaks_ gets an entry, so continue inside a switch reaches the enclosing loop, or fails
    // if there is none.
    breaks_.emplace_back();
    std::vector<std::size_t> starts;
    for (const auto& b : s.body) {
      starts.push_back(here());
      stmt(*b);
    }
    std::size_t end = here();
    // A position past the last statement, as for a trailing empty case, means the end of the
    // switch.
    auto start_of = [&](std::size_t pos) { return pos < starts.size() ? starts[pos] : end; };
    for (auto [j, pos] : case_jumps) patch(j, start_of(pos));
    std::optional<std::size_t> def;
    for (const auto& c : s.cases)
      if (!c.value) def = c.position;
    // Reached when no test matched, so default may stand anywhere among the cases and still comes
    // last.
    patch(d, def ? start_of(*def) : end);
    for (std::size_t j : breaks_.back()) patch(j, end);
    breaks_.pop_back();
  }

  const FuncDef& def_;
  std::string_view path_;
  vm::CompiledFunction out_;
  std::uint32_t line_ = 0;
  std::unordered_map<std::string, std::uint16_t> locals_;
  std::uint32_t next_slot_ = 0;
  // One list of unpatched jumps per open construct, innermost last.
  std::vector<std::vector<std::size_t>> breaks_, continues_;
};

}  // namespace

// Only CompileError becomes an error result; a panic or another exception isn't caught here.
base::Result<vm::CompiledFunction> compile_function(const FuncDef& def, std::string_view path) {
  try {
    return Compiler(def, path).run();
  } catch (CompileError& e) {
    return base::fail(std::move(e.message));
  }
}

}  // namespace lsc
