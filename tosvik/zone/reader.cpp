/*
 * Walks the bytes of a Sorrel zone from front to back and turns its assets into generic structs,
 * steered by the schema's layouts and rule expressions. tosvik_read_zone reads the header, script
 * strings and asset list, then passes the entries to one Reader, whose read_asset,
 * read_struct_value and read_pointer call one another for nested data. Besides the file position
 * the Reader tracks a position per block, because later pointers name block addresses, which it
 * looks up in its maps. Reads must happen in the order the data lies in the file: one skipped or
 * doubled read shifts everything after it.
 */
#include "tosvik/zone/reader.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/bytes.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "drelk/schema/types.hpp"
#include "tosvik/zone/schema.hpp"

namespace tosvik {

namespace {

// Indexed by the type number found in the zone's asset list, so the order is fixed by the file and
// must match kTypeStructs entry for entry.
constexpr std::string_view kTypeNames[kTosvikAssetTypeCount] = {
    "PhysPreset", "PhysCollmap", "XAnimParts", "XModelSurfs", "XModel", "Material", "PixelShader", "VertexShader",
    "VertexDecl", "TechniqueSet", "Image", "Sound", "SoundCurve", "LoadedSound", "ClipMapSp", "ClipMapMp", "ComWorld",
    "GameWorldSp", "GameWorldMp", "MapEnts", "FxWorld", "GfxWorld", "LightDef", "UiMap", "Font", "MenuList", "Menu",
    "LocalizeEntry", "Weapon", "SndDriverGlobals", "Fx", "ImpactFx", "AiType", "MpType", "Character", "XModelAlias",
    "RawFile", "StringTable", "Leaderboard", "StructuredDataDef", "Tracer", "Vehicle", "AddonMapEnts",
};
// The schema struct for each type number. An empty string marks a type that cannot be walked:
// tosvik_read_zone notes its list entry without an asset, and read_asset fails on inline data of
// that type. Both clip map types share clipMap_t.
constexpr std::string_view kTypeStructs[kTosvikAssetTypeCount] = {
    "PhysPreset", "PhysCollmap", "XAnimParts", "", "XModel", "Material", "MaterialPixelShader", "MaterialVertexShader",
    "MaterialVertexDeclaration", "MaterialTechniqueSet", "GfxImage", "snd_alias_list_t", "SndCurve", "LoadedSound",
    "clipMap_t", "clipMap_t", "ComWorld", "GameWorldSp", "GameWorldMp", "MapEnts", "FxWorld", "GfxWorld",
    "GfxLightDef", "", "Font_s", "MenuList", "menuDef_t", "LocalizeEntry", "WeaponCompleteDef", "", "FxEffectDef",
    "FxImpactTable", "", "", "", "", "RawFile", "StringTable", "LeaderboardDef", "StructuredDataDefSet", "TracerDef",
    "VehicleDef", "AddonMapEnts",
};

using drelk::GenericStruct;
using drelk::GenericValue;
namespace gv = drelk::gv;

// What a 32-bit pointer word says: no data, data that follows in the file, such data plus a slot
// in block 3 by which later pointers can name it, or the address of something read before.
enum class Code : std::uint8_t { Null, Inline, Insert, Reference };
struct Pointer {
  Code code = Code::Null;
  std::uint32_t address = 0;  // Reference only
  std::uint32_t block() const { return address >> 28; }
  std::uint32_t offset() const { return address & 0x0FFFFFFFu; }
};
// References are stored one too high, which keeps block 0, offset 0 apart from null. The word
// 0x30000011 gives address 0x30000010: block 3, offset 0x10.
Pointer decode(std::uint32_t word) {
  if (word == 0) return {Code::Null, 0};
  if (word == 0xFFFFFFFFu) return {Code::Inline, 0};
  if (word == 0xFFFFFFFEu) return {Code::Insert, 0};
  return {Code::Reference, word - 1};
}
constexpr std::uint32_t address_of(std::uint32_t block, std::uint32_t offset) {
  return (block << 28) | (offset & 0x0FFFFFFFu);
}

// A word past the end reads as 0, which decode takes for Null. Pointer arrays in block 2 depend on
// this, since take gives them no bytes.
std::uint32_t word_at(std::span<const std::uint8_t> b, std::uint64_t at) {
  if (at + 4 > b.size()) return 0;
  return base::load_le<std::uint32_t>(b.data() + at);
}

// A struct on the walk's stack: its type and bytes (owned by the caller's frame).
struct Frame {
  // Both fields are views, so a frame must be popped before its bytes are freed or moved.
  std::string_view type;
  std::span<const std::uint8_t> bytes;
};
using Stack = std::vector<Frame>;

// Where a struct was placed, and its bytes. It owns them because inline_size may have to read a
// struct of variable length piece by piece.
struct InlineStruct {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// Where an array was placed, and a view of its bytes in the zone. The view is empty for block 2,
// whatever the count.
struct ZoneArray {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

// Data nested without end, and copies of shared data far beyond what the
// zone holds, mean a damaged zone.
constexpr std::uint32_t kMaxDepth = 160;

bool trace_on() { return base::env_present("TOSVIK_TRACE"); }
// Asked once per struct, so the answer is kept; setting the variable later in the run has no
// effect.
bool trace_structs_on() {
  static const bool on = base::env_present("TOSVIK_TRACE_STRUCTS");
  return on;
}

class Reader {
 public:
  // The copy budget is eight times the zone's size plus 64 MiB. A 1 MiB zone may thus copy a total
  // weight of 72 << 20 before reused_copy fails.
  Reader(std::span<const std::uint8_t> bytes, const zs::Schema& schema)
      : bytes_(bytes), schema_(schema), copy_budget_(bytes.size() * 8 + (std::uint64_t{64} << 20)) {}

  std::span<const std::uint8_t> bytes_;
  const zs::Schema& schema_;
  // The asset list's header starts at byte 40, after two words and eight block sizes (8 + 32).
  std::uint64_t pos = 40;
  // The next free offset in each block, as if the data were being loaded there. References hold
  // such offsets, so padding and sizes must be counted exactly.
  std::array<std::uint32_t, 8> block_pos{};
  // Bytes taken per block without alignment padding, printed by the block trace.
  std::array<std::uint64_t, 8> taken{};
  std::uint32_t block = 3;
  // block_stack holds the blocks to return to; temp_stack holds the offsets to which block 0 is
  // wound back.
  std::vector<std::uint32_t> block_stack, temp_stack;
  // Maps the block address where an allocation starts to its file position, so that a string
  // reference can read the text again.
  std::unordered_map<std::uint32_t, std::uint64_t> positions;
  // Maps the address of a pointer field or insert slot to an index in assets. A reference to an
  // asset names the field that pointed to it, not the asset's own data.
  std::unordered_map<std::uint32_t, std::uint64_t> aliases;
  // Values already read, by block address, for members whose rules mark them as reusable.
  std::unordered_map<std::uint32_t, GenericValue> reuse;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> reuse_log;
  std::vector<TosvikAsset> assets;
  std::uint64_t unresolved_aliases = 0, unresolved_strings = 0;
  // A second result of read_pointer: the address of the data it has just read. read_struct_value
  // resets it before each pointer member and afterwards stores it in pointer_targets.
  std::optional<std::uint32_t> current_data;
  // Shared by the recursive methods, so nesting counts against kMaxDepth whichever of them it
  // passes through.
  std::uint32_t depth = 0;
  std::uint64_t copy_budget_;

  // ---- blocks and allocation

  struct Aligned {
    std::uint32_t block;
    std::uint64_t position;
    std::uint32_t offset;
  };
  // Rounds the current block's position up to a multiple of a: position 5 with alignment 4 becomes
  // 8. The file position does not move, as padding exists only in the blocks. Call it before take,
  // or the recorded address is not the start of the data.
  Aligned align(std::uint32_t a) {
    if (a == 0) a = 1;
    std::uint64_t p = block_pos[block];
    std::uint64_t aligned = (p + a - 1) / a * a;
    block_pos[block] = static_cast<std::uint32_t>(aligned);
    std::uint32_t off = block_pos[block];
    // Blocks 0 and 2 are left out: block 0 is wound back and its offsets used again, and data in
    // block 2 has no bytes in the file.
    if (block != 0 && block != 2) positions[address_of(block, off)] = pos;
    // Reports allocations starting from 128 bytes before the watched offset to 64 after it; for
    // 0x1000 that is 0xF80 to 0x1040.
    if (block == 3)
      if (auto w = tosvik_watch_offset(); w && off + 128ull >= *w && off <= *w + 64ull)
        std::fprintf(stderr, "watch: alloc v%#x align %u at file %#llx\n", off, a, static_cast<unsigned long long>(pos));
    return {block, pos, off};
  }

  // Advances the block and the file together, except for block 2, where only the block advances
  // and the result is empty. Callers that need bytes there must supply zeros themselves.
  base::Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
    block_pos[block] = static_cast<std::uint32_t>(block_pos[block] + n);
    taken[block] += n;
    if (block == 2) return std::span<const std::uint8_t>{};
    // The second test catches a sum that wrapped round and would look small.
    if (pos + n > bytes_.size() || pos + n < pos)
      return base::fail(fmt::format("read past end of zone (pos {:#x}, len {})", pos, n));
    auto out = bytes_.subspan(pos, n);
    pos += n;
    return out;
  }

  // Checks the total size by division before multiplying, so that a damaged count fails here
  // instead of wrapping to a small product. Block 2 skips the check, since the file does not limit
  // its size.
  base::Result<ZoneArray> take_array(std::uint32_t a, std::uint64_t size, std::uint64_t count) {
    if (block != 2) {
      std::uint64_t left = bytes_.size() > pos ? bytes_.size() - pos : 0;
      if ((size != 0 && count > UINT64_MAX / size) || count * size > left)
        return base::fail(
            fmt::format("array of {} x {} bytes at {:#x} runs past the end of the zone", count, size, pos));
    }
    Aligned al = align(a);
    auto b = TW_TRY(take(count * size));
    return ZoneArray{al.block, al.position, al.offset, b};
  }

  void push_block(std::uint32_t b) {
    block_stack.push_back(block);
    // Remembers where block 0 stood, so that pop_block can give back what is placed there in the
    // meantime.
    if (b == 0) temp_stack.push_back(block_pos[0]);
    block = b;
  }
  // Calls must pair up with push_block. Leaving block 0 also rewinds it, so successive assets
  // occupy the same temporary offsets, while other blocks keep their advance.
  void pop_block() {
    if (block_stack.empty()) base::panic("block stack underflow", "tosvik/zone");
    std::uint32_t leaving = block;
    block = block_stack.back();
    block_stack.pop_back();
    if (leaving == 0) {
      if (temp_stack.empty()) base::panic("temp stack underflow", "tosvik/zone");
      block_pos[0] = temp_stack.back();
      temp_stack.pop_back();
    }
  }
  // Reserves four bytes in block 3 without reading from the file, since the slot exists only in
  // the loaded zone. It returns the slot's address, which the caller uses as a key once the data
  // has been read.
  std::uint32_t insert_slot() {
    push_block(3);
    Aligned al = align(4);
    block_pos[3] += 4;
    pop_block();
    return address_of(3, al.offset);
  }

  // ---- strings and aliases

  base::Result<std::optional<std::string>> read_string(Pointer p) {
    // Null gives no string, which differs from an empty one. Inline and Insert read alike, and no
    // slot is reserved here for Insert.
    switch (p.code) {
      case Code::Null: return std::optional<std::string>{};
      case Code::Inline:
      case Code::Insert: {
        // Records the string's address first, so that a later reference can find the text.
        align(1);
        auto rest = bytes_.subspan(std::min<std::uint64_t>(pos, bytes_.size()));
        auto z = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        if (z == rest.end()) return base::fail(fmt::format("unterminated string at {:#x}", pos));
        std::size_t n = static_cast<std::size_t>(z - rest.begin());
        std::string text = base::utf8_lossy(rest.first(n));
        // Takes the closing zero too; without the + 1 the next read would start on it.
        TW_TRY(take(n + 1));
        return std::optional<std::string>(std::move(text));
      }
      case Code::Reference: {
        // Matches only addresses where an allocation began, so a pointer into the middle of a
        // string stays unresolved.
        if (auto it = positions.find(p.address); it != positions.end()) {
          auto rest = bytes_.subspan(std::min<std::uint64_t>(it->second, bytes_.size()));
          auto z = std::find(rest.begin(), rest.end(), std::uint8_t{0});
          if (z == rest.end()) return std::optional<std::string>(std::string());
          return std::optional<std::string>(base::utf8_lossy(rest.first(static_cast<std::size_t>(z - rest.begin()))));
        }
        ++unresolved_strings;
        if (unresolved_strings < 5 && trace_on())
          std::fprintf(stderr, "unresolved string -> block %u offset %#x\n", p.block(), p.offset());
        // An unknown reference consumes nothing from the file, so the walk can go on with a
        // placeholder and a raised count.
        return std::optional<std::string>(std::string("<unresolved>"));
      }
    }
    return std::optional<std::string>{};
  }

  std::optional<std::uint64_t> resolve_alias(Pointer p) {
    // An asset registers its addresses only after it has been read to the end, so a reference to
    // it from within its own data is counted as unresolved.
    if (auto it = aliases.find(p.address); it != aliases.end()) return it->second;
    ++unresolved_aliases;
    if (unresolved_aliases <= 7 && trace_on())
      std::fprintf(stderr, "unresolved alias -> block %u offset %#x at %#llx (block pos [%s])\n", p.block(), p.offset(),
                   static_cast<unsigned long long>(pos), fmt::format("{}", fmt::join(block_pos, ", ")).c_str());
    return std::nullopt;
  }

  // ---- reuse

  base::Result<GenericValue> reused_copy(const GenericValue& v) {
    // Charges each copy's weight to the budget, because a small zone whose shared data refers to
    // more shared data could otherwise grow without bound in memory.
    std::uint64_t w = drelk::generic_value_weight(v);
    if (w > copy_budget_) return base::fail("shared data copied past what the zone can hold");
    copy_budget_ -= w;
    return v;
  }

  // Stores a value for later references to its address. Data in block 0 is left out because its
  // addresses come round again, data in block 2 because it holds nothing.
  void register_reuse(bool reusable, std::uint32_t b, std::uint32_t offset, const GenericValue& value) {
    if (b == 0 || b == 2 || !reusable) return;
    if (const auto* s = std::get_if<gv::Structs>(&value); s && !s->items.empty()) {
      // Menu data of these types is not kept, so a later reference to it yields an empty list. The
      // first item's type decides for the whole list.
      static constexpr std::string_view kMenuTypes[] = {
          "Operand", "StaticDvar", "StringList", "Statement_s", "itemDefData_t", "UIFunctionList", "SetLocalVarData",
          "expressionEntry", "MenuEventHandler", "ConditionalScript", "ItemFloatExpression", "MenuEventHandlerSet",
          "ExpressionSupportingData"};
      for (std::string_view t : kMenuTypes)
        if (s->items.front().type_name == t) return;
    }
    // Newer data at the same address replaces the older.
    reuse.insert_or_assign(address_of(b, offset), value);
    if (base::env_present("TOSVIK_TRACE_REUSE")) reuse_log.emplace_back(address_of(b, offset), pos);
  }

  // Prints the registered address closest to the missed one within the same block. A small
  // constant distance hints at a size or alignment that was counted wrongly earlier in the walk.
  void trace_reuse_miss(std::string_view member, Pointer p) {
    if (!base::env_present("TOSVIK_TRACE_REUSE")) return;
    std::string nearest = "None";
    std::int64_t best = INT64_MAX;
    for (const auto& [a, fp] : reuse_log) {
      if ((a >> 28) != p.block()) continue;
      std::int64_t d = static_cast<std::int64_t>(p.address) - static_cast<std::int64_t>(a);
      if (std::llabs(d) < std::llabs(best)) {
        best = d;
        nearest = fmt::format("Some({:#x} file {:#x} {})", a & 0x0FFFFFFFu, fp, d);
      }
    }
    std::fprintf(stderr, "reuse miss %.*s -> block %u offset %#x at %#llx; nearest ours %s\n",
                 static_cast<int>(member.size()), member.data(), p.block(), p.offset(),
                 static_cast<unsigned long long>(pos), nearest.c_str());
  }

  // ---- rules

  static std::vector<EvalFrame> eval_frames(const Stack& stack) {
    // Built afresh for each evaluation, since the walk's stack changes between them. Indexes stay
    // the same, so a frame number from the rules fits both lists.
    std::vector<EvalFrame> f;
    f.reserve(stack.size() + 1);
    for (const Frame& s : stack) f.push_back({s.type, s.bytes});
    return f;
  }
  static base::Result<std::int64_t> eval(std::string_view expr, const Stack& stack, std::size_t current) {
    auto frames = eval_frames(stack);
    return tosvik_eval_rule_expr(expr, frames, current);
  }
  static std::uint64_t below_one_is_zero(std::int64_t v) { return v < 1 ? 0 : static_cast<std::uint64_t>(v); }

  // Without a count rule a pointer leads to one element. A negative result counts as 0 and so
  // cannot turn into a huge unsigned count.
  base::Result<std::uint64_t> rule_count(const zs::MemberRules& rules, std::size_t frame, const Stack& stack) {
    if (!rules.count) return 1;
    return below_one_is_zero(TW_TRY(eval(*rules.count, stack, frame)));
  }

  // ---- structs

  static bool has_arraysize_rule(std::string_view key, const zs::Rules& rules) {
    // True if the member itself or something nested in it has an arraysize rule: the key "a"
    // matches rules for "a" and "a::b", but not for "ab".
    for (const auto& [k, r] : rules.members) {
      if (!r.arraysize) continue;
      if (k == key) return true;
      if (k.size() > key.size() + 2 && std::string_view(k).starts_with(key) && k.compare(key.size(), 2, "::") == 0)
        return true;
    }
    return false;
  }
  bool type_has_arraysize(std::string_view type) const {
    const zs::Rules* r = schema_.rules_of(type);
    if (!r) return false;
    for (const auto& [k, v] : r->members)
      if (v.arraysize) return true;
    return false;
  }

  // Grows buf to n bytes by reading on from the current position; a buffer that is long enough is
  // left alone, so repeated calls never read twice.
  base::Result<void> ensure(std::vector<std::uint8_t>& buf, std::uint64_t n) {
    if (buf.size() >= n) return {};
    // take does not check lengths in block 2, so this bound stops a damaged size from causing a
    // huge allocation there.
    if (n - buf.size() > bytes_.size()) return base::fail(fmt::format("read past end of zone (pos {:#x}, len {})", pos, n - buf.size()));
    auto b = TW_TRY(take(n - buf.size()));
    buf.insert(buf.end(), b.begin(), b.end());
    // Block 2 gives no bytes, so the missing part becomes zeros.
    if (block == 2) buf.resize(n, 0);
    return {};
  }

  // Finds where a struct with a variable tail ends, counted from the start of the outermost
  // struct. It reads into buf just as far as the size expressions need, descending into embedded
  // members with keys such as "a::b". A tail at offset 12 with 3 elements of 8 bytes ends at 12 +
  // 24 = 36. The caller must still read up to the returned end.
  base::Result<std::uint64_t> inline_size(std::string_view rules_type, std::string_view type, const std::string& prefix,
                                          std::uint64_t base_off, std::vector<std::uint8_t>& buf, Stack& stack) {
    if (++depth > kMaxDepth) return base::fail("zone data nested too deeply");
    struct Leave {
      std::uint32_t& d;
      ~Leave() { --d; }
    } leave{depth};
    const zs::TypeDef* t = schema_.type(type);
    if (!t) base::panic("no entry found for key", "tosvik/zone");
    const zs::Rules* rules = schema_.rules_of(rules_type);
    static const zs::Rules kNone;
    if (!rules) rules = &kNone;
    auto key_of = [&](const zs::Member& m) {
      std::string name = m.name ? *m.name : std::string();
      return prefix.empty() ? name : prefix + "::" + name;
    };
    auto eval_here = [&](const std::string& expr) -> base::Result<std::int64_t> {
      // The frame is pushed anew each time because ensure may have moved buf's storage since the
      // last evaluation.
      stack.push_back({rules_type, buf});
      auto v = eval(expr, stack, stack.size() - 1);
      stack.pop_back();
      return v;
    };
    auto member_size = [&](const zs::Member& m, const std::string& key) -> base::Result<std::uint64_t> {
      std::uint64_t end = base_off + m.offset;
      auto own = rules->members.find(key);
      if (own != rules->members.end() && own->second.arraysize) {
        // The members before the array must be in buf first, as the count expression reads them.
        TW_TRY_VOID(ensure(buf, end));
        std::int64_t n = TW_TRY(eval_here(*own->second.arraysize));
        zs::ResolvedType r = zs::schema_resolve_type(schema_.types, m.type);
        std::uint64_t s = zs::schema_type_layout(schema_.types, r.name).size;
        // With no elements the struct ends where the array would start, which can be less than its
        // declared size.
        if (n < 1) return end;
        return end + static_cast<std::uint64_t>(n) * s;
      }
      zs::ResolvedType r = zs::schema_resolve_type(schema_.types, m.type);
      return inline_size(rules_type, r.name, key, end, buf, stack);
    };
    // The first member whose condition is nonzero wins; failing that, the first one without a
    // condition. Members marked never are passed over.
    if (t->kind_tag == zs::Kind::Union) {
      const zs::Member* chosen = nullptr;
      const zs::Member* fallback = nullptr;
      for (const zs::Member& m : t->members) {
        std::string key = key_of(m);
        auto it = rules->members.find(key);
        if (it != rules->members.end() && it->second.condition) {
          if (zs::is_never(*it->second.condition)) continue;
          if (chosen) continue;
          TW_TRY_VOID(ensure(buf, base_off));
          if (TW_TRY(eval_here(*it->second.condition)) != 0) chosen = &m;
        } else if (!fallback && !chosen) {
          fallback = &m;
        }
      }
      const zs::Member* use = chosen ? chosen : fallback;
      // No member applies, so the union takes up no bytes in the file.
      if (!use) return base_off;
      std::string key = key_of(*use);
      if (has_arraysize_rule(key, *rules)) return member_size(*use, key);
      // Counts the chosen member's own size, not that of the union's largest member.
      return base_off + use->offset + use->size;
    }
    // The first member with a variable size decides the end, so members listed after it add
    // nothing.
    for (const zs::Member& m : t->members) {
      std::string key = key_of(m);
      if (has_arraysize_rule(key, *rules)) return member_size(m, key);
    }
    return base_off + t->size;
  }

  // Places one struct and reads its bytes. Types without an arraysize rule have a fixed size and
  // are taken in one go; the others are measured by inline_size, which has already read part of
  // them.
  base::Result<InlineStruct> read_inline_struct(std::string_view type, std::uint32_t alignment, Stack& stack) {
    Aligned al = align(alignment);
    InlineStruct out{al.block, al.position, al.offset, {}};
    if (type_has_arraysize(type)) {
      std::uint64_t end = TW_TRY(inline_size(type, type, std::string(), 0, out.bytes, stack));
      TW_TRY_VOID(ensure(out.bytes, end));
      return out;
    }
    const zs::TypeDef* t = schema_.type(type);
    if (!t) base::panic("no entry found for key", "tosvik/zone");
    auto b = TW_TRY(take(t->size));
    out.bytes.assign(b.begin(), b.end());
    if (block == 2) out.bytes.resize(t->size, 0);
    return out;
  }

  // The block address of a struct or field. has is false in blocks 0 and 2, where an address must
  // not become a key for later references.
  struct Where {
    bool has = false;
    std::uint32_t address = 0;
    Where plus(std::uint64_t d) const { return {has, static_cast<std::uint32_t>(address + d)}; }
  };

  // Turns a struct's bytes into a GenericStruct and reads whatever its pointers lead to. The bytes
  // stay whole in raw, and only pointers and embedded structs that hold pointers become members.
  // Because pointed-to data follows in the file, the order of the members decides what each of
  // them receives.
  base::Result<GenericStruct> read_struct_value(std::string_view type, std::vector<std::uint8_t> bytes, Where where,
                                                Stack& stack, const std::vector<RuleScope>& scopes_in) {
    if (trace_structs_on()) {
      std::string first;
      for (std::size_t i = 0; i < std::min<std::size_t>(24, bytes.size()); ++i)
        first += (i ? ", " : "") + std::to_string(bytes[i]);
      std::fprintf(stderr, "%s%.*s @ %#llx v%#x [%s]\n", std::string(stack.size() * 2, ' ').c_str(),
                   static_cast<int>(type.size()), type.data(), static_cast<unsigned long long>(pos), block_pos[3],
                   first.c_str());
    }
    GenericStruct out;
    out.type_name = std::string(type);
    // Nothing further in the file belongs to such a struct, so its bytes are the whole result.
    if (!tosvik_type_holds_pointers(schema_, type)) {
      out.raw = std::move(bytes);
      return out;
    }
    if (++depth > kMaxDepth) return base::fail("zone data nested too deeply");
    struct Leave {
      std::uint32_t& d;
      Stack& s;
      ~Leave() {
        --d;
        s.pop_back();
      }
    };
    out.raw = std::move(bytes);
    // The frame views out's own type name and bytes, so expressions of nested data can read this
    // struct. raw must not be resized while it is on the stack.
    stack.push_back({out.type_name, out.raw});
    // Declared after out, so the frame is popped before out is destroyed, on failures too.
    Leave leave{depth, stack};
    std::vector<RuleScope> scopes = scopes_in;
    // Rules may come from this type or from an enclosing one; the index tells which frame an
    // expression starts from.
    scopes.push_back({out.type_name.str(), std::string(), stack.size() - 1});

    const zs::TypeDef* t = schema_.type(type);
    std::vector<const zs::Member*> order = tosvik_member_order(schema_, type);
    // The members of a union share the same bytes, so just one may be read. Following the same
    // pointer word under two types would consume file data twice.
    if (t->kind_tag == zs::Kind::Union) {
      const zs::Member* chosen = nullptr;
      const zs::Member* fallback = nullptr;
      for (const zs::Member* m : order) {
        FoundRules fr = tosvik_member_rules(schema_, scopes, m->name ? *m->name : std::string());
        if (fr.found && fr.rules.condition) {
          if (zs::is_never(*fr.rules.condition)) continue;
          if (chosen) continue;
          if (TW_TRY(eval(*fr.rules.condition, stack, fr.frame)) != 0) chosen = m;
        } else if (!fallback && !chosen) {
          fallback = m;
        }
      }
      order.clear();
      if (chosen) order.push_back(chosen);
      else if (fallback) order.push_back(fallback);
    }

    for (const zs::Member* m : order) {
      zs::ResolvedType r = zs::schema_resolve_type(schema_.types, m->type);
      // A typedef can hide a pointer, so the levels of the member and of its resolved type are
      // added.
      bool is_ptr = m->ptr + r.ptr != 0;
      bool compound = !is_ptr && zs::schema_is_compound(schema_.types, r.name) &&
                      tosvik_type_holds_pointers(schema_, r.name);
      if (!is_ptr && !compound) continue;
      std::string name = m->name ? *m->name : std::string();
      FoundRules fr = tosvik_member_rules(schema_, scopes, name);
      // A member ruled out by its condition has no data in the file, so its pointer word must not
      // be followed. For unions the choice was made above.
      if (fr.found && fr.rules.condition && t->kind_tag != zs::Kind::Union) {
        if (zs::is_never(*fr.rules.condition)) continue;
        if (TW_TRY(eval(*fr.rules.condition, stack, fr.frame)) == 0) continue;
      }
      Where maddr = where.plus(m->offset);
      if (is_ptr) {
        current_data.reset();
        auto v = TW_TRY(read_pointer_member(*m, r, fr, out.raw, maddr, stack));
        if (current_data) {
          out.pointer_targets.emplace_back(name, *current_data);
          current_data.reset();
        }
        if (v) out.members.push_back({name, std::move(*v)});
        continue;
      }
      std::uint64_t count = 1;
      // An array embedded in the struct has as many elements as its rule says, or else the product
      // of its dimensions: [2][3] gives 6.
      if (fr.found && fr.rules.arraysize) {
        count = below_one_is_zero(TW_TRY(eval(*fr.rules.arraysize, stack, fr.frame)));
      } else {
        std::uint64_t dims = 1;
        for (std::uint32_t d : m->arr) dims *= d;
        for (std::uint32_t d : r.dims) dims *= d;
        count = dims == 0 ? 1 : dims;
      }
      std::uint64_t size = zs::schema_type_layout(schema_.types, r.name).size;
      std::vector<RuleScope> inner = scopes;
      // Extends the outer scopes' prefixes by this member's name, so "a" becomes "a::b" one level
      // further in. An unnamed member adds nothing.
      if (!name.empty())
        for (RuleScope& s : inner) s.prefix = s.prefix.empty() ? name : s.prefix + "::" + name;
      gv::Structs list;
      for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t from = m->offset + k * size;
        // Elements that reach past the struct's bytes are filled up with zeros, whose pointers
        // read as null.
        std::vector<std::uint8_t> elem(size, 0);
        if (from < out.raw.size()) {
          std::uint64_t n = std::min<std::uint64_t>(size, out.raw.size() - from);
          std::copy_n(out.raw.begin() + static_cast<std::ptrdiff_t>(from), n, elem.begin());
        }
        list.items.push_back(TW_TRY(read_struct_value(r.name, std::move(elem), where.plus(m->offset + k * size), stack, inner)));
      }
      out.members.push_back({name, std::move(list)});
    }
    return out;
  }

  // Reads a pointer member, or an array of pointers one 4-byte word at a time, and merges the
  // results into one value. The kind of the first value settles the kind of the merged one.
  base::Result<std::optional<GenericValue>> read_pointer_member(const zs::Member& m, const zs::ResolvedType& r,
                                                                const FoundRules& fr, std::span<const std::uint8_t> raw,
                                                                Where maddr, Stack& stack) {
    std::uint64_t e = 1;
    for (std::uint32_t d : m.arr) e *= d;
    if (e == 0) e = 1;
    std::uint32_t depth_levels = m.ptr + r.ptr;
    std::vector<GenericValue> values;
    values.reserve(e);
    const zs::Rules* scope_rules = fr.frame < stack.size() ? schema_.rules_of(stack[fr.frame].type) : nullptr;
    std::string name = m.name ? *m.name : std::string();
    for (std::uint64_t k = 0; k < e; ++k) {
      Pointer p = decode(word_at(raw, m.offset + 4 * k));
      std::optional<std::uint32_t> paddr;
      if (maddr.has) paddr = static_cast<std::uint32_t>(maddr.address + 4 * k);
      const zs::MemberRules* rules = &fr.rules;
      // A rule for one element, such as "name[2]", replaces the member's general rules for that
      // element.
      if (!m.arr.empty() && scope_rules) {
        auto it = scope_rules->members.find(name + "[" + std::to_string(k) + "]");
        if (it != scope_rules->members.end()) rules = &it->second;
      }
      values.push_back(TW_TRY(read_pointer(p, depth_levels, r, m, *rules, fr.frame, paddr, stack)));
    }
    if (m.arr.empty()) return std::optional<GenericValue>(std::move(values.front()));
    // Strings and asset links keep one entry per pointer, nulls included, so an index into the
    // list is still the index into the array.
    if (std::holds_alternative<gv::String>(values.front())) {
      gv::Strings out;
      for (auto& v : values) {
        auto* s = std::get_if<gv::String>(&v);
        out.items.push_back(s ? std::move(s->value) : std::nullopt);
      }
      return std::optional<GenericValue>(std::move(out));
    }
    if (std::holds_alternative<gv::Asset>(values.front())) {
      gv::Assets out;
      for (auto& v : values) {
        auto* a = std::get_if<gv::Asset>(&v);
        out.links.push_back(a ? a->link : drelk::AssetLink{});
      }
      return std::optional<GenericValue>(std::move(out));
    }
    // Struct lists are joined instead: a null pointer adds no item, so positions here need not
    // match the array's.
    gv::Structs out;
    for (auto& v : values)
      if (auto* s = std::get_if<gv::Structs>(&v))
        for (auto& item : s->items) out.items.push_back(std::move(item));
    return std::optional<GenericValue>(std::move(out));
  }

  // Turns a missing index, or one that does not fit 32 bits, into an empty link.
  static drelk::AssetLink link_of(std::optional<std::uint64_t> index) {
    if (!index || *index > UINT32_MAX) return {};
    return {static_cast<std::uint32_t>(*index)};
  }

  // Follows one pointer according to the resolved type: text, asset, or plain data. paddr is the
  // address of the pointer word itself, if it has one that later references can use.
  base::Result<GenericValue> read_pointer(Pointer p, std::uint32_t depth_levels, const zs::ResolvedType& r,
                                          const zs::Member& m, const zs::MemberRules& rules, std::size_t frame,
                                          std::optional<std::uint32_t> paddr, Stack& stack) {
    if (++depth > kMaxDepth) return base::fail("zone data nested too deeply");
    struct Leave {
      std::uint32_t& d;
      ~Leave() { --d; }
    } leave{depth};

    // Strings.
    if (r.name == "char" && rules.string) {
      // One level is a string, two an array of string pointers. All the pointer words come first
      // in the file, then the texts they lead to.
      if (depth_levels == 1) return GenericValue(gv::String{TW_TRY(read_string(p))});
      if (p.code == Code::Null || p.code == Code::Reference) {
        if (p.code == Code::Reference && rules.reusable)
          if (auto it = reuse.find(p.address); it != reuse.end()) return reused_copy(it->second);
        return GenericValue(gv::Strings{});
      }
      std::uint64_t count = TW_TRY(rule_count(rules, frame, stack));
      ZoneArray arr = TW_TRY(take_array(4, 4, count));
      std::vector<std::uint8_t> words(arr.bytes.begin(), arr.bytes.end());
      gv::Strings list;
      for (std::uint64_t k = 0; k < count; ++k) list.items.push_back(TW_TRY(read_string(decode(word_at(words, 4 * k)))));
      GenericValue v(std::move(list));
      register_reuse(rules.reusable, arr.block, arr.offset, v);
      return v;
    }

    // Asset references.
    if (std::uint32_t type = tosvik_asset_type_of(schema_, r.name); type != kNoAssetType) {
      if (depth_levels == 1) {
        std::optional<std::uint32_t> a = paddr;
        // Fields in blocks 0 and 2 cannot be named by a later alias, so no address is passed on.
        if (a && ((*a >> 28) == 0 || (*a >> 28) == 2)) a.reset();
        auto index = TW_TRY(read_asset(p, type, a));
        return GenericValue(gv::Asset{link_of(index)});
      }
      if (p.code == Code::Null || p.code == Code::Reference) {
        if (p.code == Code::Reference && rules.reusable)
          if (auto it = reuse.find(p.address); it != reuse.end()) return reused_copy(it->second);
        return GenericValue(gv::Assets{});
      }
      std::uint64_t count = TW_TRY(rule_count(rules, frame, stack));
      ZoneArray arr = TW_TRY(take_array(4, 4, count));
      std::vector<std::uint8_t> words(arr.bytes.begin(), arr.bytes.end());
      bool addressable = arr.block != 0 && arr.block != 2;
      gv::Assets list;
      for (std::uint64_t k = 0; k < count; ++k) {
        std::optional<std::uint32_t> a;
        if (addressable) a = address_of(arr.block, static_cast<std::uint32_t>(arr.offset + 4 * k));
        list.links.push_back(link_of(TW_TRY(read_asset(decode(word_at(words, 4 * k)), type, a))));
      }
      GenericValue v(std::move(list));
      register_reuse(rules.reusable, arr.block, arr.offset, v);
      return v;
    }

    // Everything else.
    if (p.code == Code::Reference) {
      // The target was read earlier, so nothing is taken from the file: the result is a copy of
      // the known value, or an empty list when the address is not registered.
      if (rules.reusable)
        if (auto it = reuse.find(p.address); it != reuse.end()) return reused_copy(it->second);
      trace_reuse_miss(m.name ? *m.name : std::string(), p);
      return GenericValue(gv::Structs{});
    }
    if (p.code == Code::Null) return GenericValue(gv::Structs{});
    // The slot must be reserved before the data is placed, or both would get other offsets in
    // block 3 than the zone's references expect.
    std::optional<std::uint32_t> slot;
    if (p.code == Code::Insert) slot = insert_slot();
    // The block for whatever the elements of this type point to, if the type names one other than
    // the temporary block.
    std::optional<std::uint32_t> type_block;
    if (const zs::Rules* tr = schema_.rules_of(r.name); tr && tr->type.block && *tr->type.block != "XFILE_BLOCK_TEMP")
      type_block = tosvik_block_number(*tr->type.block);
    bool pushed = false;
    if (rules.block) {
      push_block(tosvik_block_number(*rules.block));
      pushed = true;
    }
    // Kept in a lambda so that a failure inside it returns here and the pushed block is still
    // popped.
    auto body = [&]() -> base::Result<GenericValue> {
      std::uint64_t count = TW_TRY(rule_count(rules, frame, stack));
      if (depth_levels >= 2) {
        ZoneArray arr = TW_TRY(take_array(4, 4, count));
        std::vector<std::uint8_t> words(arr.bytes.begin(), arr.bytes.end());
        // Each pointer in the array leads to a single element, as the count has already been used
        // for the array itself.
        zs::MemberRules one = rules;
        one.count.reset();
        gv::Structs joined;
        for (std::uint64_t k = 0; k < count; ++k) {
          GenericValue v = TW_TRY(read_pointer(decode(word_at(words, 4 * k)), 1, r, m, one, frame, std::nullopt, stack));
          if (auto* s = std::get_if<gv::Structs>(&v))
            for (auto& item : s->items) joined.items.push_back(std::move(item));
        }
        return GenericValue(std::move(joined));
      }
      zs::Layout lay = tosvik_type_size(schema_, r.name);
      std::uint64_t dims = 1;
      for (std::uint32_t d : r.dims) dims *= d;
      if (dims == 0) dims = 1;
      std::uint64_t pdims = 1;
      for (std::uint32_t d : m.pointee_arr) pdims *= d;
      if (pdims == 0) pdims = 1;
      // One counted element covers its whole array type: 4-byte values behind a pointer to [3]
      // take 12 bytes each.
      std::uint64_t size = lay.size * dims * pdims;
      std::uint32_t alignment = r.force_align ? *r.force_align : lay.align;
      // A rule's alignment overrides the type's, provided that its text parses as a number.
      if (rules.allocalign)
        if (auto v = base::parse_u32(*rules.allocalign)) alignment = *v;
      if (alignment == 0) alignment = 1;
      // Only the block's position moves; later offsets in block 2 depend on it.
      if (block == 2) {
        align(alignment);
        TW_TRY(take(count * size));
        return GenericValue(gv::Bytes{});
      }
      bool compound = zs::schema_is_compound(schema_.types, r.name);
      GenericValue v;
      std::uint32_t data_block = 0, data_offset = 0;
      // A struct with a variable tail cannot be taken as count * size, so it is measured while
      // being read.
      if (count == 1 && compound && type_has_arraysize(r.name)) {
        InlineStruct s = TW_TRY(read_inline_struct(r.name, alignment, stack));
        data_block = s.block;
        data_offset = s.offset;
        bool addr = s.block != 0 && s.block != 2;
        gv::Structs one;
        one.items.push_back(TW_TRY(read_struct_value(r.name, std::move(s.bytes), {addr, address_of(s.block, s.offset)},
                                                     stack, {})));
        v = std::move(one);
      } else {
        ZoneArray arr = TW_TRY(take_array(alignment, size, count));
        data_block = arr.block;
        data_offset = arr.offset;
        std::vector<std::uint8_t> data(arr.bytes.begin(), arr.bytes.end());
        if (compound && r.dims.empty() && tosvik_type_holds_pointers(schema_, r.name)) {
          if (type_block) push_block(*type_block);
          gv::Structs list;
          bool addr = arr.block != 0 && arr.block != 2;
          for (std::uint64_t k = 0; k < count; ++k) {
            // Set before the element is read, so that rule expressions which subtract an array's
            // start from its element type give k.
            thread_records::set_element_cursor(r.name, k);
            std::vector<std::uint8_t> elem(data.begin() + static_cast<std::ptrdiff_t>(k * size),
                                           data.begin() + static_cast<std::ptrdiff_t>((k + 1) * size));
            auto item = read_struct_value(r.name, std::move(elem),
                                          {addr, address_of(arr.block, static_cast<std::uint32_t>(arr.offset + k * size))},
                                          stack, {});
            // Handled by hand because the block pushed for the elements must be popped before
            // returning.
            if (!item) {
              if (type_block) pop_block();
              return std::unexpected(std::move(item).error());
            }
            list.items.push_back(std::move(*item));
          }
          if (type_block) pop_block();
          v = std::move(list);
        } else if (compound) {
          // Structs without pointers need no walk, so their bytes are just cut into items.
          gv::Structs list;
          for (std::uint64_t k = 0; k < count; ++k) {
            GenericStruct s;
            s.type_name = r.name;
            s.raw.assign(data.begin() + static_cast<std::ptrdiff_t>(k * size),
                         data.begin() + static_cast<std::ptrdiff_t>((k + 1) * size));
            list.items.push_back(std::move(s));
          }
          v = std::move(list);
        } else {
          // Keeps plain arrays of up to 65536 bytes under the member's name, because later
          // expressions may index them, as with aabbTreeCounts.
          if (data.size() <= 65536 && m.name)
            thread_records::record_recent_array(*m.name, data, static_cast<std::uint32_t>(size));
          v = gv::Bytes{std::move(data)};
        }
      }
      // Set last, since reading nested data uses the same field.
      current_data = address_of(data_block, data_offset);
      register_reuse(rules.reusable, data_block, data_offset, v);
      return v;
    };
    auto v = body();
    if (pushed) pop_block();
    if (!v) return v;
    // Later references may name the slot instead of the data, so the value is stored under both
    // addresses.
    if (slot && rules.reusable) reuse.insert_or_assign(*slot, *v);
    return v;
  }

  // ---- assets

  base::Result<std::optional<std::uint64_t>> read_asset(Pointer p, std::uint32_t type,
                                                        std::optional<std::uint32_t> paddr) {
    // A null pointer gives no index, which is not an error. A reference consumes nothing from the
    // file and gives the index of the asset read before, if it is known.
    if (p.code == Code::Null) return std::optional<std::uint64_t>{};
    if (p.code == Code::Reference) return resolve_alias(p);
    std::optional<std::uint32_t> slot;
    if (p.code == Code::Insert) slot = insert_slot();
    std::string_view root = tosvik_asset_struct(type);
    if (root.empty()) return base::fail(fmt::format("asset type {} has no schema", tosvik_asset_type_name(type)));
    const zs::TypeDef* t = schema_.type(root);
    if (!t) base::panic("no entry found for key", "tosvik/zone");
    const zs::Rules* rules = schema_.rules_of(root);
    std::uint32_t alignment = rules && rules->type.allocalign ? *rules->type.allocalign : t->align;
    if (alignment == 0) alignment = 1;
    bool temp = rules && rules->type.block && *rules->type.block == "XFILE_BLOCK_TEMP";
    // The asset's own struct goes into block 0 and, after the second push, the data it points to
    // into block 3. The two pops below undo this in reverse order.
    if (temp) push_block(0);
    // A fresh stack: rule expressions of this asset cannot see the structs of an asset that refers
    // to it.
    Stack stack;
    auto inl = read_inline_struct(root, alignment, stack);
    if (!inl) return std::unexpected(std::move(inl).error());
    if (temp) push_block(3);
    bool addr = inl->block != 0 && inl->block != 2;
    auto value = read_struct_value(root, std::move(inl->bytes), {addr, address_of(inl->block, inl->offset)}, stack, {});
    if (!value) return std::unexpected(std::move(value).error());
    if (temp) {
      pop_block();
      pop_block();
    }
    TosvikAsset asset;
    asset.type = type;
    asset.name = asset_name(*value);
    asset.value = std::move(*value);
    // Taken after the walk, because assets nested in this one have been appended meanwhile and so
    // come before it.
    std::uint64_t index = assets.size();
    if (base::env_present("TOSVIK_TRACE_ALIAS")) {
      auto opt = [](std::optional<std::uint32_t> a) {
        return a ? fmt::format("Some(\"{:#x}\")", *a) : std::string("None");
      };
      std::fprintf(stderr, "alias %s %s inserted %s slot %s\n", std::string(tosvik_asset_type_name(type)).c_str(),
                   asset.name.c_str(), opt(slot).c_str(), opt(paddr).c_str());
    }
    assets.push_back(std::move(asset));
    // Both the slot and the pointer field can be named by later references to this asset.
    if (slot) aliases[*slot] = index;
    if (paddr) aliases[*paddr] = index;
    return std::optional<std::uint64_t>(index);
  }

  // Tries the name fields in a fixed order, then a name inside info or window; the first one found
  // wins. An asset with none of them gets an empty name.
  static std::string asset_name(const GenericStruct& s) {
    for (std::string_view k : {"name", "aliasName"})
      if (auto v = drelk::generic_get_string(s, k)) return *v;
    for (std::string_view k : {"szInternalName", "fontName", "filename"})
      if (auto v = drelk::generic_get_string(s, k)) return *v;
    for (std::string_view k : {"info", "window"})
      if (const GenericStruct* inner = drelk::generic_get_struct(s, k))
        if (auto v = drelk::generic_get_string(*inner, "name")) return *v;
    return {};
  }
};

// The per-thread records belong to the zone being read: cleared when its
// walk ends, however it ends.
struct ThreadRecordsScope {
  // Clearing at the start as well keeps out records left on this thread by calls made outside a
  // zone read.
  ThreadRecordsScope() { thread_records::clear(); }
  ~ThreadRecordsScope() { thread_records::clear(); }
};

}  // namespace

std::string_view tosvik_asset_type_name(std::uint32_t type) {
  return type < kTosvikAssetTypeCount ? kTypeNames[type] : std::string_view("unknown");
}
std::string_view tosvik_asset_struct(std::uint32_t type) {
  return type < kTosvikAssetTypeCount ? kTypeStructs[type] : std::string_view();
}

// Describes the first 14 header words for error messages. Word i lies at byte 4 * i, so word 10 is
// the string count at byte 40; words past the end show as "--", which lets it work on a cut-off
// zone.
std::string tosvik_zone_summary(std::span<const std::uint8_t> bytes) {
  auto w = [&](std::size_t i) {
    return i * 4 + 4 <= bytes.size() ? fmt::format("{:08x}", base::load_le<std::uint32_t>(bytes.data() + i * 4))
                                     : std::string("--");
  };
  std::string blocks;
  for (std::size_t i = 2; i < 10; ++i) blocks += (i > 2 ? " " : "") + w(i);
  return fmt::format("zone {} bytes, header: size {}, external {}, blocks [{}], list: strings {} at {}, assets {} at {}",
                     bytes.size(), w(0), w(1), blocks, w(10), w(11), w(12), w(13));
}

// Reads a hexadecimal offset with optional 0x prefixes and then an optional plus sign: "0x+1f"
// gives 31. Empty text, other characters and values over 32 bits give nullopt.
std::optional<std::uint32_t> parse_watch_offset(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 8) {
    // Leading zeros may make a valid number longer than eight digits.
    while (text.size() > 8 && text.front() == '0') text.remove_prefix(1);
    if (text.empty() || text.size() > 8) return std::nullopt;
  }
  // At most eight digits are left here, so the value cannot overflow.
  std::uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

std::optional<std::uint32_t> tosvik_watch_offset() {
  // The variable is read once per process. If it is unset or does not parse, nothing is watched.
  static const std::optional<std::uint32_t> watch = [] () -> std::optional<std::uint32_t> {
    auto t = base::env_text("TOSVIK_WATCH");
    if (!t) return std::nullopt;
    return parse_watch_offset(*t);
  }();
  return watch;
}

// Reads the zone up to its end, to the first asset of stop_type or to the first asset that fails.
// A bad header or list returns an error, but a failing asset only sets zone.error, so callers must
// check that field even on success.
base::Result<TosvikZone> tosvik_read_zone(std::span<const std::uint8_t> bytes, std::uint32_t stop_type) {
  if (bytes.size() < 56) return base::fail("zone too small");
  ThreadRecordsScope records;
  const zs::Schema& schema = tosvik_schema();
  Reader r(bytes, schema);
  TosvikZone zone;
  for (std::size_t i = 0; i < 8; ++i) zone.block_sizes[i] = base::load_le<std::uint32_t>(bytes.data() + 8 + 4 * i);
  auto header = TW_TRY(r.take(16));
  std::uint32_t string_count = base::load_le<std::uint32_t>(header.data());
  std::uint32_t string_code = base::load_le<std::uint32_t>(header.data() + 4);
  std::uint32_t asset_count = base::load_le<std::uint32_t>(header.data() + 8);
  // Reading the 16 header bytes advanced block 3, but they are not part of its loaded data.
  // Without this reset the addresses in block 3 would all be 16 too high.
  r.block_pos[3] = 0;
  r.taken[3] = 0;
  zone.asset_count = asset_count;
  // Only the Inline and Insert codes are followed by string data.
  if (string_code >= 0xFFFFFFFEu) {
    ZoneArray arr = TW_TRY(r.take_array(4, 4, string_count));
    std::vector<std::uint8_t> words(arr.bytes.begin(), arr.bytes.end());
    for (std::uint32_t i = 0; i < string_count; ++i) {
      auto s = TW_TRY(r.read_string(decode(word_at(words, 4ull * i))));
      // A null entry becomes an empty string, so that script string indexes stay valid.
      zone.script_strings.push_back(s ? std::move(*s) : std::string());
    }
  }
  // Each script string needs at least a 4-byte pointer and each asset an 8-byte entry. A 1000-byte
  // zone leaves 944 bytes, so at most 236 strings or 118 assets can be genuine.
  std::uint64_t n = bytes.size() - 56;
  if (n / 4 < string_count || n / 8 < asset_count)
    return base::fail(fmt::format(
        "this zone's asset list is not a Sorrel PC one ({} script strings, {} assets in {} bytes; {}); the file looks "
        "modded, from another game or damaged: verify the game files in Steam",
        string_count, asset_count, bytes.size(), tosvik_zone_summary(bytes)));
  auto list = r.take_array(4, 8, asset_count);
  if (!list) return base::fail(std::move(list).error().context(tosvik_zone_summary(bytes)));
  std::vector<std::uint8_t> entries(list->bytes.begin(), list->bytes.end());
  bool trace = trace_on();
  bool timing = base::env_present("TOSVIK_TIME");
  std::vector<std::pair<std::uint32_t, float>> times;
  for (std::uint32_t i = 0; i < asset_count; ++i) {
    std::uint32_t type = word_at(entries, 8ull * i);
    std::uint32_t code = word_at(entries, 8ull * i + 4);
    if (type >= kTosvikAssetTypeCount) {
      zone.error = fmt::format("asset #{}: invalid type {}", i, type);
      break;
    }
    // Nothing is read for such a type, but the entry is kept so that entries stay in step with the
    // zone's list.
    if (tosvik_asset_struct(type).empty()) {
      zone.entries.push_back({type, false, 0});
      continue;
    }
    // The address of the entry's pointer word, by which later data refers to the asset. With the
    // list at offset 0x100, entry 2 has it at 0x100 + 16 + 4 = 0x114.
    std::uint32_t field = address_of(list->block, static_cast<std::uint32_t>(list->offset + 8ull * i + 4));
    std::uint64_t start = r.pos;
    auto t0 = std::chrono::steady_clock::now();
    auto index = r.read_asset(decode(code), type, field);
    if (timing) {
      float secs = std::chrono::duration<float>(std::chrono::steady_clock::now() - t0).count();
      auto it = std::find_if(times.begin(), times.end(), [&](const auto& e) { return e.first == type; });
      if (it == times.end()) times.emplace_back(type, secs);
      else it->second += secs;
    }
    // Where the next asset starts is known only once this one has been read to its end, so the
    // walk stops and keeps what came before.
    if (!index) {
      zone.error = fmt::format("asset #{} ({}) at {:#x}: {}", i, tosvik_asset_type_name(type), start,
                               index.error().to_string());
      break;
    }
    if (trace) {
      std::string name = *index ? r.assets[**index].name : std::string();
      std::fprintf(stderr, "#%5u %s @ %#llx..%#llx %s unresolved %llu/%llu\n", i,
                   std::string(tosvik_asset_type_name(type)).c_str(), static_cast<unsigned long long>(start),
                   static_cast<unsigned long long>(r.pos), name.c_str(),
                   static_cast<unsigned long long>(r.unresolved_aliases),
                   static_cast<unsigned long long>(r.unresolved_strings));
    }
    // The flag is false for a null pointer or an unresolved alias, and the 0 stored as index then
    // means nothing.
    zone.entries.push_back({type, index->has_value(), index->value_or(0)});
    if (type == stop_type && index->has_value()) break;
  }
  if (timing) {
    std::sort(times.begin(), times.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string list_text;
    for (const auto& [type, secs] : times)
      list_text += fmt::format("{}({}, {})", list_text.empty() ? "" : ", ", tosvik_asset_type_name(type), secs);
    std::fprintf(stderr, "parse time by type: [%s]\n", list_text.c_str());
  }
  if (base::env_present("TOSVIK_TRACE_BLOCKS"))
    std::fprintf(stderr, "read per block [%s]; file pos %#llx of %#zx\n", fmt::format("{}", fmt::join(r.taken, ", ")).c_str(),
                 static_cast<unsigned long long>(r.pos), bytes.size());
  zone.processed = zone.entries.size();
  // Holds nested assets too, so its indexes are not those of the list; entries maps one to the
  // other.
  zone.assets = std::move(r.assets);
  zone.unresolved_aliases = r.unresolved_aliases;
  zone.unresolved_strings = r.unresolved_strings;
  zone.block_positions = r.block_pos;
  return zone;
}

}  // namespace tosvik
