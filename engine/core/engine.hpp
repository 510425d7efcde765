#pragma once
// The headless engine core in one include.
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/message.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
