#pragma once
// The package's live tuning values: one process-wide store of named float
// overrides. Readers pass their own default with the key and get the
// override if the host set one; the host pushes values, the package never
// fills the store itself.

#include <string_view>

namespace nimbra {

// The override stored under `key` (matched byte for byte), else `fallback`
// unchanged (also when it is NaN or infinite). Allocates nothing.
float nimbra_tune_get(std::string_view key, float fallback);

// With `present` and a finite `value`: inserts or replaces the override.
// Otherwise removes the override for `key` (removing none is fine).
void nimbra_tune_set(std::string_view key, bool present, float value);

}  // namespace nimbra
