// Values of a read zone borrow their elements from the zone's storage:
// whatever is taken out of the zone (copied or moved) stays readable after
// the zone and its image are gone, shares what it was not changed in, and
// owns what it was changed in, leaving the zone's value as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/reference_reader.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {
using testing::drelk::GenData;
using testing::drelk::GenStruct;
using testing::drelk::ZoneWriter;

// A sound alias list: a nested struct list two pointers deep, strings at
// every level, raw bytes at every level; `sound` names its files.
std::vector<std::uint8_t> alias_zone(const std::string& sound = "wind") {
  ZoneWriter w;
  w.asset_list({{7}});
  std::vector<GenStruct> heads;
  for (int k = 0; k < 3; ++k) {
    GenStruct file("SoundFile");
    file.u8("type", 2).text("u::streamSnd::dir", "sound/amb").text("u::streamSnd::name", sound + std::to_string(k));
    GenStruct alias("snd_alias_t");
    alias.text("aliasName", "amb_wind").text("subtitle", "SUB").f32("volMax", 0.25f * (k + 1))
        .point("soundFile", GenData::of_structs({file}));
    heads.push_back(alias);
  }
  GenStruct list("snd_alias_list_t");
  list.text("aliasName", "amb_wind").i32("count", 3).point("head", GenData::of_structs(heads));
  testing::drelk::write_generic_asset(w, {7, list});
  return w.image();
}

// What a taken value must still say: every head's raw bytes, and the file
// names two levels down.
// names two levels down, the bytes of the structs nested in them, and the
// type names along the way.
struct Snapshot {
  std::vector<std::vector<std::uint8_t>> head_raw;
  std::vector<std::string> file_names;
  std::vector<std::vector<std::uint8_t>> nested_raw;
  std::vector<std::string> type_names;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
Snapshot snapshot(const GenericStruct& list) {
  Snapshot out;
  for (const GenericStruct& head : generic_get_structs(list, "head")) {
    out.head_raw.push_back(head.raw.to_vector());
    const GenericStruct* file = generic_get_struct(head, "soundFile");
    const GenericStruct* u = file ? generic_get_struct(*file, "u") : nullptr;
    const GenericStruct* stream = u ? generic_get_struct(*u, "streamSnd") : nullptr;
    out.file_names.push_back(stream ? generic_get_string(*stream, "name").value_or("?") : "-");
    out.nested_raw.push_back(u ? u->raw.to_vector() : std::vector<std::uint8_t>());
    out.type_names.push_back(head.type_name.str() + "/" + (stream ? stream->type_name.str() : "-"));
  }
  return out;
}

const GenericStruct& list_of(const Zone& z) { return asset_get<GenericAsset>(z.assets.at(z.top_level.at(0).link.index.value()).value).value; }

TEST(ZoneStorage, ValuesTakenOutOfAZoneOutliveTheZoneAndItsImage) {
  struct Case {
    const char* how;
    std::function<GenericStruct(Zone&)> take;
  };
  const std::vector<Case> cases = {
      {"struct copied", [](Zone& z) { return list_of(z); }},
      {"struct moved", [](Zone& z) { return std::move(const_cast<GenericStruct&>(list_of(z))); }},
      {"asset copied", [](Zone& z) {
         GenericAsset a = asset_get<GenericAsset>(z.assets.at(z.top_level.at(0).link.index.value()).value);
         return a.value;
       }},
      {"asset moved", [](Zone& z) {
         GenericAsset a = std::move(asset_get<GenericAsset>(z.assets.at(z.top_level.at(0).link.index.value()).value));
         return std::move(a.value);
       }},
      {"asset list grown, struct moved", [](Zone& z) {
         z.assets.resize(z.assets.capacity() + 1);  // moves every asset
         return std::move(const_cast<GenericStruct&>(list_of(z)));
       }},
      {"whole zone moved, one struct copied", [](Zone& z) {
         Zone moved = std::move(z);
         return list_of(moved);
       }},
      {"nested list copied into a fresh struct", [](Zone& z) {
         GenericStruct out;
         out.type_name = "snd_alias_list_t";
         out.members.push_back(list_of(z).members[0]);
         for (const GenericMember& m : list_of(z).members)
           if (m.name == "head") out.members.push_back(m);
         return out;
       }},
  };
  // The image handed as bytes (the zone keeps a copy) or as an inflated
  // image the zone takes over.
  for (const bool handed_over : {false, true})
    for (const Case& c : cases) {
      const std::string how = std::string(c.how) + (handed_over ? " (image handed over)" : "");
      std::optional<GenericStruct> taken;
      Snapshot before;
      {
        std::vector<std::uint8_t> image = alias_zone();
        base::Result<Zone> z = base::fail("unread");
        if (handed_over) {
          auto inflated = drelk_decode_fastfile(testing::drelk::make_harnak_fastfile(image));
          ASSERT_TRUE(inflated) << how;
          const std::uint8_t* first = inflated->data();
          const std::size_t size = inflated->size();
          z = drelk_read_zone(std::move(*inflated));
          ASSERT_TRUE(z) << how << ": " << z.error().to_string();
          // The texts are the taken image's own bytes.
          const std::string_view name = *std::get_if<gv::String>(&list_of(*z).members.at(0).value)->value;
          EXPECT_TRUE(reinterpret_cast<const std::uint8_t*>(name.data()) >= first &&
                      reinterpret_cast<const std::uint8_t*>(name.data()) < first + size)
              << how;
        } else {
          z = drelk_read_zone(image);
        }
        ASSERT_TRUE(z) << how << ": " << z.error().to_string();
        before = snapshot(list_of(*z));
        ASSERT_EQ(before.file_names, (std::vector<std::string>{"wind0", "wind1", "wind2"})) << how;
        ASSERT_EQ(before.type_names[0], "snd_alias_t/StreamedSound") << how;
        ASSERT_FALSE(before.nested_raw[0].empty()) << how;
        taken = c.take(*z);
        image.assign(image.size(), 0xEE);  // the zone keeps its own copy
      }
      // Another zone read into the blocks the first one left: a value that
      // did not hold its storage would read the second zone's bytes.
      auto other_image = alias_zone("rain");
      auto other = drelk_read_zone(other_image);
      ASSERT_TRUE(other) << how;
      ASSERT_EQ(snapshot(list_of(*other)).file_names, (std::vector<std::string>{"rain0", "rain1", "rain2"})) << how;
      EXPECT_EQ(snapshot(*taken), before) << how;
    }
}

TEST(ZoneStorage, CopiesShareUntilWrittenAndWritesLeaveTheZoneAlone) {
  std::vector<std::uint8_t> image = alias_zone();
  auto z = drelk_read_zone(image);
  ASSERT_TRUE(z) << z.error().to_string();
  const GenericStruct& list = list_of(*z);
  const GenericStruct& head = generic_get_structs(list, "head")[0];
  const std::vector<std::uint8_t> raw_before = head.raw.to_vector();
  const std::size_t members_before = list.members.size();

  GenericStruct copy = head;
  const GenericStruct& read = copy;
  EXPECT_EQ(read.raw.data(), head.raw.data());
  EXPECT_EQ(read.members.data(), head.members.data());
  copy.raw[0] ^= 0xFF;
  EXPECT_NE(read.raw.data(), head.raw.data());
  EXPECT_EQ(head.raw.to_vector(), raw_before);
  EXPECT_EQ(copy.raw[0], static_cast<std::uint8_t>(raw_before[0] ^ 0xFF));

  GenericStruct list_copy = list;
  list_copy.members.push_back(GenericMember{"extra", gv::String{"x"}});
  EXPECT_EQ(list.members.size(), members_before);
  EXPECT_EQ(list_copy.members.size(), members_before + 1);
  EXPECT_EQ(snapshot(list_copy), snapshot(list));
}

// A text inside the storage only views its bytes; every way out of it
// (copy, move, assignment, a copied value or member) owns them, so it reads
// the same after the viewed bytes change.
TEST(GenericText, TextsLeavingAViewOwnTheirBytes) {
  struct Case {
    const char* how;
    std::function<GenericText(const GenericText&)> take;
  };
  const std::vector<Case> cases = {
      {"copied", [](const GenericText& t) { return GenericText(t); }},
      {"moved", [](const GenericText& t) {
         GenericText view = GenericText::borrow(*t);
         return GenericText(std::move(view));
       }},
      {"assigned", [](const GenericText& t) {
         GenericText out("old");
         out = t;
         return out;
       }},
      {"in a copied value", [](const GenericText& t) {
         GenericValue v = gv::String{GenericText::borrow(*t)};
         GenericValue copy = v;
         return std::get<gv::String>(copy).value;
       }},
      {"in a copied member", [](const GenericText& t) {
         GenericMember m{"name", gv::String{GenericText::borrow(*t)}};
         GenericMember copy = m;
         return std::get<gv::String>(copy.value).value;
       }},
  };
  for (const Case& c : cases) {
    std::string bytes = "viewed text";
    GenericText view = GenericText::borrow(bytes);
    ASSERT_TRUE(view.borrowed());
    GenericText taken = c.take(view);
    bytes.assign(bytes.size(), '#');
    EXPECT_FALSE(taken.borrowed()) << c.how;
    EXPECT_EQ(taken, "viewed text") << c.how;
  }
  // No text, and an empty one, are different values; both copy as they are.
  const GenericText none, empty = GenericText::borrow("");
  EXPECT_FALSE(GenericText(none).has_value());
  EXPECT_TRUE(GenericText(empty).has_value());
  EXPECT_EQ(GenericText(empty), "");
  EXPECT_NE(none, empty);
  EXPECT_EQ(none.str(), std::nullopt);
  EXPECT_EQ(empty.str(), std::optional<std::string>(""));
}

// Texts read from a zone: an empty text, a null pointer and bytes that are
// not UTF-8 read as before (nothing, "", the lossy form), and stay readable
// when taken out and the zone and its image are gone.
TEST(ZoneStorage, TextsReadFromAZoneOutliveIt) {
  ZoneWriter w;
  w.asset_list({{22}, {22}, {22}});
  GenStruct empty("LocalizeEntry");
  empty.text("name", "EMPTY").text("value", "");
  GenStruct none("LocalizeEntry");
  none.text("name", "NONE");
  GenStruct bad("LocalizeEntry");
  bad.text("name", "BAD").text("value", "caf\xc3");
  for (const GenStruct& e : {empty, none, bad}) testing::drelk::write_generic_asset(w, {22, e});
  std::vector<std::uint8_t> image = w.image();
  std::vector<GenericValue> values;
  std::vector<GenericStruct> structs;
  {
    auto z = drelk_read_zone(image);
    ASSERT_TRUE(z) << z.error().to_string();
    for (const ZoneAsset& a : z->assets) {
      const GenericStruct& s = asset_get<GenericAsset>(a.value).value;
      values.push_back(*generic_struct_member(s, "value"));
      structs.push_back(s);
    }
  }
  ASSERT_EQ(values.size(), 3u);
  std::fill(image.begin(), image.end(), std::uint8_t{0});
  const std::optional<std::string> want[] = {"", std::nullopt, "caf\xef\xbf\xbd"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::get<gv::String>(values[i]).value, want[i]) << i;
    EXPECT_EQ(generic_get_string(structs[i], "value"), want[i]) << i;
  }
}

// String arrays (a table's cells behind one pointer, a weapon's animation
// names in an array of pointers with gaps) stay readable when taken out.
TEST(ZoneStorage, StringArraysReadFromAZoneOutliveIt) {
  ZoneWriter w;
  w.asset_list({{32}, {23}});
  testing::drelk::write_string_table(w, "mp/t.csv", 2, {"a", "", "caf\xc3", "d"});
  GenStruct wd("WeaponDef");
  wd.text("szInternalName", "gun_mp").text("szXAnims[1]", "anim1").text("szXAnims[3]", "");
  testing::drelk::write_generic_asset(w, {23, wd});
  std::vector<std::uint8_t> image = w.image();
  std::vector<GenericValue> values;
  std::vector<GenericStruct> structs;
  {
    auto z = drelk_read_zone(image);
    ASSERT_TRUE(z) << z.error().to_string();
    ASSERT_EQ(z->assets.size(), 2u);
    const GenericStruct& table = asset_get<GenericAsset>(z->assets[0].value).value;
    const GenericStruct& weapon = asset_get<GenericAsset>(z->assets[1].value).value;
    values.push_back(*generic_struct_member(table, "values"));
    values.push_back(std::move(const_cast<GenericValue&>(*generic_struct_member(weapon, "szXAnims"))));
    structs = {table, weapon};
  }
  std::fill(image.begin(), image.end(), std::uint8_t{0});
  using Texts = std::vector<std::optional<std::string>>;
  const Texts cells = {"a", "", "caf\xef\xbf\xbd", "d"};
  Texts anims(33, std::nullopt);
  anims[1] = "anim1";
  anims[3] = "";
  EXPECT_EQ(generic_get_strings(structs[0], "values"), cells);
  EXPECT_EQ(generic_get_strings(structs[1], "szXAnims"), anims);
  auto texts = [](const GenericValue& v) {
    const auto& items = std::get<gv::Strings>(v).items;
    return Texts(items.begin(), items.end());
  };
  EXPECT_EQ(texts(values[0]), cells);
  EXPECT_EQ(texts(values[1]), anims);
}

// A zone of many alias lists whose bytes are mostly not zero.
std::vector<std::uint8_t> busy_zone() {
  ZoneWriter w;
  constexpr int kLists = 300;
  w.asset_list(std::vector<testing::drelk::AssetEntry>(kLists, {7}));
  for (int i = 0; i < kLists; ++i) {
    GenStruct file("SoundFile");
    file.u8("type", 2).text("u::streamSnd::dir", std::string(40, 'd')).text("u::streamSnd::name", std::string(40, 'n'));
    GenStruct alias("snd_alias_t");
    alias.text("aliasName", "busy" + std::to_string(i)).f32("volMin", -1.0f).f32("volMax", -1.0f)
        .f32("distMin", -1.0f).f32("distMax", -1.0f).point("soundFile", GenData::of_structs({file}));
    GenStruct list("snd_alias_list_t");
    list.text("aliasName", "busy" + std::to_string(i)).i32("count", 1).point("head", GenData::of_structs({alias}));
    testing::drelk::write_generic_asset(w, {7, list});
  }
  return w.image();
}

// Storages keep their memory blocks for the next one: a zone read into
// blocks another zone filled reads exactly as one read into fresh memory.
TEST(ZoneStorage, ReadingIntoReusedBlocksReadsTheSame) {
  detail::storage_blocks_drop_cache();
  const std::vector<std::uint8_t> image = alias_zone();
  auto fresh = drelk_read_zone(image);
  ASSERT_TRUE(fresh) << fresh.error().to_string();
  {
    const std::vector<std::uint8_t> busy = busy_zone();
    auto other = drelk_read_zone(busy);
    ASSERT_TRUE(other) << other.error().to_string();
    ASSERT_EQ(other->assets.size(), 300u);
  }
  ASSERT_GT(detail::storage_blocks_cached(), 0u);
  auto again = drelk_read_zone(image);
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(testing::drelk::reference::zone_difference(*fresh, *again), "");
  EXPECT_EQ(snapshot(list_of(*again)), snapshot(list_of(*fresh)));
}

// A value of a storage that comes to own something is destroyed with the
// storage once, however often it is named; a value the storage did not make
// is left to its owner. Here the owned thing is the last reference to a
// second storage, whose (large) block returns to the cache when it goes.
TEST(ZoneStorage, ValuesNamedForDestroyingGoWithTheStorage) {
  detail::storage_blocks_drop_cache();
  constexpr std::size_t kInner = 4u << 20;
  {
    GenericStorageRef outer = GenericStorage::make();
    GenericMember* ms = outer->make_array<GenericMember>(2);
    {
      GenericStorageRef inner = GenericStorage::make();
      GenericList<std::uint8_t> in_inner;
      in_inner.set_borrowed(inner->make_bytes(kInner), kInner, inner.get());
      ms[1].value = gv::Bytes{GenericList<std::uint8_t>(in_inner)};  // a copy holds the inner storage
    }
    outer->destroy_with_storage(ms[1].value);
    outer->destroy_with_storage(ms[1].value);
    GenericValue own = gv::Bytes{GenericList<std::uint8_t>{1, 2, 3}};
    outer->destroy_with_storage(own);
    EXPECT_LT(detail::storage_blocks_cached(), kInner);
  }
  EXPECT_GE(detail::storage_blocks_cached(), kInner);
}

// Owned lists against std::vector: the same calls on both.
enum class Ops { PushPastGrowth, InsertInMiddle, EraseRange, ResizeDownAndUp, AssignOver, PopAndClear, PushOwnElement };
template <class V>
void apply(Ops ops, V& v) {
  auto push_n = [&](int n) {
    for (int i = 0; i < n; ++i) v.push_back(std::string(1, static_cast<char>('a' + i)) + "-long-enough-to-allocate");
  };
  switch (ops) {
    case Ops::PushPastGrowth: push_n(9); break;
    case Ops::InsertInMiddle: {
      push_n(2);
      const std::string mid[] = {"x", "y"};
      v.insert(v.begin() + 1, std::begin(mid), std::end(mid));
      break;
    }
    case Ops::EraseRange: push_n(5), v.erase(v.begin() + 1, v.begin() + 3); break;
    case Ops::ResizeDownAndUp: push_n(3), v.resize(1), v.resize(3, "z"); break;
    case Ops::AssignOver: push_n(3), v.assign(2, "q"); break;
    case Ops::PopAndClear: push_n(2), v.pop_back(), v.clear(), push_n(1); break;
    case Ops::PushOwnElement: push_n(4), v.push_back(v[0]), v.push_back(v[4]); break;
  }
}

TEST(GenericList, OwnedListsChangeLikeVectors) {
  for (Ops ops : {Ops::PushPastGrowth, Ops::InsertInMiddle, Ops::EraseRange, Ops::ResizeDownAndUp, Ops::AssignOver,
                  Ops::PopAndClear, Ops::PushOwnElement}) {
    std::vector<std::string> want;
    GenericList<std::string> got;
    apply(ops, want);
    apply(ops, got);
    EXPECT_EQ(got.to_vector(), want) << static_cast<int>(ops);
    const GenericList<std::string> copy = got;
    EXPECT_TRUE(got.empty() || copy.data() != std::as_const(got).data()) << static_cast<int>(ops);
    EXPECT_EQ(copy, got) << static_cast<int>(ops);
  }
}

}  // namespace
}  // namespace drelk
