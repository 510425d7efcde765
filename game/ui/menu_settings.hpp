#pragma once
// Where the menus reach the settings record: the world a state reads it in
// and the world a state that writes sends its sets to. A state made alone
// has neither and keeps what it sets (MenuCore::setting_sets) until its
// records go into a world; a view to read sends nothing.
namespace eng {
class World;
}

namespace ui {

struct MenuSettingsLink {
  const eng::World* reads = nullptr;
  eng::World* sends = nullptr;
};

}  // namespace ui
