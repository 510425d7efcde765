#pragma once
// The plugins a plugin needs: those whose resources and messages its systems
// read as always there. Said in the plugin's build,
//
//   eng::needs<NetplayPlugin, match::MatchPlugin, combat::CombatPlugin>(app);
//
// and checked when the app is built (App::finish, before Startup): a needed
// plugin that was never added stops start-up with a panic naming both. The
// order of the add_plugin lines does not matter; a needed plugin may come
// after the one that needs it.
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/type_info.hpp"

namespace eng {

struct PluginNeeds {
  struct Need {
    std::string_view needer;
    TypeId needed = 0;
    std::string_view needed_name;
  };
  std::vector<Need> list;
};

template <class Self, class... Needed>
void needs(App& app) {
  // Whichever plugin says its needs first makes the list: one write, no test
  // of its presence, so no plugin's build reads what another put in.
  auto& out = app.world().init_resource<PluginNeeds>().list;
  (out.push_back({type_name<Self>(), type_id<Needed>(), type_name<Needed>()}), ...);
}

}  // namespace eng
