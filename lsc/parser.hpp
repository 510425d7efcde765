#pragma once
// Syntax tree of a script file and the recursive-descent parser that builds it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "lsc/instr.hpp"

namespace lsc {

struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

enum class ExprKind : std::uint8_t {
  Undefined, Int, Float, Str, IStr, AnimRef, AnimTree, Vector, EmptyArray, SelfRef, Level, Game, Anim,
  Var, Field, Index, FuncRef, Call, Binary, Not, BitNot, Neg
};

struct Expr {
  ExprKind kind = ExprKind::Undefined;
  std::int32_t int_value = 0;
  float float_value = 0;
  // Str/IStr text, AnimRef name, Var name, Field name, FuncRef/Call function name.
  std::string text;
  // FuncRef and named Call: the path written before "::".
  std::optional<std::string> path;
  // Vector: a, b, c. Field: a (object). Index: a (container), b (key).
  // Binary: a, b. Not/BitNot/Neg: a. Call: a (receiver, may be null), b (pointer target).
  ExprPtr a, b, c;
  std::vector<ExprPtr> args;  // Call arguments
  vm::BinOp op = vm::BinOp::Or;  // Binary
  bool thread = false;        // Call
  bool pointer = false;       // Call: target is an expression (b)
  std::uint32_t line = 0;     // Call
  std::uint32_t depth = 1;    // nesting depth of this subtree
};

// The assignment operators, in the order the parser tries them.
enum class AssignOp : std::uint8_t { Set, Add, Sub, Mul, Div, Mod, BitAnd, BitOr, BitXor, Shl, Shr };

enum class StmtKind : std::uint8_t {
  ExprStmt, Assign, IncDec, Wait, WaitTillFrameEnd, If, While, For, Switch, Break, Continue, Return, Block, Empty
};

struct SwitchCase {
  ExprPtr value;  // null for default
  std::size_t position = 0;
};

struct Stmt {
  StmtKind kind = StmtKind::Empty;
  std::uint32_t line = 0;  // line of the statement's first token
  // ExprStmt: e1. Assign: e1 target, e2 value. IncDec: e1. Wait: e1. If/While: e1 condition.
  // For: e1 condition (may be null). Switch: e1 subject. Return: e1 (may be null).
  ExprPtr e1, e2;
  AssignOp op = AssignOp::Set;  // Assign
  bool increment = false;   // IncDec
  // If: s1 then, s2 else. While: s1 body. For: s1 init, s2 step, s3 body.
  StmtPtr s1, s2, s3;
  std::vector<StmtPtr> body;  // Block and Switch
  std::vector<SwitchCase> cases;
};

struct FuncDef {
  std::string name;
  std::vector<std::string> params;
  std::vector<StmtPtr> body;
  std::uint32_t line = 0;
};

struct ParsedFile {
  std::vector<std::string> includes;
  std::vector<FuncDef> functions;
  std::optional<std::string> animtree;
};

base::Result<ParsedFile> parse_file(std::string_view source);

}  // namespace lsc
