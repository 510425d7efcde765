/*
 * Checks reading struct members by path from raw bytes, and evaluating the integer rule
 * expressions that refer to such members. Most tests share one small schema parsed from JSON,
 * whose layouts must match the byte buffers the tests build by hand. A rule runs against a list of
 * context entries, outermost first, plus the index of the current entry. The interpreter's results
 * are first pinned to literal values and messages, then serve as the reference for the compiled
 * form and its shortcuts. The last tests repeat the comparison on the embedded schema's own rules
 * and read bit-fields of one of its types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/bytes.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/schema/types.hpp"
#include "drelk/zone/embedded_schema.hpp"

namespace drelk {
namespace {
using zone::schema::parse_schema;
using zone::schema::Schema;

// Parsed on the first call and then shared by reference, so the tests must not depend on changing
// it. A mistake in the JSON throws here with the parser's message.
const Schema& schema() {
  static const Schema s = [] {
    // Several clashes are deliberate parts of the layout: numframes is both an enumeration
    // constant (77) and a member of Anim, numBones is in both Anim and Bones, top overlaps flags
    // at offset 48, and wide overlaps axial at offset 56. Changing an offset here means changing
    // the writes in big() too.
    auto r = parse_schema(R"({"assets":{},"enums":{"FX_DECAL":9,"numframes":77},"rules":{},"types":{
      "Anim":{"kind":"struct","size":8,"align":4,"members":[{"name":"numframes","type":"uint16_t","ptr":0,"arr":[],"offset":0},
        {"name":"frames","type":"ushort","ptr":0,"arr":[],"offset":2},{"name":"numBones","type":"int","ptr":0,"arr":[],"offset":4}]},
      "Bones":{"kind":"struct","size":12,"align":4,"members":[{"name":"numBones","type":"int","ptr":0,"arr":[],"offset":0},
        {"name":"numRootBones","type":"int","ptr":0,"arr":[],"offset":4},{"name":"triCount","type":"int","ptr":0,"arr":[],"offset":8}]},
      "Elem":{"kind":"struct","size":4,"align":4,"members":[{"name":"elemType","type":"uchar","ptr":0,"arr":[],"offset":0}]},
      "Col":{"kind":"struct","size":8,"align":4,"members":[{"name":"pos","type":"int","ptr":0,"arr":[],"offset":0},{"name":"width","type":"int","ptr":0,"arr":[],"offset":4}]},
      "V3":{"kind":"union","size":12,"align":4,"members":[{"name":null,"anon":true,"type":"XYZ","ptr":0,"arr":[]},{"name":"v","type":"float","ptr":0,"arr":[3]}]},
      "XYZ":{"kind":"struct","size":12,"align":4,"members":[{"name":"x","type":"float","ptr":0,"arr":[],"offset":0},{"name":"y","type":"float","ptr":0,"arr":[],"offset":4},{"name":"z","type":"float","ptr":0,"arr":[],"offset":8}]},
      "Big":{"kind":"struct","size":72,"align":4,"members":[
        {"name":"columnInfo","type":"Col","ptr":0,"arr":[4],"offset":0},
        {"name":"mins","type":"V3","ptr":0,"arr":[],"offset":32},
        {"name":"f","type":"float","ptr":0,"arr":[],"offset":44},
        {"name":"flags","type":"uint","ptr":0,"arr":[],"offset":48},
        {"name":"top","type":"uint","ptr":0,"arr":[],"offset":48,"bits":4,"bit_offset":28},
        {"name":"p","type":"char","ptr":1,"arr":[],"offset":52},
        {"name":"axial","type":"int16_t","ptr":0,"arr":[2,3],"offset":56},
        {"name":"wide","type":"uint64_t","ptr":0,"arr":[],"offset":56,"bits":8,"bit_offset":0}]}
    }})");
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
  }();
  return s;
}

// Builds an instance of Big from its 72 bytes, the size the schema gives. Bytes not written below
// stay zero.
GenericStruct big() {
  GenericStruct g;
  g.type_name = "Big";
  g.raw.assign(72, 0);
  // The helpers copy bytes in host order and check no bounds, so at + 4 must stay within the 72
  // bytes.
  auto put_i32 = [&](std::size_t at, std::int32_t v) { std::memcpy(g.raw.data() + at, &v, 4); };
  auto put_f32 = [&](std::size_t at, float v) { std::memcpy(g.raw.data() + at, &v, 4); };
  // Col is 8 bytes with width at 4, so element 3 has its width at byte 28.
  put_i32(3 * 8 + 4, 123);          // columnInfo[3]::width
  put_f32(32, 1.5f);                // mins::x
  // V3 is a union, so this float at 32 + 8 is both mins::z, through the unnamed member, and
  // mins::v[2].
  put_f32(40, -4.0f);               // mins::z
  put_f32(44, 2.9f);
  // The word's highest four bits are 1010. The bit-field top takes 4 bits from bit 28, so it reads
  // 10, while flags reads the whole word.
  put_i32(48, static_cast<std::int32_t>(0xA0000000u));
  put_i32(52, -1);                  // p: inline pointer word
  std::int16_t axial = -7;
  // A flat index runs through both dimensions of axial[2][3]: 4 is row 1, column 1. With two bytes
  // per element it lies at byte 64, just after the eight bytes that wide covers.
  std::memcpy(g.raw.data() + 56 + 4 * 2, &axial, 2);  // axialMaterialNum[4]
  return g;
}

// Each read walks a path from the type Big: names joined by "::", with an optional index in
// brackets. Names inside an unnamed member are reached as if they belonged to the enclosing type.
TEST(MemberAccess, PathsIndicesAnonymousMembersBitsAndPointers) {
  GenericStruct g = big();
  auto get = [&](std::string_view p) { return generic_get_int_in(schema(), g, p); };
  EXPECT_EQ(get("columnInfo[3]::width"), 123);
  EXPECT_EQ(generic_get_float_in(schema(), g, "mins::x"), 1.5f);
  EXPECT_EQ(generic_get_float_in(schema(), g, "mins::v[2]"), -4.0f);
  EXPECT_EQ(get("top"), 10);
  // A pointer member reads as its unsigned 32-bit word, so the stored -1 comes back as 4294967295
  // and not as a negative number.
  EXPECT_EQ(get("p"), 4294967295);
  EXPECT_EQ(get("axial[4]"), -7);
  EXPECT_EQ(get("wide"), 0);  // 64-bit storage is not decoded
  // The stored 2.9 is cut toward zero, not rounded to 3.
  EXPECT_EQ(get("f"), 2);
  // Absent: bad index texts, empty segments, unknown members, past the end.
  for (std::string_view bad : {"columnInfo[3", "columnInfo[x]::width", "columnInfo[]", "columnInfo[-1]", "nothing",
                               "::f", "f::", "columnInfo[100]::width"})
    EXPECT_FALSE(generic_member_value(schema(), "Big", g.raw, bad).present()) << bad;
  // An explicit plus sign is accepted in an index, although a minus sign, an empty index and
  // letters are refused above.
  EXPECT_TRUE(generic_member_value(schema(), "Big", g.raw, "columnInfo[+3]::width").present());
  // The typed getters give zero for an unknown member. A caller that must tell a missing member
  // from a stored zero has to ask generic_member_value and test present().
  EXPECT_EQ(generic_get_float_in(schema(), g, "missing"), 0.0f);
}

TEST(MemberAccess, PrimitiveDecodingAndConversions) {
  const std::uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The same four bytes show both width and sign: int and short extend the sign to -1, while uint
  // and uint16_t give 4294967295 and 65535.
  EXPECT_EQ(generic_prim_value(prim_code_of("int"), ff).integer, -1);
  EXPECT_EQ(generic_prim_value(prim_code_of("uint"), ff).integer, 4294967295);
  EXPECT_EQ(generic_prim_value(prim_code_of("short"), ff).integer, -1);
  EXPECT_EQ(generic_prim_value(prim_code_of("uint16_t"), ff).integer, 65535);
  EXPECT_EQ(generic_prim_value(prim_code_of("char"), ff).integer, -1);
  // A bool keeps its raw byte, 255 here, and is not reduced to 1.
  EXPECT_EQ(generic_prim_value(prim_code_of("bool"), ff).integer, 255);
  EXPECT_EQ(generic_prim_value(prim_code_of("double"), ff).integer, 0);
  EXPECT_EQ(generic_prim_value(prim_code_of("SomeEnum"), std::span(ff, 1)).integer, 255);
  // Three bytes are too few for an int, so the value is absent rather than built from a part.
  EXPECT_FALSE(generic_prim_value(prim_code_of("int"), std::span(ff, 3)).present());
  // Conversion to integer cuts toward zero, turns NaN into 0 and clamps at the 64-bit limits. The
  // explicit clamp matters because a plain C++ cast of 1e30 to int64_t is undefined.
  const struct {
    float f;
    std::int64_t i;
  } cases[] = {{2.9f, 2}, {-2.9f, -2}, {std::nanf(""), 0}, {1e30f, std::numeric_limits<std::int64_t>::max()},
               {-1e30f, std::numeric_limits<std::int64_t>::min()}};
  for (auto c : cases) EXPECT_EQ(member_value_to_int(MemberValue::of_float(c.f)), c.i);
  EXPECT_EQ(member_value_to_float(MemberValue::of_int(-3)), -3.0f);
}

// Runs the interpreter on the shared schema. With the defaults there is no context, so only
// numbers and enumeration constants can resolve.
base::Result<std::int64_t> eval(std::string_view e, std::span<const ContextEntry> ctx = {}, std::size_t cur = 0) {
  return eval_rule_expr(schema(), e, ctx, cur);
}

TEST(RuleExpressions, ArithmeticAndPrecedence) {
  // Some results need care. A shift count wraps at 64, so 1 << 65 shifts by 1 and gives 2. A
  // leading zero does not mean octal, so 08 is 8. In 3 & 5 | 8 ^ 1, & gives 1, ^ gives 9, and |
  // joins them to 9. The smallest 64-bit value is written as a subtraction because its magnitude
  // does not fit a signed 64-bit number.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"7 / 0", 0}, {"7 % 0", 0}, {"-7 / 2", -3}, {"-7 % 2", -1}, {"1 << 65", 2}, {"-8 >> 1", -4},
      {"0x1000", 4096}, {"31u", 31}, {"08", 8}, {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"!0 + ~0", 0},
      {"- - 5", 5}, {"1 < 2 == 1", 1}, {"3 & 5 | 8 ^ 1", 9}, {"1 || 0 && 0", 1}, {"FX_DECAL == 9", 1},
      {"-9223372036854775807 - 1", std::numeric_limits<std::int64_t>::min()}};
  for (auto [text, value] : cases) {
    auto r = eval(text);
    // Stops before *r is read when evaluation failed, and prints the reason.
    ASSERT_TRUE(r) << text << ": " << r.error().message();
    EXPECT_EQ(*r, value) << text;
  }
  // The one overflowing division must not stop the program.
  EXPECT_TRUE(eval("(-9223372036854775807 - 1) / -1"));
  // The remainder needs the same care as the division, since C++ leaves both undefined for the
  // smallest value and -1. Only the presence of a result is checked, not its value.
  EXPECT_TRUE(eval("(-9223372036854775807 - 1) % -1"));
}

TEST(RuleExpressions, Errors) {
  // Messages are compared in full, so their wording is part of the contract. In 1.5 the number
  // ends at the dot and the rest counts as trailing. In 1 || x the name must still resolve,
  // although the left side already decides the result.
  const std::pair<const char*, const char*> cases[] = {
      {"", "unexpected end of expression"},
      {"(1 + 2", "missing )"},
      {"1 2", "trailing tokens in expression 1 2"},
      {"1.5", "trailing tokens in expression 1.5"},
      {"1 || x", "cannot resolve x in []"},
  };
  for (auto [text, message] : cases) {
    auto r = eval(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message(), message);
  }
  // Only a lowercase 0x prefix is taken, and it needs at least one digit. Digit separators and
  // numbers beyond 64 bits are errors, not cut short.
  EXPECT_FALSE(eval("0X10"));
  EXPECT_FALSE(eval("1_000"));
  EXPECT_FALSE(eval("99999999999999999999"));
  EXPECT_FALSE(eval("0x"));
  EXPECT_FALSE(eval("maxs[rowAxis"));  // bracket never closes
}

TEST(RuleExpressions, IdentifiersReadTheContext) {
  base::ByteWriter anim;
  // The writes follow Anim's members in offset order: numframes 255, frames 0, numBones 0.
  anim.u16(255).u16(0).i32(0);
  base::ByteWriter bones;
  bones.i32(10).i32(1).i32(20);
  base::ByteWriter elem;
  elem.u8(9).zeros(3);
  auto a = anim.take(), b = bones.take(), e = elem.take();
  // Outermost first, so Elem is the innermost entry. The last argument of eval picks the current
  // entry by its position here.
  ContextEntry ctx[] = {{"Anim", a}, {"Bones", b}, {"Elem", e}};
  EXPECT_EQ(*eval("(numBones - numRootBones) * 4", ctx, 1), 36);
  // Rounds a bit count up to whole 32-bit words, in bytes: 3 * 20 + 31 is 91, divided by 32 gives
  // 2, times 4 gives 8.
  EXPECT_EQ(*eval("((3 * triCount + 31) / 32) * 4", ctx, 1), 8);
  // A name qualified with its type finds that entry even when another one is current.
  EXPECT_EQ(*eval("Anim::numframes < 256", ctx, 2), 1);
  EXPECT_EQ(*eval("Elem::elemType == FX_DECAL", ctx, 2), 1);
  // An enumeration constant wins over a member of the same name.
  EXPECT_EQ(*eval("numframes", ctx, 0), 77);
  // The current entry first, then innermost outward.
  EXPECT_EQ(*eval("numBones", ctx, 0), 0);
  // Elem is current and has no numBones, so the search goes outward and meets Bones, with 10,
  // before Anim, with 0.
  EXPECT_EQ(*eval("numBones", ctx, 2), 10);
  auto miss = eval("nothing", ctx, 0);
  ASSERT_FALSE(miss);
  EXPECT_EQ(miss.error().message(), "cannot resolve nothing in [\"Anim\", \"Bones\", \"Elem\"]");
  // A current index outside the context must not stop the program.
  EXPECT_EQ(*eval("numBones", ctx, 99), 10);
  base::ByteWriter anim256;
  anim256.u16(256).u16(0).i32(0);
  auto a2 = anim256.take();
  ContextEntry ctx2[] = {{"Anim", a2}};
  EXPECT_EQ(*eval("frames < 256", ctx2, 0), 1);
  // The qualifier is needed because a bare numframes would give the constant 77. The member holds
  // 256, so the comparison is just false, while its neighbour frames still reads 0.
  EXPECT_EQ(*eval("Anim::numframes < 256", ctx2, 0), 0);
}

// The compiled form of a rule text gives what the interpreter gives: the
// same value, or the same error message.
std::string outcome(const base::Result<std::int64_t>& r) {
  // Turns a value or an error into one string, so that a single comparison covers both. The prefix
  // keeps an error from ever equalling a number.
  return r ? std::to_string(*r) : "error: " + r.error().message();
}

// Numbers the schema's types from 0 without gaps, in the map's own order. The ids mean something
// only with the map they came from, so the same map must serve compilation and the known types.
zone::schema::NameMap<std::uint32_t> type_ids(const Schema& s) {
  zone::schema::NameMap<std::uint32_t> ids;
  for (const auto& [name, def] : s.types) ids.emplace(name, static_cast<std::uint32_t>(ids.size()));
  return ids;
}

// A light grid's row bounds: "maxs[rowAxis]" reads the element that
// rowAxis names in the optional games' rule language only.
Schema grid_schema(bool computed) {
  auto r = parse_schema(R"({"assets":{},"enums":{"AXIS_Y":1},"rules":{},"types":{
    "Grid":{"kind":"struct","size":28,"align":4,"members":[{"name":"maxs","type":"int","ptr":0,"arr":[3],"offset":0},
      {"name":"mins","type":"int","ptr":0,"arr":[3],"offset":12},{"name":"rowAxis","type":"int","ptr":0,"arr":[],"offset":24}]}
  }})");
  if (!r) throw std::runtime_error(r.error().message());
  // Set after parsing, so the two schemas differ in this switch alone.
  r->computed_indices = computed;
  return std::move(*r);
}

TEST(RuleExpressions, TheOptionalGamesReadAComputedBracketIndex) {
  const Schema base = grid_schema(false), optional = grid_schema(true);
  base::ByteWriter grid;
  // In member order: maxs is 40, 50, 60, mins is 4, 5, 6 and rowAxis is 2. The first text below
  // thus gives 60 - 6 + 1 = 55.
  grid.i32(40).i32(50).i32(60).i32(4).i32(5).i32(6).i32(2);
  auto g = grid.take();
  ContextEntry ctx[] = {{"Grid", g}};
  // Without computed indices only a plain decimal index works, and the whole bracketed text is
  // reported as unresolved. With them the index is evaluated first, so a failure names just the
  // inner identifier.
  const struct {
    const char* text;
    const char* base;      // the base game's outcome
    const char* optional;  // the optional games' outcome
  } cases[] = {
      {"maxs[rowAxis] - mins[rowAxis] + 1", "error: cannot resolve maxs[rowAxis] in [\"Grid\"]", "55"},
      {"maxs[AXIS_Y]", "error: cannot resolve maxs[AXIS_Y] in [\"Grid\"]", "50"},
      {"maxs[0x0]", "error: cannot resolve maxs[0x0] in [\"Grid\"]", "40"},
      {"maxs[1]", "50", "50"},
      {"maxs[nothing]", "error: cannot resolve maxs[nothing] in [\"Grid\"]",
       "error: cannot resolve nothing in [\"Grid\"]"},
      {"maxs[rowAxis", "error: cannot resolve maxs[rowAxis in [\"Grid\"]", "error: unclosed [ in maxs[rowAxis"},
  };
  const auto base_ids = type_ids(base), optional_ids = type_ids(optional);
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(eval_rule_expr(base, c.text, ctx, 0)), c.base) << c.text;
    EXPECT_EQ(outcome(eval_rule_expr(optional, c.text, ctx, 0)), c.optional) << c.text;
    // The compiled forms agree.
    EXPECT_EQ(outcome(CompiledRuleExpr(base, c.text, base_ids).eval(ctx, 0)), c.base) << c.text;
    EXPECT_EQ(outcome(CompiledRuleExpr(optional, c.text, optional_ids).eval(ctx, 0)), c.optional) << c.text;
  }
}

// Compares the compiled form with the interpreter over many texts, context lengths and current
// positions. Then it compares the shortcuts for known types, comparisons and linear sums with the
// compiled form itself.
TEST(RuleExpressions, CompiledFormsAgreeWithTheInterpreter) {
  const auto ids = type_ids(schema());
  base::ByteWriter anim, bones, elem;
  anim.u16(255).u16(3).i32(-2);
  bones.i32(10).i32(1).i32(20);
  elem.u8(9).zeros(3);
  auto a = anim.take(), b = bones.take(), e = elem.take();
  // Two bytes are too short for even the first four-byte member of Bones.
  const std::vector<std::uint8_t> short_bones = {5, 0};
  const GenericStruct big_struct = big();
  const std::span<const std::uint8_t> big_bytes(big_struct.raw);
  // The tests use prefixes of this list, so the innermost entry changes with the length. It holds
  // a second, truncated Bones, a type the schema does not define, and Big with its varied members.
  const ContextEntry full[] = {{"Anim", a},           {"Bones", b},   {"Elem", e},
                               {"Bones", short_bones}, {"Unknown", b}, {"Big", big_bytes}};
  // Broken texts belong here as much as valid ones, because the messages must agree too. For
  // instance, x + (1 has both an unresolved name and a missing bracket, so both forms must report
  // the same one.
  const char* texts[] = {
      "7 / 0", "7 % 0", "-7 / 2", "-7 % 2", "1 << 65", "-8 >> 1", "0x1000", "31u", "08", "1 + 2 * 3", "(1 + 2) * 3",
      "!0 + ~0", "- - 5", "1 < 2 == 1", "3 & 5 | 8 ^ 1", "1 || 0 && 0", "FX_DECAL == 9", "-9223372036854775807 - 1",
      "(-9223372036854775807 - 1) / -1", "(-9223372036854775807 - 1) % -1", "", "(1 + 2", "1 2", "1.5", "1 || x",
      "0X10", "1_000", "99999999999999999999", "0x", "maxs[rowAxis", "maxs[rowAxis] - 1", "(numBones - numRootBones) * 4",
      "((3 * triCount + 31) / 32) * 4", "Anim::numframes < 256", "Elem::elemType == FX_DECAL", "numframes", "numBones",
      "nothing", "frames < 256", "Bones::numBones + Anim::frames", "Unknown::numBones", "Bones::missing + 1",
      "x + (1", "numBones >= 10 && Elem::elemType != 3 || !frames", "numRootBones * -numBones % 7",
      // Identifiers standing more than once, beside others and unresolvable ones.
      "numBones == 10 || numBones == 20 || numRootBones == numBones", "Elem::elemType == 9 || Elem::elemType == 3",
      "numframes - numframes + frames * frames", "Bones::missing == 1 || Bones::missing == 2",
      "numBones == 10 || nothing == numBones",
      // One identifier against constants, either side, in and out of brackets.
      "9 == Elem::elemType", "Elem::elemType == 3 || 9 == Elem::elemType || Elem::elemType == 4",
      "(Elem::elemType == 9)", "(Elem::elemType == 3 || Elem::elemType == 9) || Elem::elemType == 1",
      "Elem::elemType == 3 || (Elem::elemType == 9 || Elem::elemType == 1)", "nothing == 1 || nothing == 2",
      "numBones == 10 || Elem::elemType == 9", "numBones == 10 && numBones == 10", "numBones == numBones",
      // One identifier against one constant.
      "numBones > 1", "20 <= numBones", "Elem::elemType != 3", "numBones >= 11", "-1 > numRootBones",
      "Big::f > 1", "Big::p != 0",
      // Sums of products: counts and sizes.
      "numBones + numRootBones + triCount", "frames + 1", "32 * numBones", "numBones * numRootBones",
      "numBones - numRootBones", "triCount + 3 * numBones - 5 * Bones::numRootBones", "-numBones + 7",
      "2 * (numBones * 3) - -frames", "- (numBones - triCount)", "9223372036854775807 + numBones + 1",
      "numBones * numBones * -numBones * 3", "numBones + nothing + missing", "(numBones + 1) * 2",
      "numBones - numBones", "0 * nothing", "Bones::numBones + Anim::numBones + Bones::numRootBones + Anim::frames + "
      "triCount + Elem::elemType + frames + numBones + numframes",
      "Bones::numBones + Anim::numBones + Bones::numRootBones + Anim::frames + triCount + Elem::elemType + frames + "
      "numBones + numRootBones",
      // Members of every kind of layout: float, bit-field, pointer, nested and array members.
      "Big::f * 2 + 1", "Big::columnInfo[3]::width + Big::top", "Big::axial[4] - 1", "-axial[4] * 3", "Big::p + 1",
      "Big::wide + 1", "Big::mins::z * Big::mins::x", "Big::flags", "f + flags"};
  // The texts read as sums (the rest of the table runs the general program).
  const std::string_view sums[] = {"numBones", "frames + 1", "32 * numBones", "numBones * numRootBones",
                                   "-numBones + 7", "2 * (numBones * 3) - -frames", "- (numBones - triCount)",
                                   "numBones + nothing + missing", "0 * nothing", "1 + 2 * 3"};
  // A sum adds up products of constants and identifiers, and a lone constant counts as well. A
  // minus sign before a bracketed sum is allowed, but multiplying one, as in (numBones + 1) * 2,
  // is not.
  for (std::string_view text : sums) EXPECT_TRUE(CompiledRuleExpr(schema(), text, ids).is_sum()) << text;
  for (std::string_view text : {"(numBones + 1) * 2", "numBones / 2", "numBones == 1"})
    EXPECT_FALSE(CompiledRuleExpr(schema(), text, ids).is_sum()) << text;
  // Sums of constants times single identifiers read as linear.
  for (std::string_view text : {"numBones", "frames + 1", "32 * numBones", "-numBones + 7", "- (numBones - triCount)",
                                "numBones + nothing + missing", "0 * nothing", "1 + 2 * 3"})
    EXPECT_TRUE(CompiledRuleExpr(schema(), text, ids).is_linear()) << text;
  // Linear is narrower than sum: a product may hold one identifier at most, so numBones *
  // numRootBones is a sum but not linear.
  for (std::string_view text : {"numBones * numRootBones", "2 * (numBones * 3) * frames", "numBones == 1"})
    EXPECT_FALSE(CompiledRuleExpr(schema(), text, ids).is_linear()) << text;
  // One identifier against one constant, either side.
  for (std::string_view text : {"frames < 256", "9 == Elem::elemType", "numBones > 1", "20 <= numBones",
                                "Elem::elemType != 3", "numBones >= 11"})
    EXPECT_TRUE(CompiledRuleExpr(schema(), text, ids).is_comparison()) << text;
  // Refused when both sides are identifiers, when the identifier is negated or part of arithmetic,
  // or when there is no comparison at all.
  for (std::string_view text : {"numBones > numRootBones", "numBones + 1 > 2", "-numBones < 1", "numBones"})
    EXPECT_FALSE(CompiledRuleExpr(schema(), text, ids).is_comparison()) << text;
  for (const char* text : texts) {
    CompiledRuleExpr compiled(schema(), text, ids);
    // Includes an empty context and current positions beyond the end, which must also give equal
    // outcomes.
    for (std::size_t n : {0u, 1u, 3u, 5u, 6u})
      for (std::size_t cur : {0u, 1u, 2u, 4u, 5u, 99u}) {
        std::span<const ContextEntry> ctx(full, n);
        EXPECT_EQ(outcome(compiled.eval(ctx, cur)), outcome(eval_rule_expr(schema(), text, ctx, cur)))
            << text << " with " << n << " entries, current " << cur;
        // The same with the types of the innermost entries known beforehand
        // (some, all, or none of them), the reads placed where they lie.
        for (std::size_t known_types = 0; known_types <= n; ++known_types) {
          // Listed from the innermost entry outward, the reverse of the context: types[0] belongs
          // to ctx[n - 1]. With 5 entries and 2 known, it holds the types of Unknown and then of
          // the short Bones.
          std::vector<std::uint32_t> types;
          for (std::size_t k = 0; k < known_types; ++k) {
            auto it = ids.find(ctx[n - 1 - k].type);
            // A type without an id is still listed, under a marker value, so that later positions
            // do not shift.
            types.push_back(it == ids.end() ? UINT32_MAX : it->second);
          }
          // The current entry as a distance from the innermost: position 1 of 3 gives 1. A
          // position outside the context gets 99, beyond any entry here, because the unsigned
          // subtraction would wrap.
          const std::size_t current_up = cur < n ? n - 1 - cur : 99;
          const auto known = compiled.known_reads(types, current_up);
          EXPECT_EQ(outcome(compiled.eval_known(ctx, cur, known)), outcome(compiled.eval(ctx, cur)))
              << text << " with " << n << " entries, current " << cur << ", " << known_types << " known";
          EXPECT_EQ(compiled.choice_value_known(ctx, cur, known), compiled.choice_value(ctx, cur)) << text;
          // A comparison's value from its identifier's known read.
          if (std::int64_t v = 0; compiled.is_comparison() && !known.empty() && known[0].up < n &&
                                  read_compiled_int(known[0].path, ctx[n - 1 - known[0].up].bytes, v)) {
            // Reached only when the identifier's place is known and its bytes could be read. The
            // value is wrapped in a Result so that outcome can print it.
            EXPECT_EQ(outcome(compiled.eval(ctx, cur)), outcome(base::Result<std::int64_t>(compiled.compare(v))))
                << text;
          }
          // A linear text's value from its terms, where every read is known.
          if (!compiled.is_linear()) continue;
          // Added up in unsigned arithmetic, where overflow wraps by definition. Signed overflow
          // would be undefined, and texts such as 9223372036854775807 + numBones + 1 do pass the
          // limit.
          auto total = static_cast<std::uint64_t>(compiled.constant());
          bool all = true;
          for (const auto& t : compiled.linear_terms()) {
            std::int64_t v = 0;
            // The up < n test comes first because it guards the index into ctx. After one failed
            // read the remaining ones are skipped and the total is not used.
            all = all && known[t.ident].up < n &&
                  read_compiled_int(known[t.ident].path, ctx[n - 1 - known[t.ident].up].bytes, v);
            // For -numBones + 7 the constant is 7 and the coefficient -1, so a numBones of 10
            // gives -3. The negative factor works in unsigned form because products wrap modulo
            // 2^64.
            total += static_cast<std::uint64_t>(t.coefficient) * static_cast<std::uint64_t>(v);
          }
          if (all) {
            EXPECT_EQ(outcome(compiled.eval(ctx, cur)),
                      outcome(base::Result<std::int64_t>(static_cast<std::int64_t>(total))))
                << text;
          }
        }
      }
  }
}

// Runs the schema's real rule texts through both forms, so a new rule is covered without editing
// this test.
TEST(RuleExpressions, EmbeddedRulesCompileAndAgree) {
  const Schema& s = zone::zone_schema();
  const auto ids = type_ids(s);
  std::size_t texts = 0;
  for (const auto& [type, rules] : s.rules)
    for (const auto& [key, mr] : rules.members)
      for (const auto* text : {&mr.count, &mr.condition, &mr.arraysize}) {
        // A rule may lack any of the three texts, so the pointer target is tested before it is
        // read.
        if (!*text || zone::schema::is_never(**text)) continue;
        ++texts;
        CompiledRuleExpr compiled(s, **text, ids);
        // Every embedded rule compiles, except the one whose index is a member's value.
        if (**text != "maxs[rowAxis] - mins[rowAxis] + 1") {
          EXPECT_TRUE(compiled.compiled()) << **text;
        }
        // Contexts: the rule's type, and each type the text names, with patterned bytes.
        std::vector<std::vector<std::uint8_t>> bytes;
        // The rule's own type comes first, then the types whose name followed by "::" occurs in
        // the text. This is a plain substring search, so a type can be listed twice or match the
        // tail of a longer name; that only adds entries.
        std::vector<std::string> names{type};
        for (const auto& [name, def] : s.types)
          if ((**text).find(name + "::") != std::string::npos) names.push_back(name);
        for (std::size_t k = 0; k < names.size(); ++k) {
          const auto* def = s.type(names[k]);
          std::vector<std::uint8_t> b(def ? def->size : 4);
          // Bytes stay between 0 and 6 and start at a different point for neighbouring names: 0,
          // 2, 4, 6 for the first and 4, 6, 1, 3 for the second. Reading the wrong entry is thus
          // likely to show.
          for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i * 37 + k * 11) % 7);
          bytes.push_back(std::move(b));
        }
        std::vector<ContextEntry> ctx;
        // Filled in reverse so that the rule's own type ends up last, as the innermost entry. The
        // k-- > 0 form lets an unsigned counter stop at zero.
        for (std::size_t k = names.size(); k-- > 0;) ctx.push_back({names[k], bytes[k]});
        for (std::size_t cur = 0; cur < ctx.size(); ++cur)
          EXPECT_EQ(outcome(compiled.eval(ctx, cur)), outcome(eval_rule_expr(s, **text, ctx, cur))) << **text;
      }
  // Guards against the loops passing because they found almost nothing to compare.
  EXPECT_GT(texts, 150u);
}

TEST(MemberAccess, EmbeddedSchemaBitFields) {
  GenericStruct g;
  g.type_name = "GfxDrawSurfFields";
  // With every bit set, a field that was really decoded could not come out as 0. The zeros below
  // therefore show that these fields are not decoded.
  g.raw.assign(8, 0xFF);
  EXPECT_EQ(generic_get_int(g, "objectId"), 0);
  EXPECT_EQ(generic_get_int(g, "primarySortKey"), 0);
}

}  // namespace
}  // namespace drelk
