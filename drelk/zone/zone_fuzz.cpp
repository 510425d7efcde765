// Fuzz entry: the zone reader on arbitrary images, on arbitrary streams
// behind a header with small counts, and on a valid zone (built with the
// writers) with the input's byte edits applied, so the walks are reached;
// that zone also opened from a fastfile with the read following the
// inflation, which must read it as the whole image's read does.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "drelk/zone/reader.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/reference_reader.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace {

const std::vector<std::uint8_t>& seed() {
  static const std::vector<std::uint8_t> image = [] {
    using namespace testing::drelk;
    ZoneWriter w;
    w.script_strings({"tag_origin", "j_head"});
    w.asset_list({{31}, {15}, {32}, {22}, {14}, {19}, {20}, {31, kInsert}, {31, ref(0x40000000u | 32)}, {2}, {25},
                  {23}, {13}});
    std::vector<std::uint8_t> raw = {'a', 'b', 'c'};
    write_raw_file(w, "raw/a", raw);
    write_map_ents(w, "maps/x", build_entity_string({{{"classname", "worldspawn"}}}));
    write_string_table(w, "t.csv", 2, {"a", "b", "c", "d"});
    write_localize_entry(w, "KEY", "value");
    write_game_world_mp(w, "maps/x");
    StructBytes font("Font_s");
    font.ptr("fontName", kInline).i32("glyphCount", 1).ptr("glyphs", kInline);
    w.push_block(0);
    w.data(font.bytes(), 4);
    w.push_block(4);
    w.string("fonts/f");
    std::vector<std::uint8_t> glyph(24, 3);
    w.data(glyph, 4);
    w.pop_block();
    w.pop_block();
    StructBytes ml("MenuList");
    ml.ptr("name", kInline).i32("menuCount", 1).ptr("menus", kInline);
    w.push_block(0);
    w.data(ml.bytes(), 4);
    w.push_block(4);
    w.string("ui/m");
    std::vector<std::uint8_t> word = {0xFF, 0xFF, 0xFF, 0xFF};
    w.data(word, 4);
    StructBytes menu("menuDef_t");
    menu.ptr("window::name", kInline).i32("itemCount", 0);
    w.push_block(0);
    w.data(menu.bytes(), 4);
    w.push_block(4);
    w.string("main");
    w.pop_block();
    w.pop_block();
    w.pop_block();
    w.pop_block();
    w.insert_slot();
    write_raw_file(w, "raw/b", raw);
    // Schema-read kinds with trailing arrays, unions, reorders and nested assets.
    GenStruct trans("XAnimPartTrans");
    trans.u16("size", 2).u8("smallTrans", 1).point("u::frames::frames::_1", GenData::of_bytes(std::vector<std::uint8_t>(9, 5)));
    trans.resize(35);
    GenStruct delta("XAnimDeltaPart");
    delta.point("trans", GenData::of_structs({trans}));
    GenStruct anim("XAnimParts");
    anim.text("name", "anim").u16("numframes", 10).point("deltaPart", GenData::of_structs({delta}));
    write_generic_asset(w, {2, anim});
    GenStruct elem("FxElemDef");
    elem.u8("elemType", 10).u8("visualCount", 1).text("visuals::instance::effectDef::name", "fx/smoke");
    GenStruct fx("FxEffectDef");
    fx.text("name", "fx/boom").i32("elemDefCountLooping", 1).point("elemDefs", GenData::of_structs({elem}));
    write_generic_asset(w, {25, fx});
    GenStruct snd("snd_alias_list_t");
    snd.text("aliasName", "fire");
    GenStruct weapon("WeaponDef");
    weapon.text("szInternalName", "gun_mp").text("szXAnims[2]", "idle").point("fireSound", GenData::of_asset({7, snd}));
    write_generic_asset(w, {23, weapon});
    GenStruct node("pathnode_t");
    node.u16("constant::totalLinkCount", 1).point("constant::Links", GenData::of_bytes(std::vector<std::uint8_t>(12, 1)));
    GenStruct world("GameWorldSp");
    world.text("name", "level").u32("path::nodeCount", 1).point("path::nodes", GenData::of_structs({node}));
    write_generic_asset(w, {13, world});
    return w.image();
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)drelk::drelk_read_zone(std::span<const std::uint8_t>(data, size));
  if (size < 4) return 0;
  std::vector<std::uint8_t> image(60, 0);
  std::uint32_t words[4] = {data[0] % 4u, (data[1] & 1) ? 0xFFFFFFFFu : 0u, data[2] % 8u, 0xFFFFFFFFu};
  std::memcpy(image.data() + 44, words, sizeof words);
  image.insert(image.end(), data + 3, data + size);
  (void)drelk::drelk_read_zone(image);

  // Edits of three bytes each (offset, value) on the valid zone, which may
  // also be cut short.
  std::vector<std::uint8_t> z = seed();
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    std::size_t at = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % z.size();
    z[at] = data[i + 2];
  }
  if (data[0] & 0x80) z.resize(z.size() * (data[0] & 0x7F) / 128);
  auto whole = drelk::drelk_read_zone(z);

  // The same zone opened with the read following its inflation, in pieces
  // small enough that reads meet the end of what is ready: it must give the
  // same zone or the same error.
  const std::size_t chunk = 1 + data[1] % 97u;
  auto opened = drelk::zone_open_in_chunks(testing::drelk::make_harnak_fastfile(z), chunk);
  if (opened.has_value() != whole.has_value()) __builtin_trap();
  if (!opened && (opened.error().decoding || opened.error().error.to_string() != whole.error().to_string()))
    __builtin_trap();
  if (opened && !testing::drelk::reference::zone_difference(*opened, *whole).empty()) __builtin_trap();
  return 0;
}
