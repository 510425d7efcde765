/*
 * Checks the script values of lsc/value.hpp with GoogleTest: their texts, truth, equality and
 * conversion, the arrays with their order and index, and the memory tally. The simple rules are
 * tables of cases run in a loop, with value_debug naming the case that failed. The array tests go
 * from single stores and removals, through sharing and copying, to random operations compared with
 * a plain list. The memory tally is shared by the whole process, so its test compares with a
 * reading taken at its start.
 */
#include "lsc/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace lsc {
namespace {

using V = ScriptValue;

TEST(Value, TextForms) {
  struct Case {
    V v;
    const char* want;
  } cases[] = {
      {V(), "undefined"},
      {V::of_int(-42), "-42"},
      {V::of_float(1.0f), "1"},
      {V::of_float(0.5f), "0.5"},
      {V::of_float(0.1f), "0.1"},
      {V::of_float(1e20f), "100000000000000000000"},
      {V::of_float(1.5e-7f), "0.00000015"},
      {V::of_float(-0.0f), "-0"},
      {V::of_float(std::numeric_limits<float>::quiet_NaN()), "NaN"},
      {V::of_float(std::numeric_limits<float>::infinity()), "inf"},
      {V::of_float(-std::numeric_limits<float>::infinity()), "-inf"},
      {V::of_float(16777216.0f), "16777216"},
      {V::of_float(123.456f), "123.456"},
      {V::of_str(Text("abc")), "abc"},
      {V::of_istr(Text("KEY")), "KEY"},
      {V::of_vector(1, 2.5f, -3), "(1, 2.5, -3)"},
      {V::new_array(), "array"},
      {V::of_object(3), "object"},
      {V::of_func(7), "function"},
      {V::of_builtin(Text("foo")), "function"},
      {V::of_anim(Text("idle"), Text("tree")), "idle"},
      {V::of_animtree(Text("tree")), "animtree"},
  };
  // The message uses the diagnostic form because the plain text can be ambiguous: a Func and a
  // Builtin both read "function".
  for (const Case& c : cases) EXPECT_EQ(vm_value_to_text(c.v), c.want) << value_debug(c.v);
}

TEST(Value, DebugForms) {
  EXPECT_EQ(value_debug(V()), "Undefined");
  EXPECT_EQ(value_debug(V::of_int(5)), "Int(5)");
  EXPECT_EQ(value_debug(V::of_float(0.5f)), "Float(0.5)");
  EXPECT_EQ(value_debug(V::of_str(Text("a\"b\\"))), "Str(\"a\\\"b\\\\\")");
  EXPECT_EQ(value_debug(V::of_vector(1, 2, 3)), "Vector([1.0, 2.0, 3.0])");
  EXPECT_EQ(value_debug(V::of_object(3)), "Object(ObjId(3))");
  EXPECT_EQ(value_debug(V::of_func(7)), "Func(FuncId(7))");
  EXPECT_EQ(value_debug(V::of_anim(Text("idle"), Text("tree"))), "Anim(\"idle\", \"tree\")");
  EXPECT_EQ(key_debug(ArrayKey::of_int(2)), "Int(2)");
  EXPECT_EQ(key_debug(ArrayKey::of_str(Text("name"))), "Str(\"name\")");
  EXPECT_EQ(key_debug(ArrayKey::of_obj(4)), "Obj(ObjId(4))");
}

// Emptiness decides for texts, so a single blank is true. A zero vector is true although its
// numbers are zero, and a Builtin is true even with an empty text, since there the text is not
// judged as a string.
TEST(Value, Truth) {
  V arr = V::new_array();
  struct Case {
    V v;
    bool want;
  } cases[] = {
      {V(), false},
      {V::of_int(0), false},
      {V::of_int(-1), true},
      {V::of_float(-0.0f), false},
      {V::of_float(std::nanf("")), true},
      {V::of_str(Text("")), false},
      {V::of_str(Text(" ")), true},
      {V::of_istr(Text("")), false},
      {V::of_vector(0, 0, 0), true},
      {arr, true},
      {V::of_builtin(Text("")), true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_true(c.v), c.want) << value_debug(c.v);
}

TEST(Value, Equality) {
  V a = V::new_array();
  // Shares a's array record, which makes this pair equal, while two separately made empty arrays
  // are expected to differ.
  V b = a;
  struct Case {
    V l, r;
    bool want;
  } cases[] = {
      {V(), V(), true},
      {V(), V::of_int(0), false},
      {V::of_int(0), V::of_float(0.0f), true},
      {V::of_str(Text("a")), V::of_istr(Text("a")), true},
      {V::new_array(), V::new_array(), false},
      {a, b, true},
      {V::of_int(16777217), V::of_float(16777216.0f), true},
      {V::of_float(std::nanf("")), V::of_float(std::nanf("")), false},
      {V::of_vector(1, 2, 3), V::of_vector(1, 2, 3), true},
      {V::of_anim(Text("x"), Text("t1")), V::of_anim(Text("x"), Text("t2")), true},
      {V::of_builtin(Text("f")), V::of_builtin(Text("f")), false},
      {V::of_animtree(Text("t")), V::of_animtree(Text("t")), false},
      {V::of_object(1), V::of_object(1), true},
      {V::of_object(1), V::of_func(1), false},
  };
  // Int 16777217 has no exact 32-bit float and rounds to 16777216, so it is expected to equal that
  // Float.
  for (const Case& c : cases)
    EXPECT_EQ(value_equals(c.l, c.r), c.want) << value_debug(c.l) << " == " << value_debug(c.r);
}

TEST(Value, FloatToInt) {
  EXPECT_EQ(float_to_int(1.9f), 1);
  EXPECT_EQ(float_to_int(-1.9f), -1);
  EXPECT_EQ(float_to_int(std::nanf("")), 0);
  // 2147483648 is one past the largest 32-bit int, so it saturates to 2147483647; its negative
  // below fits exactly. The lowest int is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit an int.
  EXPECT_EQ(float_to_int(2147483648.0f), 2147483647);
  EXPECT_EQ(float_to_int(-3e9f), -2147483647 - 1);
  EXPECT_EQ(float_to_int(-2147483648.0f), -2147483647 - 1);
}

TEST(Value, ArrayStorageOrder) {
  V v = V::new_array();
  // The reference stays good for the whole test because v is the record's sole owner, so nothing
  // makes a second copy to write to.
  Array& a = v.array_mut();
  vm_array_insert(a, ArrayKey::of_int(0), V::of_int(1));
  vm_array_insert(a, ArrayKey::of_int(1), V::of_int(2));
  vm_array_insert(a, ArrayKey::of_int(0), V());
  vm_array_insert(a, ArrayKey::of_int(2), V::of_int(3));
  // Storing Undefined under key 0 removed it, so keys 1 and 2 have moved up to positions 0 and 1.
  ASSERT_EQ(a.entries.size(), 2u);
  EXPECT_EQ(a.entries[0].first, ArrayKey::of_int(1));
  EXPECT_EQ(a.entries[1].first, ArrayKey::of_int(2));
  vm_array_insert(a, ArrayKey::of_int(0), V::of_int(9));
  // A key that was removed and stored again goes to the end; it does not get its old place back.
  EXPECT_EQ(a.entries[2].first, ArrayKey::of_int(0));
  // The index follows the positions after a removal.
  array_remove(a, ArrayKey::of_int(1));
  // Removing key 1 from position 0 shifts the rest down: key 2 goes from position 1 to 0 and key 0
  // from 2 to 1.
  EXPECT_EQ(array_find(a, ArrayKey::of_int(2)), 0u);
  EXPECT_EQ(array_find(a, ArrayKey::of_int(0)), 1u);
  EXPECT_EQ(array_get(a, ArrayKey::of_int(0)).as_int(), 9);
  EXPECT_TRUE(array_get(a, ArrayKey::of_int(5)).is_undefined());
  EXPECT_FALSE(array_remove(a, ArrayKey::of_int(5)));
  // Int(1) and Str("1") are different keys.
  vm_array_insert(a, ArrayKey::of_str(Text("2")), V::of_int(7));
  EXPECT_EQ(a.entries.size(), 3u);
}

TEST(Value, KeysFromValues) {
  // A Float key is cut to an Int, so 1.7 and 1 name the same element. Localized and plain strings
  // likewise share one kind of key.
  EXPECT_EQ(array_key_of(V::of_float(1.7f)), ArrayKey::of_int(1));
  EXPECT_EQ(array_key_of(V::of_istr(Text("x"))), ArrayKey::of_str(Text("x")));
  EXPECT_EQ(array_key_of(V::of_object(4)), ArrayKey::of_obj(4));
  EXPECT_FALSE(array_key_of(V()));
  EXPECT_FALSE(array_key_of(V::of_vector(1, 2, 3)));
}

TEST(Value, ArraysAreCopiedOnWrite) {
  V a = V::new_array();
  vm_array_insert(a.array_mut(), ArrayKey::of_int(0), V::of_int(1));
  V b = a;
  EXPECT_TRUE(value_equals(a, b));
  // b still shares a's record here, so array_mut must give b its own copy before the store; a
  // keeps its single element.
  vm_array_insert(b.array_mut(), ArrayKey::of_str(Text("k")), V::of_int(5));
  EXPECT_EQ(a.array().entries.size(), 1u);
  EXPECT_EQ(b.array().entries.size(), 2u);
  EXPECT_FALSE(value_equals(a, b));
}

TEST(Value, TypeNames) {
  EXPECT_EQ(type_name(ValueTag::IStr), "localized string");
  EXPECT_EQ(type_name(ValueTag::Builtin), "function");
  EXPECT_EQ(type_name(ValueTag::AnimTree), "animtree");
}

}  // namespace
}  // namespace lsc

namespace lsc {
namespace {

// Random stores and removals against a plain list of (key, value) pairs.
TEST(Value, ArrayMatchesAReferenceModel) {
  // A fixed seed makes a failing run repeatable. It must not be zero, because shifts and xors of
  // zero give zero again.
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  // Draws from at most 31 keys, the texts "a" to "e" and the ints -2 to 23, so that stores often
  // meet a key already present. For example, r = 44 gives 44 % 4 = 0 and 11 % 5 = 1, the text "b".
  auto key_of = [](std::uint64_t r) {
    switch (r % 4) {
      case 0: return ArrayKey::of_str(Text(std::string(1, static_cast<char>('a' + r / 4 % 5))));
      case 1: return ArrayKey::of_int(-static_cast<std::int32_t>(r / 4 % 3));
      default: return ArrayKey::of_int(static_cast<std::int32_t>(r / 4 % 24));
    }
  };
  for (int round = 0; round < 20; ++round) {
    V arr = V::new_array();
    std::vector<std::pair<ArrayKey, int>> model;
    for (int step = 0; step < 400; ++step) {
      std::uint64_t r = next();
      ArrayKey k = key_of(r >> 8);
      auto it = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == k; });
      // About one step in three stores Undefined, which must remove the key, or change nothing
      // when the key is absent.
      if (r % 3 == 0) {
        vm_array_insert(arr.array_mut(), k, V());
        if (it != model.end()) model.erase(it);
      } else {
        int v = static_cast<int>(step);
        vm_array_insert(arr.array_mut(), k, V::of_int(v));
        // The list states the order rule: overwriting keeps an element's position, and a new key
        // is appended.
        if (it != model.end()) it->second = v; else model.emplace_back(k, v);
      }
      const Array& a = arr.array();
      ASSERT_EQ(a.entries.size(), model.size());
      for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(a.entries[i].first, model[i].first);
        // Looks every key up after every step, so an index entry left stale by a shift is caught
        // at the step that caused it.
        ASSERT_EQ(array_find(a, model[i].first), i);
        ASSERT_EQ(array_get(a, model[i].first).as_int(), model[i].second);
      }
      // Neither key can come from key_of, so these lookups must end without a match even after
      // many removals.
      ASSERT_FALSE(array_find(a, ArrayKey::of_int(1000)));
      ASSERT_FALSE(array_find(a, ArrayKey::of_str(Text("zz"))));
    }
  }
}

}  // namespace
}  // namespace lsc

namespace lsc {
namespace {

TEST(Value, DeeplyNestedArraysAreFreedWithoutRecursion) {
  V outer = V::new_array();
  for (int i = 0; i < 1000000; ++i) {
    V next = V::new_array();
    // Moving the old array in keeps its reference count at one, so dropping the outermost array
    // frees the whole chain of a million.
    vm_array_insert(next.array_mut(), ArrayKey::of_int(0), std::move(outer));
    outer = std::move(next);
  }
  outer = V();  // would overflow the stack if freed recursively
  SUCCEED();
}

// Each thread tallies the memory its values take on its own and hands the
// tally in from time to time: what a thread made and kept counts for every
// thread once that thread ends, whether it passed the hand-in size or not,
// and freeing it elsewhere gives it back.
TEST(Value, MemoryTallyOfOtherThreads) {
  const std::int64_t before = value_memory_used();
  struct Case {
    std::size_t texts;
    std::size_t bytes;
  } cases[] = {{1, 100}, {10, 1000}, {4, std::size_t(value_memory::kHandInBytes)}};
  for (const Case& c : cases) {
    // Outlives the thread, so its texts are freed by the test's own thread. Their counts are not
    // atomic, so this thread must not touch them before the join.
    std::vector<Text> kept;
    std::thread maker([&] {
      for (std::size_t i = 0; i < c.texts; ++i) kept.emplace_back(std::string(c.bytes, 'x'));
      // Made and freed on this thread: no trace once it ends.
      for (int i = 0; i < 1000; ++i) Text passing(std::string(c.bytes, 'y'));
    });
    // The maker's thread-local tally is handed in as that thread ends, which is complete once join
    // returns.
    maker.join();
    // One text of 100 bytes counts 132 and ten of 1000 count 10320, both below the hand-in size of
    // 65536; a text of 65536 bytes passes it by itself.
    const std::int64_t want = static_cast<std::int64_t>(c.texts * (c.bytes + value_memory::kTextOverhead));
    EXPECT_EQ(value_memory_used() - before, want) << c.texts << " texts of " << c.bytes;
    kept.clear();
    EXPECT_EQ(value_memory_used(), before);
  }
}

}  // namespace
}  // namespace lsc
