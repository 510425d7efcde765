#pragma once
// The sets supply publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace supply {

enum class SupplyOrder : std::uint8_t {
  // supply_notice_spawn: writes eng::ChildOf, eng::Children, eng::ComputedNode, eng::InheritedVisibility,
  // eng::Node, eng::Text, eng::TextColor, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::Transform,
  // eng::UiTransform, eng::Visibility, eng::ZIndex.
  SupplyNoticeSpawn,
};

}  // namespace supply
