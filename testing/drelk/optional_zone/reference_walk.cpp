/*
 * Walks a zone image front to back in one pass, rebuilding assets, structs and strings by
 * following pointer words, and compares the result with that of oz::read_zone. Inline data comes
 * from the stream in the order its pointers are visited, so member order, conditions and counts
 * must be settled before the next read. Beside the image position, an offset is kept per block,
 * because references name a block and an offset, not a place in the image. Strings, assets and
 * reusable data are registered under such addresses as they are read, and later references are
 * looked up there.
 */
#include "testing/drelk/optional_zone/reference_walk.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/schema/types.hpp"
#include "testing/drelk/zone/reference_reader.hpp"

namespace testing::drelk::optional_reference {
namespace {

namespace oz = ::drelk::optional_zone;
namespace schema = ::drelk::zone::schema;
namespace gv = ::drelk::gv;
using ::drelk::GenericStruct;
using ::drelk::GenericValue;
using Bytes = std::vector<std::uint8_t>;

// Nested assets and nested structs draw on the same depth_ counter, so this bounds the recursion
// of both together.
constexpr std::uint32_t kMaxDepth = 160;
// The top three bits of an address hold the block and the other 29 the offset. Offsets are held at
// this limit so that they do not run into the block number.
constexpr std::uint32_t kOffsetLimit = 0x1FFFFFFFu;

struct Ptr {
  enum Kind { Null, Inline, Insert, Ref } kind = Null;
  std::uint32_t address = 0;
  bool follows() const { return kind == Inline || kind == Insert; }
};
// References are stored plus one, which keeps 0 free for null. The word 0x80000011 becomes address
// 0x80000010, which is block 4, offset 16.
Ptr decode(std::uint32_t v) {
  if (v == 0) return {};
  if (v == 0xFFFFFFFFu) return {Ptr::Inline};
  if (v == 0xFFFFFFFEu) return {Ptr::Insert};
  return {Ptr::Ref, v - 1};
}
// These blocks have no bytes in the image: reading in them moves the block offset and leaves pos_
// alone.
bool runtime(std::uint32_t block) { return block >= 1 && block <= 3; }
bool data_block(std::uint32_t block) { return block >= 4 && block <= 6; }

// One struct whose members are being read, and one entry of the rule scope.
struct Frame {
  std::string type;
  Bytes bytes;
};
// A struct whose rules may govern the member being read. The prefix is the path from that struct
// down to the current one, and frame is its index in frames_.
struct ScopeEntry {
  std::string type;
  std::string prefix;
  std::size_t frame = 0;
};
using Scope = std::vector<ScopeEntry>;
// A member's rules with the index of the frame they came from; their expressions are evaluated
// with that frame as the current one.
struct Rules {
  schema::MemberRules rules;
  std::size_t owner = 0;
};
// In a runtime block, bytes stays empty whatever the count, so check the block before indexing it.
struct Array {
  std::uint32_t block = 0, offset = 0;
  std::span<const std::uint8_t> bytes;
};

std::string join(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "::" + name;
}
// Dimensions {3, 4} and {2} give 24. No dimensions give 1, and so does a zero dimension.
std::uint64_t dims_product(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b = {}) {
  std::uint64_t p = 1;
  for (std::uint32_t d : a) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  for (std::uint32_t d : b) p = std::min<std::uint64_t>(p * d, 1ull << 40);
  return p == 0 ? 1 : p;
}
// Key "a" matches the rules "a" and "a::b" but not "ab", so a sized array is found at any depth of
// embedding.
bool arraysize_at_or_below(const schema::Rules& rules, const std::string& key) {
  for (const auto& [k, r] : rules.members)
    if (r.arraysize &&
        (k == key || (k.size() > key.size() + 2 && k.starts_with(key) && k.substr(key.size(), 2) == "::")))
      return true;
  return false;
}

class Walk {
 public:
  Walk(const oz::Game& game, std::span<const std::uint8_t> image) : game_(game), s_(game.schema()), image_(image) {}

  base::Result<oz::Zone> zone(std::uint8_t stop_type) {
    // The fields read below end at byte 48, but the stream itself starts at 52, the initial pos_.
    if (image_.size() < 52) return base::fail("zone too small");
    oz::Zone z;
    for (std::uint32_t b = 0; b < oz::kBlockCount; ++b)
      z.block_sizes[b] = base::load_le<std::uint32_t>(image_, 8 + 4 * b);
    const std::uint32_t strings = base::load_le<std::uint32_t>(image_, 36);
    const Ptr list_word = decode(base::load_le<std::uint32_t>(image_, 40));
    z.asset_count = base::load_le<std::uint32_t>(image_, 44);
    if (list_word.follows()) {
      // The pointer words are taken as one array first; the texts of inline ones follow it in the
      // stream, in list order.
      Array words = TW_TRY(array(4, 4, strings));
      for (std::uint32_t i = 0; i < strings; ++i)
        z.script_strings.push_back(TW_TRY(text(decode(base::load_le<std::uint32_t>(words.bytes, 4 * i)))).value_or(""));
    }
    Array list = TW_TRY(array(4, 8, z.asset_count));
    for (std::uint32_t i = 0; i < z.asset_count; ++i) {
      const std::uint32_t type = base::load_le<std::uint32_t>(list.bytes, 8 * i);
      if (type >= game_.types.size()) {
        // A bad asset ends the loop but not the call: the message goes into the zone, and what was
        // read before it is still returned.
        z.error = fmt::format("asset #{}: invalid type {}", i, type);
        break;
      }
      if (game_.types[type].schema_struct.empty()) {
        if (game_.unsupported_stops) {
          z.error = fmt::format("asset #{}: unsupported type {}", i, game_.types[type].name);
          break;
        }
        // The asset's pointer word is not followed and no stream bytes are taken for it, but the
        // entry keeps its place in the list.
        z.entries.push_back({type, std::nullopt});
        continue;
      }
      // Saved because pos_ will have moved by the time a failure is reported.
      const std::uint64_t at = pos_;
      // The address passed is that of the entry's own pointer word, so a later reference to that
      // word finds the asset. With the list at offset 16, entry 2 has its word at 16 + 16 + 4 =
      // 36.
      auto index = asset(decode(base::load_le<std::uint32_t>(list.bytes, 8 * i + 4)), type,
                         oz::zone_address(list.block, list.offset + 8 * i + 4));
      if (!index) {
        z.error = fmt::format("asset #{} ({}) at {:#x}: {}", i, game_.types[type].name, at, index.error().to_string());
        break;
      }
      z.entries.push_back({type, *index});
      // Tested after the entry is added, so the first asset of the stop type is part of the
      // result.
      if (type == stop_type) break;
    }
    z.assets = std::move(assets_);
    z.unresolved_aliases = unresolved_assets_;
    z.unresolved_strings = unresolved_texts_;
    std::copy(std::begin(offsets_), std::end(offsets_), std::begin(z.block_positions));
    return z;
  }

 private:
  // -- the stream --------------------------------------------------------------
  void bump(std::uint64_t n) {
    offsets_[block_] = static_cast<std::uint32_t>(std::min<std::uint64_t>(offsets_[block_] + n, kOffsetLimit));
  }
  // Outside runtime blocks the image position and the block offset advance together by n. Inside
  // them the returned span is empty even when n is not.
  base::Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
    if (runtime(block_)) {
      bump(n);
      return std::span<const std::uint8_t>{};
    }
    if (pos_ + n > image_.size()) return base::fail(fmt::format("read past end of zone (pos {:#x}, len {})", pos_, n));
    auto out = image_.subspan(pos_, n);
    pos_ += n;
    bump(n);
    return out;
  }
  // Rounds up the block offset but not pos_, because padding exists in the blocks and not in the
  // image. Offset 13 with alignment 4 becomes (13 + 3) / 4 * 4 = 16.
  std::uint32_t align(std::uint32_t a) {
    a = std::max<std::uint32_t>(a, 1);
    const std::uint64_t up = (std::uint64_t(offsets_[block_]) + a - 1) / a * a;
    offsets_[block_] = static_cast<std::uint32_t>(std::min<std::uint64_t>(up, kOffsetLimit));
    // Ties this address to the image byte about to be read, which is how text() resolves a
    // reference to it.
    if (data_block(block_)) positions_[oz::zone_address(block_, offsets_[block_])] = pos_;
    return offsets_[block_];
  }
  base::Result<Array> array(std::uint32_t alignment, std::uint64_t size, std::uint64_t count) {
    // Dividing first keeps count * size from wrapping round to a small number that would pass the
    // check. Runtime arrays use no image bytes, so they are held to 2^32 bytes instead of the
    // bytes left.
    const bool too_many = size != 0 && count > UINT64_MAX / size;
    const std::uint64_t left = image_.size() - std::min<std::uint64_t>(pos_, image_.size());
    if (runtime(block_) ? (size != 0 && count > (1ull << 32) / size) : (too_many || count * size > left))
      return base::fail(
          fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", count, size, pos_));
    Array a;
    a.offset = align(alignment);
    a.block = block_;
    a.bytes = TW_TRY(take(count * size));
    return a;
  }
  // Must be paired with leave(). Block 0 is scratch space: its offset is saved here and put back
  // on leaving, while other blocks keep what was added to them.
  void enter(std::uint32_t b) {
    blocks_.push_back(block_);
    if (b == 0) temps_.push_back(offsets_[0]);
    block_ = b;
  }
  void leave() {
    // Tests the block being left, so this has to come before block_ is replaced.
    if (block_ == 0) {
      offsets_[0] = temps_.back();
      temps_.pop_back();
    }
    block_ = blocks_.back();
    blocks_.pop_back();
  }
  // Reserves a pointer-sized place in block 4 that has no bytes in the image, so pos_ stays put.
  // From offset 10 the slot lies at 12 and the block continues at 16.
  std::uint32_t insert_slot() {
    enter(4);
    const std::uint32_t at = align(4);
    offsets_[4] = at + 4;
    leave();
    return oz::zone_address(4, at);
  }
  // Rereads a string already passed, without moving the stream. A position past the end or a
  // missing terminator gives an empty string.
  std::string text_from(std::uint64_t at) const {
    if (at >= image_.size()) return {};
    auto rest = image_.subspan(at);
    auto nul = std::find(rest.begin(), rest.end(), 0);
    if (nul == rest.end()) return {};
    return base::utf8_lossy(rest.first(static_cast<std::size_t>(nul - rest.begin())));
  }
  // Null gives no string, while an unknown reference is counted and gives a placeholder, not an
  // error. An Insert word is read like an Inline one, with no slot reserved.
  base::Result<std::optional<std::string>> text(Ptr p) {
    if (p.kind == Ptr::Null) return std::optional<std::string>{};
    if (p.kind == Ptr::Ref) {
      if (auto it = positions_.find(p.address); it != positions_.end()) return std::optional(text_from(it->second));
      ++unresolved_texts_;
      return std::optional<std::string>("<unresolved>");
    }
    // Strings are not aligned, so align() does not run for them and their position has to be
    // recorded here.
    if (data_block(block_)) positions_[oz::zone_address(block_, offsets_[block_])] = pos_;
    auto rest = image_.subspan(std::min<std::uint64_t>(pos_, image_.size()));
    auto nul = std::find(rest.begin(), rest.end(), 0);
    if (nul == rest.end()) return base::fail(fmt::format("unterminated string at {:#x}", pos_));
    const auto n = static_cast<std::size_t>(nul - rest.begin());
    std::string t = base::utf8_lossy(rest.first(n));
    // The terminator belongs to the string's bytes, so three characters use up four.
    TW_TRY(take(n + 1));
    return std::optional(std::move(t));
  }

  // -- rules and expressions ------------------------------------------------------
  std::vector<::drelk::ContextEntry> context(const Frame* extra = nullptr) const {
    std::vector<::drelk::ContextEntry> out;
    for (const Frame& f : frames_) out.push_back({f.type, f.bytes});
    if (extra) out.push_back({extra->type, extra->bytes});
    return out;
  }
  base::Result<std::int64_t> eval(const std::string& expr, std::size_t current, const Frame* extra = nullptr) const {
    auto ctx = context(extra);
    return ::drelk::eval_rule_expr(s_, expr, ctx, current);
  }
  // Searches from the innermost struct outwards and stops at the first match. For member c of a B
  // embedded in an A as b, it tries "c" in the rules of B, then "b::c" in those of A. With no
  // match, the innermost struct is the owner.
  Rules rules_for(const Scope& scope, const std::string& name) const {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
      if (const schema::Rules* r = s_.rules_of(it->type))
        if (auto m = r->members.find(join(it->prefix, name)); m != r->members.end()) return {m->second, it->frame};
    return {{}, scope.empty() ? 0 : scope.back().frame};
  }
  // No count rule means one element; a result of zero or below means none.
  base::Result<std::uint64_t> count(const Rules& r) const {
    if (!r.rules.count) return 1;
    const std::int64_t n = TW_TRY(eval(*r.rules.count, r.owner));
    return n < 1 ? 0 : static_cast<std::uint64_t>(n);
  }
  // Gathers the named members behind the first named one, which holds its place among the unnamed.
  // Members a, b, c, d with the names c, a come out as b, c, a, d. If the first name is not a
  // member, the declared order stands.
  std::vector<const schema::Member*> order(std::string_view type) const {
    const schema::TypeDef* t = s_.type(type);
    std::vector<const schema::Member*> out;
    for (const auto& m : t->members) out.push_back(&m);
    const schema::Rules* r = s_.rules_of(type);
    if (!r || !r->type.reorder) return out;
    std::vector<std::string> names;
    for (const auto& n : *r->type.reorder)
      if (n != "...") names.push_back(n);
    auto named = [&](const std::string& n) {
      return std::find_if(out.begin(), out.end(), [&](const schema::Member* m) { return m->name && *m->name == n; });
    };
    if (names.empty() || named(names[0]) == out.end()) return out;
    const auto first = static_cast<std::size_t>(named(names[0]) - out.begin());
    std::size_t before = 0;
    std::vector<const schema::Member*> moved;
    for (const auto& n : names) {
      auto it = named(n);
      if (it == out.end() || std::find(moved.begin(), moved.end(), *it) != moved.end()) continue;
      // Members counted here are erased from in front of the insertion point, which moves down by
      // as many. In the example, c was at 2 and a stood before it, so the pair goes in at 1.
      if (static_cast<std::size_t>(it - out.begin()) < first) ++before;
      moved.push_back(*it);
    }
    std::erase_if(out, [&](const schema::Member* m) {
      return m->name && std::find(names.begin(), names.end(), *m->name) != names.end();
    });
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), first - before)), moved.begin(),
               moved.end());
    return out;
  }

  // -- assets -----------------------------------------------------------------------
  base::Result<std::optional<std::uint32_t>> asset(Ptr p, std::uint32_t type, std::optional<std::uint32_t> address) {
    if (p.kind == Ptr::Null) return std::optional<std::uint32_t>{};
    if (p.kind == Ptr::Ref) {
      if (auto it = asset_at_.find(p.address); it != asset_at_.end()) return std::optional(it->second);
      ++unresolved_assets_;
      return std::optional<std::uint32_t>{};
    }
    std::optional<std::uint32_t> slot;
    // Reserved before the asset's own data, since the slot moves block 4 and with it the offsets
    // of what follows.
    if (p.kind == Ptr::Insert) slot = insert_slot();
    const std::string_view root = type < game_.types.size() ? game_.types[type].schema_struct : std::string_view();
    const schema::TypeDef* t = root.empty() ? nullptr : s_.type(root);
    if (!t)
      return base::fail(fmt::format("asset type {} has no schema",
                                    type < game_.types.size() ? game_.types[type].name : std::string_view("unknown")));
    if (depth_ + 1 > kMaxDepth) return base::fail("assets nested too deeply");
    ++depth_;
    const schema::Rules* r = s_.rules_of(root);
    // Such an asset has its struct in block 0 and what it points to in block 4 unless a rule names
    // another block. Leaving block 0 frees the struct's space for the next one.
    const bool temp = r && r->type.block && *r->type.block == "XFILE_BLOCK_TEMP";
    const std::uint32_t alignment =
        std::max<std::uint32_t>(r && r->type.allocalign ? *r->type.allocalign : t->align, 1);
    if (temp) enter(0);
    // An asset's structs see no struct of the asset that holds it.
    std::deque<Frame> outer = std::exchange(frames_, {});
    auto placed = struct_bytes(root, alignment);
    base::Result<GenericStruct> value = base::fail("");
    if (placed) {
      if (temp) enter(4);
      value = read_struct(root, std::move(placed->bytes), placed->address, {});
      if (temp) leave();
    }
    if (temp) leave();
    // The frames, blocks and depth are restored before either error is returned, so both outcomes
    // leave the enclosing asset's state as it was.
    frames_ = std::move(outer);
    --depth_;
    if (!placed) return base::fail(std::move(placed).error());
    if (!value) return base::fail(std::move(value).error());
    oz::Asset a;
    a.name = name_of(*value);
    a.type = static_cast<std::uint8_t>(type);
    a.value = std::move(*value);
    // Taken after the contents have been read, so assets nested in this one have lower indices.
    const auto index = static_cast<std::uint32_t>(assets_.size());
    assets_.push_back(std::move(a));
    // Registered once the asset is complete; a reference to this slot from inside the asset does
    // not find it yet.
    if (slot) asset_at_[*slot] = index;
    if (address) asset_at_[*address] = index;
    return std::optional(index);
  }
  // The first member that yields a string wins, with the asset's own members tried before those of
  // an inner info or window struct. An asset with none of them gets an empty name.
  static std::string name_of(const GenericStruct& s) {
    for (std::string_view m : {"name", "aliasName", "szInternalName", "fontName", "filename"})
      if (auto n = ::drelk::generic_get_string(s, m)) return *n;
    for (std::string_view m : {"info", "window"})
      if (const GenericStruct* inner = ::drelk::generic_get_struct(s, m))
        if (auto n = ::drelk::generic_get_string(*inner, "name")) return *n;
    return {};
  }

  // -- structs ----------------------------------------------------------------------
  // A struct's bytes in place.
  struct Placed {
    std::uint32_t block = 0, offset = 0;
    std::optional<std::uint32_t> address;  // in blocks 4 to 6
    Bytes bytes;
  };
  // Aligns once and then takes the bytes, perhaps in several steps. Nothing else is read in
  // between, so they are contiguous.
  base::Result<Placed> struct_bytes(std::string_view type, std::uint32_t alignment) {
    const schema::TypeDef* t = s_.type(type);
    Placed out;
    out.offset = align(alignment);
    out.block = block_;
    if (data_block(block_)) out.address = oz::zone_address(block_, out.offset);
    Frame f{std::string(type), {}};
    std::uint64_t end = t->size;
    // Finding the size may already take the leading bytes into f; grow() then fetches the rest.
    if (schema::schema_has_arraysize(s_, type)) end = TW_TRY(struct_size(type, "", 0, f));
    TW_TRY_VOID(grow(f.bytes, end));
    out.bytes = std::move(f.bytes);
    return out;
  }
  // Takes just what is missing: with 8 bytes held and n = 20 it reads 12. Runtime blocks supply no
  // bytes, so zeros stand in for them.
  base::Result<void> grow(Bytes& bytes, std::uint64_t n) {
    if (n <= bytes.size()) return {};
    auto more = TW_TRY(take(n - bytes.size()));
    if (runtime(block_)) bytes.resize(n, 0);
    else bytes.insert(bytes.end(), more.begin(), more.end());
    return {};
  }
  // The end of a struct sized by its own contents; `f` holds the outermost
  // struct's type and the bytes taken so far.
  base::Result<std::uint64_t> struct_size(std::string_view type, const std::string& prefix, std::uint64_t base,
                                          Frame& f) {
    const schema::TypeDef* t = s_.type(type);
    static const schema::Rules kNone;
    // Rules come from the outermost struct, even for embedded ones, which is why keys carry the
    // whole member path.
    const schema::Rules* found = s_.rules_of(f.type);
    const schema::Rules& rules = found ? *found : kNone;
    auto key = [&](const schema::Member& m) { return join(prefix, m.name ? *m.name : std::string()); };
    // Gives the end of a member that is, or contains, a sized array. An array at 8 with 5 elements
    // of 12 bytes ends at 8 + 60 = 68.
    auto through = [&](const schema::Member& m) -> base::Result<std::uint64_t> {
      const std::string k = key(m);
      const std::uint64_t at = base + m.offset;
      const schema::ResolvedType rt = schema::schema_resolve_type(s_.types, m.type);
      auto own = rules.members.find(k);
      if (own == rules.members.end() || !own->second.arraysize) return struct_size(rt.name, k, at, f);
      // The expression can read only bytes already taken, so everything ahead of the array is
      // fetched first.
      TW_TRY_VOID(grow(f.bytes, at));
      // This struct is not in frames_ yet; the index frames_.size() selects the extra frame f.
      const std::int64_t n = TW_TRY(eval(*own->second.arraysize, frames_.size(), &f));
      if (n < 1) return at;
      const std::uint64_t size = schema::schema_type_layout(s_.types, rt.name).size;
      if (static_cast<std::uint64_t>(n) > (image_.size() + 1) / std::max<std::uint64_t>(size, 1))
        return base::fail(fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", n, size, pos_));
      return at + static_cast<std::uint64_t>(n) * size;
    };
    // The first member whose condition holds is used, otherwise the first one without a condition.
    if (t->kind_tag == schema::Kind::Union) {
      const schema::Member* chosen = nullptr;
      const schema::Member* fallback = nullptr;
      for (const auto& m : t->members) {
        auto r = rules.members.find(key(m));
        const bool conditioned = r != rules.members.end() && r->second.condition;
        if (!conditioned) {
          if (!fallback) fallback = &m;
          continue;
        }
        if (chosen || schema::is_never(*r->second.condition)) continue;
        TW_TRY_VOID(grow(f.bytes, base));
        if (TW_TRY(eval(*r->second.condition, frames_.size(), &f)) != 0) chosen = &m;
      }
      const schema::Member* use = chosen ? chosen : fallback;
      // With no member to use, the union adds nothing and the struct ends where it begins.
      if (!use) return base;
      if (arraysize_at_or_below(rules, key(*use))) return through(*use);
      // Uses the member's own size, so the struct may end before the union's full width.
      return base + use->offset + use->size;
    }
    // The first member with a sized array decides the end; members declared after it are not
    // added.
    for (const auto& m : t->members)
      if (arraysize_at_or_below(rules, key(m))) return through(m);
    return base + t->size;
  }

  base::Result<GenericStruct> read_struct(std::string_view type, Bytes bytes, std::optional<std::uint32_t> address,
                                          Scope scope) {
    if (depth_ + 1 > kMaxDepth) return base::fail("structures nested too deeply");
    // Lowered again after a failure too, because members() hands its error back as a value.
    ++depth_;
    auto out = members(type, std::move(bytes), address, std::move(scope));
    --depth_;
    return out;
  }
  base::Result<GenericStruct> members(std::string_view type, Bytes bytes, std::optional<std::uint32_t> address,
                                      Scope scope) {
    const schema::TypeDef* t = s_.type(type);
    GenericStruct out;
    out.type_name = std::string(type);
    // A type with nothing to follow keeps its raw bytes alone and needs no frame.
    if (!schema::schema_type_walk_contains(s_.types, type)) {
      out.raw = std::move(bytes);
      return out;
    }
    // The frame gets its own copy of the bytes, since the originals move into the result
    // afterwards.
    frames_.push_back(Frame{std::string(type), bytes});
    scope.push_back({std::string(type), "", frames_.size() - 1});
    auto done = each_member(*t, type, bytes, address, scope, out);
    frames_.pop_back();
    if (!done) return base::fail(std::move(done).error());
    out.raw = std::move(bytes);
    return out;
  }
  base::Result<void> each_member(const schema::TypeDef& t, std::string_view type, const Bytes& bytes,
                                 std::optional<std::uint32_t> address, const Scope& scope, GenericStruct& out) {
    const bool is_union = t.kind_tag == schema::Kind::Union;
    std::vector<const schema::Member*> list;
    if (is_union) {
      const schema::Member* chosen = nullptr;
      const schema::Member* fallback = nullptr;
      for (const auto& m : t.members) {
        Rules r = rules_for(scope, m.name ? *m.name : std::string());
        if (!r.rules.condition) {
          if (!fallback) fallback = &m;
          continue;
        }
        // Skipped without evaluation; such a member can be neither the choice nor the fallback.
        if (schema::is_never(*r.rules.condition)) continue;
        if (TW_TRY(eval(*r.rules.condition, r.owner)) != 0) {
          chosen = &m;
          break;
        }
      }
      if (chosen || fallback) list.push_back(chosen ? chosen : fallback);
    } else {
      list = order(type);
    }
    for (const schema::Member* m : list) {
      const std::string name = m->name ? *m->name : std::string();
      const schema::ResolvedType rt = schema::schema_resolve_type(s_.types, m->type);
      // Pointers may come from the member or from the type behind its name, so both are added up.
      const std::uint32_t levels = m->ptr + rt.ptr;
      const bool embedded = levels == 0 && schema::schema_is_compound(s_.types, rt.name) &&
                            schema::schema_type_walk_contains(s_.types, rt.name);
      // Plain values stay in the raw bytes and get no member of their own.
      if (levels == 0 && !embedded) continue;
      Rules r = rules_for(scope, name);
      // A member whose condition fails takes nothing from the stream. Union members had theirs
      // tested when one was chosen.
      if (!is_union && r.rules.condition) {
        if (schema::is_never(*r.rules.condition)) continue;
        if (TW_TRY(eval(*r.rules.condition, r.owner)) == 0) continue;
      }
      if (levels > 0) {
        if (auto v = TW_TRY(pointer_member(*m, rt, r, bytes, address)))
          out.members.push_back(::drelk::GenericMember{name, std::move(*v)});
        continue;
      }
      const std::uint32_t size = schema::schema_type_layout(s_.types, rt.name).size;
      std::uint64_t n = dims_product(m->arr, rt.dims);
      // A sized array replaces the declared dimensions and may be empty.
      if (r.rules.arraysize) {
        const std::int64_t v = TW_TRY(eval(*r.rules.arraysize, r.owner));
        n = v < 1 ? 0 : static_cast<std::uint64_t>(v);
      }
      if (size != 0 && n > image_.size() / size)
        return base::fail(fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", n, size, pos_));
      Scope inner = scope;
      // Each enclosing struct's path grows by this name. An unnamed member adds nothing, so its
      // contents are looked up as if they stood directly in the parent.
      if (m->name)
        for (auto& e : inner) e.prefix = join(e.prefix, name);
      gv::Structs list_value;
      for (std::uint64_t i = 0; i < n; ++i) {
        Bytes element(size, 0);
        const std::uint64_t from = m->offset + i * size;
        // Bytes beyond the parent's end stay zero: an 8-byte element at offset 16 of a 20-byte
        // parent gets 4 real bytes. An embedded struct's own bytes come from the parent, so only
        // its pointers read the stream.
        for (std::uint64_t k = 0; k < size && from + k < bytes.size(); ++k) element[k] = bytes[from + k];
        std::optional<std::uint32_t> at;
        if (address) at = *address + static_cast<std::uint32_t>(from);
        list_value.items.push_back(TW_TRY(read_struct(rt.name, std::move(element), at, inner)));
      }
      out.members.push_back(::drelk::GenericMember{name, std::move(list_value)});
    }
    return {};
  }

  // -- pointers -----------------------------------------------------------------------
  base::Result<std::optional<GenericValue>> pointer_member(const schema::Member& m, const schema::ResolvedType& rt,
                                                           const Rules& r, const Bytes& bytes,
                                                           std::optional<std::uint32_t> address) {
    const std::uint32_t levels = m.ptr + rt.ptr;
    const std::uint64_t slots = dims_product(m.arr);
    const schema::Rules* owner_rules = s_.rules_of(frames_[r.owner].type);
    std::vector<GenericValue> values;
    for (std::uint64_t g = 0; g < slots; ++g) {
      const std::uint64_t at = m.offset + 4 * g;
      // A struct sized by its contents can be shorter than its declared slots; the missing ones
      // are left out.
      if (at + 4 > bytes.size()) break;
      Rules slot_rules = r;
      // A rule named like "m[2]" replaces the member's rules for that slot, but is still evaluated
      // in the same owner's frame.
      if (!m.arr.empty() && owner_rules)
        if (auto e = owner_rules->members.find(m.name.value_or("") + "[" + std::to_string(g) + "]");
            e != owner_rules->members.end())
          slot_rules.rules = e->second;
      // The slot's own address, from the struct's when it has one.
      std::optional<std::uint32_t> own;
      if (address && data_block(*address >> 29)) own = *address + static_cast<std::uint32_t>(at);
      values.push_back(TW_TRY(target(decode(base::load_le<std::uint32_t>(bytes, at)), levels, rt, m, slot_rules, own)));
    }
    if (values.empty()) return std::optional<GenericValue>{};
    if (m.arr.empty() || values.size() == 1) return std::optional(std::move(values[0]));
    // The first slot decides the form of the list. Strings and assets keep one entry per slot,
    // with empty ones for null pointers.
    if (std::holds_alternative<gv::String>(values[0])) {
      gv::Strings out;
      for (auto& v : values) {
        auto* t = std::get_if<gv::String>(&v);
        out.items.push_back(t ? t->value.str() : std::nullopt);
      }
      return std::optional<GenericValue>(std::move(out));
    }
    if (std::holds_alternative<gv::Asset>(values[0])) {
      gv::Assets out;
      for (auto& v : values) {
        auto* a = std::get_if<gv::Asset>(&v);
        out.links.push_back(a ? a->link : ::drelk::AssetLink{});
      }
      return std::optional<GenericValue>(std::move(out));
    }
    gv::Structs out;
    // Structs are flattened, so slots holding 2, 0 and 3 elements give 5 items and the slot
    // boundaries are lost.
    for (auto& v : values)
      if (auto* st = std::get_if<gv::Structs>(&v))
        for (auto& e : st->items) out.items.push_back(std::move(e));
    return std::optional<GenericValue>(std::move(out));
  }

  // Handles strings, then assets, then other data. With more than one pointer level, strings and
  // assets first read an array of words and then follow them in order.
  base::Result<GenericValue> target(Ptr p, std::uint32_t levels, const schema::ResolvedType& y, const schema::Member& m,
                                    const Rules& r, std::optional<std::uint32_t> own) {
    if (y.name == "char" && r.rules.string) {
      if (levels == 1) return GenericValue(gv::String{TW_TRY(text(p))});
      if (!p.follows()) return GenericValue(gv::Strings{});
      const std::uint64_t n = TW_TRY(count(r));
      Array words = TW_TRY(array(4, 4, n));
      gv::Strings out;
      for (std::uint64_t k = 0; k < n; ++k) out.items.push_back(TW_TRY(text(word(words, k))));
      return GenericValue(std::move(out));
    }
    if (const std::uint8_t t = game_.asset_type_of(y.name); t != oz::kNotAnAsset) {
      // Assets are registered under addresses in blocks 4 to 6, so any other address is dropped.
      if (own && !data_block(*own >> 29)) own.reset();
      if (levels == 1) return GenericValue(gv::Asset{::drelk::AssetLink{TW_TRY(asset(p, t, own))}});
      if (!p.follows()) return GenericValue(gv::Assets{});
      const std::uint64_t n = TW_TRY(count(r));
      Array words = TW_TRY(array(4, 4, n));
      gv::Assets out;
      for (std::uint64_t k = 0; k < n; ++k) {
        std::optional<std::uint32_t> at;
        if (data_block(words.block))
          at = oz::zone_address(words.block, words.offset + static_cast<std::uint32_t>(4 * k));
        out.links.push_back(::drelk::AssetLink{TW_TRY(asset(word(words, k), t, at))});
      }
      return GenericValue(std::move(out));
    }
    // A reference takes no stream bytes. It yields the earlier value if that was kept, else an
    // empty list.
    if (p.kind == Ptr::Ref) {
      if (game_.keeps_reusable && r.rules.reusable)
        if (auto it = reuse_.find(p.address); it != reuse_.end()) return it->second;
      return GenericValue(gv::Structs{});
    }
    if (p.kind == Ptr::Null) return GenericValue(gv::Structs{});
    // The address is not needed, but the slot must still take its space in block 4 or later
    // offsets would shift.
    if (p.kind == Ptr::Insert) (void)insert_slot();
    const bool entered = r.rules.block.has_value();
    if (entered) enter(oz::block_number(*r.rules.block));
    auto v = follow(levels, y, m, r);
    // Runs before v is returned, even when v is an error, so the block stack stays balanced.
    if (entered) leave();
    return v;
  }
  static Ptr word_at(const Array& a, std::uint64_t k) {
    // Runtime arrays have no bytes to decode, so their words count as null.
    return runtime(a.block) ? Ptr{} : decode(base::load_le<std::uint32_t>(a.bytes, 4 * k));
  }
  Ptr word(const Array& a, std::uint64_t k) const { return word_at(a, k); }

  base::Result<GenericValue> follow(std::uint32_t levels, const schema::ResolvedType& y, const schema::Member& m,
                                    const Rules& r) {
    const std::uint64_t n = TW_TRY(count(r));
    if (levels >= 2) {
      Array words = TW_TRY(array(4, 4, n));
      Rules one = r;
      // The count was used up by the pointer array, so each pointer in it leads to one element.
      one.rules.count.reset();
      gv::Structs out;
      for (std::uint64_t k = 0; k < n; ++k) {
        GenericValue v = TW_TRY(target(word(words, k), 1, y, m, one, std::nullopt));
        if (auto* st = std::get_if<gv::Structs>(&v))
          for (auto& e : st->items) out.items.push_back(std::move(e));
      }
      return GenericValue(std::move(out));
    }
    const auto layout = schema::schema_type_layout(s_.types, y.name);
    // One element spans the type's dimensions too: a 12-byte type with dimension 3 takes 36 bytes
    // per count.
    const std::uint64_t size = layout.size * dims_product(y.dims, m.pointee_arr);
    std::uint32_t alignment = y.force_align.value_or(layout.align);
    // The rule's alignment comes first, then the one forced by the type, then the natural one.
    if (auto a = allocalign(r.rules.allocalign)) alignment = *a;
    alignment = std::max<std::uint32_t>(alignment, 1);
    // Moves the block offset so later addresses agree, and returns no contents.
    if (runtime(block_)) {
      (void)TW_TRY(array(alignment, size, n));
      return GenericValue(gv::Bytes{});
    }
    const bool compound = schema::schema_is_compound(s_.types, y.name);
    GenericValue value;
    std::uint32_t block = block_, offset = 0;
    // A struct that sizes itself is read this way when it stands alone; with other counts the
    // elements lie at a fixed stride.
    if (n == 1 && compound && schema::schema_has_arraysize(s_, y.name)) {
      Placed placed = TW_TRY(struct_bytes(y.name, alignment));
      block = placed.block, offset = placed.offset;
      gv::Structs list;
      list.items.push_back(TW_TRY(read_struct(y.name, std::move(placed.bytes), placed.address, {})));
      value = std::move(list);
    } else {
      // The whole array is taken before any element is walked, so what the elements point to
      // follows the last of them in the stream.
      Array a = TW_TRY(array(alignment, size, n));
      block = a.block, offset = a.offset;
      if (compound) {
        // With dimensions on the type, a slice covers several structs and is kept as raw bytes.
        const bool walk = y.dims.empty() && schema::schema_type_walk_contains(s_.types, y.name);
        gv::Structs list;
        for (std::uint64_t k = 0; k < n; ++k) {
          auto slice = a.bytes.subspan(k * size, size);
          if (walk) {
            std::optional<std::uint32_t> at;
            if (data_block(a.block)) at = oz::zone_address(a.block, a.offset + static_cast<std::uint32_t>(k * size));
            // The empty scope cuts off the parent's rules, but frames_ still lets expressions
            // refer to the enclosing structs.
            list.items.push_back(TW_TRY(read_struct(y.name, Bytes(slice.begin(), slice.end()), at, {})));
          } else {
            GenericStruct raw;
            raw.type_name = y.name;
            raw.raw.assign(slice.begin(), slice.end());
            list.items.push_back(std::move(raw));
          }
        }
        value = std::move(list);
      } else {
        value = gv::Bytes{{a.bytes.begin(), a.bytes.end()}};
      }
    }
    // Stored once fully read, under the address of its first byte. A later value at the same
    // address replaces it.
    if (game_.keeps_reusable && r.rules.reusable && data_block(block))
      reuse_.insert_or_assign(oz::zone_address(block, offset), value);
    return value;
  }
  // Accepts digits with an optional plus sign: "+16" gives 16. Other text gives nothing, and the
  // type's alignment applies. Ten digits fit in 64 bits, so stoull cannot overflow, and 4294967296
  // is then rejected as too large.
  static std::optional<std::uint32_t> allocalign(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view t = *text;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || t.size() > 10 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    const std::uint64_t v = std::stoull(std::string(t));
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }

  const oz::Game& game_;
  const schema::Schema& s_;
  std::span<const std::uint8_t> image_;
  // Position in the image; it moves forward only, starting behind the header.
  std::uint64_t pos_ = 52;
  std::uint32_t offsets_[oz::kBlockCount] = {};
  std::uint32_t block_ = 4;
  // The blocks to return to, and the saved offsets of block 0, one for each time it was entered.
  std::vector<std::uint32_t> blocks_, temps_;
  // From the address of data in a block to its place in the image, used for strings.
  std::unordered_map<std::uint32_t, std::uint64_t> positions_;
  // From the address of a pointer word, not of the asset's data, to an index in assets_.
  std::unordered_map<std::uint32_t, std::uint32_t> asset_at_;
  std::unordered_map<std::uint32_t, GenericValue> reuse_;
  std::vector<oz::Asset> assets_;
  std::uint64_t unresolved_assets_ = 0, unresolved_texts_ = 0;
  std::uint32_t depth_ = 0;
  // The structs being read within the current asset, outermost first.
  std::deque<Frame> frames_;
};

}  // namespace

// The positions and tables are not reset after a walk, so each call needs a Walk of its own.
base::Result<oz::Zone> read_zone(const oz::Game& game, std::span<const std::uint8_t> image, std::uint8_t stop_type) {
  return Walk(game, image).zone(stop_type);
}

// Describes the first difference found, or returns an empty string when there is none. Sizes are
// compared before the loops that index both lists.
std::string zone_difference(const oz::Zone& a, const oz::Zone& b) {
  if (a.script_strings != b.script_strings) return "script strings";
  if (a.assets.size() != b.assets.size())
    return std::to_string(a.assets.size()) + " and " + std::to_string(b.assets.size()) + " assets";
  for (std::size_t i = 0; i < a.assets.size(); ++i) {
    const std::string at = "asset " + std::to_string(i);
    if (a.assets[i].name != b.assets[i].name) return at + ": names " + a.assets[i].name + " and " + b.assets[i].name;
    if (a.assets[i].type != b.assets[i].type) return at + ": types";
    if (auto d = ::testing::drelk::reference::generic_struct_difference(a.assets[i].value, b.assets[i].value, at);
        !d.empty())
      return d;
  }
  if (a.entries.size() != b.entries.size())
    return std::to_string(a.entries.size()) + " and " + std::to_string(b.entries.size()) + " entries";
  for (std::size_t i = 0; i < a.entries.size(); ++i)
    if (a.entries[i].type != b.entries[i].type || a.entries[i].asset != b.entries[i].asset)
      return "entry " + std::to_string(i);
  if (a.error != b.error) return "stop messages '" + a.error.value_or("") + "' and '" + b.error.value_or("") + "'";
  if (a.asset_count != b.asset_count) return "asset counts";
  if (a.unresolved_aliases != b.unresolved_aliases || a.unresolved_strings != b.unresolved_strings)
    return "unresolved counts";
  for (std::uint32_t k = 0; k < oz::kBlockCount; ++k) {
    if (a.block_positions[k] != b.block_positions[k]) return "block " + std::to_string(k) + " offsets";
    if (a.block_sizes[k] != b.block_sizes[k]) return "block " + std::to_string(k) + " sizes";
  }
  return {};
}

// Failing is not a difference in itself: two readers that stop with the same message agree, and
// the result is empty.
std::string walk_difference(const oz::Game& game, std::span<const std::uint8_t> image, std::uint8_t stop_type) {
  auto walked = oz::read_zone(game, image, stop_type);
  auto reference = optional_reference::read_zone(game, image, stop_type);
  if (walked.has_value() != reference.has_value())
    return walked ? "the reference fails: " + reference.error().to_string()
                  : "the walk fails: " + walked.error().to_string();
  if (!walked)
    return walked.error().to_string() == reference.error().to_string()
               ? ""
               : "errors '" + walked.error().to_string() + "' and '" + reference.error().to_string() + "'";
  return zone_difference(*walked, *reference);
}

}  // namespace testing::drelk::optional_reference
