#pragma once
// The UI layout: sizes and places every node tree, then numbers the nodes in
// stacking order. Pure over the world, so tests need no renderer.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/world.hpp"

namespace eng {

class UiFonts;

// Lays out every tree whose root (a node without a node parent) has no
// UiTargetImage in a target of `target_size` pixels; roots with one use its
// size. Text is measured with the UiFonts resource when there is one.
void layout_ui(World& world, glm::vec2 target_size);

// The laid-out nodes in drawing order (bottom first).
std::vector<Entity> ui_stack(const World& world);

}  // namespace eng
