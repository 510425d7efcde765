/*
 * Feeds short script sources to parse_file and checks either the exact error text or the shape of
 * the tree that comes back. The error tests go through one helper that turns a result into a
 * string, so accepted and rejected sources can be compared alike. The tree tests first assert that
 * parsing succeeded, then walk the statements and expressions by position, so adding a statement
 * to a source shifts the indices used below it.
 */
#include "lsc/parser.hpp"

#include <gtest/gtest.h>

namespace lsc {
namespace {

std::string parse_error(std::string_view src) {
  auto r = parse_file(src);
  // The error is read only when the result holds none of the parsed file; success becomes the
  // plain word "ok", which the table uses for sources that must parse.
  return r ? std::string("ok") : r.error().to_string();
}

TEST(Parser, Errors) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"foo(a b) {}", "line 1: expected ,, found Ident(\"b\")"},
      {"f() { x = (1, 2); }", "line 1: expected ,, found Punct(\")\")"},
      {"f() { x = [1, 2]; }", "line 1: expected [, found Int(1)"},
      {"f() { wait = 5; }", "line 1: expected an expression, found Punct(\"=\")"},
      {"f() { thread = 1; }", "line 1: expected a name, found Punct(\"=\")"},
      {"#using_animtree(name);", "line 1: #using_animtree wants a string, found Ident(\"name\")"},
      {"#define X", "line 1: expected a function, found Directive(\"define\")"},
      {"5", "line 1: expected a function, found Int(5)"},
      {"f() {\n x = 1;\n", "line 3: unclosed {, found Eof"},
      {"f() { switch (x) { case 1: ", "line 1: unclosed switch, found Eof"},
      {"f() { x = 1 }", "line 1: expected ;, found Punct(\"}\")"},
      {"f() { x = a ? b; }", "line 1: expected ;, found Punct(\"?\")"},
      {"f() { x = #foo; }", "line 1: expected an expression, found Directive(\"foo\")"},
      {"f() { case = 1; }", "ok"},
      {"f() { x = 1.2.3; }", "line 1: bad number 1.2.3"},
      {"f() { a b() c(); }", "ok"},
      {"f() { self getpos()[0]; }", "ok"},
      {"f(a, b, ) { g(1, 2, ); }", "ok"},
      {"", "ok"},
      {"#include common\\lib\\_util; // only includes\n", "ok"},
  };
  // The source is printed with a mismatch because the rows share this one check, and EXPECT lets
  // the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.src), c.want) << c.src;
}

TEST(Parser, DeepNestingIsRefused) {
  std::string deep = "f() { x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; }";
  EXPECT_NE(parse_error(deep).find("nested too deeply"), std::string::npos);
  // No brackets here: the depth comes from left grouping, where 1 + 1 + 1 is ((1 + 1) + 1) and
  // each operator puts one more node on top. Such a tree is deep for whatever recurses over it,
  // including the destructors of its owning pointers.
  std::string chain = "f() { x = 1";
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  chain += "; }";
  EXPECT_NE(parse_error(chain).find("nested too deeply"), std::string::npos);
}

TEST(Parser, FileParts) {
  auto r = parse_file(
      "#include common\\lib\\_util;\n#using_animtree(\"Generic_Human\");\n"
      "main() { x = 1; }\nfoo(a, b,) {}\n#using_animtree(\"Other\");");
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->includes.size(), 1u);
  EXPECT_EQ(r->includes[0], "common\\lib\\_util");
  // The second directive replaces the first, and the name is stored in lower case.
  EXPECT_EQ(r->animtree, "other");
  ASSERT_EQ(r->functions.size(), 2u);
  EXPECT_EQ(r->functions[0].name, "main");
  EXPECT_EQ(r->functions[0].line, 3u);
  ASSERT_EQ(r->functions[0].body.size(), 1u);
  EXPECT_EQ(r->functions[0].body[0]->kind, StmtKind::Assign);
  EXPECT_EQ(r->functions[0].body[0]->op, AssignOp::Set);
  // The comma after b adds no empty parameter.
  EXPECT_EQ(r->functions[1].params.size(), 2u);
}

TEST(Parser, Precedence) {
  auto r = parse_file("f() { x = a == b & c; y = 1 + 2 << 3; z = a - b - c; w = -(5); v = - -5; u = -(1.5); }");
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& body = r->functions[0].body;
  // Comparison binds tighter than &, so the tree is (a == b) & c.
  const Expr& x = *body[0]->e2;
  EXPECT_EQ(x.op, vm::BinOp::BitAnd);
  EXPECT_EQ(x.a->op, vm::BinOp::Eq);
  const Expr& y = *body[1]->e2;
  EXPECT_EQ(y.op, vm::BinOp::Shl);
  EXPECT_EQ(y.a->op, vm::BinOp::Add);
  const Expr& z = *body[2]->e2;
  EXPECT_EQ(z.op, vm::BinOp::Sub);
  // Left grouping, (a - b) - c: the nested subtraction is on the left and the plain variable on
  // the right.
  EXPECT_EQ(z.a->kind, ExprKind::Binary);
  EXPECT_EQ(z.b->kind, ExprKind::Var);
  // A minus before a number is folded into the literal, leaving no Neg node; two of them cancel,
  // so - -5 gives 5.
  EXPECT_EQ(body[3]->e2->kind, ExprKind::Int);
  EXPECT_EQ(body[3]->e2->int_value, -5);
  EXPECT_EQ(body[4]->e2->int_value, 5);
  EXPECT_EQ(body[5]->e2->kind, ExprKind::Float);
  EXPECT_EQ(body[5]->e2->float_value, -1.5f);
}

TEST(Parser, StatementsAndCalls) {
  auto r = parse_file(
      "f() {\n"
      "  if (a) if (b) x(); else y();\n"
      "  switch (v) { case 1: case 2: f(); break; default: g(); }\n"
      "  level.players[0] thread common\\lib\\_x::f(1);\n"
      "  self [[ fn ]](a);\n"
      "  p = ::foo;\n"
      "}");
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& body = r->functions[0].body;
  const Stmt& outer = *body[0];
  EXPECT_EQ(outer.kind, StmtKind::If);
  EXPECT_FALSE(outer.s2);
  EXPECT_TRUE(outer.s1->s2);  // the else belongs to the inner if

  const Stmt& sw = *body[1];
  ASSERT_EQ(sw.cases.size(), 3u);
  // Positions index the switch's flat body, here f(), break, g(). Both case labels share 0 because
  // no statement separates them, and default starts at 2.
  EXPECT_EQ(sw.cases[0].position, 0u);
  EXPECT_EQ(sw.cases[1].position, 0u);
  EXPECT_EQ(sw.cases[2].position, 2u);
  EXPECT_FALSE(sw.cases[2].value);
  EXPECT_EQ(sw.body.size(), 3u);

  const Expr& call = *body[2]->e1;
  EXPECT_EQ(call.kind, ExprKind::Call);
  EXPECT_TRUE(call.thread);
  EXPECT_EQ(call.path, "common\\lib\\_x");
  EXPECT_EQ(call.text, "f");
  EXPECT_EQ(call.line, 4u);
  // The receiver nests from the outside in: the index holds the field access, which holds level.
  ASSERT_TRUE(call.a);
  EXPECT_EQ(call.a->kind, ExprKind::Index);
  EXPECT_EQ(call.a->a->kind, ExprKind::Field);
  EXPECT_EQ(call.a->a->a->kind, ExprKind::Level);

  const Expr& ptr = *body[3]->e1;
  EXPECT_TRUE(ptr.pointer);
  EXPECT_EQ(ptr.a->kind, ExprKind::SelfRef);
  EXPECT_EQ(ptr.b->kind, ExprKind::Var);

  EXPECT_EQ(body[4]->e2->kind, ExprKind::FuncRef);
  // With nothing written before "::" the path is absent, not an empty string.
  EXPECT_FALSE(body[4]->e2->path);
}

}  // namespace
}  // namespace lsc
