/*
 * Runs the schema-driven reader on hand-built byte streams and checks the values returned as well
 * as how far the stream position and the block sizes moved. Fixture puts a stream behind 60 zero
 * bytes, reads the struct's own bytes and hands them to generic_read_members, which follows the
 * pointers; other tests call that function directly with raw bytes. Reads on one Fixture share its
 * reader and context, so a later read can refer to data that an earlier one loaded. The last test
 * flattens the results of two schemas with describe and compares the texts.
 */
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "drelk/zone/embedded_schema.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {
namespace {
using zone::schema::parse_schema;
using zone::schema::Schema;

// Pointer word for data that follows inline in the stream. A zero word is null, and the other
// pointer words in these tests refer back to data already read.
constexpr std::uint32_t kIn = 0xFFFFFFFFu;

// A small schema with one type per reading rule.
const Schema& test_schema() {
  // Parsed once and kept for the whole run, because the readers hold a pointer to it. A parse
  // failure throws out of the initializer, which leaves the static unset, so the next call tries
  // again.
  static const Schema s = [] {
    auto r = parse_schema(R"({"assets":{},"enums":{"TWO":2},"rules":{
      "Holder":{"members":{"data":{"count":"n"},"rt":{"count":"n","block":"XFILE_BLOCK_RUNTIME","allocalign":"16"},
                           "shared":{"reusable":true},"plain":{}}},
      "U":{"members":{"first":{"condition":" never "},"second":{"count":"TWO"}}},
      "Tail":{"members":{"data":{"arraysize":"len"}}},
      "Elems":{"members":{"p":{"count":"1"},"p[1]":{"count":"3"}}},
      "Two":{"members":{"a::q":{"count":"k"}}}
    },"types":{
      "Flat":{"kind":"struct","size":8,"align":4,"members":[{"name":"a","type":"int","ptr":0,"arr":[],"offset":0},{"name":"b","type":"float","ptr":0,"arr":[],"offset":4}]},
      "Holder":{"kind":"struct","size":20,"align":4,"members":[
        {"name":"n","type":"int","ptr":0,"arr":[],"offset":0},
        {"name":"data","type":"int","ptr":1,"arr":[],"offset":4},
        {"name":"rt","type":"int","ptr":1,"arr":[],"offset":8},
        {"name":"shared","type":"Flat","ptr":1,"arr":[],"offset":12},
        {"name":"plain","type":"Flat","ptr":1,"arr":[],"offset":16}]},
      "U":{"kind":"union","size":4,"align":4,"members":[{"name":"first","type":"int","ptr":1,"arr":[]},{"name":"second","type":"int","ptr":1,"arr":[]}]},
      "UHolder":{"kind":"struct","size":4,"align":4,"members":[{"name":"u","type":"U","ptr":0,"arr":[],"offset":0}]},
      "Tail":{"kind":"struct","size":8,"align":4,"members":[{"name":"len","type":"int","ptr":0,"arr":[],"offset":0},{"name":"data","type":"uchar","ptr":0,"arr":[1],"offset":4}]},
      "TailHolder":{"kind":"struct","size":4,"align":4,"members":[{"name":"t","type":"Tail","ptr":1,"arr":[],"offset":0}]},
      "Elems":{"kind":"struct","size":8,"align":4,"members":[{"name":"p","type":"int","ptr":1,"arr":[2],"offset":0}]},
      "Inner":{"kind":"struct","size":8,"align":4,"members":[{"name":"k","type":"int","ptr":0,"arr":[],"offset":0},{"name":"q","type":"int","ptr":1,"arr":[],"offset":4}]},
      "Two":{"kind":"struct","size":16,"align":4,"members":[{"name":"a","type":"Inner","ptr":0,"arr":[2],"offset":0}]}
    }})");
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
  }();
  return s;
}

// The member order matters: the reader is built on image, so image has to be declared, and thus
// constructed, before it.
struct Fixture {
  std::vector<std::uint8_t> image;
  ZoneReader r;
  ReadContext ctx;
  explicit Fixture(std::vector<std::uint8_t> stream) : image(make(std::move(stream))), r(image, &test_schema()) {
    r.position = 60;
  }
  // Static because it runs in the initializer list, before any member exists.
  static std::vector<std::uint8_t> make(std::vector<std::uint8_t> stream) {
    std::vector<std::uint8_t> img(60, 0);
    img.insert(img.end(), stream.begin(), stream.end());
    return img;
  }
  // Joins the two steps of a read: take the struct's fixed bytes, then follow its pointers. The
  // location passed on tells the second step where those bytes came from.
  base::Result<GenericStruct> read(std::string_view type) {
    auto st = generic_read_inline_struct(r, type, 4, ctx);
    if (!st) return base::fail(st.error());
    return generic_read_members(r, type, std::move(st->raw), location_of(st->block, st->position, st->offset), ctx);
  }
};

TEST(GenericRead, StructWithoutPointersReadsNothingMore) {
  base::ByteWriter w;
  // The last word is a sentinel. Flat ends at 60 + 8 = 68, and a reader that took more would move
  // past that.
  w.i32(5).f32(1.5f).u32(0xDEADBEEF);
  Fixture f(w.take());
  auto g = f.read("Flat");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->members.empty());
  EXPECT_EQ(g->raw.size(), 8u);
  EXPECT_EQ(f.r.position, 68u);
  EXPECT_EQ(generic_get_int_in(test_schema(), *g, "a"), 5);
}

TEST(GenericRead, CountsRuntimeBlocksAndReuse) {
  // Holder{n=2, data inline, rt inline (runtime), shared inline, plain = ref to shared}
  base::ByteWriter w;
  // The pointed-to data follows in member order. With n = 2, data takes 2 x 4 bytes, rt takes none
  // from the stream, and shared takes the 8 bytes of one Flat.
  w.i32(2).u32(kIn).u32(kIn).u32(kIn).u32(0);
  w.i32(10).i32(20);       // data: 2 ints
  w.i32(7).f32(2.0f);      // shared Flat
  Fixture f(w.take());
  auto g = f.read("Holder");
  ASSERT_TRUE(g) << g.error().message();
  // n is not a pointer and gets no entry, so the indices are data 0, rt 1, shared 2 and plain 3.
  ASSERT_EQ(g->members.size(), 4u);
  EXPECT_EQ(std::get<gv::Bytes>(g->members[0].value).data.size(), 8u);
  EXPECT_TRUE(std::get<gv::Bytes>(g->members[1].value).data.empty());
  // The runtime member grew block 1 by 2 x 4 after aligning to 16, taking nothing.
  EXPECT_EQ(f.r.block_sizes[1], 8u);
  const auto& shared = std::get<gv::Structs>(g->members[2].value);
  ASSERT_EQ(shared.items.size(), 1u);
  EXPECT_EQ(f.r.position, 60u + 20 + 8 + 8);

  // A later reusable reference to the shared data yields a copy; a
  // non-reusable one yields nothing.
  std::uint32_t shared_addr = 0x40000000u | (20 + 8);
  // The top four bits of the address name block 4 and the rest is the offset: 20 bytes of Holder
  // plus 8 of data make 28. rt grew block 1, so it does not count here. The stored word is one
  // higher than the address.
  base::ByteWriter w2;
  w2.i32(0).u32(0).u32(0).u32(shared_addr + 1).u32(shared_addr + 1);
  std::vector<std::uint8_t> more = w2.take();
  f.image.insert(f.image.end(), more.begin(), more.end());
  // The insert may have moved the vector's buffer, which would leave the reader's view dangling.
  // The position stays, so the second Holder starts right where the first read ended.
  f.r.image = f.image;
  auto again = f.read("Holder");
  ASSERT_TRUE(again) << again.error().message();
  const auto& copy = std::get<gv::Structs>(again->members[2].value);
  ASSERT_EQ(copy.items.size(), 1u);
  EXPECT_EQ(copy.items[0].raw, shared.items[0].raw);
  EXPECT_TRUE(std::get<gv::Structs>(again->members[3].value).items.empty());
}

TEST(GenericRead, ZeroCountStillAligns) {
  base::ByteWriter w;
  w.i32(0).u32(kIn).u32(0).u32(0).u32(0);
  Fixture f(w.take());
  f.r.block_sizes[4] = 2;  // misaligned before the struct
  auto g = f.read("Holder");
  ASSERT_TRUE(g);
  EXPECT_TRUE(std::get<gv::Bytes>(g->members[0].value).data.empty());
  // The start offset 2 is rounded up to 4 and Holder adds 20, giving 24. The inline data pointer
  // adds no bytes with n = 0.
  EXPECT_EQ(f.r.block_sizes[4], 4u + 20);
}

TEST(GenericRead, UnionSkipsNeverAndTakesTheFallback) {
  base::ByteWriter w;
  // One word serves both union members. The condition on first rules it out, so the word is read
  // as second, whose count TWO is looked up in the enums as 2, giving 8 bytes.
  w.u32(kIn).i32(1).i32(2);
  Fixture f(w.take());
  auto g = f.read("UHolder");
  ASSERT_TRUE(g) << g.error().message();
  const auto& u = std::get<gv::Structs>(g->members[0].value).items.at(0);
  ASSERT_EQ(u.members.size(), 1u);
  EXPECT_EQ(u.members[0].name, "second");
  EXPECT_EQ(std::get<gv::Bytes>(u.members[0].value).data.size(), 8u);
}

TEST(GenericRead, ArraySizeSetsTheInstanceExtent) {
  // Tail is declared as 8 bytes, but len decides how much is read. data starts at offset 4, so len
  // 0 gives 4 bytes, less than the declared size, and len 5 gives 9. The closing word is there to
  // be left unread.
  for (int len : {0, 5}) {
    base::ByteWriter w;
    w.u32(kIn).i32(len);
    for (int i = 0; i < len; ++i) w.u8(static_cast<std::uint8_t>(i));
    w.u32(0xABABABAB);
    Fixture f(w.take());
    auto g = f.read("TailHolder");
    ASSERT_TRUE(g) << g.error().message();
    const auto& t = std::get<gv::Structs>(g->members[0].value).items.at(0);
    EXPECT_EQ(t.raw.size(), 4u + len);
    EXPECT_EQ(f.r.position, 60u + 4 + 4 + len);
  }
}

TEST(GenericRead, ElementRulesReplaceTheMembers) {
  base::ByteWriter w;
  // Both elements of p are inline, so the int of p[0] comes first and the three of p[1] follow.
  // The p[1] rule replaces the general one for that element.
  w.u32(kIn).u32(kIn).i32(1).i32(2).i32(3).i32(4);
  Fixture f(w.take());
  auto g = f.read("Elems");
  ASSERT_TRUE(g) << g.error().message();
  // p[0] takes one int, p[1] three; both Bytes values join into one Structs.
  EXPECT_EQ(f.r.position, 60u + 8 + 4 + 12);
}

TEST(GenericRead, NestedElementsPastTheRawBytesAreZero) {
  // Two: a[0] has k=1 and an inline q; a[1] lies beyond the 8 bytes given.
  base::ByteWriter raw;
  // The a::q rule counts with the k of the same element: a[0] reads one int from the stream, while
  // a[1] is all zeros, so its q is null and reads nothing.
  raw.i32(1).u32(kIn);
  base::ByteWriter stream;
  stream.i32(42);
  Fixture f(stream.take());
  auto g = generic_read_members(f.r, "Two", raw.take(), location_of(4, 60, 0), f.ctx);
  ASSERT_TRUE(g) << g.error().message();
  const auto& a = std::get<gv::Structs>(g->members[0].value);
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_EQ(std::get<gv::Bytes>(a.items[0].members[0].value).data.size(), 4u);
  EXPECT_EQ(a.items[1].raw, std::vector<std::uint8_t>(8, 0));
  EXPECT_TRUE(std::get<gv::Structs>(a.items[1].members[0].value).items.empty());
}

TEST(GenericRead, NestingTooDeepIsAnError) {
  ZoneReader r(std::span<const std::uint8_t>{}, &test_schema());
  // One past the limit and with an empty image, so the depth must be refused before the inline
  // Tail is asked of the stream. The message check tells this error from one about missing data.
  r.depth = kMaxZoneDepth + 1;
  ReadContext ctx;
  base::ByteWriter raw;
  raw.u32(kIn);
  auto g = generic_read_members(r, "TailHolder", raw.take(), location_of(4, 0, 0), ctx);
  ASSERT_FALSE(g);
  EXPECT_NE(g.error().message().find("nested deeper"), std::string::npos);
}

// A read's shape: type names, raw sizes, member names, kinds and texts.
std::string describe(const GenericStruct& g) {
  // Recurses into nested structs. An unset string adds nothing while an empty one still adds the
  // equals sign, so the two stay distinct.
  std::string out = g.type_name.str() + "(" + std::to_string(g.raw.size()) + "){";
  for (const GenericMember& m : g.members) {
    out += m.name.str() + ":" + std::to_string(m.value.index());
    if (const auto* list = std::get_if<gv::Structs>(&m.value)) {
      out += "[";
      for (const GenericStruct& e : list->items) out += describe(e);
      out += "]";
    } else if (const auto* text = std::get_if<gv::String>(&m.value); text && text->value) {
      out += "=" + std::string(*text->value);
    }
    out += ",";
  }
  return out + "}";
}

// With the base game's schema, structs of null pointers (nested ones too)
// share the plan's members instead of being walked; a second copy of that
// schema, whose plan its values may not borrow from, is walked in full. Both
// read alike, succeeding or failing, at each depth near the limit.
TEST(GenericRead, ShortcutsOfTheEmbeddedSchemaReadLikeTheFullWalkNearTheDepthLimit) {
  static const Schema copy = zone::schema::load_embedded_schema(zone::zone_schema_text());
  // Menus, items and windows with every pointer null: the windows and
  // expressions nested in them are structs of null pointers.
  const struct {
    const char* type;
    std::size_t size;
  } kCases[] = {{"menuDef_t", 284}, {"itemDef_s", 456}, {"windowDef_t", 156}};
  for (const auto& c : kCases) {
    const std::vector<std::uint8_t> raw(c.size, 0);
    // Runs from six levels below the limit to one above it, so that the limit is met at different
    // nesting levels of the same struct.
    for (std::uint32_t depth = kMaxZoneDepth - 6; depth <= kMaxZoneDepth + 1; ++depth) {
      SCOPED_TRACE(std::string(c.type) + " at depth " + std::to_string(depth));
      ZoneReader shortcut(std::span<const std::uint8_t>{});
      ZoneReader full(std::span<const std::uint8_t>{}, &copy);
      shortcut.depth = full.depth = depth;
      // Separate contexts keep anything recorded by one read from affecting the other.
      ReadContext c1, c2;
      auto a = generic_read_members(shortcut, c.type, raw, location_of(4, 0, 0), c1);
      auto b = generic_read_members(full, c.type, raw, location_of(4, 0, 0), c2);
      ASSERT_EQ(a.has_value(), b.has_value());
      if (!a) {
        EXPECT_EQ(a.error().message(), b.error().message());
        continue;
      }
      EXPECT_EQ(describe(*a), describe(*b));
    }
  }
}

}  // namespace
}  // namespace drelk
