#pragma once
// A required set: in a strict build every system of the schedules named sits
// in exactly one set of one enum (a game's phases), directly or through its
// sets' parents, and one in none (or in two) stops the build naming it and
// its place. What a library below the game adds knows nothing of the game's
// sets, so systems whose recorded layer (App::adding_layer) is exempt need
// none: by default the engine's, which its plugins and the helpers that add
// systems on a plugin's behalf (init_state, init_asset) record.
//
//   eng::require_set(app, eng::required_set<state::Phase>(), {eng::Update});
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/type_info.hpp"

namespace eng {

struct RequiredSet {
  TypeId type = 0;
  std::string_view name;
  // The layers whose systems are exempt.
  std::vector<std::string_view> exempt_layers;
};

template <class E>
requires std::is_enum_v<E> RequiredSet required_set(std::initializer_list<std::string_view> exempt_layers = {
                                                        kEngineLayer}) {
  return {type_id<E>(), type_name<E>(), std::vector<std::string_view>(exempt_layers)};
}

// The schedule's systems that break the requirement, in the order added:
// "name (place) is in no set of state::Phase" or "... is in more than one
// set of state::Phase".
std::vector<std::string> outside_required_set(Schedule& schedule, const RequiredSet& required);

// Fatal when a system of one of the schedules breaks the requirement; the
// message names every such system of the first schedule that has one.
void require_set(App& app, const RequiredSet& required, std::span<const ScheduleLabel> schedules);

}  // namespace eng
