/*
 * Builds a small effect element whose pointed data is looked up by path when written, so the order
 * of the calls that set it does not matter.
 */
#include "testing/drelk/zone/fx_writer.hpp"

#include <string>

namespace testing::drelk {

GenStruct fx_elem_def(std::uint8_t elem_type, int k) {
  GenStruct e("FxElemDef");
  e.u8("elemType", elem_type).u8("visualCount", 1).i32("spawn::looping::count", 2).u8("velIntervalCount", 1);
  e.point("velSamples", GenData::of_structs({GenStruct("FxElemVelStateSample"), GenStruct("FxElemVelStateSample")}));
  e.point("visSamples", GenData::of_structs({GenStruct("FxElemVisStateSample")}));
  // With k = 3 this gives snd_boom3; types other than 8 and 10 get no visual pointer.
  if (elem_type == 8) e.text("visuals::instance::soundName", "snd_boom" + std::to_string(k));
  if (elem_type == 10) e.text("visuals::instance::effectDef::name", "fx/child" + std::to_string(k));
  e.text("effectOnDeath::name", "fx/after");
  return e;
}

}  // namespace testing::drelk
