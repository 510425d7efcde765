// The game's test programs' precompiled header: the game's own, and the
// test framework.
#include "cmake/game_pch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
