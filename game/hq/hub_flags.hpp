#pragma once
// The headquarters hub's process-wide flags that other features read (the
// hub is running, and the player stands in one of its armed areas):
// HubFlags, in game/session/process_wide.hpp.
#include "game/session/process_wide.hpp"
