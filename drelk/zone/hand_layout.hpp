/*
 * Gives, for each record type, its size in bytes and the byte offsets of its named fields, so code
 * can pick values out of raw bytes without casting them to a C++ struct. Offsets count from the
 * start of the record, and a child record has its own namespace that starts again at 0. Pointers
 * take four bytes here, whatever the pointer size of the host. A constant named for a count, size
 * or length may be a plain quantity or the offset of a field that holds one, so check how it is
 * used. Bytes that no constant names show up as gaps between offsets.
 */
#pragma once
// Byte layouts of the records the hand-written walks read: each asset
// header and the fixed-size records below it. The walks and the test writers
// both name their fields from here, so the two cannot drift apart.
#include <cstddef>

namespace drelk::layout {

// Asset headers whose only fields are a name and one array.
namespace xmodel_pieces {
// kSize is the size of the header, while kCount and kPieces are where the array's length and
// pointer sit. Element i of the array starts at i * piece::kSize, so piece 3 is at byte 48.
inline constexpr std::size_t kSize = 12, kName = 0, kCount = 4, kPieces = 8;
namespace piece {  // 16 bytes
inline constexpr std::size_t kSize = 16, kModel = 0, kOffset = 4;
}
}  // namespace xmodel_pieces

namespace phys_preset {
// Bytes 4 to 7 and 40 to 43 have no name here, so the fields cannot be read as one packed run from
// 0.
inline constexpr std::size_t kSize = 44, kName = 0, kMass = 8, kBounce = 12, kFriction = 16, kBulletForceScale = 20,
                             kExplosiveForceScale = 24, kSoundAliasPrefix = 28, kPiecesSpreadFraction = 32,
                             kPiecesUpwardVelocity = 36;
}

namespace com_world {
inline constexpr std::size_t kSize = 16, kName = 0, kLightCount = 8, kLights = 12;
namespace light {
// The first three fields are one or two bytes wide, then color, dir and origin take 12 bytes each:
// 4 + 12 = 16, 16 + 12 = 28, 28 + 12 = 40. Bytes 52 to 63 are unnamed, and kDefName fills the last
// four.
inline constexpr std::size_t kSize = 68, kType = 0, kCanUseShadowMap = 1, kExponent = 2, kColor = 4, kDir = 16,
                             kOrigin = 28, kRadius = 40, kCosHalfFovOuter = 44, kCosHalfFovInner = 48, kDefName = 64;
}
}  // namespace com_world

namespace game_world_mp {
inline constexpr std::size_t kSize = 4, kName = 0;
}

namespace map_ents {
inline constexpr std::size_t kSize = 12, kName = 0, kEntityString = 4, kCharCount = 8;
}

namespace light_def {
inline constexpr std::size_t kSize = 16, kName = 0, kAttenuationImage = 4;
}

namespace raw_file {
inline constexpr std::size_t kSize = 12, kName = 0, kLength = 4, kBuffer = 8;
}

namespace image {
// The name pointer is the last field, at 32, not the first as in the other asset headers. Width,
// height and depth are two bytes each, from 24 to 29.
inline constexpr std::size_t kSize = 36, kMapType = 0, kPixels = 4, kSemantic = 11, kWidth = 24, kHeight = 26,
                             kDepth = 28, kCategory = 30, kName = 32;
namespace pixels {  // the head of the pixel data, in the temp block
// Three two-byte dimensions fill bytes 2 to 7, which puts kFormat at 8. kDataSize holds the number
// of bytes that follow this head, not counting the 16 of the head itself.
inline constexpr std::size_t kSize = 16, kLevelCount = 0, kFlags = 1, kDimensions = 2, kFormat = 8, kDataSize = 12;
}
}  // namespace image

namespace technique_set {
// From kTechniques to the end there is room for 34 four-byte pointers: (148 - 12) / 4 = 34.
inline constexpr std::size_t kSize = 148, kName = 0, kWorldVertexFormat = 4, kTechniques = 12;
// Offset of technique pointer t within the header: slot 0 is at 12, slot 33 at 144. There is no
// range check, so t must stay below 34 to remain inside kSize.
inline constexpr std::size_t technique_slot(std::size_t t) { return kTechniques + 4 * t; }
namespace technique {  // its head, then the pass records
inline constexpr std::size_t kSize = 8, kName = 0, kPassCount = 6;
}
namespace pass {
// kArgCounts is the first of three one-byte counts, at 12, 13 and 14. Their sum is the length of
// the array at kArgs.
inline constexpr std::size_t kSize = 20, kVertexDecl = 0, kVertexShader = 4, kPixelShader = 8, kArgCounts = 12,
                             kArgs = 16;
inline constexpr std::size_t kVertexDeclSize = 100;
}  // namespace pass
namespace shader {
// kProgramWords is a two-byte count of four-byte words, not of bytes: a value of 10 means a
// program of 40 bytes.
inline constexpr std::size_t kSize = 16, kName = 0, kProgram = 8, kProgramWords = 12;
}
namespace arg {
// kValue is four bytes that hold either a plain value or a pointer to a literal, depending on
// kType.
inline constexpr std::size_t kSize = 8, kType = 0, kDest = 2, kValue = 4;
inline constexpr std::size_t kLiteralSize = 16;
}  // namespace arg
}  // namespace technique_set

namespace material {
// The state bits entry is a byte array inside the header: 24 + 34 = 58, where the one-byte counts
// start. Each count belongs to a pointer further on: 58 to kTextures, 59 to kConstants and 60 to
// kStateBits.
inline constexpr std::size_t kSize = 80, kName = 0, kGameFlags = 4, kSortKey = 5, kSurfaceTypeBits = 16,
                             kStateBitsEntry = 24, kStateBitsEntrySize = 34, kTextureCount = 58,
                             kConstantCount = 59, kStateBitsCount = 60, kStateFlags = 61, kCameraRegion = 62,
                             kTechniqueSet = 64, kTextures = 68, kConstants = 72, kStateBits = 76;
namespace texture {
// kImage leads to an image, or to a water record when kSemantic marks a water map, so read the
// semantic before following it.
inline constexpr std::size_t kSize = 12, kNameHash = 0, kNameStart = 4, kNameEnd = 5, kSamplerState = 6,
                             kSemantic = 7, kImage = 8;
}
namespace water {  // a water map texture's record, in place of an image
inline constexpr std::size_t kSize = 68, kFirstTable = 4, kSecondTable = 8, kM = 12, kN = 16, kImage = 64;
// Bytes per table entry; each table has M * N of them. With M = N = 64 the first takes 32768 bytes
// and the second 16384.
inline constexpr std::size_t kFirstTableEntry = 8, kSecondTableEntry = 4;
}  // namespace water
namespace constant {
// The name is stored in place, not behind a pointer: 4 + 12 = 16, where the literal starts.
// Reading past kNameLength would run the literal's bytes into the name.
inline constexpr std::size_t kSize = 32, kNameHash = 0, kName = 4, kNameLength = 12, kLiteral = 16;
}
namespace state_bits {
inline constexpr std::size_t kSize = 8;
}
}  // namespace material

namespace xmodel {
// The lod entries are stored in the header itself: 40 + 4 * 28 = 152, which is kCollSurfaces.
// Changing kMaxLods or lod::kStride alone would break that match.
inline constexpr std::size_t kSize = 220, kName = 0, kNumBones = 4, kNumRootBones = 5, kSurfaceCount = 6,
                             kBoneNames = 8, kParents = 12, kQuats = 16, kTrans = 20, kPartClassification = 24,
                             kBaseMats = 28, kSurfaces = 32, kMaterials = 36, kLods = 40, kCollSurfaces = 152,
                             kCollSurfaceCount = 156, kContents = 160, kBoneInfo = 164, kRadius = 168, kMins = 172,
                             kMaxs = 184, kLodCount = 196, kPhysPreset = 212, kPhysGeoms = 216;
inline constexpr std::size_t kMaxLods = 4, kBoneInfoSize = 40;
namespace lod {  // kMaxLods entries from kLods, kStride apart
// A field of lod i is at kLods + i * kStride plus its offset here. For lod 2, kFirstSurface is at
// 40 + 56 + 6 = 102.
inline constexpr std::size_t kStride = 28, kDist = 0, kSurfaceCount = 4, kFirstSurface = 6;
}
namespace quat {
// Eight bytes, against the 16 that base_mat leaves for its kQuat, so the two need different reads.
inline constexpr std::size_t kSize = 8;
}
namespace trans {
inline constexpr std::size_t kSize = 16;
}
namespace base_mat {
inline constexpr std::size_t kSize = 32, kQuat = 0, kTrans = 16;
}
namespace surface {
inline constexpr std::size_t kSize = 56, kTileMode = 0, kDeformed = 1, kVertCount = 2, kTriCount = 4,
                             kBaseTriIndex = 8, kBaseVertIndex = 10, kTriangles = 12, kBlendCounts = 16,
                             kBlendData = 24, kVertices = 28, kRigidListCount = 32, kRigidLists = 36;
// Six bytes for a triangle leave two for each of its corners.
inline constexpr std::size_t kVertexSize = 32, kTriangleSize = 6;
}  // namespace surface
namespace rigid_list {
inline constexpr std::size_t kSize = 12, kBoneOffset = 0, kVertCount = 2, kTriOffset = 4, kTriCount = 6,
                             kCollisionTree = 8;
}
namespace collision_tree {
// Each count sits four bytes before the pointer to its array: 24 with 28, and 32 with 36.
inline constexpr std::size_t kSize = 40, kNodeCount = 24, kNodes = 28, kLeafCount = 32, kLeafs = 36;
}
namespace coll_surface {
inline constexpr std::size_t kSize = 44, kTriangles = 0, kTriangleCount = 4, kMins = 8, kMaxs = 20, kContents = 36,
                             kSurfaceFlags = 40;
inline constexpr std::size_t kTriangleSize = 48;
}  // namespace coll_surface
namespace phys_geom_list {
inline constexpr std::size_t kSize = 44, kCount = 0, kGeoms = 4;
}
namespace phys_geom {
inline constexpr std::size_t kSize = 68, kBrush = 0;
}
namespace phys_brush {
// Same size as clip_map::brush, with the side count, sides and edges at the same offsets, but this
// layout also names an edge count at 72 and axial sides at 76.
inline constexpr std::size_t kSize = 80, kSideCount = 28, kSides = 32, kEdges = 48, kEdgeCount = 72, kAxialSides = 76;
inline constexpr std::size_t kSideSize = 12, kPlaneSize = 20, kAxialSideSize = 20;
}  // namespace phys_brush
}  // namespace xmodel

namespace clip_map {
// Many arrays are a count followed by its pointer four bytes later, such as kNodeCount at 48 and
// kNodes at 52. The box brush at 168 has 76 bytes before kDynEntityCounts.
inline constexpr std::size_t kSize = 284, kName = 0, kPlaneCount = 8, kPlanes = 12, kStaticModelCount = 16,
                             kStaticModels = 20, kMaterialCount = 24, kMaterials = 28, kSideCount = 32, kSides = 36,
                             kBrushEdgeCount = 40, kBrushEdges = 44, kNodeCount = 48, kNodes = 52, kLeafCount = 56, kLeafs = 60, kLeafBrushNodeCount = 64,
                             kLeafBrushNodes = 68, kLeafBrushCount = 72, kLeafBrushes = 76, kLeafSurfaceCount = 80,
                             kLeafSurfaces = 84, kVertCount = 88, kVerts = 92, kTriCount = 96, kTriIndices = 100,
                             kTriEdgeIsWalkable = 104, kBorderCount = 108, kBorders = 112, kPartitionCount = 116,
                             kPartitions = 120, kAabbTreeCount = 124, kAabbTrees = 128, kSubModelCount = 132,
                             kSubModels = 136, kBrushCount = 140, kBrushes = 144, kClusterCount = 148,
                             kClusterBytes = 152, kVisibility = 156, kMapEnts = 164, kBoxBrush = 168,
                             kDynEntityCounts = 244, kDynEntityDefs = 248;
// kPlaneSize repeats plane::kSize below, so the two must change together.
inline constexpr std::size_t kPlaneSize = 20, kLeafSize = 44, kBorderSize = 28;
namespace plane {
inline constexpr std::size_t kSize = 20, kNormal = 0, kDist = 12;
}
namespace static_model {
inline constexpr std::size_t kSize = 80, kModel = 4, kOrigin = 8, kInvScaledAxis = 20, kAbsMins = 56, kAbsMaxs = 68;
}
namespace material {
// The name fills the first 64 bytes in place, unlike the four-byte name pointers of the asset
// headers, so the flags begin right at kNameLength.
inline constexpr std::size_t kSize = 72, kName = 0, kNameLength = 64, kSurfaceFlags = 64, kContentFlags = 68;
}
namespace side {
inline constexpr std::size_t kSize = 12, kPlane = 0, kMaterial = 4;
}
namespace node {
inline constexpr std::size_t kSize = 8, kPlane = 0;
}
namespace leaf_brush_node {
inline constexpr std::size_t kSize = 20, kLeafBrushCount = 2, kBrushes = 8, kChildren = 16;
}
namespace partition {
inline constexpr std::size_t kSize = 12, kTriCount = 0, kFirstTri = 4, kBorders = 8;
}
namespace aabb_tree {
// The box is kept as a point and half sizes, 12 bytes each, where sub_model and brush keep mins
// and maxs.
inline constexpr std::size_t kSize = 32, kOrigin = 0, kHalfSize = 12, kMaterialIndex = 24, kChildCount = 26,
                             kChildren = 28;
}
namespace sub_model {
inline constexpr std::size_t kSize = 72, kMins = 0, kMaxs = 12, kRadius = 24, kFirstAabb = 28, kAabbCount = 30,
                             kLeafBrushNode = 64;
}
namespace brush {
// kContents lies between the two corners: the mins end at 12 and the maxs start at 16. Code that
// reads six floats in a row, as would fit sub_model, would take the contents for a coordinate.
inline constexpr std::size_t kSize = 80, kMins = 0, kContents = 12, kMaxs = 16, kSideCount = 28, kSides = 32,
                             kAxialMaterials = 36, kEdges = 48;
inline constexpr std::size_t kAlignment = 16;
}  // namespace brush
namespace dyn_entity {
// kBrushModel and kPhysBrushModel are two bytes apart and share one four-byte slot, so reading
// either as a four-byte value would mix in the other.
inline constexpr std::size_t kSize = 96, kType = 0, kQuat = 4, kOrigin = 20, kModel = 32, kBrushModel = 36,
                             kPhysBrushModel = 38, kDestroyFx = 40, kDestroyPieces = 44, kPhysPreset = 48,
                             kHealth = 52, kContents = 92;
}
}  // namespace clip_map

namespace gfx_world {
// Two of these are quantities, not offsets: kSunNameLength is the size of the name stored in place
// (72 + 64 = 136), and kSurfaceRangeCount is a number of ranges. The list is not in strict offset
// order either: kSunColorFromMap at 204 comes before kSunLight at 200.
inline constexpr std::size_t kSize = 732, kName = 0, kBaseName = 4, kPlaneCount = 8, kNodeCount = 12,
                             kIndexCount = 16, kIndices = 20, kSurfaceCount = 24, kSkySurfCount = 32,
                             kSkyStartSurfs = 36, kSkyImage = 40, kVertexCount = 48, kVertices = 52,
                             kVertexLayerBytes = 60, kVertexLayers = 64, kSunName = 72, kSunNameLength = 64,
                             kSunAmbientScale = 136, kSunAmbientColor = 140, kSunDiffuseFraction = 152,
                             kSunLightValue = 156, kSunColor = 160, kSunDiffuseColor = 172, kSunAngles = 188,
                             kSunColorFromMap = 204, kSunLight = 200, kPrimaryLightCount = 220,
                             kCullGroupCount = 224, kProbeCount = 228, kProbes = 232, kCellCount = 240,
                             kPlanes = 244, kNodes = 248, kCells = 260, kLightmapCount = 264, kLightmaps = 268,
                             kLightGridMins = 280, kLightGridMaxs = 286, kLightGridRowAxis = 292,
                             kLightGridColAxis = 296, kLightGridRowDataStart = 300, kLightGridRawRowDataSize = 304,
                             kLightGridRawRowData = 308, kLightGridEntryCount = 312, kLightGridEntries = 316,
                             kLightGridColorCount = 320, kLightGridColors = 324, kModelCount = 336, kModels = 340,
                             kMins = 344, kMaxs = 356, kMaterialMemoryCount = 372, kMaterialMemory = 376,
                             kSunFlareHasValidData = 380, kSunFlareSpriteMaterial = 384,
                             kSunFlareFlareMaterial = 388, kSunFlareSizes = 392, kSunFlareFadeInTime = 416,
                             kSunFlareFadeOutTime = 420, kSunFlareBlindMinDot = 424, kSunFlareBlindMaxDot = 428,
                             kSunFlareBlindMaxDarken = 432, kSunFlareBlindFadeInTime = 436,
                             kSunFlareBlindFadeOutTime = 440, kSunFlareGlareMinDot = 444,
                             kSunFlareGlareMaxDot = 448, kSunFlareGlareMaxLighten = 452,
                             kSunFlareGlareFadeInTime = 456, kSunFlareGlareFadeOutTime = 460,
                             kSunFxPosition = 464, kOutdoorImage = 540, kShadowGeometry = 572,
                             kLightRegions = 576, kStaticModelCount = 580, kStaticSurfCounts = 584,
                             kSurfaceRanges = 592, kSurfaceRangeCount = 6, kStaticSurfs = 652, kStaticModelInsts = 656,
                             kSurfaces = 660, kCullGroups = 664, kStaticModelDrawInsts = 668;
// Six four-byte sizes from 392 end at 416, where kSunFlareFadeInTime begins.
inline constexpr std::size_t kSunFlareSizeCount = 6;
// The sun light record and its light definition pointer.
inline constexpr std::size_t kSunLightSize = 64, kSunLightDef = 60;
inline constexpr std::size_t kPlaneSize = 20, kStaticModelInstSize = 28, kCullGroupSize = 32;
namespace probe {
inline constexpr std::size_t kSize = 16, kOrigin = 0, kImage = 12;
}
namespace lightmap {
inline constexpr std::size_t kSize = 8, kPrimary = 0, kSecondary = 4;
}
namespace light_grid_entry {
// A two-byte index and two single bytes fill the whole entry.
inline constexpr std::size_t kSize = 4, kColorsIndex = 0, kPrimaryLightIndex = 2, kNeedsTrace = 3;
}
namespace light_grid_colors {
inline constexpr std::size_t kSize = 168;
}
namespace model {
inline constexpr std::size_t kSize = 56, kMins = 24, kMaxs = 36, kSurfaceCount = 48, kFirstSurface = 50;
}
namespace material_memory {
inline constexpr std::size_t kSize = 8, kMaterial = 0;
}
namespace vertex {
inline constexpr std::size_t kSize = 44;
}
namespace cell {
inline constexpr std::size_t kSize = 56, kMins = 0, kMaxs = 12, kAabbTreeCount = 24, kAabbTrees = 28, kPortalCount = 32, kPortals = 36,
                             kCullGroupCount = 40, kCullGroups = 44, kReflectionProbeCount = 48,
                             kReflectionProbes = 52;
}
namespace aabb_tree {
// Shares its name with clip_map::aabb_tree, which is 32 bytes. A stride taken from the wrong
// namespace would slip 12 bytes further with each element.
inline constexpr std::size_t kSize = 44, kSmodelIndexCount = 34, kSmodelIndexes = 36;
}
namespace portal {
inline constexpr std::size_t kSize = 68, kCell = 32, kVertices = 36, kVertexCount = 40;
inline constexpr std::size_t kVertexSize = 12;
}  // namespace portal
namespace shadow_geometry {
// Two two-byte counts, then two pointers in the same order: the count at 0 goes with 4, the one at
// 2 with 8.
inline constexpr std::size_t kSize = 12, kSurfaceCount = 0, kSmodelCount = 2, kSortedSurfaces = 4, kSmodels = 8;
}
namespace light_region {
inline constexpr std::size_t kSize = 8, kHullCount = 0, kHulls = 4;
}
namespace light_region_hull {
inline constexpr std::size_t kSize = 80, kAxisCount = 72, kAxes = 76;
inline constexpr std::size_t kAxisSize = 20;
}  // namespace light_region_hull
namespace surface {
// Bytes 20 to 23 are four one-byte fields, packed between the material pointer and the bounds.
inline constexpr std::size_t kSize = 48, kFirstVertex = 4, kVertexCount = 8, kTriCount = 10, kBaseIndex = 12,
                             kMaterial = 16, kLightmapIndex = 20, kReflectionProbeIndex = 21,
                             kPrimaryLightIndex = 22, kFlags = 23, kMins = 24, kMaxs = 36;
}
namespace static_model_draw {
// The axis takes 36 bytes, 16 + 36 = 52, where the scale follows. Unlike clip_map::static_model,
// this record names a separate scale and has its model pointer at 56, not 4.
inline constexpr std::size_t kSize = 76, kCullDist = 0, kOrigin = 4, kAxis = 16, kScale = 52, kModel = 56,
                             kFlags = 72;
}
}  // namespace gfx_world

}  // namespace drelk::layout
