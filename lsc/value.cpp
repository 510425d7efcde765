/*
 * Holds script values in memory: reference-counted text, arrays and animations, the byte
 * accounting for text and arrays, printed and debug forms, and keyed array storage. Copies of a
 * value share one block through retain_slow and release_slow, and array_mut splits a shared array
 * before it is written. Array elements sit in entries in insertion order; an Int key equal to its
 * own position is found there directly, and other keys go through a hash index of positions.
 * Insertion and removal both keep that division, which lookups rely on. Bytes charged when text or
 * an array is made are given back when it is freed.
 */
#include "lsc/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "base/debug_text.hpp"
#include "base/utf8.hpp"

namespace lsc {

namespace value_memory {
// The budget minus what threads have handed in so far, so it lags behind by whatever is still in
// their own pending tallies. It is signed because it can drop below zero.
std::atomic<std::int64_t> left{static_cast<std::int64_t>(kDefaultValueMemoryBudget)};
std::atomic<std::int64_t> budget{static_cast<std::int64_t>(kDefaultValueMemoryBudget)};
thread_local Pending pending{0, false};

namespace {
// Hands in what is left of a thread's tally when the thread ends.
struct HandInAtEnd {
  // Reads the thread's own pending directly, so bytes tallied after the last hand_in still reach
  // the shared total.
  ~HandInAtEnd() {
    left.fetch_sub(pending.bytes, std::memory_order_relaxed);
    pending.bytes = 0;
  }
};
}  // namespace

// Moves a thread's tally into the shared total and restarts it at zero. The argument is expected
// to be the calling thread's pending, since the end-of-thread step works on that one.
void hand_in(Pending& p) {
  if (!p.ending_hands_in) {
    // A thread_local in a function is constructed when control first reaches it, and that is what
    // arranges for its destructor to run at thread end. The flag skips this on later calls.
    static thread_local HandInAtEnd at_end;
    (void)at_end;
    p.ending_hands_in = true;
  }
  // Relaxed order is enough because only the sum matters; no other data is published through this
  // counter.
  left.fetch_sub(p.bytes, std::memory_order_relaxed);
  p.bytes = 0;
}
thread_local std::int64_t made_left = kUnboundedMaking;
}  // namespace value_memory

// Changes the budget and returns the previous one, so a caller can put it back. Sizes above
// kMaxValueMemoryBudget are cut to it before the signed conversion.
std::size_t set_value_memory_budget(std::size_t bytes) {
  const std::int64_t to = static_cast<std::int64_t>(std::min(bytes, kMaxValueMemoryBudget));
  const std::int64_t from = value_memory::budget.exchange(to, std::memory_order_relaxed);
  // Shifting by the difference keeps bytes already in use charged. With a budget of 100 and 40
  // left, a new budget of 80 leaves 20, and one of 50 leaves -10.
  value_memory::left.fetch_add(to - from, std::memory_order_relaxed);
  return static_cast<std::size_t>(from);
}

std::string value_memory_error() {
  // Two allowances can run out, and the smaller one names the cause: this thread's made_left or
  // the shared left.
  if (value_memory::made_left < value_memory::left.load(std::memory_order_relaxed))
    return "too many operations without a wait (infinite loop?)";
  return "script values need more than their memory budget (" + std::to_string(value_memory_budget() >> 20) + " MiB)";
}

namespace {
// Make, concat and free_rep all use this one formula, so a text gives back exactly what it was
// charged.
std::int64_t text_bytes(std::size_t size) { return static_cast<std::int64_t>(size) + value_memory::kTextOverhead; }
// Runs before the size is charged, allocated or narrowed to the 32-bit size field; a longer text
// throws std::length_error.
void check_text_size(std::size_t size) {
  if (size > kMaxTextBytes) throw std::length_error("script text longer than " + std::to_string(kMaxTextBytes));
}
}  // namespace

void Text::free_rep(Rep* r) {
  value_memory::sub(text_bytes(r->size));
  ::operator delete(r);
}

// Builds header, bytes and closing zero in one block. The returned block already counts one
// reference, which belongs to the caller.
Text::Rep* Text::make(std::string_view s) {
  check_text_size(s.size());
  value_memory::add(text_bytes(s.size()));
  void* mem = ::operator new(offsetof(Rep, data) + s.size() + 1);
  Rep* r = static_cast<Rep*>(mem);
  r->refs = 1;
  r->size = static_cast<std::uint32_t>(s.size());
  r->chars = kUnknownChars;
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!s.empty()) std::memcpy(r->data, s.data(), s.size());
  r->data[s.size()] = 0;
  return r;
}

// Joins both parts in a single allocation, with no temporary string. The inputs are only read, so
// they may be views of existing texts, even the same one. The size limit applies to the sum.
Text Text::concat(std::string_view a, std::string_view b) {
  Text t;
  check_text_size(a.size() + b.size());
  value_memory::add(text_bytes(a.size() + b.size()));
  void* mem = ::operator new(offsetof(Rep, data) + a.size() + b.size() + 1);
  Rep* r = static_cast<Rep*>(mem);
  r->refs = 1;
  r->size = static_cast<std::uint32_t>(a.size() + b.size());
  r->chars = kUnknownChars;
  if (!a.empty()) std::memcpy(r->data, a.data(), a.size());
  if (!b.empty()) std::memcpy(r->data + a.size(), b.data(), b.size());
  r->data[a.size() + b.size()] = 0;
  t.rep_ = r;
  return t;
}

// Counts on first use and keeps the result in the shared block, so other holders of the same text
// benefit too. Pure ASCII has one character per byte; otherwise the text is decoded, so the three
// bytes of "né" count as 2.
std::size_t Text::char_count() const {
  if (!rep_) return 0;
  if (rep_->chars == kUnknownChars) {
    std::string_view v = view();
    bool ascii = true;
    for (char c : v)
      if (static_cast<unsigned char>(c) >= 0x80) {
        ascii = false;
        break;
      }
    rep_->ascii = ascii;
    rep_->chars = static_cast<std::uint32_t>(ascii ? v.size() : utf8_char_count(v));
  }
  return rep_->chars;
}

bool Text::is_ascii() const {
  if (!rep_) return true;
  // Called for its side effect: it fills in the ascii flag, which has no meaning until the
  // characters have been counted.
  char_count();
  return rep_->ascii;
}

ScriptValue ScriptValue::of_anim(Text name, Text tree) {
  ScriptValue r;
  r.r_.n.tag = ValueTag::Anim;
  r.r_.q.p = new AnimRep{1, std::move(name), std::move(tree)};
  return r;
}

ScriptValue ScriptValue::new_array() {
  ScriptValue r;
  r.r_.n.tag = ValueTag::Array;
  r.r_.q.p = new Array();
  // Charges only the fixed cost of an array; elements are charged separately and tracked in
  // counted.
  value_memory::add(value_memory::kArrayBytes);
  return r;
}

// Gives write access, copying first when other values share the array, so they don't see the
// change. The value must already hold an array, as the tag isn't checked. Call it again after
// anything that might have shared the array, since an earlier reference may then belong to the
// other holders.
Array& ScriptValue::array_mut() {
  Array* a = static_cast<Array*>(r_.q.p);
  if (a->refs > 1) {
    Array* copy = new Array();
    // Copies one level only: nested arrays stay shared and are split when they are written
    // themselves. Positions are unchanged, so the index can be copied as it is.
    copy->entries = a->entries;
    copy->index = a->index;
    copy->counted = static_cast<std::uint32_t>(copy->entries.size());
    value_memory::add(value_memory::kArrayBytes + value_memory::kElementBytes * copy->counted);
    // Cannot reach zero, because this branch needs more than one holder.
    --a->refs;
    r_.q.p = copy;
    a = copy;
  }
  return *a;
}

// Adds a reference for the pointer held here. Only tags with counted storage may come here,
// because the default branch treats the pointer as a Text.
void ScriptValue::retain_slow() const {
  switch (r_.n.tag) {
    case ValueTag::Array: ++static_cast<Array*>(r_.q.p)->refs; break;
    case ValueTag::Anim: ++static_cast<AnimRep*>(r_.q.p)->refs; break;
    // Copy-constructs the Text over its own storage. No destructor runs for the old bits, so the
    // pointer stays the same and the net effect is one more reference.
    default: new (const_cast<void**>(&r_.q.p)) Text(text()); break;  // bumps the count
  }
}

// Drops this value's reference and leaves it Undefined, so releasing it again finds nothing to
// free.
void ScriptValue::release_slow() {
  switch (r_.n.tag) {
    case ValueTag::Array: {
      Array* a = static_cast<Array*>(r_.q.p);
      // The tag is cleared before the teardown, so this value no longer claims the array while its
      // contents are freed.
      r_.n.tag = ValueTag::Undefined;
      if (--a->refs == 0) destroy_array(a);
      return;
    }
    case ValueTag::Anim: {
      AnimRep* a = static_cast<AnimRep*>(r_.q.p);
      if (--a->refs == 0) delete a;
      break;
    }
    default: reinterpret_cast<Text*>(&r_.q.p)->~Text(); break;
  }
  r_.n.tag = ValueTag::Undefined;
}

// Arrays nested in arrays are freed from a work list, not by recursion, so
// that a deeply nested array cannot exhaust the stack.
void ScriptValue::destroy_array(Array* first) {
  std::vector<Array*> pending{first};
  while (!pending.empty()) {
    Array* a = pending.back();
    pending.pop_back();
    for (auto& entry : a->entries) {
      ScriptValue& v = entry.second;
      // Elements that aren't arrays are released by the delete below, through their own
      // destructors.
      if (v.r_.n.tag != ValueTag::Array) continue;
      Array* child = static_cast<Array*>(v.r_.q.p);
      v.r_.n.tag = ValueTag::Undefined;  // the reference is dropped here
      // A child still held elsewhere survives; only one that lost its last reference joins the
      // work list.
      if (--child->refs == 0) pending.push_back(child);
    }
    // Gives back by counted, the number of elements charged, rather than by the size of entries.
    value_memory::sub(value_memory::kArrayBytes + value_memory::kElementBytes * a->counted);
    delete a;
  }
}

std::string_view type_name(ValueTag tag) {
  switch (tag) {
    case ValueTag::Undefined: return "undefined";
    case ValueTag::Int: return "int";
    case ValueTag::Float: return "float";
    case ValueTag::Str: return "string";
    case ValueTag::IStr: return "localized string";
    case ValueTag::Vector: return "vector";
    case ValueTag::Array: return "array";
    case ValueTag::Object: return "object";
    case ValueTag::Func: return "function";
    case ValueTag::Builtin: return "function";
    case ValueTag::Anim: return "animation";
    case ValueTag::AnimTree: return "animtree";
  }
  return "undefined";
}

// Only emptiness matters for strings, so "0" is true. NaN is true, and so is an array with no
// elements.
bool is_true(const ScriptValue& v) {
  switch (v.tag()) {
    case ValueTag::Undefined: return false;
    case ValueTag::Int: return v.as_int() != 0;
    case ValueTag::Float: return v.as_float() != 0.0f || std::isnan(v.as_float());
    case ValueTag::Str:
    case ValueTag::IStr: return !v.text().empty();
    default: return true;
  }
}

bool value_equals(const ScriptValue& a, const ScriptValue& b) {
  ValueTag ta = a.tag(), tb = b.tag();
  // Two ints are compared exactly here; the mixed case below goes through number().
  if (ta == ValueTag::Int && tb == ValueTag::Int) return a.as_int() == b.as_int();
  if (a.is_number() && b.is_number()) return a.number() == b.number();
  if (a.is_text() && b.is_text()) return a.text().view() == b.text().view();
  if (ta != tb) return false;
  switch (ta) {
    case ValueTag::Undefined: return true;
    case ValueTag::Vector:
      return a.vec()[0] == b.vec()[0] && a.vec()[1] == b.vec()[1] && a.vec()[2] == b.vec()[2];
    // Arrays compare by shared storage, not by contents: two separately built arrays with equal
    // elements are unequal.
    case ValueTag::Array: return a.same_array(b);
    case ValueTag::Object:
    case ValueTag::Func: return a.obj() == b.obj();
    case ValueTag::Anim: return a.anim().name.view() == b.anim().name.view();
    default: return false;
  }
}

// Truncates toward zero and clamps, since casting an out-of-range float is undefined behaviour.
// For example, -2.7 gives -2, 3e9 gives 2147483647 and NaN gives 0.
std::int32_t float_to_int(float f) {
  if (std::isnan(f)) return 0;
  // The bound is 2 to the power 31, because 2147483647 has no exact float form.
  if (f >= 2147483648.0f) return 2147483647;
  if (f < -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(f);
}

void append_float_text(std::string& out, float f) {
  if (std::isnan(f)) { out += "NaN"; return; }
  if (std::isinf(f)) { out += f < 0 ? "-inf" : "inf"; return; }
  // The shortest digits that read back, laid out without an exponent.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t e = sci.find('e');
  std::string_view mant = sci.substr(0, e);
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  bool neg = !mant.empty() && mant[0] == '-';
  if (neg) mant.remove_prefix(1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  if (neg) out += '-';
  // Three layouts follow. 1234.5 has digits 12345 and point 4, giving "1234.5"; 0.00015 has digits
  // 15 and point -3, giving "0.00015"; 1e20 has digit 1 and point 21, so 20 zeros are appended.
  int point = exp + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point), std::string::npos);
  }
}

std::string float_text(float f) {
  std::string s;
  append_float_text(s, f);
  return s;
}

void append_value_text(std::string& out, const ScriptValue& v) {
  switch (v.tag()) {
    case ValueTag::Undefined: out += "undefined"; break;
    case ValueTag::Int: {
      // The longest int, -2147483648, takes 11 characters, and to_chars adds no closing zero,
      // hence the append up to r.ptr.
      char buf[16];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
      out.append(buf, r.ptr);
      break;
    }
    case ValueTag::Float: append_float_text(out, v.as_float()); break;
    case ValueTag::Str:
    case ValueTag::IStr: out += v.text().view(); break;
    case ValueTag::Vector:
      out += '(';
      append_float_text(out, v.vec()[0]);
      out += ", ";
      append_float_text(out, v.vec()[1]);
      out += ", ";
      append_float_text(out, v.vec()[2]);
      out += ')';
      break;
    case ValueTag::Array: out += "array"; break;
    case ValueTag::Object: out += "object"; break;
    case ValueTag::Func:
    case ValueTag::Builtin: out += "function"; break;
    case ValueTag::Anim: out += v.anim().name.view(); break;
    case ValueTag::AnimTree: out += "animtree"; break;
  }
}

std::string vm_value_to_text(const ScriptValue& v) {
  std::string s;
  append_value_text(s, v);
  return s;
}

std::string debug_quote(std::string_view s) { return base::debug_quote(s); }

std::string float_debug(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  float a = std::fabs(f);
  char buf[96];
  // Very small and very large magnitudes keep an exponent; zero is excluded so that it prints as
  // "0.0".
  if (a != 0.0f && (a < 1e-4f || a >= 1e16f)) {
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // "1e+20" -> "1e20", "1.5e-05" -> "1.5e-5"
    auto e = s.find('e');
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = exp[0] == '-';
    std::size_t i = (exp[0] == '+' || exp[0] == '-') ? 1 : 0;
    while (i + 1 < exp.size() && exp[i] == '0') ++i;
    return mant + "e" + (neg ? "-" : "") + exp.substr(i);
  }
  std::string s = float_text(f);
  // A whole number gets ".0", so 3 prints as "3.0" and can't be mistaken for an int.
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string value_debug(const ScriptValue& v) {
  switch (v.tag()) {
    case ValueTag::Undefined: return "Undefined";
    case ValueTag::Int: return "Int(" + std::to_string(v.as_int()) + ")";
    case ValueTag::Float: return "Float(" + float_debug(v.as_float()) + ")";
    case ValueTag::Str: return "Str(" + debug_quote(v.text().view()) + ")";
    case ValueTag::IStr: return "IStr(" + debug_quote(v.text().view()) + ")";
    case ValueTag::Vector:
      return "Vector([" + float_debug(v.vec()[0]) + ", " + float_debug(v.vec()[1]) + ", " +
             float_debug(v.vec()[2]) + "])";
    case ValueTag::Array: return "Array(" + std::to_string(v.array().entries.size()) + " entries)";
    case ValueTag::Object: return "Object(ObjId(" + std::to_string(v.obj()) + "))";
    case ValueTag::Func: return "Func(FuncId(" + std::to_string(v.func()) + "))";
    case ValueTag::Builtin: return "Builtin(" + debug_quote(v.text().view()) + ")";
    case ValueTag::Anim:
      return "Anim(" + debug_quote(v.anim().name.view()) + ", " + debug_quote(v.anim().tree.view()) + ")";
    case ValueTag::AnimTree: return "AnimTree(" + debug_quote(v.text().view()) + ")";
  }
  return "Undefined";
}

std::string key_debug(const ArrayKey& k) {
  switch (k.kind) {
    case ArrayKey::Kind::Int: return "Int(" + std::to_string(k.i) + ")";
    case ArrayKey::Kind::Str: return "Str(" + debug_quote(k.s.view()) + ")";
    // Object ids are kept in the key's signed field, so they are cast back to unsigned before
    // printing.
    case ArrayKey::Kind::Obj: return "Obj(ObjId(" + std::to_string(static_cast<std::uint32_t>(k.i)) + "))";
  }
  return {};
}

ScriptValue vm_str_value(std::string_view bytes) { return ScriptValue::of_str(Text(bytes)); }

// Turns a value into a key, or nothing for kinds that can't be one, which value_path_set reports
// as an error. Floats become ints, so 1.9 and 1 name the same element. Plain and localized strings
// with the same bytes also share a key.
std::optional<ArrayKey> array_key_of(const ScriptValue& v) {
  switch (v.tag()) {
    case ValueTag::Int: return ArrayKey::of_int(v.as_int());
    case ValueTag::Float: return ArrayKey::of_int(float_to_int(v.as_float()));
    case ValueTag::Str:
    case ValueTag::IStr: return ArrayKey::of_str(v.text());
    case ValueTag::Object: return ArrayKey::of_obj(v.obj());
    default: return std::nullopt;
  }
}

ScriptValue array_key_value(const ArrayKey& k) {
  switch (k.kind) {
    case ArrayKey::Kind::Int: return ScriptValue::of_int(k.i);
    // Text keys come back as plain strings, even when a localized string was used to store the
    // element.
    case ArrayKey::Kind::Str: return ScriptValue::of_str(k.s);
    case ArrayKey::Kind::Obj: return ScriptValue::of_object(static_cast<vm::ObjId>(k.i));
  }
  return {};
}

namespace {

std::uint32_t key_hash(const ArrayKey& k) {
  return static_cast<std::uint32_t>(ArrayKeyHash{}(k));
}

// Position of `key` in the index's slots, or the empty slot where it would go.
std::size_t probe(const Array& a, const ArrayKey& key, std::uint32_t h, bool& found) {
  const auto& slots = a.index.slots;
  std::size_t mask = slots.size() - 1;
  std::size_t i = h & mask;
  while (true) {
    const ArrayIndex::Slot& s = slots[i];
    // pos1 is the position plus one, which leaves zero to mark a free slot.
    if (s.pos1 == 0) {
      found = false;
      return i;
    }
    // The stored hash is a cheap first test; the full key comparison is still needed because
    // different keys can share a hash.
    if (s.hash == h && a.entries[s.pos1 - 1].first == key) {
      found = true;
      return i;
    }
    i = (i + 1) & mask;
  }
}

void grow_index(Array& a) {
  auto& idx = a.index;
  // Capacity starts at 8 and doubles, staying a power of two so that masking can replace a
  // remainder.
  std::size_t cap = idx.slots.empty() ? 8 : idx.slots.size() * 2;
  std::vector<ArrayIndex::Slot> old = std::move(idx.slots);
  idx.slots.assign(cap, {});
  std::size_t mask = cap - 1;
  // Slots keep their hash, so moving them to the larger table needs no rehashing of keys.
  for (const auto& s : old) {
    if (!s.pos1) continue;
    std::size_t i = s.hash & mask;
    while (idx.slots[i].pos1) i = (i + 1) & mask;
    idx.slots[i] = s;
  }
}

// An Int key k stored at position k needs no hashing; arrays filled in order look like that.
std::optional<std::size_t> direct_position(const Array& a, const ArrayKey& key) {
  if (key.kind != ArrayKey::Kind::Int || key.i < 0) return std::nullopt;
  std::size_t k = static_cast<std::size_t>(key.i);
  // The kind is checked as well as the number, because an Obj key also keeps its id in i.
  if (k < a.entries.size() && a.entries[k].first.kind == ArrayKey::Kind::Int && a.entries[k].first.i == key.i)
    return k;
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> array_find(const Array& a, const ArrayKey& key) {
  if (auto d = direct_position(a, key)) return d;
  // Also guards probe, which can't run on an index that has no slots yet.
  if (a.index.count == 0) return std::nullopt;
  bool found = false;
  std::size_t slot = probe(a, key, key_hash(key), found);
  if (!found) return std::nullopt;
  return a.index.slots[slot].pos1 - 1;
}

ScriptValue array_get(const Array& a, const ArrayKey& key) {
  auto pos = array_find(a, key);
  if (!pos) return {};
  return a.entries[*pos].second;
}

namespace {
void index_insert(Array& a, std::uint32_t pos, std::uint32_t h) {
  // Keeps the index at most three quarters full: with 8 slots, the seventh insertion makes 28 > 24
  // and grows it to 16.
  if ((a.index.count + 1) * 4 > a.index.slots.size() * 3) grow_index(a);
  std::size_t mask = a.index.slots.size() - 1;
  std::size_t i = h & mask;
  while (a.index.slots[i].pos1) i = (i + 1) & mask;
  a.index.slots[i] = {pos + 1, h};
  ++a.index.count;
}

// The index holds every element that is not at its own Int position.
void rebuild_index(Array& a) {
  a.index.slots.clear();
  a.index.count = 0;
  for (std::size_t j = 0; j < a.entries.size(); ++j) {
    const ArrayKey& k = a.entries[j].first;
    if (k.kind == ArrayKey::Kind::Int && k.i >= 0 && static_cast<std::size_t>(k.i) == j) continue;
    index_insert(a, static_cast<std::uint32_t>(j), key_hash(k));
  }
}
}  // namespace

// Takes out the element and returns its value, or nothing if the key is absent. Later elements
// move down one place, so order is kept but the cost grows with the array's length.
std::optional<ScriptValue> array_remove(Array& a, const ArrayKey& key) {
  auto pos = array_find(a, key);
  if (!pos) return std::nullopt;
  ScriptValue out = std::move(a.entries[*pos].second);
  a.entries.erase(a.entries.begin() + static_cast<std::ptrdiff_t>(*pos));
  if (a.counted > 0) {
    --a.counted;
    value_memory::sub(value_memory::kElementBytes);
  }
  if (*pos == a.entries.size() && a.index.count == 0) return out;  // the last, unindexed element
  // Shifted elements change position, so their index entries are stale. Removing key 1 from keys
  // 0, 1, 2 puts key 2 at position 1, where it now needs an index entry.
  rebuild_index(a);
  return out;
}

// Returns the element for a key, adding an undefined one at the end if it is missing. Use the
// reference before entries changes again, since growth or removal can move elements.
ScriptValue& array_entry_or_insert(Array& a, const ArrayKey& key) {
  if (auto d = direct_position(a, key)) return a.entries[*d].second;
  std::uint32_t h = 0;
  // The hash is worked out here only if there is an index to search; otherwise it is left until
  // the new element proves to need one.
  if (a.index.count) {
    h = key_hash(key);
    bool found = false;
    std::size_t slot = probe(a, key, h, found);
    if (found) return a.entries[a.index.slots[slot].pos1 - 1].second;
  }
  std::uint32_t pos = static_cast<std::uint32_t>(a.entries.size());
  a.entries.emplace_back(key, ScriptValue());
  array_count_element(a);
  // An Int key equal to its position is found without the index.
  if (!(key.kind == ArrayKey::Kind::Int && key.i >= 0 && static_cast<std::uint32_t>(key.i) == pos))
    index_insert(a, pos, a.index.count ? h : key_hash(key));
  return a.entries.back().second;
}

// Storing undefined removes the key, and does nothing if it was absent. Overwriting an existing
// key keeps its place in the order.
void vm_array_insert(Array& a, const ArrayKey& key, ScriptValue value) {
  if (value.is_undefined()) {
    array_remove(a, key);
    return;
  }
  array_entry_or_insert(a, key) = std::move(value);
}

// Counts one character per decoding step, relying on decode_utf8_at to move pos forward each time
// for the loop to end.
std::size_t utf8_char_count(std::string_view s) {
  std::size_t n = 0, pos = 0;
  while (pos < s.size()) {
    base::decode_utf8_at(s, pos);
    ++n;
  }
  return n;
}

}  // namespace lsc
