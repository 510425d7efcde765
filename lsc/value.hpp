#pragma once
// Script values: a small tagged union with shared, reference-counted texts and
// array records. Everything here is single-threaded (counts are not atomic),
// except the tally of the memory the values hold.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lsc {

namespace vm {
using ObjId = std::uint32_t;
using FuncId = std::uint32_t;
using ThreadId = std::uint64_t;
}  // namespace vm

// The memory script values hold in this process: texts, array records with
// their elements, and object field tables, each at a fixed estimate of what
// its allocation takes. Script operations that would take the total past the
// budget fail with value_memory_error(), so that scripts cannot exhaust the
// memory and no size can grow past what its counters hold.
namespace value_memory {
// What the budget leaves (the budget less what the values hold), but for
// what each thread has made or freed since it last handed its own tally in.
extern std::atomic<std::int64_t> left;
extern std::atomic<std::int64_t> budget;
// This thread's bytes made less bytes freed, not yet in `left`: a thread
// hands them in once they pass kHandInBytes either way (and when it ends),
// so that making and freeing values costs no atomic operation each. What
// another thread has not handed in is at most kHandInBytes.
struct Pending {
  std::int64_t bytes;
  bool ending_hands_in;  // the thread's end hands the rest in
};
[[gnu::tls_model("initial-exec")]] extern thread_local Pending pending;
inline constexpr std::int64_t kHandInBytes = 64 << 10;
void hand_in(Pending& p);
// What the running thread's resume may still make, in bytes (see
// kResumeMadeBytes in lsc/vm.hpp); far more than any budget outside a resume.
// Making a value copies its bytes, so a resume whose operations each make a
// long text or a large array would otherwise run its operation budget for
// minutes: its making counts as operations too.
extern thread_local std::int64_t made_left;
inline constexpr std::int64_t kUnboundedMaking = std::int64_t{1} << 60;
[[gnu::always_inline]] inline void add(std::int64_t bytes) {
  Pending& p = pending;
  p.bytes += bytes;
  if (bytes > 0) made_left -= bytes;
  if (p.bytes > kHandInBytes || p.bytes < -kHandInBytes || !p.ending_hands_in) [[unlikely]]
    hand_in(p);
}
[[gnu::always_inline]] inline void sub(std::int64_t bytes) { add(-bytes); }
// What the budget leaves as this thread sees it.
inline std::int64_t left_here() { return left.load(std::memory_order_relaxed) - pending.bytes; }
// Estimates of one allocation: a text's header and the allocator's own, an
// array element with its share of the index and of the spare capacity.
inline constexpr std::int64_t kTextOverhead = 32;
inline constexpr std::int64_t kArrayBytes = 96;
inline constexpr std::int64_t kElementBytes = 64;
inline constexpr std::int64_t kObjectBytes = 64;
}  // namespace value_memory

inline constexpr std::size_t kDefaultValueMemoryBudget = std::size_t{256} << 20;
// The budget cannot be set higher: every text size then fits its 32-bit counter.
inline constexpr std::size_t kMaxValueMemoryBudget = std::size_t{1} << 30;
// Longest text that can be made at all.
inline constexpr std::size_t kMaxTextBytes = 0x7FFFFFFFu;
inline std::size_t value_memory_budget() {
  return static_cast<std::size_t>(value_memory::budget.load(std::memory_order_relaxed));
}
inline std::int64_t value_memory_used() {
  return value_memory::budget.load(std::memory_order_relaxed) - value_memory::left_here();
}
// Sets the budget (limited to kMaxValueMemoryBudget); answers the one before.
std::size_t set_value_memory_budget(std::size_t bytes);
// True when the values hold more than the budget, or the running resume
// made more than it may.
inline bool value_memory_over() { return value_memory::left_here() < 0 || value_memory::made_left < 0; }
// True when `more` bytes of new values still fit in the budget and in what
// the running resume may make.
inline bool value_memory_room(std::size_t more) {
  const std::int64_t left = value_memory::left_here();
  return left >= 0 && more <= static_cast<std::size_t>(left) && value_memory::made_left >= 0 &&
         more <= static_cast<std::size_t>(value_memory::made_left);
}
// The runtime error of an operation that found no room: the memory budget's,
// or the operation budget's when it is the making of the resume that is
// bounded first.
std::string value_memory_error();

// Shared immutable text. Copying shares the block.
class Text {
 public:
  Text() = default;
  explicit Text(std::string_view s) { rep_ = make(s); }
  // The two texts joined, in one allocation.
  static Text concat(std::string_view a, std::string_view b);
  Text(const Text& o) : rep_(o.rep_) { if (rep_) ++rep_->refs; }
  Text(Text&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
  Text& operator=(const Text& o) {
    if (o.rep_) ++o.rep_->refs;
    release();
    rep_ = o.rep_;
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    if (this != &o) {
      release();
      rep_ = o.rep_;
      o.rep_ = nullptr;
    }
    return *this;
  }
  ~Text() { release(); }

  std::string_view view() const { return rep_ ? std::string_view(rep_->data, rep_->size) : std::string_view(); }
  std::size_t size() const { return rep_ ? rep_->size : 0; }
  bool empty() const { return size() == 0; }
  bool same_block(const Text& o) const { return rep_ == o.rep_; }
  // Number of Unicode scalar values, counted once and kept with the text.
  std::size_t char_count() const;
  bool is_ascii() const;
  friend bool operator==(const Text& a, const Text& b) { return a.rep_ == b.rep_ || a.view() == b.view(); }

 private:
  struct Rep {
    std::uint32_t refs;
    std::uint32_t size;
    std::uint32_t chars;  // kUnknownChars until counted
    bool ascii;           // valid once chars is counted
    char data[1];
  };
  static constexpr std::uint32_t kUnknownChars = 0xFFFFFFFFu;
  static Rep* make(std::string_view s);
  [[gnu::always_inline]] void release() {
    if (rep_ && --rep_->refs == 0) free_rep(rep_);
    rep_ = nullptr;
  }
  static void free_rep(Rep* r);
  Rep* rep_ = nullptr;
};

struct ArrayKey {
  enum class Kind : std::uint8_t { Int, Str, Obj };
  Kind kind = Kind::Int;
  std::int32_t i = 0;  // Int payload, or the ObjId for Obj
  Text s;

  static ArrayKey of_int(std::int32_t v) { return ArrayKey{Kind::Int, v, {}}; }
  static ArrayKey of_str(Text t) { return ArrayKey{Kind::Str, 0, std::move(t)}; }
  static ArrayKey of_obj(vm::ObjId id) { return ArrayKey{Kind::Obj, static_cast<std::int32_t>(id), {}}; }
  friend bool operator==(const ArrayKey& a, const ArrayKey& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Str ? a.s.view() == b.s.view() : a.i == b.i;
  }
};

struct ArrayKeyHash {
  std::size_t operator()(const ArrayKey& k) const noexcept {
    if (k.kind == ArrayKey::Kind::Str) return std::hash<std::string_view>{}(k.s.view());
    std::uint64_t x = static_cast<std::uint32_t>(k.i) | (static_cast<std::uint64_t>(k.kind) << 32);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
  }
};

class ScriptValue;
struct Array;

enum class ValueTag : std::uint8_t {
  Undefined = 0, Int, Float, Str, IStr, Vector, Array, Object, Func, Builtin, Anim, AnimTree
};

// The name and tree texts of an animation value, shared as one block.
struct AnimRep {
  std::uint32_t refs = 1;
  Text name;
  Text tree;
};

class ScriptValue {
 public:
  constexpr ScriptValue() {
    r_.n.tag = ValueTag::Undefined;
    r_.n.i = 0;
  }
  ScriptValue(const ScriptValue& o) {
    take_rep(o.r_);
    retain();
  }
  ScriptValue(ScriptValue&& o) noexcept {
    take_rep(o.r_);
    o.r_.n.tag = ValueTag::Undefined;
  }
  ScriptValue& operator=(const ScriptValue& o) {
    if (this != &o) {
      o.retain();
      release();
      take_rep(o.r_);
    }
    return *this;
  }
  ScriptValue& operator=(ScriptValue&& o) noexcept {
    if (this != &o) {
      release();
      take_rep(o.r_);
      o.r_.n.tag = ValueTag::Undefined;
    }
    return *this;
  }
  [[gnu::always_inline]] ~ScriptValue() { release(); }
  // Ends the value as the destructor does, a text's share given back here
  // rather than out of line (the field name an assignment pushed).
  [[gnu::always_inline]] void end_here() {
    if ((1u << static_cast<unsigned>(r_.n.tag)) & kTextMask) {
      reinterpret_cast<Text*>(&r_.q.p)->~Text();
      r_.n.tag = ValueTag::Undefined;
      return;
    }
    release();
  }

  static ScriptValue of_int(std::int32_t v) { ScriptValue r; r.r_.n.tag = ValueTag::Int; r.r_.n.i = v; return r; }
  static ScriptValue of_float(float v) { ScriptValue r; r.r_.n.tag = ValueTag::Float; r.r_.n.f = v; return r; }
  static ScriptValue of_vector(float x, float y, float z) {
    ScriptValue r; r.r_.n.tag = ValueTag::Vector; r.r_.n.v[0] = x; r.r_.n.v[1] = y; r.r_.n.v[2] = z; return r;
  }
  static ScriptValue of_str(Text t) { return of_text(ValueTag::Str, std::move(t)); }
  static ScriptValue of_istr(Text t) { return of_text(ValueTag::IStr, std::move(t)); }
  static ScriptValue of_builtin(Text t) { return of_text(ValueTag::Builtin, std::move(t)); }
  static ScriptValue of_animtree(Text t) { return of_text(ValueTag::AnimTree, std::move(t)); }
  static ScriptValue of_anim(Text name, Text tree);
  static ScriptValue of_object(vm::ObjId id) { ScriptValue r; r.r_.n.tag = ValueTag::Object; r.r_.n.u = id; return r; }
  static ScriptValue of_func(vm::FuncId id) { ScriptValue r; r.r_.n.tag = ValueTag::Func; r.r_.n.u = id; return r; }
  static ScriptValue new_array();

  // In-place writers for the interpreter's hot paths.
  void set_int(std::int32_t v) {
    release();
    r_.n.tag = ValueTag::Int;
    r_.n.i = v;
  }
  void set_float(float v) {
    release();
    r_.n.tag = ValueTag::Float;
    r_.n.f = v;
  }
  void set_vector(float x, float y, float z) {
    release();
    r_.n.tag = ValueTag::Vector;
    r_.n.v[0] = x;
    r_.n.v[1] = y;
    r_.n.v[2] = z;
  }

  // Overwrite a value that has no shared part (no release needed).
  [[gnu::always_inline]] void put_int(std::int32_t v) {
    r_.n.tag = ValueTag::Int;
    r_.n.i = v;
  }
  [[gnu::always_inline]] void put_float(float v) {
    r_.n.tag = ValueTag::Float;
    r_.n.f = v;
  }
  [[gnu::always_inline]] void put_vector(float x, float y, float z) {
    r_.n.tag = ValueTag::Vector;
    r_.n.v[0] = x;
    r_.n.v[1] = y;
    r_.n.v[2] = z;
  }

  ValueTag tag() const { return r_.n.tag; }
  bool is(ValueTag t) const { return r_.n.tag == t; }
  bool is_undefined() const { return r_.n.tag == ValueTag::Undefined; }
  bool is_number() const { return r_.n.tag == ValueTag::Int || r_.n.tag == ValueTag::Float; }
  bool is_text() const { return r_.n.tag == ValueTag::Str || r_.n.tag == ValueTag::IStr; }

  std::int32_t as_int() const { return r_.n.i; }
  float as_float() const { return r_.n.f; }
  const float* vec() const { return r_.n.v; }
  vm::ObjId obj() const { return r_.n.u; }
  vm::FuncId func() const { return r_.n.u; }
  // Text payload of Str, IStr, Builtin and AnimTree.
  const Text& text() const { return *reinterpret_cast<const Text*>(&r_.q.p); }
  const AnimRep& anim() const { return *static_cast<const AnimRep*>(r_.q.p); }
  const Array& array() const { return *static_cast<const Array*>(r_.q.p); }
  // The array record made unique first (copy-on-write).
  Array& array_mut();
  bool same_array(const ScriptValue& o) const { return r_.q.p == o.r_.q.p; }

  // Int or Float as a 32-bit float.
  float number() const { return r_.n.tag == ValueTag::Int ? static_cast<float>(r_.n.i) : r_.n.f; }

 private:
  static ScriptValue of_text(ValueTag tag, Text t) {
    ScriptValue r;
    r.r_.n.tag = tag;
    new (&r.r_.q.p) Text(std::move(t));
    return r;
  }
  static constexpr std::uint32_t kTextMask = (1u << 3) | (1u << 4) | (1u << 9) | (1u << 11);
  static constexpr std::uint32_t kRcMask = kTextMask | (1u << 6) | (1u << 10);
  union Rep;
  // Copies a representation piece by piece, as the writers store it: the tag
  // byte, then the 4-byte payload, the vector's three floats or the pointer.
  // A copy of a value written a moment ago (a loop's counter, a result just
  // stored) then reads each piece from the store that wrote it; one 16-byte
  // load over several narrower stores would wait for them to reach the cache.
  [[gnu::always_inline]] void take_rep(const Rep& o);
  [[gnu::always_inline]] void retain() const {
    if (!((1u << static_cast<unsigned>(r_.n.tag)) & kRcMask)) return;
    retain_slow();
  }
  [[gnu::always_inline]] void release() {
    if (!((1u << static_cast<unsigned>(r_.n.tag)) & kRcMask)) return;
    release_slow();
  }
  void retain_slow() const;
  void release_slow();
  static void destroy_array(Array* a);

  // 16 bytes: the tag first in both forms; a number, id or vector from byte
  // 4 (`n`), the pointer to a shared part at byte 8 (`q`).
  struct Plain {
    ValueTag tag;
    union {
      std::int32_t i;
      std::uint32_t u;
      float f;
      float v[3];
    };
  };
  struct Shared {
    ValueTag tag;
    void* p;
  };
  union Rep {
    Plain n;
    Shared q;
  } r_;
};
static_assert(sizeof(ScriptValue) == 16, "values stay two words");

[[gnu::always_inline]] inline void ScriptValue::take_rep(const Rep& o) {
  const ValueTag t = o.n.tag;
  r_.n.tag = t;
  if ((1u << static_cast<unsigned>(t)) & kRcMask) {
    r_.q.p = o.q.p;
  } else if (t == ValueTag::Vector) {
    r_.n.v[0] = o.n.v[0];
    r_.n.v[1] = o.n.v[1];
    r_.n.v[2] = o.n.v[2];
  } else {
    r_.n.u = o.n.u;
  }
}

// Key -> position in an array's entries: open addressing over positions, the
// keys themselves are read from the entries.
class ArrayIndex {
 public:
  struct Slot {
    std::uint32_t pos1 = 0;  // position + 1; 0 marks an empty slot
    std::uint32_t hash = 0;
  };
  std::vector<Slot> slots;  // empty, or a power of two in size
  std::uint32_t count = 0;
};

struct Array {
  std::uint32_t refs = 1;
  // Elements tallied in value_memory (those stored through the array operations).
  std::uint32_t counted = 0;
  std::vector<std::pair<ArrayKey, ScriptValue>> entries;
  ArrayIndex index;
};

// Tallies an element appended to `a` other than through the array operations.
inline void array_count_element(Array& a) {
  ++a.counted;
  value_memory::add(value_memory::kElementBytes);
}

// The element under Int key k when it sits at position k (arrays filled in
// order), found without hashing; null otherwise.
inline ScriptValue* array_direct(Array& a, std::int32_t k) {
  if (k < 0 || static_cast<std::size_t>(k) >= a.entries.size()) return nullptr;
  auto& e = a.entries[static_cast<std::size_t>(k)];
  return e.first.kind == ArrayKey::Kind::Int && e.first.i == k ? &e.second : nullptr;
}
inline const ScriptValue* array_direct(const Array& a, std::int32_t k) {
  return array_direct(const_cast<Array&>(a), k);
}

// Type name used in error messages ("int", "localized string", ...).
std::string_view type_name(ValueTag tag);
inline std::string_view type_name(const ScriptValue& v) { return type_name(v.tag()); }

bool is_true(const ScriptValue& v);
bool value_equals(const ScriptValue& a, const ScriptValue& b);

// Float to int: truncation toward zero, saturating, NaN giving 0.
std::int32_t float_to_int(float f);

// Shortest round-trip plain decimal text of a float ("1", "0.5", "-0", "NaN").
std::string float_text(float f);
void append_float_text(std::string& out, float f);
std::string vm_value_to_text(const ScriptValue& v);
void append_value_text(std::string& out, const ScriptValue& v);
// Diagnostic rendering: Int(5), Str("abc"), Vector([1.0, 2.0, 3.0]), ...
std::string value_debug(const ScriptValue& v);
std::string key_debug(const ArrayKey& k);
// Helpers for diagnostic texts: a quoted, escaped string and a float in the
// diagnostic style (always a fraction or an exponent).
std::string debug_quote(std::string_view s);
std::string float_debug(float f);

ScriptValue vm_str_value(std::string_view bytes);

// The array key a value makes, or none (Undefined, vectors, functions, ...).
std::optional<ArrayKey> array_key_of(const ScriptValue& v);
ScriptValue array_key_value(const ArrayKey& k);

std::optional<std::size_t> array_find(const Array& a, const ArrayKey& key);
ScriptValue array_get(const Array& a, const ArrayKey& key);
void vm_array_insert(Array& a, const ArrayKey& key, ScriptValue value);
ScriptValue& array_entry_or_insert(Array& a, const ArrayKey& key);
std::optional<ScriptValue> array_remove(Array& a, const ArrayKey& key);

// Number of Unicode scalar values in UTF-8 text.
std::size_t utf8_char_count(std::string_view s);

}  // namespace lsc
