#pragma once
// Cover for the bots in the sample yard: a hedge row down the middle that
// no one sees through, so each side can reach its own flag before the
// fight finds it; people and bullets pass through it.
#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {

// Adds the hedge's brushes to the world's leaf (node 0).
void add_yard_cover(testing::drelk::ClipMapSpec& clip);

}  // namespace sample_install
