/*
 * Pins the contents of the built-in zone schema with a table of expected rules, so that a changed,
 * moved or dropped rule shows up as a failing test naming its type and member. Each row of kRules
 * goes through rule_value, which turns whatever the schema holds, including nothing, into text
 * that is compared with the expected text. A second test fixes the numbers behind the constant
 * names that block and condition rules use, and a third walks the table again to see that block
 * names resolve. The tests only read the schema, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "drelk/schema/schema.hpp"
#include "drelk/zone/embedded_schema.hpp"

namespace drelk::zone::schema {
namespace {

// The reading rules that decide how assets are walked: blocks, reorders, counts, conditions,
// placeholder array sizes, alignment, asset references and script strings. An empty member
// key stands for the type's own rules.
enum class Field { Block, AllocAlign, Reorder, Condition, Count, ArraySize, AssetRef, ScriptString };

// One expected rule: the type and member to look up, which of their rules to read, and its text.
// The same type and member may appear in several rows with different fields, as surfaceMaterials
// of GfxWorldDpvsStatic does for its block and its alignment. The strings are literals, so the
// rows own nothing.
struct RuleRow {
  const char* type;
  // Looked up as a whole key, so a nested member is written as a path such as
  // u::frames::indices::_1, and an array element carries its index. The key with an index and the
  // key without one are different entries: dynEntVisData holds the block, while
  // dynEntVisData[0][0] to dynEntVisData[1][2] hold the counts.
  const char* member;
  Field field;
  // Expected text exactly as rule_value renders it, spaces included. Counts and conditions are
  // compared as written and aren't evaluated, so "size + 1" and "1 + size" would differ. A type's
  // alignment is a number in the schema and appears here in decimal, a reorder list is joined with
  // commas, and a script string flag is the word true.
  const char* value;
};

// Some counts round up to groups of 32 by adding 31 before an integer division. For
// triEdgeIsWalkable, a triCount of 11 gives 33, then (33 + 31) / 32 = 2, then 2 * 4 = 8. For
// cellCasterBits, 33 cells need 2 words each, 66 in all. The count of vertsBlend weighs four
// groups differently: a vertCount of 10, 4, 2 and 1 gives 10 + 12 + 10 + 7 = 39. These texts are
// easy to break by a small edit, so change a row only together with the schema rule it mirrors.
const RuleRow kRules[] = {
    {"ComWorld", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"Font_s", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"FxEffectDef", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"FxImpactTable", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"GameWorldMp", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"GameWorldSp", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"GfxImage", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"GfxLightDef", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"GfxWorld", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"LoadedSound", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"LocalizeEntry", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"MapEnts", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"Material", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"MaterialTechniqueSet", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"MenuList", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"PhysPreset", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"RawFile", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"SndCurve", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"WeaponDef", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"XAnimParts", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"XModel", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"clipMap_t", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"menuDef_t", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"snd_alias_list_t", "", Field::Block, "XFILE_BLOCK_TEMP"},
    {"Material", "", Field::AllocAlign, "4"},
    {"GfxImage", "", Field::Reorder, "name,texture"},
    {"GfxWorld", "", Field::Reorder, "...,materialMemory,vd,vld"},
    {"MaterialTechnique", "", Field::Reorder, "passArray,name"},
    {"WeaponDef", "", Field::Reorder, "...,aiVsAiAccuracyGraphName,aiVsAiAccuracyGraphKnots,originalAiVsAiAccuracyGraphKnots,aiVsPlayerAccuracyGraphName,aiVsPlayerAccuracyGraphKnots,originalAiVsPlayerAccuracyGraphKnots"},
    {"XAnimDeltaPartQuatDataFrames", "", Field::Reorder, "indices,frames"},
    {"XAnimPartTransFrames", "", Field::Reorder, "indices,frames"},
    {"XAnimParts", "", Field::Reorder, "name,names,notify,deltaPart,dataByte,dataShort,dataInt,randomDataShort,randomDataByte,randomDataInt,indices"},
    {"XSurface", "", Field::Reorder, "zoneHandle,vertInfo,verts0,vertList,triIndices"},
    {"clipMap_t", "", Field::Reorder, "...,leafs,leafbrushes,leafbrushNodes"},
    {"FxEffectDefRef", "handle", Field::Condition, "never"},
    {"FxElemVisuals", "anonymous", Field::Condition, "never"},
    {"GfxPortal", "writable", Field::Condition, "never"},
    {"GfxWorldVertexData", "worldVb", Field::Condition, "never"},
    {"GfxWorldVertexLayerData", "layerVb", Field::Condition, "never"},
    {"MaterialPixelShaderProgram", "ps", Field::Condition, "never"},
    {"MaterialTechniqueSet", "remappedTechniqueSet", Field::Condition, "never"},
    {"MaterialVertexShaderProgram", "vs", Field::Condition, "never"},
    {"MaterialVertexStreamRouting", "decl", Field::Condition, "never"},
    {"SndData", "info::data_ptr", Field::Condition, "never"},
    {"SndData", "info::initial_ptr", Field::Condition, "never"},
    {"SndAliasCustom", "sound", Field::Condition, "never"},
    {"XAnimParts", "indices::data", Field::Condition, "never"},
    {"itemDefData_t", "data", Field::Condition, "never"},
    {"itemDef_s", "parent", Field::Condition, "never"},
    {"pathnode_dynamic_t", "pOwner", Field::Condition, "never"},
    {"pathnode_t", "transient", Field::Condition, "never"},
    {"FxElemDefVisuals", "array", Field::Condition, "FxElemDef::visualCount > 1"},
    {"FxElemDefVisuals", "markArray", Field::Condition, "FxElemDef::elemType == FX_ELEM_TYPE_DECAL"},
    {"FxElemVisuals", "effectDef", Field::Condition, "FxElemDef::elemType == FX_ELEM_TYPE_RUNNER"},
    {"FxElemVisuals", "material", Field::Condition, "FxElemDef::elemType == FX_ELEM_TYPE_SPRITE_BILLBOARD || FxElemDef::elemType == FX_ELEM_TYPE_SPRITE_ORIENTED || FxElemDef::elemType == FX_ELEM_TYPE_TAIL || FxElemDef::elemType == FX_ELEM_TYPE_TRAIL || FxElemDef::elemType == FX_ELEM_TYPE_CLOUD"},
    {"FxElemVisuals", "model", Field::Condition, "FxElemDef::elemType == FX_ELEM_TYPE_MODEL"},
    {"FxElemVisuals", "soundName", Field::Condition, "FxElemDef::elemType == FX_ELEM_TYPE_SOUND"},
    {"MaterialShaderArgument", "u::codeConst", Field::Condition, "type == MTL_ARG_CODE_VERTEX_CONST || type == MTL_ARG_CODE_PIXEL_CONST"},
    {"MaterialShaderArgument", "u::codeSampler", Field::Condition, "type == MTL_ARG_CODE_PIXEL_SAMPLER"},
    {"MaterialShaderArgument", "u::literalConst", Field::Condition, "type == MTL_ARG_LITERAL_VERTEX_CONST || type == MTL_ARG_LITERAL_PIXEL_CONST"},
    {"MaterialShaderArgument", "u::nameHash", Field::Condition, "type == MTL_ARG_MATERIAL_VERTEX_CONST || type == MTL_ARG_MATERIAL_PIXEL_CONST || type == MTL_ARG_MATERIAL_PIXEL_SAMPLER"},
    {"MaterialTextureDef", "u::water", Field::Condition, "semantic == TS_WATER_MAP"},
    {"Operand", "internals::floatVal", Field::Condition, "dataType == VAL_FLOAT"},
    {"Operand", "internals::intVal", Field::Condition, "dataType == VAL_INT"},
    {"Operand", "internals::stringVal", Field::Condition, "dataType == VAL_STRING"},
    {"SoundFile", "u::loadSnd", Field::Condition, "type == SAT_LOADED"},
    {"XAnimDeltaPartQuat", "u::frames", Field::Condition, "size > 0"},
    {"XAnimDeltaPartQuat", "u::frames::indices::_1", Field::Condition, "XAnimParts::numframes < 256"},
    {"XAnimPartTrans", "u::frames", Field::Condition, "size > 0"},
    {"XAnimPartTrans", "u::frames::frames::_1", Field::Condition, "smallTrans"},
    {"XAnimPartTrans", "u::frames::indices::_1", Field::Condition, "XAnimParts::numframes < 256"},
    {"XAnimParts", "indices::_1", Field::Condition, "numframes < 256"},
    {"cLeafBrushNode_s", "data::leaf", Field::Condition, "leafBrushCount > 0"},
    {"expressionEntry", "data::operand", Field::Condition, "type == EET_OPERAND"},
    {"itemDefData_t", "editField", Field::Condition, "itemDef_s::type == ITEM_TYPE_TEXT || itemDef_s::type == ITEM_TYPE_EDITFIELD || itemDef_s::type == ITEM_TYPE_NUMERICFIELD || itemDef_s::type == ITEM_TYPE_SLIDER || itemDef_s::type == ITEM_TYPE_YESNO || itemDef_s::type == ITEM_TYPE_BIND || itemDef_s::type == ITEM_TYPE_VALIDFILEFIELD || itemDef_s::type == ITEM_TYPE_DECIMALFIELD || itemDef_s::type == ITEM_TYPE_UPREDITFIELD"},
    {"itemDefData_t", "enumDvarName", Field::Condition, "itemDef_s::type == ITEM_TYPE_DVARENUM"},
    {"itemDefData_t", "listBox", Field::Condition, "itemDef_s::type == ITEM_TYPE_LISTBOX"},
    {"itemDefData_t", "multi", Field::Condition, "itemDef_s::type == ITEM_TYPE_MULTI"},
    {"pathnode_tree_t", "u::child", Field::Condition, "axis >= 0"},
    {"XModel", "surfs", Field::Count, "numsurfs"},
    {"ComWorld", "primaryLights", Field::Count, "primaryLightCount"},
    {"snd_alias_list_t", "head", Field::Count, "count"},
    {"MapEnts", "entityString", Field::Count, "numEntityChars"},
    {"FxImpactTable", "table", Field::Count, "12"},
    {"WeaponDef", "bounceSound", Field::Count, "29"},
    {"SndAliasCustom", "name", Field::Count, "1"},
    {"XAnimDeltaPart", "quat", Field::Count, "1"},
    {"XAnimDeltaPart", "trans", Field::Count, "1"},
    {"XAnimParts", "deltaPart", Field::Count, "1"},
    {"XModel", "physGeoms", Field::Count, "1"},
    {"FxEffectDef", "elemDefs", Field::Count, "elemDefCountEmission + elemDefCountLooping + elemDefCountOneShot"},
    {"FxElemDef", "velSamples", Field::Count, "velIntervalCount + 1"},
    {"FxElemDef", "visSamples", Field::Count, "visStateIntervalCount + 1"},
    {"FxElemDefVisuals", "array", Field::Count, "FxElemDef::visualCount"},
    {"FxElemDefVisuals", "markArray", Field::Count, "FxElemDef::visualCount"},
    {"GfxLightGrid", "rowDataStart", Field::Count, "maxs[rowAxis] - mins[rowAxis] + 1"},
    {"GfxWorld", "cellCasterBits", Field::Count, "dpvsPlanes::cellCount * ((dpvsPlanes::cellCount + 31) / 32)"},
    {"GfxWorld", "cells", Field::Count, "dpvsPlanes::cellCount"},
    {"GfxWorld", "nonSunPrimaryLightForModelDynEnt", Field::Count, "dpvsDyn::dynEntClientCount[0]"},
    {"GfxWorld", "sceneDynModel", Field::Count, "dpvsDyn::dynEntClientCount[0]"},
    {"GfxWorld", "sceneDynBrush", Field::Count, "dpvsDyn::dynEntClientCount[1]"},
    {"GfxWorld", "primaryLightDynEntShadowVis[0]", Field::Count, "dpvsDyn::dynEntClientCount[0] * (primaryLightCount - sunPrimaryLightIndex - 1)"},
    {"GfxWorld", "primaryLightDynEntShadowVis[1]", Field::Count, "dpvsDyn::dynEntClientCount[1] * (primaryLightCount - sunPrimaryLightIndex - 1)"},
    {"GfxWorld", "primaryLightEntityShadowVis", Field::Count, "(primaryLightCount - sunPrimaryLightIndex - 1) * 0x1000"},
    {"GfxWorldDpvsDynamic", "dynEntCellBits[0]", Field::Count, "dynEntClientWordCount[0] * GfxWorld::dpvsPlanes::cellCount"},
    {"GfxWorldDpvsDynamic", "dynEntCellBits[1]", Field::Count, "dynEntClientWordCount[1] * GfxWorld::dpvsPlanes::cellCount"},
    {"GfxWorldDpvsDynamic", "dynEntVisData[0][0]", Field::Count, "32 * dynEntClientWordCount[0]"},
    {"GfxWorldDpvsDynamic", "dynEntVisData[0][1]", Field::Count, "32 * dynEntClientWordCount[0]"},
    {"GfxWorldDpvsDynamic", "dynEntVisData[0][2]", Field::Count, "32 * dynEntClientWordCount[0]"},
    {"GfxWorldDpvsDynamic", "dynEntVisData[1][0]", Field::Count, "32 * dynEntClientWordCount[1]"},
    {"GfxWorldDpvsDynamic", "dynEntVisData[1][1]", Field::Count, "32 * dynEntClientWordCount[1]"},
    {"GfxWorldDpvsDynamic", "dynEntVisData[1][2]", Field::Count, "32 * dynEntClientWordCount[1]"},
    {"GfxWorldDpvsPlanes", "nodes", Field::Count, "GfxWorld::nodeCount"},
    {"GfxWorldDpvsPlanes", "planes", Field::Count, "GfxWorld::planeCount"},
    {"GfxWorldDpvsPlanes", "sceneEntCellBits", Field::Count, "cellCount * 0x100"},
    {"GfxWorldDpvsStatic", "cullGroups", Field::Count, "GfxWorld::cullGroupCount"},
    {"GfxWorldDpvsStatic", "lodData", Field::Count, "2 * smodelVisDataCount"},
    {"GfxWorldDpvsStatic", "sortedSurfIndex", Field::Count, "staticSurfaceCount + staticSurfaceCountNoDecal"},
    {"GfxWorldDpvsStatic", "surfaces", Field::Count, "GfxWorld::surfaceCount"},
    {"GfxWorldVertexData", "vertices", Field::Count, "GfxWorld::vertexCount"},
    {"GfxWorldVertexLayerData", "data", Field::Count, "GfxWorld::vertexLayerDataSize"},
    {"MaterialPass", "args", Field::Count, "perPrimArgCount + perObjArgCount + stableArgCount"},
    {"SndData", "data", Field::Count, "info::data_len"},
    {"RawFile", "buffer", Field::Count, "len + 1"},
    {"StringTable", "values", Field::Count, "columnCount * rowCount"},
    {"XAnimDeltaPartQuat", "u::frames::frames", Field::Count, "size + 1"},
    {"XAnimPartTrans", "u::frames::frames::_1", Field::Count, "size + 1"},
    {"XAnimPartTrans", "u::frames::frames::_2", Field::Count, "size + 1"},
    {"XAnimParts", "names", Field::Count, "boneCount[9]"},
    {"XModel", "parentList", Field::Count, "numBones - numRootBones"},
    {"XModel", "quats", Field::Count, "numBones - numRootBones"},
    {"XModel", "trans", Field::Count, "(numBones - numRootBones) * 4"},
    {"XSurfaceVertexInfo", "vertsBlend", Field::Count, "vertCount[0] + 3 * vertCount[1] + 5 * vertCount[2] + 7 * vertCount[3]"},
    {"clipMap_t", "dynEntClientList[0]", Field::Count, "dynEntCount[0]"},
    {"clipMap_t", "dynEntCollList[0]", Field::Count, "dynEntCount[0]"},
    {"clipMap_t", "dynEntDefList[0]", Field::Count, "dynEntCount[0]"},
    {"clipMap_t", "dynEntPoseList[0]", Field::Count, "dynEntCount[0]"},
    {"clipMap_t", "dynEntClientList[1]", Field::Count, "dynEntCount[1]"},
    {"clipMap_t", "dynEntCollList[1]", Field::Count, "dynEntCount[1]"},
    {"clipMap_t", "dynEntDefList[1]", Field::Count, "dynEntCount[1]"},
    {"clipMap_t", "dynEntPoseList[1]", Field::Count, "dynEntCount[1]"},
    {"clipMap_t", "triEdgeIsWalkable", Field::Count, "((3 * triCount + 31) / 32) * 4"},
    {"clipMap_t", "triIndices", Field::Count, "3 * triCount"},
    {"clipMap_t", "visibility", Field::Count, "numClusters * clusterBytes"},
    {"water_t", "H0", Field::Count, "N * M"},
    {"water_t", "wTerm", Field::Count, "N * M"},
    {"GfxImageLoadDef", "data", Field::ArraySize, "resourceSize"},
    {"MaterialTechnique", "passArray", Field::ArraySize, "passCount"},
    {"XAnimDeltaPartQuat", "u::frames::indices::_1", Field::ArraySize, "size + 1"},
    {"XAnimDeltaPartQuat", "u::frames::indices::_2", Field::ArraySize, "size + 1"},
    {"XAnimPartTrans", "u::frames::indices::_1", Field::ArraySize, "size + 1"},
    {"XAnimPartTrans", "u::frames::indices::_2", Field::ArraySize, "size + 1"},
    {"XSurface", "verts0", Field::Block, "XFILE_BLOCK_VERTEX"},
    {"XSurface", "triIndices", Field::Block, "XFILE_BLOCK_INDEX"},
    {"GfxTexture", "loadDef", Field::Block, "XFILE_BLOCK_TEMP"},
    {"SndData", "data", Field::Block, "XFILE_BLOCK_TEMP"},
    {"GfxWorld", "cellCasterBits", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "lightmapPrimaryTextures", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "lightmapSecondaryTextures", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "nonSunPrimaryLightForModelDynEnt", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "primaryLightDynEntShadowVis", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "primaryLightEntityShadowVis", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "reflectionProbeTextures", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "sceneDynBrush", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorld", "sceneDynModel", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsDynamic", "dynEntCellBits", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsDynamic", "dynEntVisData", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsPlanes", "sceneEntCellBits", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsStatic", "lodData", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsStatic", "smodelVisData", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsStatic", "surfaceCastsSunShadow", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsStatic", "surfaceMaterials", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsStatic", "surfaceVisData", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"PathData", "basenodes", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"clipMap_t", "dynEntClientList", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"clipMap_t", "dynEntCollList", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"clipMap_t", "dynEntPoseList", Field::Block, "XFILE_BLOCK_RUNTIME"},
    {"GfxWorldDpvsStatic", "surfaceMaterials", Field::AllocAlign, "4"},
    {"FxEffectDefRef", "name", Field::AssetRef, "AssetFx"},
    {"WeaponDef", "szXAnims", Field::AssetRef, "AssetXAnim"},
    {"WeaponDef", "hideTags", Field::ScriptString, "true"},
    {"WeaponDef", "notetrackSoundMapKeys", Field::ScriptString, "true"},
    {"WeaponDef", "notetrackSoundMapValues", Field::ScriptString, "true"},
    {"XAnimNotifyInfo", "name", Field::ScriptString, "true"},
    {"XAnimParts", "names", Field::ScriptString, "true"},
    {"XModel", "boneNames", Field::ScriptString, "true"},
    {"pathnode_constant_t", "animscript", Field::ScriptString, "true"},
    {"pathnode_constant_t", "script_linkName", Field::ScriptString, "true"},
    {"pathnode_constant_t", "script_noteworthy", Field::ScriptString, "true"},
    {"pathnode_constant_t", "target", Field::ScriptString, "true"},
    {"pathnode_constant_t", "targetname", Field::ScriptString, "true"},
};

// Flattens a reorder list so that one string comparison covers both the names and their order. A
// list of name and texture becomes "name,texture". An entry of "..." is treated like any name and
// stays in the text. An empty list gives an empty string, which differs from the marker for a type
// that has no list.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

// Looks up one rule and renders it as text. A lookup that finds nothing returns a marker in angle
// brackets instead of failing. No expected value in kRules has that form, so the comparison fails
// and its message shows where the search ended: no rules for the type, none for the member, or the
// rule itself unset. For XModel and surfs with Field::Count it finds the type's rules, then the
// member, and returns "numsurfs".
std::string rule_value(const Schema& s, const RuleRow& row) {
  const Rules* rules = s.rules_of(row.type);
  if (!rules) return "<no rules>";
  // An empty member key selects the rules of the type itself. This branch returns in every case,
  // so the member lookup below sees only non-empty keys.
  if (std::string_view(row.member).empty()) {
    const TypeRules& t = rules->type;
    switch (row.field) {
      case Field::Block: return t.block.value_or("<none>");
      // A type's alignment is stored as a number, while the same rule on a member is stored as
      // text. Converting it here lets the rows for Material and surfaceMaterials both expect the
      // string "4".
      case Field::AllocAlign: return t.allocalign ? std::to_string(*t.allocalign) : "<none>";
      case Field::Reorder: return t.reorder ? joined(*t.reorder) : "<none>";
      // The remaining fields exist only on members. A row that pairs one of them with an empty
      // member key gets a marker that can't match, so the mistake in the table fails visibly.
      default: return "<not a type rule>";
    }
  }
  auto it = rules->members.find(row.member);
  if (it == rules->members.end()) return "<no member rules>";
  const MemberRules& m = it->second;
  switch (row.field) {
    case Field::Block: return m.block.value_or("<none>");
    case Field::AllocAlign: return m.allocalign.value_or("<none>");
    case Field::Condition: return m.condition.value_or("<none>");
    case Field::Count: return m.count.value_or("<none>");
    case Field::ArraySize: return m.arraysize.value_or("<none>");
    case Field::AssetRef: return m.assetref.value_or("<none>");
    // A plain flag has no unset state, so a member that has other rules but isn't a script string
    // reads as false and not as absent.
    case Field::ScriptString: return m.scriptstring ? "true" : "false";
    // There is no default label, so compilers that check enum switches can warn when a new Field
    // value isn't handled. Reordering applies to whole types, so a member row asking for it leaves
    // the switch and gets the marker below.
    case Field::Reorder: break;
  }
  return "<not a member rule>";
}

// EXPECT_EQ lets the loop carry on after a mismatch, so a single run lists all differing rows. The
// streamed type and member tell which row a failure belongs to, since the macro itself sees only
// the two texts; for a type's own rule the member part is blank. The check goes from the table to
// the schema, so a rule that is added to the schema needs a row here to be covered.
TEST(EmbeddedSchemaRules, EveryListedRuleHoldsItsValue) {
  const Schema& s = zone::zone_schema();
  for (const RuleRow& row : kRules)
    EXPECT_EQ(rule_value(s, row), row.value) << row.type << " " << row.member;
}

// Rules refer to constants by name, so a shifted number would change their meaning while the rule
// texts still matched. With FX_ELEM_TYPE_DECAL at 9, the condition on markArray holds for an
// elemType of 9 and for no other. The list holds each constant that a condition in kRules names,
// plus the XFILE_BLOCK names numbered 0 to 8, some of which no row uses. A new constant in a
// condition row needs an entry here too.
TEST(EmbeddedSchemaRules, ConstantsTheRulesNameHaveTheirValues) {
  const Schema& s = zone::zone_schema();
  const std::pair<const char*, std::int64_t> constants[] = {
      {"XFILE_BLOCK_TEMP", 0},
      {"XFILE_BLOCK_RUNTIME", 1},
      {"XFILE_BLOCK_LARGE_RUNTIME", 2},
      {"XFILE_BLOCK_PHYSICAL_RUNTIME", 3},
      {"XFILE_BLOCK_VIRTUAL", 4},
      {"XFILE_BLOCK_LARGE", 5},
      {"XFILE_BLOCK_PHYSICAL", 6},
      {"XFILE_BLOCK_VERTEX", 7},
      {"XFILE_BLOCK_INDEX", 8},
      {"EET_OPERAND", 1},
      {"FX_ELEM_TYPE_CLOUD", 4},
      {"FX_ELEM_TYPE_DECAL", 9},
      {"FX_ELEM_TYPE_MODEL", 5},
      {"FX_ELEM_TYPE_RUNNER", 10},
      {"FX_ELEM_TYPE_SOUND", 8},
      {"FX_ELEM_TYPE_SPRITE_BILLBOARD", 0},
      {"FX_ELEM_TYPE_SPRITE_ORIENTED", 1},
      {"FX_ELEM_TYPE_TAIL", 2},
      {"FX_ELEM_TYPE_TRAIL", 3},
      {"ITEM_TYPE_BIND", 14},
      {"ITEM_TYPE_DECIMALFIELD", 17},
      {"ITEM_TYPE_DVARENUM", 13},
      {"ITEM_TYPE_EDITFIELD", 4},
      {"ITEM_TYPE_LISTBOX", 6},
      {"ITEM_TYPE_MULTI", 12},
      {"ITEM_TYPE_NUMERICFIELD", 9},
      {"ITEM_TYPE_SLIDER", 10},
      {"ITEM_TYPE_TEXT", 0},
      {"ITEM_TYPE_UPREDITFIELD", 18},
      {"ITEM_TYPE_VALIDFILEFIELD", 16},
      {"ITEM_TYPE_YESNO", 11},
      {"MTL_ARG_CODE_PIXEL_CONST", 6},
      {"MTL_ARG_CODE_PIXEL_SAMPLER", 5},
      {"MTL_ARG_CODE_VERTEX_CONST", 4},
      {"MTL_ARG_LITERAL_PIXEL_CONST", 7},
      {"MTL_ARG_LITERAL_VERTEX_CONST", 1},
      {"MTL_ARG_MATERIAL_PIXEL_CONST", 8},
      {"MTL_ARG_MATERIAL_PIXEL_SAMPLER", 2},
      {"MTL_ARG_MATERIAL_VERTEX_CONST", 0},
      {"SAT_LOADED", 1},
      {"TS_WATER_MAP", 11},
      {"VAL_FLOAT", 1},
      {"VAL_INT", 0},
      {"VAL_STRING", 2},
  };
  // enum_value returns an optional, and an empty one never equals a number. A missing name
  // therefore fails even where the expected value is 0, as for XFILE_BLOCK_TEMP, VAL_INT or
  // ITEM_TYPE_TEXT, which a lookup that defaulted to 0 would hide.
  for (auto [name, value] : constants) EXPECT_EQ(s.enum_value(name), value) << name;
}

// Catches a block name that is misspelt in both the schema and the table. The comparison of texts
// would pass, since the two agree, but the name has no enum entry and fails here. Rows for types
// and rows for members are covered alike, because only the field is tested.
TEST(EmbeddedSchemaRules, BlockRulesNameKnownBlocks) {
  const Schema& s = zone::zone_schema();
  for (const RuleRow& row : kRules)
    if (row.field == Field::Block) {
      // Tests whether the optional holds a value, not whether that value is non-zero, so
      // XFILE_BLOCK_TEMP passes although its number is 0.
      EXPECT_TRUE(s.enum_value(row.value)) << row.type << " " << row.member;
    }
}

}  // namespace
}  // namespace drelk::zone::schema
