// Sorrel animations in the base game's layout: the header's byte moves,
// the delta part's tracks, renamed rotation types and cleared references.
#include "tosvik/xanim/anims.hpp"

#include <numeric>

#include <gtest/gtest.h>

namespace tosvik {
namespace {

namespace gv = drelk::gv;
using drelk::GenericStruct;

// Builds a struct of the given type; raw stays empty when the test looks only at the type name.
GenericStruct named(std::string type, std::vector<std::uint8_t> raw = {}) {
  GenericStruct s;
  s.type_name = std::move(type);
  s.raw = std::move(raw);
  return s;
}

// Wraps a struct as a one-item list, the form in which pointed-to structs are stored.
gv::Structs one(GenericStruct s) {
  gv::Structs l;
  l.items.push_back(std::move(s));
  return l;
}

GenericStruct sorrel_parts(std::uint8_t flags) {
  std::vector<std::uint8_t> raw(88);
  // Byte i holds 100 + i, from 100 to 187, so the bytes all differ and a move by one place shows
  // up. Byte 16 is then overwritten with the flags.
  std::iota(raw.begin(), raw.end(), std::uint8_t{100});
  raw[16] = flags;
  GenericStruct p = named("XAnimParts", raw);
  // Gives the input a pointer target, so that the conversion has one to drop.
  p.pointer_targets.push_back({"names", 0x30000010u});
  // Three little-endian words, 1, 2 and 3, one for each of the members trans, quat2 and quat
  // below.
  GenericStruct delta = named("XAnimDeltaPart", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  GenericStruct quat2 = named("XAnimDeltaPartQuat2", {9});
  quat2.members.push_back({"u", one(named("XAnimDeltaPartQuatData2", {8}))});
  delta.members.push_back({"trans", one(named("XAnimPartTrans", {7}))});
  delta.members.push_back({"quat2", one(quat2)});
  delta.members.push_back({"quat", one(named("XAnimDeltaPartQuat", {6}))});
  p.members.push_back({"name", gv::String{"viewmodel_raise"}});
  p.members.push_back({"names", gv::Bytes{{1, 0, 2, 0}}});
  p.members.push_back({"notify", one(named("XAnimNotifyInfo"))});
  p.members.push_back({"deltaPart", one(delta)});
  p.members.push_back({"model", gv::Asset{{4}}});
  // Two set links and one empty one, to show that clearing the links keeps the list's length.
  p.members.push_back({"models", gv::Assets{{{1}, {2}, {}}}});
  return p;
}

TEST(SorrelAnims, HeaderBytesMoveByOne) {
  struct Case {
    std::uint8_t flags;
    std::uint8_t loop, delta;
  };
  // Bit 0 of the flags becomes the loop byte and bit 1 the delta byte. 0xFC sets the other six
  // bits and must give 0 for both.
  for (Case c : {Case{3, 1, 1}, Case{2, 0, 1}, Case{1, 1, 0}, Case{0xFC, 0, 0}}) {
    GenericStruct in = sorrel_parts(c.flags);
    GenericStruct out = tosvik_anim_parts(in);
    ASSERT_EQ(out.raw.size(), 88u);
    EXPECT_EQ(out.raw[16], c.loop) << int(c.flags);
    EXPECT_EQ(out.raw[17], c.delta) << int(c.flags);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out.raw[i], in.raw[i]) << i;
    // Splitting the flags into two bytes pushes bytes 17 to 29 up by one, so the 117 at 17 lands
    // at 18.
    for (std::size_t i = 17; i <= 29; ++i) EXPECT_EQ(out.raw[i + 1], in.raw[i]) << i;  // bone counts, notify count, ...
    // Byte 31 is zeroed and bytes from 32 on keep their places, so input bytes 30 and 31 are not
    // carried over.
    EXPECT_EQ(out.raw[31], 0);
    for (std::size_t i = 32; i < 88; ++i) EXPECT_EQ(out.raw[i], in.raw[i]) << i;
  }
  GenericStruct shorter = sorrel_parts(3);
  // A header shorter than 88 bytes is not converted in part: the result is 88 zero bytes, and the
  // members are still there.
  shorter.raw.resize(40);
  GenericStruct zeros = tosvik_anim_parts(shorter);
  EXPECT_EQ(zeros.raw, std::vector<std::uint8_t>(88, 0));
  EXPECT_EQ(zeros.members.size(), shorter.members.size());
}

TEST(SorrelAnims, DeltaPartAndMembers) {
  GenericStruct out = tosvik_anim_parts(sorrel_parts(3));
  // The addresses belong to the Sorrel zone's blocks and mean nothing in the new record.
  EXPECT_TRUE(out.pointer_targets.empty());
  ASSERT_EQ(out.members.size(), 6u);
  EXPECT_EQ(std::get<gv::String>(out.members[0].value).value, "viewmodel_raise");
  EXPECT_EQ(std::get<gv::Bytes>(out.members[1].value).data, (std::vector<std::uint8_t>{1, 0, 2, 0}));
  // Links are indexes into the Sorrel zone's asset list, so they are emptied instead of carried
  // over.
  EXPECT_TRUE(std::get<gv::Asset>(out.members[4].value).link.empty());
  const auto& links = std::get<gv::Assets>(out.members[5].value).links;
  ASSERT_EQ(links.size(), 3u);
  for (const auto& l : links) EXPECT_TRUE(l.empty());

  const GenericStruct& delta = std::get<gv::Structs>(out.members[3].value).items.at(0);
  // Twelve bytes become eight: the third word goes along with the member it stood for.
  EXPECT_EQ(delta.raw, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  ASSERT_EQ(delta.members.size(), 2u);
  EXPECT_EQ(delta.members[0].name, "trans");
  EXPECT_EQ(std::get<gv::Structs>(delta.members[0].value).items.at(0).type_name, "XAnimPartTrans");
  EXPECT_EQ(delta.members[1].name, "quat");
  const GenericStruct& quat = std::get<gv::Structs>(delta.members[1].value).items.at(0);
  EXPECT_EQ(quat.type_name, "XAnimDeltaPartQuat");
  EXPECT_EQ(quat.raw, std::vector<std::uint8_t>{9});  // what quat2 held, not Sorrel's full track
  EXPECT_EQ(std::get<gv::Structs>(quat.members.at(0).value).items.at(0).type_name, "XAnimDeltaPartQuatData");

  // Only the four exact names lose their final 2.
  for (auto [in, expect] : {std::pair{"XAnimDynamicIndicesQuat2", "XAnimDynamicIndicesQuat"},
                            {"XAnimDeltaPartQuatDataFrames2", "XAnimDeltaPartQuatDataFrames"},
                            {"XAnimDeltaPartQuat22", "XAnimDeltaPartQuat22"},
                            {"XAnimPartTransFrames", "XAnimPartTransFrames"},
                            {"xanimdeltapartquat2", "xanimdeltapartquat2"}})
    EXPECT_EQ(tosvik_anim_struct(named(in)).type_name, expect);
}

TEST(SorrelAnims, ZoneHoldsOwnAnimationsOnly) {
  TosvikZone z;
  z.script_strings = {"", "tag_weapon", "j_gun"};
  // Flags of 1 are enough here, as this test checks which assets are kept and not their bytes.
  auto anim = [](std::string name) {
    return TosvikAsset{std::move(name), static_cast<std::uint32_t>(TosvikAssetType::XAnimParts), sorrel_parts(1)};
  };
  // The leading comma marks a name held by reference, which is left out. The unnamed animation
  // counts as the zone's own and stays, while the model is dropped for its type.
  z.assets = {anim("viewmodel_fire"), anim(",viewmodel_idle"), anim(""),
              TosvikAsset{"gun", static_cast<std::uint32_t>(TosvikAssetType::XModel), named("XModel")}};
  drelk::Zone out = tosvik_anim_zone(z);
  EXPECT_EQ(out.script_strings, z.script_strings);
  ASSERT_EQ(out.assets.size(), 2u);
  EXPECT_EQ(drelk::asset_name(out.assets[0]), "viewmodel_fire");
  EXPECT_EQ(drelk::asset_name(out.assets[1]), "");
  // The type number must be the base game's, which need not equal Sorrel's.
  for (const auto& a : out.assets) EXPECT_EQ(a.type, static_cast<std::uint32_t>(drelk::AssetType::XAnimParts));
  EXPECT_TRUE(out.top_level.empty());
}

}  // namespace
}  // namespace tosvik
