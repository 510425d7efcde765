#pragma once
// The sets model_lighting publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace model_lighting {

enum class ModelLightingOrder : std::uint8_t {
  // answer_model_lighting: writes eng::Assets<eng::Image>.
  AnswerModelLighting,
};

}  // namespace model_lighting
