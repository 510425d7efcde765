// The embedded Sorrel schema: every asset kind, type rule, quoted member rule
// and constant it must carry, and the services the reader asks of it.
#include "tosvik/zone/schema.hpp"

#include <gtest/gtest.h>

#include <set>

#include "drelk/schema/types.hpp"

namespace tosvik {
namespace {

const zs::Schema& S() { return tosvik_schema(); }

// Joins names with single spaces so that an order can be compared as one string, or part of it
// with find; an unnamed member shows as a dash.
std::string member_names(const std::vector<const zs::Member*>& ms) {
  std::string out;
  for (const zs::Member* m : ms) out += (out.empty() ? "" : " ") + (m->name ? *m->name : std::string("-"));
  return out;
}

TEST(SorrelSchema, AssetKindsHaveTheirRootLayoutsAndNumbers) {
  struct Row {
    const char* root;
    const char* kind;
    std::uint32_t type, size, align;
  };
  // Each row ties one root type to its kind, asset number, size and alignment. A change to the
  // embedded text or to the number table in tosvik_asset_type_of has to agree with it.
  const Row rows[] = {
      {"AddonMapEnts", "AssetAddonMapEnts", 42, 36, 4}, {"clipMap_t", "AssetClipMapMp", 15, 256, 4},
      {"ComWorld", "AssetComWorld", 16, 16, 4},         {"Font_s", "AssetFont", 24, 24, 4},
      {"FxEffectDef", "AssetFx", 30, 32, 4},            {"FxImpactTable", "AssetImpactFx", 31, 8, 4},
      {"FxWorld", "AssetFxWorld", 20, 116, 4},          {"GameWorldMp", "AssetGameWorldMp", 18, 8, 4},
      {"GameWorldSp", "AssetGameWorldSp", 17, 56, 4},   {"GfxImage", "AssetImage", 10, 32, 4},
      {"GfxLightDef", "AssetLightDef", 22, 16, 4},      {"GfxWorld", "AssetGfxWorld", 21, 628, 4},
      {"LeaderboardDef", "AssetLeaderboard", 38, 24, 4}, {"LoadedSound", "AssetLoadedSound", 13, 44, 4},
      {"LocalizeEntry", "AssetLocalize", 27, 8, 4},     {"MapEnts", "AssetMapEnts", 19, 44, 4},
      {"Material", "AssetMaterial", 5, 96, 8},          {"MaterialPixelShader", "AssetPixelShader", 6, 16, 4},
      {"MaterialTechniqueSet", "AssetTechniqueSet", 9, 204, 4},
      {"MaterialVertexDeclaration", "AssetVertexDecl", 8, 100, 4},
      {"MaterialVertexShader", "AssetVertexShader", 7, 16, 4}, {"menuDef_t", "AssetMenu", 26, 400, 4},
      {"MenuList", "AssetMenuList", 25, 12, 4},         {"PhysCollmap", "AssetPhysCollMap", 1, 72, 4},
      {"PhysPreset", "AssetPhysPreset", 0, 44, 4},      {"RawFile", "AssetRawFile", 36, 16, 4},
      {"snd_alias_list_t", "AssetSound", 11, 12, 4},    {"SndCurve", "AssetSoundCurve", 12, 136, 4},
      {"StringTable", "AssetStringTable", 37, 16, 4},   {"StructuredDataDefSet", "AssetStructuredDataDef", 39, 12, 4},
      {"TracerDef", "AssetTracer", 40, 112, 4},         {"VehicleDef", "AssetVehicle", 41, 720, 4},
      {"WeaponCompleteDef", "AssetWeapon", 28, 116, 4}, {"XAnimParts", "AssetXAnim", 2, 88, 4},
      {"XModel", "AssetXModel", 4, 304, 4},
  };
  // The loop looks up only the listed roots, so this count is what catches a kind present in the
  // schema but absent from the table.
  EXPECT_EQ(S().assets.size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.root);
    // ASSERT leaves the test on failure, which keeps the next line from dereferencing null.
    ASSERT_NE(S().asset_kind(r.root), nullptr);
    EXPECT_EQ(*S().asset_kind(r.root), r.kind);
    EXPECT_EQ(tosvik_asset_type_of(S(), r.root), r.type);
    const zs::TypeDef* t = S().type(r.root);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, "struct");
    EXPECT_EQ(t->size, r.size);
    EXPECT_EQ(t->align, r.align);
    const zs::Rules* rules = S().rules_of(r.root);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->type.block, "XFILE_BLOCK_TEMP");
  }
  // Material's allocalign rule is 4 although its layout alignment above is 8, so the two must stay
  // separate values.
  EXPECT_EQ(S().rules_of("Material")->type.allocalign, 4u);
  // XModelSurfs and WeaponDef are known types but not asset roots, so they take the 255 answer.
  // XModelSurfs still has rules of its own, with a block other than the TEMP of the roots.
  EXPECT_EQ(tosvik_asset_type_of(S(), "XModelSurfs"), kNoAssetType);
  EXPECT_EQ(tosvik_asset_type_of(S(), "WeaponDef"), kNoAssetType);
  EXPECT_EQ(S().rules_of("XModelSurfs")->type.block, "XFILE_BLOCK_VIRTUAL");
}

// Every member of every struct and union names a type the schema or the
// built-in primitives know, lies inside its type, and every rules entry
// belongs to a type whose members (or elements, or paths through inline
// members) its keys name.
TEST(SorrelSchema, WalkEveryTypeAndRule) {
  // Counted during the walk and compared after it, so a loop that met too few types can't pass
  // unnoticed.
  std::size_t prims = 0, typedefs = 0;
  for (const auto& [name, t] : S().types) {
    SCOPED_TRACE(name);
    if (t.kind == "prim") {
      ++prims;
      EXPECT_TRUE(t.size == 1 || t.size == 4);
      EXPECT_EQ(t.align, t.size);
      continue;
    }
    if (t.kind == "typedef") {
      ++typedefs;
      ASSERT_TRUE(t.of.has_value());
      // A typedef may point at a built-in name or a schema type. A target known to neither has to
      // be caught here, as tosvik_type_size answers (4, 4) for an unknown name without an error.
      EXPECT_TRUE(prim_type_size(*t.of) || S().type(*t.of)) << *t.of;
      EXPECT_EQ(t.ptr, 0u);
      continue;
    }
    ASSERT_TRUE(t.kind == "struct" || t.kind == "union");
    EXPECT_GE(t.align, 1u);
    for (const zs::Member& m : t.members) {
      SCOPED_TRACE(m.name.value_or("(anonymous)"));
      EXPECT_TRUE(prim_type_size(m.type) || S().type(m.type)) << m.type;
      // The end of a member may touch the end of the type but not pass it; for a union this makes
      // the type at least as large as its widest member.
      EXPECT_LE(m.offset + m.size, t.size);
      if (!m.name) {
        EXPECT_TRUE(m.anon);
      }
      if (m.bits) {
        // A bit-field has to end inside its storage unit: 32 bits for a 4-byte type, and a pointer
        // counts as 4 bytes whatever it points to.
        EXPECT_LE(m.bit_offset + *m.bits, 8 * (m.ptr ? 4 : tosvik_type_size(S(), m.type).size));
      }
    }
  }
  EXPECT_EQ(prims, 75u);
  EXPECT_EQ(typedefs, 16u);
  for (const auto& [name, rules] : S().rules) {
    SCOPED_TRACE(name);
    ASSERT_NE(S().type(name), nullptr);
    for (const auto& [key, r] : rules.members) {
      SCOPED_TRACE(key);
      // Follow the key's path; each piece may carry an element index.
      std::string running = name;
      // Takes data::buffer in RawFile piece by piece: data is found in RawFile, its type becomes
      // running, and buffer is then found in that type.
      std::string_view rest = key;
      for (;;) {
        std::size_t sep = rest.find("::");
        std::string_view piece = rest.substr(0, sep);
        // An index such as the [0] of lodInfo[0] selects an element and is no part of the member's
        // name, so it is cut before the lookup.
        if (std::size_t br = piece.find('['); br != std::string_view::npos) piece = piece.substr(0, br);
        auto at = zs::schema_member_offset(S(), running, piece);
        ASSERT_TRUE(at.has_value()) << piece << " in " << running;
        running = zs::schema_resolve_type(S().types, at->member->type).name;
        if (sep == std::string_view::npos) break;
        rest = rest.substr(sep + 2);
      }
      for (const auto* text : {&r.count, &r.condition, &r.arraysize})
        if (*text) {
          EXPECT_FALSE((*text)->empty());
        }
      if (r.block) {
        // tosvik_block_number turns an unknown name into block 3 without an error, so a misspelt
        // block would go unseen if it weren't checked against the enum constants here.
        EXPECT_TRUE(S().enum_value(*r.block).has_value()) << *r.block;
      }
    }
    if (rules.type.block) {
      EXPECT_TRUE(S().enum_value(*rules.type.block).has_value());
    }
  }
}

TEST(SorrelSchema, QuotedRulesAndConstants) {
  // The returned reference points into the shared static schema, so it stays valid after the
  // lambda returns.
  auto rule = [](const char* type, const char* key) -> const zs::MemberRules& {
    const zs::Rules* r = S().rules_of(type);
    EXPECT_NE(r, nullptr) << type;
    auto it = r->members.find(key);
    EXPECT_NE(it, r->members.end()) << type << "." << key;
    return it->second;
  };
  EXPECT_EQ(rule("XModel", "quats").count, "numBones - numRootBones");
  EXPECT_EQ(rule("XModel", "trans").count, "(numBones - numRootBones) * 3");
  EXPECT_EQ(rule("StringTable", "values").count, "columnCount * rowCount");
  EXPECT_EQ(rule("RawFile", "data::buffer").count, "len + 1");
  EXPECT_EQ(rule("RawFile", "data::compressedBuffer").condition, "compressedLen > 0");
  // Rounds 3 * triCount up to groups of 32 and takes 4 for each: a triCount of 11 gives (33 + 31)
  // / 32 = 2, so 8.
  EXPECT_EQ(rule("clipMap_t", "triEdgeIsWalkable").count, "((3 * triCount + 31) / 32) * 4");
  // Names members of GfxWorld from a GfxCellTree rule, so the tree's own bytes aren't enough to
  // work out this count.
  EXPECT_EQ(rule("GfxCellTree", "aabbTree").count, "GfxWorld::aabbTreeCounts[GfxCellTree - GfxWorld::aabbTrees]");
  EXPECT_EQ(rule("GfxLightGrid", "rowDataStart").count, "maxs[rowAxis] - mins[rowAxis] + 1");
  EXPECT_EQ(rule("SoundFile", "u::loadSnd").condition, "type == SAT_LOADED");
  EXPECT_EQ(rule("XAnimParts", "indices::_1").condition, "numframes < 256");
  EXPECT_EQ(rule("GfxImageLoadDef", "data").arraysize, "resourceSize");
  EXPECT_EQ(rule("FxImpactTable", "table").count, "15");
  EXPECT_EQ(rule("WeaponDef", "bounceSound").count, "SURF_TYPE_NUM");
  // The rule holds only the constant's name; the value has to be pinned as well to fix the count
  // at 31.
  EXPECT_EQ(S().enum_value("SURF_TYPE_NUM"), 31);
  EXPECT_EQ(rule("WeaponCompleteDef", "szXAnims").assetref, "AssetXAnim");
  EXPECT_TRUE(rule("XModel", "boneNames").scriptstring);
  EXPECT_TRUE(rule("Material", "textureTable").reusable);
  EXPECT_EQ(tosvik_block_number(*rule("XSurface", "verts0").block), 6u);
  EXPECT_EQ(tosvik_block_number(*rule("XSurface", "triIndices").block), 7u);
  EXPECT_EQ(tosvik_block_number(*rule("XModelLodInfo", "modelSurfs").block), 0u);
  EXPECT_TRUE(zs::is_never(*rule("GfxWorldDraw", "vd::worldVb").condition));
  struct Const {
    const char* name;
    std::int64_t value;
  };
  // The first element spells out Const because a plain braced list gives the loop no type to
  // deduce.
  for (const Const& c : {Const{"XFILE_BLOCK_TEMP", 0}, {"XFILE_BLOCK_VIRTUAL", 3}, {"XFILE_BLOCK_INDEX", 7},
                         {"MAX_XFILE_COUNT", 8}, {"SAT_LOADED", 1}, {"FX_ELEM_TYPE_SOUND", 10},
                         {"ITEM_TYPE_PASSWORDFIELD", 23}, {"MTL_ARG_LITERAL_PIXEL_CONST", 7}, {"TS_WATER_MAP", 11},
                         {"VAL_FUNCTION", 3}, {"EVENT_SET_LOCAL_VAR_STRING", 6}})
    EXPECT_EQ(S().enum_value(c.name), c.value) << c.name;
}

TEST(SorrelSchema, BlockNumbersAndMemberOrder) {
  EXPECT_EQ(tosvik_block_number("XFILE_BLOCK_TEMP"), 0u);
  EXPECT_EQ(tosvik_block_number("XFILE_BLOCK_RUNTIME"), 2u);
  // Reaches 3 through the fallback, and the next line shows that case matters.
  EXPECT_EQ(tosvik_block_number("XFILE_BLOCK_VIRTUAL"), 3u);
  EXPECT_EQ(tosvik_block_number("xfile_block_temp"), 3u);
  EXPECT_EQ(tosvik_block_number("XFILE_BLOCK_CALLBACK"), 5u);

  std::string cm = member_names(tosvik_member_order(S(), "clipMap_t"));
  EXPECT_NE(cm.find("numLeafs leafs leafbrushes leafbrushNodes leafbrushNodesCount numLeafBrushes numLeafSurfaces"),
            std::string::npos)
      << cm;
  EXPECT_NE(cm.find("brushBounds brushContents smodelNodes mapEnts smodelNodeCount dynEntCount"), std::string::npos) << cm;
  EXPECT_EQ(member_names(tosvik_member_order(S(), "XSurface")),
            "tileMode deformed vertCount triCount zoneHandle vertInfo verts0 vertList triIndices baseTriIndex "
            "baseVertIndex vertListCount partBits");
  // A group goes back at its first-named member's place limited to the
  // members left, less the group's members declared before it.
  EXPECT_EQ(member_names(tosvik_member_order(S(), "MaterialTechnique")), "flags passArray name passCount");
  EXPECT_EQ(member_names(tosvik_member_order(S(), "FxGlassDef")),
            "halfThickness physPreset material materialShattered texVecs color");
  // A group whose first name is no member changes nothing.
  const zs::TypeDef* menu = S().type("menuDef_t");
  // The expected order is built from the declaration itself, so the check needs no edit if
  // menuDef_t gains members.
  std::vector<const zs::Member*> decl;
  for (const zs::Member& m : menu->members) decl.push_back(&m);
  EXPECT_EQ(member_names(tosvik_member_order(S(), "menuDef_t")), member_names(decl));
}

TEST(SorrelSchema, LayoutHelpers) {
  for (auto [path, offset] : {std::pair{"x", 0}, {"y", 4}, {"z", 8}, {"v", 0}}) {
    auto at = zs::schema_member_offset(S(), "vec3_t", path);
    ASSERT_TRUE(at) << path;
    EXPECT_EQ(at->offset, static_cast<std::uint32_t>(offset)) << path;
  }
  // The first two give the same pair by different routes: float is a primitive, no_such_type is
  // unknown and takes the fallback.
  EXPECT_EQ(tosvik_type_size(S(), "float"), (zs::Layout{4, 4}));
  EXPECT_EQ(tosvik_type_size(S(), "no_such_type"), (zs::Layout{4, 4}));
  EXPECT_EQ(tosvik_type_size(S(), "GfxSurface"), (zs::Layout{24, 4}));
  EXPECT_EQ(tosvik_type_size(S(), "GfxStaticModelDrawInst"), (zs::Layout{76, 4}));
  EXPECT_EQ(tosvik_type_size(S(), "sunflare_t"), (zs::Layout{96, 4}));
  EXPECT_EQ(tosvik_type_size(S(), "GfxLightGrid"), (zs::Layout{56, 4}));
  EXPECT_EQ(tosvik_type_size(S(), "GfxBrushModel"), (zs::Layout{60, 4}));
  EXPECT_EQ(zs::schema_member_offset(S(), "GfxWorld", "bounds")->offset, 216u);
  EXPECT_TRUE(tosvik_type_holds_pointers(S(), "GfxWorld"));
  EXPECT_FALSE(tosvik_type_holds_pointers(S(), "GfxWorldVertex"));
  EXPECT_TRUE(tosvik_type_holds_pointers(S(), "vec3_t") == false);
}

// A bit-field in a 64-bit storage unit reads its bits from all eight bytes.
TEST(SorrelSchema, WideBitFields) {
  std::vector<std::uint8_t> raw(8, 0);
  // objectId starts at bit 0, reflectionProbeIndex at bit 16 and primarySortKey at bit 57. 0x2F
  // needs six bits, 57 to 62, all in the last byte, so a 4-byte read would miss it.
  std::uint64_t packed = 0x1234ull | (0xABull << 16) | (0x2Full << 57);
  for (int i = 0; i < 8; ++i) raw[i] = static_cast<std::uint8_t>(packed >> (8 * i));
  auto v = [&](const char* p) { return tosvik_member_value(S(), "GfxDrawSurfFields", raw, p); };
  EXPECT_EQ(v("objectId").integer, 0x1234);
  EXPECT_EQ(v("reflectionProbeIndex").integer, 0xAB);
  EXPECT_EQ(v("primarySortKey").integer, 0x2F);
  // The two bytes holding 0x1234 are present, yet the answer is None because the 8-byte unit is
  // cut short.
  EXPECT_EQ(tosvik_member_value(S(), "GfxDrawSurfFields", std::span(raw).first(4), "objectId").kind,
            ScalarValue::Kind::None);
}

}  // namespace
}  // namespace tosvik
