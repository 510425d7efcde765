#pragma once
// The sample rifles' first-person clips: idle, fire, reload with two
// sound notes, raise and drop, sprint in, loop and out, aimed fire, and
// the aim-down-sights pose in and out. They move the hands' bones (the gun
// hangs on "tag_weapon", the aim pose moves the whole rig by "tag_view").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

// The alias names the reload's notes sound ("sndnt#" and one of these).
inline constexpr const char* kMagOutNote = "weap_sample_magout";
inline constexpr const char* kMagInNote = "weap_sample_magin";

// The clips' bone and note names, appended to a zone's script strings where missing.
std::vector<std::string> with_vm_anim_strings(std::vector<std::string> strings);
// One asset entry per clip, and their writer (`strings` the zone's script
// strings, holding every name with_vm_anim_strings adds).
std::vector<testing::drelk::AssetEntry> vm_anim_entries();
void write_vm_anims(testing::drelk::ZoneWriter& w, const std::vector<std::string>& strings);
// Where a bone of the clips sits in the sample hands model (inches, x
// forward, y left, z up): the clips move the bones from there.
std::array<float, 3> vm_bone_rest(std::string_view bone);
// Names the clips in a weapon definition's animation list, by anim slot.
void add_vm_anim_names(testing::drelk::GenStruct& def);
// The rifles' idle sway and aimed bob values, so the gun in hand sways.
void add_vm_motion_values(testing::drelk::GenStruct& def);

}  // namespace sample_install
