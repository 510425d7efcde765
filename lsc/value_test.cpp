#include "lsc/value.hpp"

#include <gtest/gtest.h>

namespace lsc {
namespace {
TEST(Value, FloatText) {
  EXPECT_EQ(float_text(1.0f), "1");
}
}  // namespace
}  // namespace lsc
