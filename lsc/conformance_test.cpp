// Small scripts with the prints, host calls and error reports they must give.
#include <cstdlib>

#include <gtest/gtest.h>

#include "testing/lsc/recording_host.hpp"

namespace lsc {
namespace {

using testing_lsc::RunOptions;
using testing_lsc::SourceFile;

// A script, and the whole transcript it must produce. The name only labels failures.
struct Case {
  const char* name;
  const char* source;
  const char* want;  // transcript lines joined by "\n"
};

// Ends each line with a newline, the last one too, so the comparison adds one to the wanted text.
// An empty transcript would give an empty string and never match, so a case needs at least one
// line of output.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

class Conformance : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the variables are put in a known state before
  // each test. The 1 tells setenv to replace a value that is already there.
  void SetUp() override {
    setenv("LSC_PRINTLN", "", 1);
    unsetenv("LSC_ERROR_DETAIL");
    unsetenv("LSC_TRACE");
  }
  // Each case runs with the interpreter's shortcuts and without them.
  void run_cases(std::span<const Case> cases, RunOptions options = {}) {
    for (const Case& c : cases) {
      for (bool fast : {true, false}) {
        options.fast_paths = fast;
        // The file is called test, which is where the test:: in the error reports comes from. Each
        // pass starts from a new run, so no case sees objects or a clock left by the one before.
        auto out = testing_lsc::run_scripts({SourceFile{"test", c.source}}, options);
        EXPECT_EQ(join(out), std::string(c.want) + "\n") << c.name << (fast ? "" : " (general path)");
      }
    }
  }
};

// Integers wrap at 32 bits, so 65536 * 65536 + 3 is 3, while / gives a float even for two
// integers: 7 / 2 is 3.5. The smallest integer is the edge case. x % -1 is undefined behaviour in
// plain C++ but has to print 0 here, x / -1 prints as the float 2147483600, and -x wraps back to
// itself.
TEST_F(Conformance, OperatorMatrix) {
  // Comparisons go through float: 16777217 has no exact 32-bit float, so 16777216 < 16777217
  // prints 0 and 16777217 == 16777216.0 prints 1. A shift count uses its low five bits, which
  // makes 1 << 33 equal to 2. Only the empty string and negative zero fail the truth test in their
  // case; the zero vector and the empty array both count as true.
  const Case cases[] = {
      {"integer wrap and float division",
       "main() {\n"
       "  print(2147483647 + 1, -2147483647 - 1 - 1, 65536 * 65536 + 3);\n"
       "  print(7 / 2, 1 + 0.5, \"a\" + 1, 1 + \"a\", \"a\" + undefined, &\"K\" + (1, 2, 3));\n"
       "  print(-7 % 3, 7 % -3, 5.5 % 2, 5.5 % 0);\n"
       "  x = -2147483647 - 1;\n"
       "  print(x % -1, x / -1, -x);\n"
       "}",
       "print: lsc: -2147483648 2147483647 3\n"
       "print: lsc: 3.5 1.5 a1 1a aundefined K(1, 2, 3)\n"
       "print: lsc: -1 1 1.5 NaN\n"
       "print: lsc: 0 2147483600 -2147483648"},
      {"bits, comparisons and vectors",
       "main() {\n"
       "  print(1 << 33, -8 >> 1, 7.9 & 3, 5 | 2, 6 ^ 3, ~0, ~1.5);\n"
       "  print(16777216 < 16777217, 1 < 2, 2 <= 2.0, 3 > 4, 1 >= 0.5);\n"
       "  print(2 * (1, 2, 3), (1, 2, 3) * 2, (1, 2, 3) + (1, 1, 1), (4, 4, 4) / 2, -(1, 2, 3), (1, 2, 3) * (2, 2, 2));\n"
       "  print(undefined == undefined, undefined == 0, 0 == 0.0, \"a\" == &\"a\", [] == [], 16777217 == 16777216.0);\n"
       "  print(!0, !\"\", !\"x\", 1 && 0, 0 || \"x\", undefined != 1);\n"
       "}",
       "print: lsc: 2 -4 3 7 5 -1 -2\n"
       "print: lsc: 0 1 1 0 1\n"
       "print: lsc: (2, 4, 6) (2, 4, 6) (2, 3, 4) (2, 2, 2) (-1, -2, -3) (2, 4, 6)\n"
       "print: lsc: 1 0 1 1 0 1\n"
       "print: lsc: 1 1 0 0 1 1"},
      {"truth of values",
       "main() {\n"
       "  if ([]) print(\"array\");\n"
       "  if ((0, 0, 0)) print(\"vector\");\n"
       "  if (\" \") print(\"space\");\n"
       "  if (\"\") print(\"empty\");\n"
       "  if (-0.0) print(\"negative zero\");\n"
       "  if (::main) print(\"function\");\n"
       "}",
       "print: lsc: array\nprint: lsc: vector\nprint: lsc: space\nprint: lsc: function"},
      {"a local updated in place by its own operator",
       "main() {\n"
       "  i = 5; f = 0.5; v = (1, 2, 3); s = \"s\"; k = 2; u = undefined;\n"
       "  i = i + k; i += 3; i = i * k; i = i - 1; k = k * k; f = f * 2.5; f -= k; f = f / 4;\n"
       "  v = v * 2; v = v + (1, 1, 1); v = v / 2; s = s + k; s += 1.5; s = s + s; u = u + \"x\";\n"
       "  print(i, k, f, v, s, u);\n"
       "  for (j = 0; j < 3; j++) { k = k * 3; f = f + 0.25; i = i % 4; i = i < 3; }\n"
       "  print(k, f, i);\n"
       "  a = [];\n"
       "  thread bad(a); thread zero(7); thread zero(7.5);\n"
       "}\n"
       "bad(a) { a = a + 1; print(\"not reached\"); }\n"
       "zero(x) { x = x / 0; print(\"not reached\"); }\n",
       "print: lsc: 19 4 -0.6875 (1.5, 2.5, 3.5) s41.5s41.5 undefinedx\n"
       "print: lsc: 108 0.0625 1\n"
       "error: test::bad line 11: + of array and int\n"
       "error: test::zero line 12: divide by 0\n"
       "error: test::zero line 12: divide by 0"},
      {"a product added at once",
       "main() {\n"
       "  x = 1.5; v = 2; dt = 0.25; p = (1, 2, 3); s = \"s\"; n = 7;\n"
       "  x = x + v * dt; x = x - dt * 2; y = x + v * v; z = n - v * 3; n = n + v * 2;\n"
       "  p = p + (1, 1, 1) * dt; p = p - 2 * (1, 0, 1); s = s + v * dt; q = s + n * 2;\n"
       "  print(x, y, z, n, p, s, q);\n"
       "  thread bad(s); thread bad(p);\n"
       "}\n"
       "bad(s) { s = s - 0.5 * 2; print(\"not reached\"); }\n",
       "print: lsc: 1.5 5.5 1 11 (-0.75, 2.25, 1.25) s0.5 s0.522\n"
       "error: test::bad line 8: - of string and float\n"
       "error: test::bad line 8: - of vector and float"},
      {"float results handed to the next operation",
       "main() {\n"
       "  x = 0.75; k = 4.0; one = 1.0; z = 0.0; m = -0.0; h = 0.5;\n"
       "  t = x * k; a = k - t * one; b = k / (t * one); e = t - 0.5; f = t / 8.0;\n"
       "  p = z * one; q = m * 2.0; r = one - z * one; s = m - z * one;\n"
       "  print(t, a, b, e, f, p, q, r, s);\n"
       "  w = 3.0; for (j = 0; j < 3; j++) { w = w * 0.5; w = w - h * one; w = w + j; }\n"
       "  c = sq(w) - w * one; d = w - sq(w);\n"
       "  y = 0.5; v = 1.5; dt = 0.25;\n"
       "  for (j = 0; j < 4; j++) { v = v - y * 0.5 * dt; y = y + v * dt; }\n"
       "  n = 3; g = n - y * one; i = y * one - n;\n"
       "  print(w, c, d, y, v, g, i);\n"
       "}\n"
       "sq(u) { return u * u; }\n",
       "print: lsc: 3 1 1.3333334 2.5 0.375 0 -0 1 -0\n"
       "print: lsc: 2 2 -2 1.7359662 0.9951954 1.2640338 -1.2640338"},
      {"operator errors",
       "main() {\n"
       "  thread e1(); thread e2(); thread e3(); thread e4(); thread e5(); thread e6();\n"
       "  thread e7(); thread e8(); thread e9(); thread e10(); thread e11();\n"
       "}\n"
       "e1() { x = 1 / 0; }\n"
       "e2() { x = 1.0 / 0; }\n"
       "e3() { x = (1, 2, 3) + 1; }\n"
       "e4() { x = \"a\" - 1; }\n"
       "e5() { x = [] < 1; }\n"
       "e6() { x = 1 | \"a\"; }\n"
       "e7() { x = ~\"a\"; }\n"
       "e8() { x = -\"a\"; }\n"
       "e9() { x = (1, undefined, 2); }\n"
       "e10() { x = 5 % 0; }\n"
       "e11() { x = (1, 2, 3) / (1, 1, 1); }\n",
       "error: test::e1 line 5: divide by 0\n"
       "error: test::e2 line 6: divide by 0\n"
       "error: test::e3 line 7: + of vector and int\n"
       "error: test::e4 line 8: - of string and int\n"
       "error: test::e5 line 9: compare of array and int\n"
       "error: test::e6 line 10: bit op of int and string\n"
       "error: test::e7 line 11: ~ of a non-number\n"
       "error: test::e8 line 12: - of string\n"
       "error: test::e9 line 13: vector of non-numbers\n"
       "error: test::e10 line 14: divide by 0\n"
       "error: test::e11 line 15: / of vector and vector"},
  };
  // The in-place case sends i through 7, 10, 20 and 19, and f through 1.25, -2.75 and -0.6875. In
  // the product case x + v * dt is 1.5 + 2 * 0.25 = 2. The float case keeps the sign of zero: -0.0
  // - 0.0 must print -0, which a shortcut that reorders or drops an operation could lose. Each
  // failing operation has a thread of its own, since an error ends its thread and the remaining
  // ones must still report.
  run_cases(cases);
}

// Arrays are values and objects are references. After b = a, storing b["k"] leaves a.size at 1,
// while p = o.a followed by p.c = 8 is visible through o.a. The copy holds for an array inside an
// object as well: l = level.list grows to 2 while the original stays at 1.
TEST_F(Conformance, IndexingAndStores) {
  // A float key is cut to an integer, so a[1.9] stores at 1. Storing undefined removes a key, and
  // storing it again makes it the newest: the keys were added as 1, 2, 0 and are listed newest
  // first as 0, 2, 1. Strings are indexed and measured in characters, so the two-byte letter in
  // the second case counts once and the size is 5.
  const Case cases[] = {
      {"arrays",
       "main() {\n"
       "  a = []; a[1.9] = \"x\"; print(a[1], a[undefined], a.size, a.other);\n"
       "  b = a; b[\"k\"] = 5; print(a.size, b.size, a == b, a[\"k\"]);\n"
       "  c = a; print(c == a);\n"
       "  a[0] = 1; a[1] = 2; a[0] = undefined; a[2] = 3; a[0] = 4;\n"
       "  keys = getarraykeys(a);\n"
       "  for (i = 0; i < keys.size; i++) print(keys[i], a[keys[i]]);\n"
       "  m[0][1] = 2; m[0][\"s\"] = 3; print(m[0][1], m[0].size, m.size);\n"
       "}",
       "print: lsc: x undefined 1 undefined\n"
       "print: lsc: 1 2 0 undefined\n"
       "print: lsc: 1\n"
       "print: lsc: 0 4\nprint: lsc: 2 3\nprint: lsc: 1 2\n"
       "print: lsc: 2 2 1"},
      {"strings and vectors",
       "main() {\n"
       "  s = \"h\xC3\xA9llo\"; print(s[1], s[5], s[-1], s[1.9], s.size, s[\"x\"]);\n"
       "  v = (1, 2, 3); print(v[0], v[2.5], v[3], v[\"x\"]);\n"
       "  n = 5; print(\"abc\".size, n.size, &\"ab\".size);\n"
       "}",
       "print: lsc: \xC3\xA9 undefined undefined \xC3\xA9 5 undefined\n"
       "print: lsc: 1 3 undefined undefined\n"
       "print: lsc: 3 undefined 2"},
      {"objects",
       "main() {\n"
       "  level.x = 1; level.list[3] = \"z\"; print(level.x, level.list[3], level.list.size);\n"
       "  o = spawnstruct(); o.a = spawnstruct(); o.a.b = 7; print(o.a.b, o[\"a\"].b);\n"
       "  o[7] = 1; print(o[\"7\"], o.size);\n"
       "  p = o.a; p.c = 8; print(o.a.c);\n"
       "  l = level.list; l[4] = \"y\"; print(level.list.size, l.size);\n"
       "  level.list[5] = \"w\"; print(level.list.size, l.size);\n"
       "  self.x = 2; print(level.x);\n"
       "  o.a.b += 1; o.a.b++; print(o.a.b);\n"
       "  level.x = undefined; print(isdefined(level.x));\n"
       "  thread undefined_self();\n"
       "}\n"
       "undefined_self() { x = undefined; x undefined_self_method(); }\n"
       "undefined_self_method() { self.x = 1; self[0] = 2; print(self); }\n",
       "print: lsc: 1 z 1\n"
       "print: lsc: 7 7\n"
       "print: lsc: 1 undefined\n"
       "print: lsc: 8\n"
       "print: lsc: 1 2\n"
       "print: lsc: 2 2\n"
       "print: lsc: 2\n"
       "print: lsc: 9\n"
       "print: lsc: 0\n"
       "print: lsc: undefined"},
      {"index and store errors",
       "main() {\n"
       "  thread e1(); thread e2(); thread e3(); thread e4(); thread e5(); thread e6();\n"
       "  thread e7(); thread e8(); thread e9(); thread e10(); thread e11(); thread e12();\n"
       "}\n"
       "e1() { a = []; a[undefined] = 1; }\n"
       "e2() { x = 5; x[0] = 1; }\n"
       "e3() { x = undefined; y = x[0]; }\n"
       "e4() { x = 5; y = x[0]; }\n"
       "e5() { level = 5; }\n"
       "e6() { x = (1, 2, 3).size; }\n"
       "e7() { x = undefined.size; }\n"
       "e8() { five().x = 1; }\n"
       "e9() { [[ 5 ]](); }\n"
       "e10() { 5 setx(); }\n"
       "e11() { level.v = (1, 2, 3); level.v[0] = 1; }\n"
       "e12() { x = (1, 2, 3); y = x.size; }\n"
       "five() { return 5; }\n"
       "setx() { self.x = 1; }\n",
       "error: test::e1 line 5: array key of undefined\n"
       "error: test::e2 line 6: index into int\n"
       "error: test::e3 line 7: index into undefined\n"
       "error: test::e4 line 8: index into int\n"
       "error: test::e5 line 9: assignment to an object itself\n"
       "error: test::e6 line 10: field size of a vector\n"
       "error: test::e7 line 11: field size of undefined\n"
       "error: test::e8 line 12: field of int\n"
       "error: test::e9 line 13: call of int as a function\n"
       "error: test::setx line 18: self isn't an object\n"
       "error: test::e11 line 15: index into vector\n"
       "error: test::e12 line 16: field size of a vector"},
  };
  run_cases(cases);
}

// Missing arguments arrive as undefined and surplus ones are dropped. A call made with thread
// yields undefined to its caller even when the callee is a builtin: y = thread abs(-3) prints
// undefined. A plain call keeps the caller's self, which is how plain() finds the name of o.
TEST_F(Conformance, CallsAndControlFlow) {
  // t(1) prints a and b because case 1 falls through up to the break, and t("s") prints s and c
  // because its case falls into default. The second switch matches nothing and has no default, so
  // it must simply end. In the loops case, continue inside the switch moves the for loop on to n =
  // 1.
  const Case cases[] = {
      {"arguments, self and returns",
       "main() {\n"
       "  three(1, 2); three(1, 2, 3, 4);\n"
       "  o = spawnstruct(); o.name = \"o\"; o method();\n"
       "  x = thread three(); print(x);\n"
       "  y = thread abs(-3); print(y);\n"
       "  f = ::fib; print(fib(15), [[ f ]](10));\n"
       "}\n"
       "three(a, b, c) { print(a, b, c); }\n"
       "method() { plain(); }\n"
       "plain() { print(self.name); }\n"
       "fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n",
       "print: lsc: 1 2 undefined\n"
       "print: lsc: 1 2 3\n"
       "print: lsc: o\n"
       "print: lsc: undefined undefined undefined\n"
       "print: lsc: undefined\n"
       "print: lsc: undefined\n"
       "print: lsc: 610 55"},
      {"switch",
       "main() { t(1); t(3); t(2.0); t(9); t(\"s\"); }\n"
       "t(x) {\n"
       "  switch (x) { case 1: print(\"a\"); case 2: print(\"b\"); break; case &\"s\": print(\"s\"); default: print(\"c\"); }\n"
       "  switch (x) { case 100: print(\"never\"); }\n"
       "}\n",
       "print: lsc: a\nprint: lsc: b\nprint: lsc: c\nprint: lsc: b\nprint: lsc: c\nprint: lsc: s\nprint: lsc: c"},
      {"loops",
       "main() {\n"
       "  for (i = 0; i < 5; i++) { if (i == 1) continue; if (i == 3) break; print(i); }\n"
       "  j = 0; while (true) { j++; if (j > 2) break; }\n"
       "  k = 0; for (;;) { k += 2; if (k >= 6) break; }\n"
       "  for (n = 0; n < 2; n++) switch (n) { case 0: continue; default: print(\"n\", n); }\n"
       "  print(j, k, false);\n"
       "}",
       "print: lsc: 0\nprint: lsc: 2\nprint: lsc: n 1\nprint: lsc: 3 6 0"},
      {"call depth",
       "main() { r(0); }\nr(n) { r(n + 1); }\n",
       "error: test::r: call stack too deep"},
      {"instruction budget", "main()\n{\n  for (;;) {}\n}\n",
       "error: test::main line 1: too many operations without a wait (infinite loop?)"},
      {"the budget counts every instruction",
       // 2 + 9 per round + 4 for the last test: 444443 rounds stay below 3999999, one more does not.
       "main() { thread a(); thread b(); }\n"
       "a() { i = 0; while (i < 444443) i++; print(\"a done\"); }\n"
       "b() { i = 0; while (i < 444444) i++; print(\"b done\"); }\n",
       "print: lsc: a done\n"
       "error: test::b line 3: too many operations without a wait (infinite loop?)"},
      {"waiting resets the budget",
       "main() { for (i = 0; i < 3; i++) { for (j = 0; j < 300000; j++) {} wait 0.05; } print(\"done\"); }",
       "print: lsc: done"},
  };
  run_cases(cases);
}

// Calls of script functions: the self each callee gets, arguments against
// parameters, recursion up to the frame limit, fresh locals, values below a
// call's arguments, callees defined after their callers, and the budget
// running out while calls come and go.
TEST_F(Conformance, ScriptCalls) {
  // sum(399) stacks 400 frames of sum on top of main and returns 79800; sum(400) needs one more
  // and fails. The first print is already out by then, so the transcript pins both sides of the
  // limit. The locals case calls g between two calls of f so that its three values would show up
  // in y if a frame were reused without being cleared.
  const Case cases[] = {
      {"a plain call shares its caller's self",
       "main() { o = spawnstruct(); o.n = 1; o outer(); print(o.n); inner(); }\n"
       "outer() { self.n = self.n + 1; inner(); print(self.n); }\n"
       "inner() { if (self == level) print(\"level\"); else self.n = self.n * 10; }\n",
       "print: lsc: 20\nprint: lsc: 20\nprint: lsc: level"},
      {"a method call's receiver and its arguments",
       "main() {\n"
       "  a = []; a[0] = 5; print(a first(), a count(1, 2, 3));\n"
       "  7 show(); undefined show(4); o = spawnstruct(); o.v = \"o\"; o show(o.v, 2, 3);\n"
       "}\n"
       "first() { return self[0]; }\n"
       "count(x) { return self.size + x; }\n"
       "show(x, y) { print(isdefined(self), x, y); }\n",
       "print: lsc: 5 2\nprint: lsc: 1 undefined undefined\nprint: lsc: 0 4 undefined\nprint: lsc: 1 o 2"},
      {"recursion",
       "main() { print(fib(12), even(9), even(10), sum(50), sum(399)); print(sum(400)); }\n"
       "fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
       "even(n) { if (n == 0) return 1; return odd(n - 1); }\n"
       "odd(n) { if (n == 0) return 0; return even(n - 1); }\n"
       "sum(n) { if (n == 0) return 0; return n + sum(n - 1); }\n",
       "print: lsc: 144 0 1 1275 79800\nerror: test::sum: call stack too deep"},
      {"a callee's locals start undefined on every call",
       "main() { f(1); f(0); g(); f(0); }\n"
       "f(first) { if (first) y = 5; print(y); }\n"
       "g() { a = 1; b = 2; c = 3; }\n",
       "print: lsc: 5\nprint: lsc: undefined\nprint: lsc: undefined"},
      {"calls inside expressions and missing return values",
       "main() {\n"
       "  a = []; a[twice(1)] = twice(3);\n"
       "  print(1 + twice(2) * twice(twice(1)), a[2], max(twice(1), 1));\n"
       "  x = none(); y = bare(); print(x, y, twice());\n"
       "}\n"
       "twice(v) { return v * 2; }\n"
       "none() { }\n"
       "bare() { return; }\n",
       "print: lsc: 17 6 2\nerror: test::twice line 6: * of undefined and int"},
      {"a callee defined after its caller",
       "main() { print(later(2)); }\nlater(x) { return after(x) * 3; }\nafter(x) { return x + 1; }\n",
       "print: lsc: 9"},
      {"the budget runs out in a loop of calls",
       "main() { for (;;) f(1); }\nf(x) { return x; }\n",
       // Six instructions a round: the budget's last one is the callee's first.
       "error: test::f line 2: too many operations without a wait (infinite loop?)"},
      {"the budget runs out in a recursion",
       "main() { for (;;) r(3); }\nr(n) { if (n > 0) r(n - 1); }\n",
       "error: test::r line 2: too many operations without a wait (infinite loop?)"},
  };
  run_cases(cases);
}

// A new thread runs at once, up to its first wait, and only then does its creator go on. A notify
// works the other way round: it only queues the waiting threads, so the notifier prints first and
// a and b follow in the order in which they were started. A notify that finds nobody waiting is
// lost, which is why the second one in the values case prints nothing.
TEST_F(Conformance, Scheduler) {
  // Waits of zero and of a negative time both last until the next frame, 50 ms later; the negative
  // one also reports an error but lets the thread go on. The clock therefore reads 0, 50, 100 and,
  // after wait 0.1, 200.
  const Case cases[] = {
      {"a thread runs before its caller goes on",
       "main() { thread f(); print(\"main\"); wait 0.05; print(\"main2\"); }\n"
       "f() { print(\"f\"); wait 0.05; print(\"f2\"); }\n",
       "print: lsc: f\nprint: lsc: main\nprint: lsc: main2\nprint: lsc: f2"},
      {"short waits and the clock",
       "main() { print(gettime()); wait 0; print(gettime()); wait -1; print(gettime()); wait 0.1; print(gettime()); }",
       "print: lsc: 0\nprint: lsc: 50\nerror: test::main line 1: wait of a negative time; waits 0.001 s\nprint: lsc: 100\n"
       "print: lsc: 200"},
      {"waittill values",
       "main() {\n"
       "  thread w(); thread w();\n"
       "  wait 0.05; level notify(\"e\", 1);\n"
       "  wait 0.05; level notify(\"e\", 1, 2, 3);\n"
       "}\n"
       "w() { level waittill(\"e\", a, b); print(a, b); }\n",
       "print: lsc: 1 undefined\nprint: lsc: 1 undefined"},
      {"waittillmatch",
       "main() {\n"
       "  thread w(); wait 0.05;\n"
       "  level notify(\"anim\", \"start\"); level notify(\"anim\"); level notify(\"anim\", &\"end\"); level notify(\"anim\", \"end\");\n"
       "}\n"
       "w() { level waittillmatch(\"anim\", \"end\"); print(\"matched\"); }\n",
       "print: lsc: matched"},
      {"notified threads run after those queued",
       "main() { thread a(); thread b(); wait 0.05; level notify(\"go\"); print(\"notified\"); }\n"
       "a() { level waittill(\"go\"); print(\"a\"); }\n"
       "b() { level waittill(\"go\"); print(\"b\"); }\n",
       "print: lsc: notified\nprint: lsc: a\nprint: lsc: b"},
      {"endon unwinds to the caller",
       "main() { thread f(); thread h(); thread both(); wait 0.05; level notify(\"stop\"); wait 0.05; print(\"end\"); }\n"
       "f() { x = g(); print(\"f goes on\", x); }\n"
       "g() { self endon(\"stop\"); self waittill(\"never\"); return 1; }\n"
       "h() { self endon(\"stop\"); self waittill(\"never\"); print(\"h never\"); }\n"
       "both() { self endon(\"stop\"); self waittill(\"stop\"); print(\"both never\"); }\n",
       "print: lsc: f goes on undefined\nprint: lsc: end"},
      {"endon registrations leave with their function",
       "main() { thread f(); wait 0.05; level notify(\"stop\"); wait 0.05; level notify(\"go\"); }\n"
       "f() { g(); level waittill(\"go\"); print(\"f woke\"); }\n"
       "g() { self endon(\"stop\"); }\n",
       "print: lsc: f woke"},
      {"notify errors",
       "main() { thread e1(); thread e2(); thread e3(); thread e4(); }\n"
       "e1() { x = 5; x notify(\"a\"); }\n"
       "e2() { level notify(5); }\n"
       "e3() { x = 5; x endon(\"a\"); }\n"
       "e4() { level endon(); }\n",
       "error: test::e1 line 2: notify on a non-object\n"
       "error: test::e2 line 3: notify without an event\n"
       "error: test::e3 line 4: endon on a non-object\n"
       "error: test::e4 line 5: endon without an event"},
      {"wait errors",
       "main() { thread e1(); thread e2(); thread e3(); thread e4(); thread e5(); }\n"
       "e1() { wait \"x\"; }\n"
       "e2() { x = 5; x waittill(\"a\"); }\n"
       "e3() { level waittill(5); }\n"
       "e4() { x = 5; x waittillmatch(\"a\", 1); }\n"
       "e5() { level waittillmatch(undefined, 1); }\n",
       "error: test::e1 line 2: wait of a non-number\n"
       "error: test::e2 line 3: waittill on int\n"
       "error: test::e3 line 4: waittill without an event name\n"
       "error: test::e4 line 5: waittillmatch on int\n"
       "error: test::e5 line 6: waittillmatch without an event name"},
      {"frame end waits",
       "main() { thread a(); thread b(); waittillframeend; print(\"main\"); }\n"
       "a() { waittillframeend; print(\"a\"); waittillframeend; print(\"a2\"); }\n"
       "b() { waittillframeend; print(\"b\"); }\n",
       "end_of_frame\nprint: lsc: main\nprint: lsc: a\nprint: lsc: b\nprint: lsc: a2"},
      {"a frame-end loop still ends the frame",
       "main() { i = 0; for (;;) { waittillframeend; i++; if (i % 100 == 0) print(i); if (i == 200) return; } }",
       "end_of_frame\nprint: lsc: 100\nend_of_frame\nprint: lsc: 200"},
  };
  // An endon ends the function that registered it, not the whole thread: when g is stopped, f
  // continues with undefined as the result. It also takes precedence over a waittill for the same
  // event, and disappears when its function returns. The last case limits frame-end waits: 100 is
  // printed in one frame and 200 in the next, so a thread that keeps asking for the frame end
  // can't hold up the clock forever.
  run_cases(cases);
}

// Needs a long frame to show anything. With short frames b, due at 0.3, would wake well before a,
// due at 0.5.
TEST_F(Conformance, WakeOrderFollowsTheThreadList) {
  const Case cases[] = {
      {"sleepers wake in list order",
       "main() { thread a(); thread b(); }\n"
       "a() { wait 0.5; print(\"a\"); }\n"
       "b() { wait 0.3; print(\"b\"); }\n",
       "print: lsc: a\nprint: lsc: b"},
  };
  RunOptions options;
  // Both waits expire within this one-second frame, so the order of the thread list decides and a
  // prints first in spite of its later time.
  options.frame_seconds = 1.0;
  run_cases(cases, options);
}

// Some functions keep integers and some don't: abs(-5) is still an int, while min(1, 2) is a
// float. int() passes numbers through float, so 16777217 becomes 16777216, and it cuts towards
// zero, so -2.7 gives -2. Angles are in degrees, and arguments outside the domain are clamped:
// asin(2) is 90 and acos(-3) is 180.
TEST_F(Conformance, Builtins) {
  // strtok drops empty tokens but keeps blanks, so "a,,b, c" gives three tokens, the last being "
  // c"; that is the double space in the wanted line. The end of getsubstr is exclusive, so 1 to 3
  // of hello is "el", and an end before the start gives an empty string. Lower-casing also covers
  // the accented letter, not just ASCII.
  const Case cases[] = {
      {"numbers",
       "main() {\n"
       "  print(abs(-5), abs(-2.5), isint(abs(-5)), abs(-2147483647 - 1), min(1, 2), max(3, 2), isfloat(min(1, 2)));\n"
       "  print(int(\"  42.9 \"), int(\"x\"), int(16777217), int(-2.7), int(\"1e3\"), float(\"1e3\"), float(3), float(\" +2.5\"));\n"
       "  print(sin(90), cos(180), asin(2), acos(-3), atan(1), sqrt(-4), sqrt(16), squared(3), ceil(1.2), floor(-1.2));\n"
       "}",
       "print: lsc: 5 2.5 1 -2147483648 1 3 1\n"
       "print: lsc: 42 0 16777216 -2 1000 1000 3 2.5\n"
       "print: lsc: 1 -1 90 180 45 0 4 9 2 -2"},
      {"number errors",
       "main() { thread e1(); thread e2(); thread e3(); thread e4(); thread e5(); }\n"
       "e1() { x = max(1, \"a\"); }\n"
       "e2() { x = int(&\"5\"); }\n"
       "e3() { x = tolower(5); }\n"
       "e4() { x = length(5); }\n"
       "e5() { x = sin(); }\n",
       "error: test::e1 line 2: argument 2 isn't a number\n"
       "error: test::e2 line 3: argument 1 isn't a number\n"
       "error: test::e3 line 4: argument 1 isn't a string\n"
       "error: test::e4 line 5: argument 1 isn't a vector\n"
       "error: test::e5 line 6: argument 1 isn't a number"},
      {"vectors",
       "main() {\n"
       "  print(vectortoangles((0, 0, 1)), vectortoangles((0, 0, -1)), vectortoangles((0, -1, 1)));\n"
       "  print(anglestoup((0, 0, 0)), anglestoforward((0, 0, 0)), length((3, 4, 0)), distance((1, 1, 1), (1, 1, 4)));\n"
       "  print(vectordot((1, 2, 3), (4, 5, 6)), vectorscale((1, 2, 3), 2), vectornormalize((0, 0, 5)), vectornormalize((0, 0, 0)));\n"
       "  print(distance2d((0, 0, 5), (3, 4, 9)), lengthsquared((3, 4, 0)), combineangles((1, 2, 3), (1, 1, 1)));\n"
       "  print(pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (5, 5, 0)), pointonsegmentnearesttopoint((0, 0, 0), (10, 0, 0), (-5, 5, 0)));\n"
       "}",
       "print: lsc: (270, 0, 0) (90, 0, 0) (315, 270, 0)\n"
       "print: lsc: (0, 0, 1) (1, 0, -0) 5 3\n"
       "print: lsc: 32 (2, 4, 6) (0, 0, 1) (0, 0, 0)\n"
       "print: lsc: 5 25 (2, 3, 4)\n"
       "print: lsc: (5, 0, 0) (0, 0, 0)"},
      {"strings",
       "main() {\n"
       "  t = strtok(\"a,,b, c\", \",\"); print(t.size, t[0], t[1], t[2]);\n"
       "  print(strtok(\"\", \",\").size, strtok(\"abc\", \"\")[0]);\n"
       "  print(getsubstr(\"hello\", 1, 3), getsubstr(\"hello\", 3, 1) + \"|\", getsubstr(\"hello\", -2), getsubstr(\"hello\", 2, \"x\"), getsubstr(\"h\xC3\xA9llo\", 1, 2));\n"
       "  print(issubstr(\"Hello\", \"ell\"), issubstr(\"Hello\", \"ELL\"), issubstr(\"a\", \"\"), tolower(\"\xC3\x89T\xC3\x89\"), toupper(\"abc\"));\n"
       "  print(isstring(\"a\"), isstring(&\"a\"), isvector((1, 2, 3)), isarray([]), isdefined(level), isdefined(0), isdefined(undefined), isdefined());\n"
       "}",
       "print: lsc: 3 a b  c\n"
       "print: lsc: 0 abc\n"
       "print: lsc: el | hello llo \xC3\xA9\n"
       "print: lsc: 1 0 1 \xC3\xA9t\xC3\xA9 ABC\n"
       "print: lsc: 1 0 1 1 1 1 0 0"},
      {"random sequence",
       "main() { print(randomint(100), randomint(0), randomint(1), randomintrange(5, 5), randomfloat(1) < 1, randomfloatrange(2, 3) >= 2); }",
       "print: lsc: 51 0 0 5 1 1"},
      {"first draw of a large range",
       "main() { print(randomint(1000000)); }", "print: lsc: 286951"},
      {"structs, keys and no-ops",
       "main() {\n"
       "  s = spawnstruct(); a[\"a\"] = 1; a[3] = 2; a[\"b\"] = 3; a[s] = 4;\n"
       "  k = getarraykeys(a); print(k.size, k[1], k[2], k[3], k[0] == s, a[k[0]]);\n"
       "  print(getarraykeys(5).size, assert(0), prof_begin(\"x\"));\n"
       "  println(\"ln\"); logstring(\"log\");\n"
       "}",
       "print: lsc: 4 b 3 a 1 4\n"
       "print: lsc: 0 undefined undefined\n"
       "print: lsc: ln\nprint: lsc: log"},
  };
  // The random cases pin exact values, so the generator has to start from the same state in every
  // run and draw in the same way with and without shortcuts. Adding a draw before these calls
  // would change the numbers. Ranges with a single possible result, such as randomintrange(5, 5),
  // return it. In the last case keys come back newest first: the struct, b, 3, a.
  run_cases(cases);
}

// A name that no script defines goes to the host with its evaluated arguments and gives undefined
// if the host doesn't know it. The transcript ends with one count per unknown name in alphabetical
// order: foo was called twice, once plainly and once on self, and both calls count together.
TEST_F(Conformance, HostCalls) {
  const Case cases[] = {
      {"unknown names are counted and yield undefined",
       "main() { x = foo(1, \"a\"); print(x); self foo(); level thread bar(); }",
       "call foo(Int(1), Str(\"a\"))\nprint: lsc: undefined\ncall foo on Object(ObjId(0))()\ncall bar on Object(ObjId(0))()\n"
       "unknown bar x1\nunknown foo x2"},
      {"notify and endon never reach the host",
       "main() { level endon(\"x\"); level notify(\"y\"); print(\"ok\"); }", "print: lsc: ok"},
  };
  // The receiver appears only when the script wrote one: foo(1, "a") is logged without it,
  // although main has a self.
  run_cases(cases);
}

// An unqualified name is looked up in the calling file first and then in its includes, so foo()
// prints "test foo" while bar() comes from the library. File names ignore case, the direction of
// the slashes and the extension: Common\Lib finds common/lib.lsc.lsc. lib::bar names no such file,
// because the folder is part of the path.
TEST_F(Conformance, LinkingAndPaths) {
  // The third file doesn't parse. Its error is reported once, and the other two still link and
  // run.
  std::vector<SourceFile> files = {
      {"maps/Test.lsc",
       "#include common\\lib;\n"
       "main() { foo(); bar(); Common\\Lib::bar(); lib::bar(); nofile::f(); nofile::f(); common\\lib::nothere(); twice(); baz(); }\n"
       "foo() { print(\"test foo\"); }\n"
       "twice() { print(\"first\"); }\n"
       "twice() { print(\"second\"); }\n"},
      {"common/lib.lsc.lsc", "foo() { print(\"lib foo\"); }\nbar() { print(\"lib bar\"); }\n"},
      {"broken", "main( {"},
  };
  setenv("LSC_PRINTLN", "", 1);
  for (bool fast : {true, false}) {
    RunOptions options;
    options.fast_paths = fast;
    auto out = testing_lsc::run_scripts(files, options);
    // The missing list has one line per qualified name, though nofile::f is called twice, and
    // those calls go on to the host as plain f. baz has no path, so it isn't listed as missing and
    // only shows up as an unknown call. Where a file defines twice() two times, the later
    // definition is used.
    EXPECT_EQ(join(out),
              "compile error broken: line 1: expected a name, found Punct(\"{\")\n"
              "missing common\\lib::nothere\n"
              "missing lib::bar\n"
              "missing nofile::f\n"
              "print: lsc: test foo\nprint: lsc: lib bar\nprint: lsc: lib bar\n"
              "call bar()\ncall f()\ncall f()\ncall nothere()\nprint: lsc: second\ncall baz()\n"
              "unknown bar x1\nunknown baz x1\nunknown f x2\nunknown nothere x1\n")
        << (fast ? "" : "general path");
  }
}

}  // namespace
}  // namespace lsc

namespace lsc {
namespace {

// Storing to key 1 after key 0 has been added must find the existing entry and not append a second
// one, so the size stays 3 after five stores.
TEST_F(Conformance, ArrayKeysOutOfOrder) {
  const Case cases[] = {
      {"keys stored out of order stay single",
       "main() {\n"
       "  a = []; a[1] = \"x\"; a[1] = \"y\"; a[0] = \"z\"; a[1] = \"w\"; a[2] = \"v\";\n"
       "  print(a.size, a[0], a[1], a[2]);\n"
       "  a[0] = undefined; a[1] = \"u\"; a[0] = \"t\";\n"
       "  k = getarraykeys(a); print(a.size, k[0], k[1], k[2], a[0], a[1], a[2]);\n"
       "}",
       "print: lsc: 3 z w v\nprint: lsc: 3 0 2 1 t u v"},
  };
  // Overwriting a key keeps its place, while removing it and storing it again moves it to the
  // newest end. Key 1 was stored first and only overwritten, and key 0 was removed and added after
  // 2, so the list reads 0, 2, 1.
  run_cases(cases);
}

}  // namespace
}  // namespace lsc

namespace lsc {
namespace {

// Shows at run time what the compiler's choices mean. a[f()] += 1 reads and stores through
// separate evaluations of the index, so f runs twice: level.n is 2 while a[0] goes from 5 to 6
// only once.
TEST_F(Conformance, CompilerEdges) {
  // boom() never appears among the host calls, because only the first two arguments of a
  // waittillmatch are compiled. A value received for s.f is popped instead of stored, which keeps
  // c lined up with the third value, 3. A reference to an unknown function counts as defined, yet
  // it isn't equal even to itself.
  const Case cases[] = {
      {"compound stores evaluate the target twice",
       "main() { level.n = 0; a = []; a[0] = 5; a[f()] += 1; print(a[0], level.n); }\n"
       "f() { level.n++; return 0; }\n",
       "print: lsc: 6 2"},
      {"the later of two definitions is called",
       "main() { init(); }\ninit() { print(\"first\"); }\ninit() { print(\"second\"); }\n",
       "print: lsc: second"},
      {"references to unknown functions are builtin values",
       "main() { f = ::nosuch; [[ f ]](1); level [[ f ]](); print(f == f, isdefined(f)); }",
       "call nosuch(Int(1))\ncall nosuch on Object(ObjId(0))()\nprint: lsc: 0 1\nunknown nosuch x2"},
      {"waittillmatch ignores what follows the match value",
       "main() { thread w(); wait 0.05; level notify(\"anim\", \"end\"); }\n"
       "w() { level waittillmatch(\"anim\", \"end\", boom()); print(\"matched\"); }\n",
       "print: lsc: matched"},
      {"waittill without a receiver is a host call",
       "main() { waittill(\"x\"); self waittill(\"y\", v); }",
       "call waittill(Str(\"x\"))\nunknown waittill x1"},
      {"received values go to plain names only",
       "main() { thread w(); wait 0.05; level notify(\"e\", 1, 2, 3); }\n"
       "w() { s = spawnstruct(); level waittill(\"e\", a, s.f, c); print(a, s.f, c); }\n",
       "print: lsc: 1 undefined 3"},
  };
  // A waittill without a receiver is logged as a host call, but the one on self blocks. Nothing
  // notifies it, so the run ends with that thread still waiting and without any output from it.
  run_cases(cases);
}

}  // namespace
}  // namespace lsc

namespace lsc {
namespace {

// A thread that runs out of its budget stops at the same instruction with
// and without the interpreter's shortcuts, wherever the budget falls in a
// loop whose body the shortcuts take a few instructions at a time.
TEST_F(Conformance, BudgetStopsAtTheSameInstruction) {
  // A loop of plain work, a loop of calls and returns (with and without a
  // value, nested), and a loop of method calls and recursion, so that the
  // budget also runs out on entering or leaving a function and in a callee's
  // first instructions.
  for (int calls = 0; calls < 3; ++calls)
  for (int pad = 0; pad < 12; ++pad) {
    // main sleeps while b runs into the budget, then prints what b last stored. level.n holds the
    // round and level.x the computed value, so if one of the two modes stopped early or late by an
    // instruction that changes them, the printed line would differ.
    std::string source = "main() { level.n = 0; level.x = 0.0; thread b(); wait 0.05; print(level.n, level.x); }\n";
    source += "b() { i = 0; x = 0.5; o = spawnstruct(); o.v = 0;";
    std::string padding;
    // Each statement compiles to four instructions: load, push, add and assign. In the plain loop
    // they run once before the loop and shift the point where the budget ends by 0 to 44
    // instructions. In the other two variants they sit in a called function and lengthen its every
    // call.
    for (int k = 0; k < pad; ++k) padding += " x = x + 1;";
    // r calls itself i % 4 times more, so the stack depth changes from round to round and the
    // budget can end at different depths, on the way in or on the way out.
    if (calls == 2) {
      source +=
          "\n  while (i < 1000000) {\n"
          "    i++; o step(i); x = r(i % 4, x); level.n = i; level.x = x;\n"
          "  }\n"
          "}\n"
          "step(a) { self.v = self.v + a % 5; }\n"
          "r(k, x) {" + padding + " if (k <= 0) return x * 0.5; return r(k - 1, x) + 0.25; }\n";
    } else if (calls) {
      source +=
          "\n  while (i < 1000000) {\n"
          "    i++; g(); x = f(i, x); level.n = i; level.x = x;\n"
          "  }\n"
          "}\n"
          "f(a, x) {" + padding + " if (a % 2) return h(x) * 0.5; return x * 0.5 + a % 3; }\n"
          "g() { level.n = level.n + 1; }\n"
          "h(x) { return x + 1; }\n";
    } else {
      source += padding;
      source +=
          "\n  while (i < 1000000) {\n"
          "    i++; x = x * 0.5 + i % 3; if (x > 2) x = x - 1.5;\n"
          "    o.v = o.v + i; level.n = i; level.x = x;\n"
          "  }\n"
          "}\n";
    }
    // Index 0 is the run with shortcuts, index 1 the general path.
    std::vector<std::string> runs[2];
    for (int general = 0; general < 2; ++general) {
      RunOptions options;
      options.fast_paths = general == 0;
      runs[general] = testing_lsc::run_scripts({SourceFile{"test", source}}, options);
    }
    EXPECT_EQ(runs[0], runs[1]) << "calls " << calls << " pad " << pad;
    // Two lines are expected, the budget error from b and the final print from main. ASSERT stops
    // the test here if there are fewer, before the next check reads the first line.
    ASSERT_EQ(runs[0].size(), 2u) << "calls " << calls << " pad " << pad;
    // Rules out two equal runs that never hit the budget. The bound of 1000000 rounds is out of
    // reach, since the loop test, i++ and the jump back alone take nine instructions a round.
    EXPECT_TRUE(runs[0][0].find("too many operations") != std::string::npos) << runs[0][0];
  }
}

}  // namespace
}  // namespace lsc
