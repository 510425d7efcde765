#pragma once
// The common zone's character scripts: one per team's sample soldier (the
// body and head models of bodies.hpp, which the map zone holds) and a dog,
// which character listings leave out.
#include <vector>

#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

// The raw-file entries of the scripts, in the order write_character_scripts writes them.
std::vector<testing::drelk::AssetEntry> character_script_entries();
void write_character_scripts(testing::drelk::ZoneWriter& w);

}  // namespace sample_install
