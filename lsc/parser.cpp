/*
 * Turns script source into a tree of functions, statements and expressions by recursive descent
 * over a token list made in advance. parse_file() runs the lexer, hands its tokens to a Parser and
 * turns the first syntax error, thrown from any depth, into a failed result. Inside, file() reads
 * the top level, statement() the control flow, and binary(), unary(), primary() and call() the
 * expressions, all moving one shared position forward. Two depth checks share one limit: a guard
 * on the recursion itself and a depth stored in expression nodes, because a loop can build a deep
 * tree without recursing.
 */
#include "lsc/parser.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "lsc/lexer.hpp"

namespace lsc {
namespace {

// Deeper trees than this are refused so that parsing, compiling and freeing
// them cannot exhaust the stack.
constexpr std::uint32_t kMaxDepth = 1000;

// Thrown by Parser::fail() with the finished message and caught in parse_file(), so the parsing
// methods need no error results of their own.
struct ParseError {
  std::string message;
};

// Serves for one token list. The list must not be empty and must end with Eof, which the loops and
// the lookahead use as their stop. It never changes while parsing, so references to tokens stay
// good after advance().
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  ParsedFile file() {
    ParsedFile out;
    while (true) {
      const Token& tok = cur();
      if (tok.kind == TokenKind::Eof) break;
      if (tok.kind == TokenKind::Ident) {
        // function() starts at the name itself, so nothing is consumed before the call.
        out.functions.push_back(function());
      } else if (tok.kind == TokenKind::Directive && tok.text == "include") {
        advance();
        out.includes.push_back(name());
        expect(";");
      } else if (tok.kind == TokenKind::Directive && tok.text == "using_animtree") {
        advance();
        expect("(");
        if (cur().kind != TokenKind::Str) fail("#using_animtree wants a string");
        // A second #using_animtree replaces the name from the first, while includes add up in
        // source order.
        out.animtree = base::to_ascii_lower(cur().text);
        advance();
        expect(")");
        expect(";");
      } else {
        fail("expected a function");
      }
    }
    return out;
  }

 private:
  const Token& cur() const { return t_[pos_]; }
  // Looking past the end answers the last token, Eof, so callers can test several tokens ahead
  // without checking the length.
  const Token& peek(std::size_t k) const { return t_[std::min(pos_ + k, t_.size() - 1)]; }
  void advance() {
    // The position stops on the last token, so cur() stays valid however often this is called.
    if (pos_ + 1 < t_.size()) ++pos_;
  }
  // The line and the found token come from the current position, so callers must fail before they
  // advance past the offending token.
  [[noreturn]] void fail(const std::string& msg) const {
    throw ParseError{"line " + std::to_string(cur().line) + ": " + msg + ", found " + token_debug(cur())};
  }
  void expect(std::string_view p) {
    if (!cur().is_punct(p)) fail("expected " + std::string(p));
    advance();
  }
  std::string name() {
    // Any identifier passes, including words such as "if" or "wait" that statement() treats as
    // keywords.
    if (cur().kind != TokenKind::Ident) fail("expected a name");
    std::string s = cur().text;
    advance();
    return s;
  }
  // Counts the nested calls of statement() and unary() together. Every recursive path passes
  // through one of them: parentheses, indexes and arguments reach unary() through expr(), and
  // blocks reach statement().
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      // Level 1000 is accepted and level 1001 fails. A throw here skips the destructor and leaves
      // depth_ raised, which does not matter since the parse ends.
      if (++p.depth_ > kMaxDepth) p.fail("nested too deeply");
    }
    ~DepthGuard() { --p.depth_; }
  };
  ExprPtr node(ExprKind k) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    return e;
  }
  // Call this once the children are attached, as it reads their depths. It catches what DepthGuard
  // cannot see: a + b + c and so on is built by a loop, yet each operator puts the earlier tree
  // one level deeper, so 2000 terms would pass the limit.
  void set_depth(Expr& e) {
    std::uint32_t d = 0;
    for (const ExprPtr* c : {&e.a, &e.b, &e.c})
      if (*c) d = std::max(d, (*c)->depth);
    for (const auto& arg : e.args) d = std::max(d, arg->depth);
    e.depth = d + 1;
    if (e.depth > kMaxDepth) fail("nested too deeply");
  }

  FuncDef function() {
    FuncDef f;
    f.line = cur().line;
    f.name = name();
    expect("(");
    // The test at the top also accepts a comma before the closing parenthesis, as in f(a,).
    while (!cur().is_punct(")")) {
      f.params.push_back(name());
      if (cur().is_punct(")")) break;
      expect(",");
    }
    advance();
    f.body = block();
    return f;
  }

  std::vector<StmtPtr> block() {
    expect("{");
    std::vector<StmtPtr> out;
    while (true) {
      if (cur().is_punct("}")) {
        advance();
        break;
      }
      // Eof is never consumed, so it is tested here to name the unclosed brace instead of a
      // missing expression.
      if (cur().kind == TokenKind::Eof) fail("unclosed {");
      out.push_back(statement());
    }
    return out;
  }

  StmtPtr stmt(StmtKind k, std::uint32_t line) {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->line = line;
    return s;
  }

  // Keywords are plain identifiers told apart by their text, and they are tested before simple(),
  // so a statement that starts with "wait" or "return" is never read as a call.
  StmtPtr statement() {
    DepthGuard guard(*this);
    const Token& tok = cur();
    std::uint32_t line = tok.line;
    if (tok.is_punct(";")) {
      advance();
      return stmt(StmtKind::Empty, line);
    }
    if (tok.is_punct("{")) {
      auto s = stmt(StmtKind::Block, line);
      s->body = block();
      return s;
    }
    if (tok.kind == TokenKind::Ident) {
      const std::string& w = tok.text;
      if (w == "if") {
        advance();
        auto s = stmt(StmtKind::If, line);
        expect("(");
        s->e1 = expr();
        expect(")");
        s->s1 = statement();
        // An else goes to the nearest open if, because the inner statement() sees it first. An
        // "else if" is an If nested in s2, so a long chain counts towards the depth limit.
        if (cur().is_ident("else")) {
          advance();
          s->s2 = statement();
        }
        return s;
      }
      if (w == "while") {
        advance();
        auto s = stmt(StmtKind::While, line);
        expect("(");
        s->e1 = expr();
        expect(")");
        s->s1 = statement();
        return s;
      }
      if (w == "for") {
        advance();
        auto s = stmt(StmtKind::For, line);
        expect("(");
        // All three header parts may be missing and then stay unset: s1 is the start, e1 the
        // condition, s2 the step and s3 the body.
        if (!cur().is_punct(";")) s->s1 = simple();
        expect(";");
        if (!cur().is_punct(";")) s->e1 = expr();
        expect(";");
        if (!cur().is_punct(")")) s->s2 = simple();
        expect(")");
        s->s3 = statement();
        return s;
      }
      if (w == "switch") {
        advance();
        auto s = stmt(StmtKind::Switch, line);
        expect("(");
        s->e1 = expr();
        expect(")");
        expect("{");
        // The body is kept as one flat list, and labels only mark places in it, which preserves
        // falling through. For "case 1: a(); break; case 2: case 3: b();" the list has three
        // statements and the positions are 0, 2 and 2.
        while (true) {
          if (cur().is_punct("}")) {
            advance();
            break;
          }
          if (cur().is_ident("case")) {
            advance();
            SwitchCase c;
            c.value = expr();
            expect(":");
            c.position = s->body.size();
            s->cases.push_back(std::move(c));
          } else if (cur().is_ident("default")) {
            advance();
            expect(":");
            // A default is a case whose value stays unset.
            SwitchCase c;
            c.position = s->body.size();
            s->cases.push_back(std::move(c));
          } else if (cur().kind == TokenKind::Eof) {
            fail("unclosed switch");
          } else {
            s->body.push_back(statement());
          }
        }
        return s;
      }
      if (w == "wait") {
        advance();
        auto s = stmt(StmtKind::Wait, line);
        s->e1 = expr();
        expect(";");
        return s;
      }
      if (w == "waittillframeend" || w == "break" || w == "continue") {
        StmtKind k = w == "break" ? StmtKind::Break : w == "continue" ? StmtKind::Continue : StmtKind::WaitTillFrameEnd;
        advance();
        expect(";");
        return stmt(k, line);
      }
      if (w == "breakpoint") {
        advance();
        expect(";");
        return stmt(StmtKind::Empty, line);
      }
      if (w == "return") {
        advance();
        auto s = stmt(StmtKind::Return, line);
        if (!cur().is_punct(";")) s->e1 = expr();
        expect(";");
        return s;
      }
    }
    auto s = simple();
    expect(";");
    return s;
  }

  // Kept apart from statement() because the start and step of a for have no semicolon of their
  // own. Whether the left side can be assigned to is not checked here.
  StmtPtr simple() {
    std::uint32_t line = cur().line;
    ExprPtr e = expr();
    // In AssignOp's order.
    static constexpr std::string_view kAssignOps[] = {"=", "+=", "-=", "*=", "/=", "%=",
                                                       "&=", "|=", "^=", "<<=", ">>="};
    // This checks the number of entries only. The index is cast straight to AssignOp below, so a
    // new operator must take the same place in both lists.
    static_assert(std::size(kAssignOps) == static_cast<std::size_t>(AssignOp::Shr) + 1);
    if (cur().kind == TokenKind::Punct) {
      for (std::size_t i = 0; i < std::size(kAssignOps); ++i) {
        if (cur().punct == kAssignOps[i]) {
          advance();
          auto s = stmt(StmtKind::Assign, line);
          s->op = static_cast<AssignOp>(i);
          s->e1 = std::move(e);
          s->e2 = expr();
          return s;
        }
      }
      // Increments exist only as statements after their operand: ++x fails in primary(), and y =
      // x++ fails at the semicolon.
      if (cur().punct == "++" || cur().punct == "--") {
        auto s = stmt(StmtKind::IncDec, line);
        s->increment = cur().punct == "++";
        advance();
        s->e1 = std::move(e);
        return s;
      }
    }
    auto s = stmt(StmtKind::ExprStmt, line);
    s->e1 = std::move(e);
    return s;
  }

  // Binary levels, lowest first.
  struct Level {
    // Unused entries stay empty, and binary() stops at the first empty one, so the operators must
    // fill the array from the front.
    std::string_view ops[4];
    vm::BinOp codes[4];
  };
  // As in C, comparison binds tighter than the bit operators: a & b == c is a & (b == c). The row
  // count must match the level at which binary() hands over to unary().
  static constexpr Level kLevels[10] = {
      {{"||"}, {vm::BinOp::Or}},
      {{"&&"}, {vm::BinOp::And}},
      {{"|"}, {vm::BinOp::BitOr}},
      {{"^"}, {vm::BinOp::BitXor}},
      {{"&"}, {vm::BinOp::BitAnd}},
      {{"==", "!="}, {vm::BinOp::Eq, vm::BinOp::Ne}},
      {{"<", ">", "<=", ">="}, {vm::BinOp::Lt, vm::BinOp::Gt, vm::BinOp::Le, vm::BinOp::Ge}},
      {{"<<", ">>"}, {vm::BinOp::Shl, vm::BinOp::Shr}},
      {{"+", "-"}, {vm::BinOp::Add, vm::BinOp::Sub}},
      {{"*", "/", "%"}, {vm::BinOp::Mul, vm::BinOp::Div, vm::BinOp::Mod}},
  };

  ExprPtr expr() { return binary(0); }

  // The right side is read one level higher and the loop folds to the left, so 10 - 3 - 2 is (10 -
  // 3) - 2 = 5.
  ExprPtr binary(int level) {
    if (level == 10) return unary();
    ExprPtr left = binary(level + 1);
    while (cur().kind == TokenKind::Punct) {
      int found = -1;
      for (int i = 0; i < 4 && !kLevels[level].ops[i].empty(); ++i)
        if (cur().punct == kLevels[level].ops[i]) found = i;
      if (found < 0) break;
      advance();
      auto e = node(ExprKind::Binary);
      e->op = kLevels[level].codes[found];
      e->a = std::move(left);
      e->b = binary(level + 1);
      set_depth(*e);
      left = std::move(e);
    }
    return left;
  }

  ExprPtr unary() {
    DepthGuard guard(*this);
    if (cur().is_punct("~") || cur().is_punct("!")) {
      ExprKind k = cur().punct == "~" ? ExprKind::BitNot : ExprKind::Not;
      advance();
      auto e = node(k);
      e->a = unary();
      set_depth(*e);
      return e;
    }
    if (cur().is_punct("-")) {
      advance();
      ExprPtr operand = unary();
      // A minus before a number literal is folded into it, so -5 is a single Int node. The
      // unsigned subtraction keeps the smallest integer from overflowing; it negates to itself.
      if (operand->kind == ExprKind::Int) {
        operand->int_value = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(operand->int_value));
        return operand;
      }
      if (operand->kind == ExprKind::Float) {
        operand->float_value = -operand->float_value;
        return operand;
      }
      auto e = node(ExprKind::Neg);
      e->a = std::move(operand);
      set_depth(*e);
      return e;
    }
    ExprPtr e = primary();
    while (true) {
      // One bracket is an index, but two in a row start a call through a pointer, with the
      // expression so far as its receiver.
      if (cur().is_punct("[") && !peek(1).is_punct("[")) {
        advance();
        auto ix = node(ExprKind::Index);
        ix->a = std::move(e);
        ix->b = expr();
        expect("]");
        set_depth(*ix);
        e = std::move(ix);
      } else if (cur().is_punct(".")) {
        advance();
        auto f = node(ExprKind::Field);
        f->a = std::move(e);
        f->text = name();
        set_depth(*f);
        e = std::move(f);
      } else if (cur().is_punct("[")) {
        e = call(std::move(e));
      } else if (cur().kind == TokenKind::Ident &&
                 (cur().text == "thread" || peek(1).is_punct("(") || peek(1).is_punct("::"))) {
        e = call(std::move(e));
      } else {
        break;
      }
    }
    return e;
  }

  ExprPtr primary() {
    const Token& tok = cur();
    switch (tok.kind) {
      case TokenKind::Int: {
        auto e = node(ExprKind::Int);
        e->int_value = tok.int_value;
        advance();
        return e;
      }
      case TokenKind::Float: {
        auto e = node(ExprKind::Float);
        e->float_value = tok.float_value;
        advance();
        return e;
      }
      case TokenKind::Str:
      case TokenKind::IStr: {
        auto e = node(tok.kind == TokenKind::Str ? ExprKind::Str : ExprKind::IStr);
        e->text = tok.text;
        advance();
        return e;
      }
      case TokenKind::Directive:
        if (tok.text == "animtree") {
          advance();
          return node(ExprKind::AnimTree);
        }
        fail("expected an expression");
      case TokenKind::Punct:
        if (tok.punct == "[") {
          // A bracket where an operand is expected is either the empty array or a pointer call,
          // and call() insists on the second bracket.
          if (peek(1).is_punct("]")) {
            advance();
            advance();
            return node(ExprKind::EmptyArray);
          }
          return call(nullptr);
        }
        if (tok.punct == "(") {
          advance();
          ExprPtr first = expr();
          // A comma makes the parentheses a vector, which needs exactly three parts. Otherwise the
          // inner expression is returned without a node of its own, so -(5) still folds to a
          // literal.
          if (cur().is_punct(",")) {
            advance();
            auto v = node(ExprKind::Vector);
            v->a = std::move(first);
            v->b = expr();
            expect(",");
            v->c = expr();
            expect(")");
            set_depth(*v);
            return v;
          }
          expect(")");
          return first;
        }
        // Here an operand is expected, so % starts an AnimRef; between two operands binary() has
        // already taken it as the remainder.
        if (tok.punct == "%") {
          advance();
          auto e = node(ExprKind::AnimRef);
          e->text = name();
          return e;
        }
        if (tok.punct == "::") {
          if (peek(1).kind == TokenKind::Ident && peek(2).is_punct("(")) return call(nullptr);
          advance();
          auto e = node(ExprKind::FuncRef);
          e->text = name();
          return e;
        }
        fail("expected an expression");
      case TokenKind::Ident: {
        const std::string& w = tok.text;
        // These words are tested before the call forms, so a parenthesis after one of them does
        // not make it a function name.
        if (w == "self") return advance(), node(ExprKind::SelfRef);
        if (w == "level") return advance(), node(ExprKind::Level);
        if (w == "game") return advance(), node(ExprKind::Game);
        if (w == "anim") return advance(), node(ExprKind::Anim);
        if (w == "undefined") return advance(), node(ExprKind::Undefined);
        if (w == "thread") return call(nullptr);
        if (peek(1).is_punct("(")) return call(nullptr);
        if (peek(1).is_punct("::")) {
          // Token 3 is the one after the name: a::f( is a call, while a::f alone is a reference to
          // the function.
          if (peek(3).is_punct("(")) return call(nullptr);
          auto e = node(ExprKind::FuncRef);
          e->path = w;
          advance();
          advance();
          e->text = name();
          return e;
        }
        auto e = node(ExprKind::Var);
        e->text = w;
        advance();
        return e;
      }
      case TokenKind::Eof: break;
    }
    fail("expected an expression");
  }

  // Reads an optional "thread", then the target as [[expr]], ::name, name or path::name, then the
  // arguments. The receiver is already parsed, or null when there is none, and the line is that of
  // the call rather than of the receiver.
  ExprPtr call(ExprPtr receiver) {
    auto e = node(ExprKind::Call);
    e->line = cur().line;
    e->a = std::move(receiver);
    if (cur().is_ident("thread")) {
      e->thread = true;
      advance();
    }
    if (cur().is_punct("[")) {
      advance();
      expect("[");
      e->pointer = true;
      e->b = expr();
      expect("]");
      expect("]");
    } else if (cur().is_punct("::")) {
      advance();
      e->text = name();
    } else {
      std::string first = name();
      if (cur().is_punct("::")) {
        advance();
        e->path = std::move(first);
        e->text = name();
      } else {
        e->text = std::move(first);
      }
    }
    expect("(");
    while (!cur().is_punct(")")) {
      e->args.push_back(expr());
      if (cur().is_punct(")")) break;
      expect(",");
    }
    advance();
    // This comes last so that the receiver, the pointer expression and all arguments count.
    set_depth(*e);
    return e;
  }

  std::vector<Token> t_;
  // Stays below t_.size(), since advance() is the only method that moves it.
  std::size_t pos_ = 0;
  std::uint32_t depth_ = 0;
};

}  // namespace

base::Result<ParsedFile> parse_file(std::string_view source) {
  auto tokens = tokenize(source);
  // A lexer error is passed on unchanged, without the line and found token that Parser::fail()
  // would add.
  if (!tokens) return base::fail(std::move(tokens).error());
  try {
    Parser p(std::move(*tokens));
    return p.file();
  } catch (ParseError& e) {
    return base::fail(std::move(e.message));
  }
}

}  // namespace lsc
