#pragma once
// Thread names for task pools.
#include <string>

namespace eng {

// Task pools made under this name from now on name each thread
// "<name>-<slot>" (slot 0 to the pool's thread count - 1) while it works in
// them; the thread gets its own name back when it leaves.
void name_pool_threads(std::string pool_name);

}  // namespace eng
