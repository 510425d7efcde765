/*
 * Checks the compiler's output as text, line numbers and error messages without running a script.
 * Sources go through the real parser, and a helper turns the first function into a numbered
 * listing or an error string that the tests compare exactly. Because slots are numbered at first
 * mention and jumps are absolute indexes, a change in emission order shows up as a different
 * listing.
 */
#include "lsc/compile.hpp"

#include <gtest/gtest.h>

namespace lsc {
namespace {

// The listing of the first function of `src`, one instruction per line.
std::string listing(std::string_view src, std::uint32_t* locals = nullptr) {
  // Parse and compile failures come back as text with different prefixes, so one string comparison
  // covers success and both kinds of failure.
  auto parsed = parse_file(src);
  if (!parsed) return "parse error: " + parsed.error().to_string();
  auto fn = compile_function(parsed->functions.at(0), "test");
  if (!fn) return "compile error: " + fn.error().to_string();
  if (locals) *locals = fn->local_count;
  std::string s;
  for (std::size_t i = 0; i < fn->code.size(); ++i) s += std::to_string(i) + " " + vm::instr_text(fn->code[i]) + "\n";
  return s;
}

// The number after Binary, and the last one after LocalBinary, is the numeric value of the
// operator enum, so reordering that enum changes these listings. In "a.b[i] += 2" a has slot 0
// because the target is resolved first, and i appears twice: once as a key for the store and once
// for the read.
TEST(Compiler, Listings) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"f() { }", "0 Return\n"},
      {"f(a, b) { return a; }", "0 LoadLocal 0\n1 ReturnValue\n2 Return\n"},
      {"f() { x = true; true = 0; y = true; }",
       "0 PushInt 1\n1 Assign Local 0 []\n2 PushInt 0\n3 Assign Local 1 []\n4 LoadLocal 1\n5 Assign Local 2 []\n6 Return\n"},
      {"f() { a.b[i] += 2; }",
       "0 PushStr \"b\"\n1 LoadLocal 1\n2 LoadLocal 0\n3 GetField b\n4 LoadLocal 1\n5 Index\n6 PushInt 2\n"
       "7 Binary 13\n8 Assign Local 0 [1,0]\n9 Return\n"},
      {"f() { x = a && b; }",
       "0 LoadLocal 1\n1 AndJump 4\n2 LoadLocal 2\n3 ToBool\n4 Assign Local 0 []\n5 Return\n"},
      {"f() { while (go) { if (skip) continue; step(); } }",
       "0 LoadLocal 0\n1 JumpIfFalse 8\n2 LoadLocal 1\n3 JumpIfFalse 5\n4 Jump 0\n"
       "5 Call Unresolved(step) argc=0\n6 Pop\n7 Jump 0\n8 Return\n"},
      {"f() { for (i = 0; i < 3; i++) { if (i) continue; } }",
       "0 PushInt 0\n1 Assign Local 0 []\n2 LoadLocal 0\n3 PushInt 3\n4 Binary 7\n5 JumpIfFalse 14\n"
       "6 LoadLocal 0\n7 JumpIfFalse 9\n8 Jump 9\n9 LoadLocal 0\n10 PushInt 1\n11 Binary 13\n"
       "12 Assign Local 0 []\n13 Jump 2\n14 Return\n"},
      {"f() { self waittill(\"damage\", amount, s.f); }",
       "0 PushSelf\n1 PushStr \"damage\"\n2 WaitTill 2\n3 Pop\n4 Assign Local 0 []\n5 Return\n"},
      {"f() { level waittillmatch(\"anim\", \"end\", extra); }",
       "0 PushLevel\n1 PushStr \"anim\"\n2 PushStr \"end\"\n3 WaitTillMatch\n4 Return\n"},
      // An operator on a local and an expression reads the local itself, unless
      // the expression holds a call; the local is numbered where it is read.
      {"f() { s = s + a[i] * 2; t = t + g(u) * 2; x = n - (n & 3); }",
       "0 LoadLocal 1\n1 LoadLocal 2\n2 Index\n3 PushInt 2\n4 Binary 15\n5 LocalBinary 0 13\n6 Assign Local 0 []\n"
       "7 LoadLocal 3\n8 LoadLocal 4\n9 Call Unresolved(g) argc=1\n10 PushInt 2\n11 Binary 15\n12 Binary 13\n"
       "13 Assign Local 3 []\n14 LoadLocal 6\n15 PushInt 3\n16 Binary 4\n17 LocalBinary 6 14\n"
       "18 Assign Local 5 []\n19 Return\n"},
      {"f() { s += a[i]; n -= 1; }",
       "0 LoadLocal 1\n1 LoadLocal 2\n2 Index\n3 LocalBinary 0 13\n4 Assign Local 0 []\n"
       "5 LoadLocal 3\n6 PushInt 1\n7 Binary 14\n8 Assign Local 3 []\n9 Return\n"},
      {"f() { waittill(\"x\"); }", "0 PushStr \"x\"\n1 Call Unresolved(waittill) argc=1\n2 Pop\n3 Return\n"},
      {"f() { f() = 1; }", "0 PushInt 1\n1 Pop\n2 Return\n"},
      {"f() { g().x = 1; }",
       "0 Call Unresolved(g) argc=0\n1 PushStr \"x\"\n2 PushInt 1\n3 Assign Stack [1]\n4 Return\n"},
      {"f() { self thread a::b(1); [[ p ]](); }",
       "0 PushSelf\n1 PushInt 1\n2 Call Unresolved(a::b) argc=1 method thread\n3 Pop\n4 LoadLocal 0\n"
       "5 CallValue argc=0\n6 Pop\n7 Return\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing(c.src), c.want) << c.src;
}

// x is 1 because the hidden local takes slot 0 before the value is compiled. Each test jumps over
// its own jump when it fails: 5 goes to 7, the second test. Case 1 enters at 13 and runs on into
// 15, case 2's body, whose break at 17 leaves for 20. The jump at 12 takes unmatched values to the
// default at 18.
TEST(Compiler, Switch) {
  std::uint32_t locals = 0;
  EXPECT_EQ(listing("f() { switch (x) { case 1: a(); case 2: b(); break; default: c(); } }", &locals),
            "0 LoadLocal 1\n1 Assign Local 0 []\n"
            "2 LoadLocal 0\n3 PushInt 1\n4 Binary 5\n5 JumpIfFalse 7\n6 Jump 13\n"
            "7 LoadLocal 0\n8 PushInt 2\n9 Binary 5\n10 JumpIfFalse 12\n11 Jump 15\n"
            "12 Jump 18\n"
            "13 Call Unresolved(a) argc=0\n14 Pop\n15 Call Unresolved(b) argc=0\n16 Pop\n17 Jump 20\n"
            "18 Call Unresolved(c) argc=0\n19 Pop\n20 Return\n");
  EXPECT_EQ(locals, 2u);  // the hidden " switch0" local and x
}

TEST(Compiler, Lines) {
  auto parsed = parse_file("f()\n{\n  x = 1;\n  if (x)\n    g(\n      2);\n}\n");
  ASSERT_TRUE(parsed);
  auto fn = compile_function(parsed->functions[0], "dir\\file");
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn->name.view(), "dir\\file::f");
  std::vector<std::uint32_t> want = {3, 3, 3, 3, 5, 5, 5, 5};
  EXPECT_EQ(fn->lines, want);
}

TEST(Compiler, UnencodableCodeIsAnError) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"f() {\n break;\n}", "compile error: line 2: break outside a loop or switch"},
      {"f() { continue; }", "compile error: line 1: continue outside a loop"},
      {"f() { switch (1) { case 1: continue; } }", "compile error: line 1: continue outside a loop"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing(c.src), c.want) << c.src;
  std::string args;
  // Builds 256 arguments, one more than the count field holds.
  for (int i = 0; i < 256; ++i) args += i ? ",1" : "1";
  EXPECT_EQ(listing("f() { g(" + args + "); }"), "compile error: line 1: more than 255 arguments in a call");
  // The event name isn't counted: these are 257 arguments but 256 received values, and the message
  // comes from the wait, not from the call.
  EXPECT_EQ(listing("f() { self waittill(\"e\", " + args + "); }"),
            "compile error: line 1: more than 255 values received by a waittill");
  std::string ok;
  for (int i = 0; i < 255; ++i) ok += i ? ",1" : "1";
  // 255 is the largest count that still compiles.
  EXPECT_EQ(listing("f() { g(" + ok + "); }").find("error"), std::string::npos);
}

}  // namespace
}  // namespace lsc
