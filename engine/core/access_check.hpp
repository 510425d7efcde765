#pragma once
// Checks of declared access for tests: what systems touched, recorded while
// they ran, against what their statements declare. A system whose body
// reaches its writes only in some phase of play (a reveal, a scripted stage)
// is checked by running it in that phase with recording on.
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/world.hpp"

namespace eng {

// Every type a system of `schedules` touched (and every queue it read or sent
// into) that its declaration does not cover, one "\n  " line each; empty
// when all is declared.
inline std::string undeclared_report(const std::vector<Schedule*>& schedules) {
  std::vector<TypeId> types;
  for (Schedule* s : schedules)
    for (std::size_t i = 0; i < s->system_count(); ++i) {
      for (const TypeAccess& a : s->node(i).used) types.push_back(a.type);
      for (const TypeAccess& a : s->node(i).presence)
        if (a.message) types.push_back(a.type);
    }
  std::string out;
  for (Schedule* s : schedules)
    for (const UndeclaredAccess& u : s->undeclared_access(types)) out += "\n  " + u.describe();
  return out;
}

// Runs the system `fn` of `label`'s schedule once, alone and without its run
// conditions, recording what it touches as a schedule's run records it, and
// returns undeclared_report() of that schedule ("the system is not in the
// schedule" when it is not there).
inline std::string run_alone_recorded(App& app, const ScheduleLabel& label, SystemFn fn) {
  World& world = app.world();
  Schedule& schedule = app.schedule(label);
  std::size_t at = schedule.system_count();
  for (std::size_t i = 0; i < schedule.system_count(); ++i)
    if (schedule.node(i).fn == fn) at = i;
  if (at == schedule.system_count()) return "the system is not in the schedule";
  Schedule::SystemNode& node = schedule.node(at);
  const bool was_recording = world.access_recording();
  world.set_access_recording(true);
  std::vector<TypeAccess>* outer = world.set_access_target(&node.used);
  std::vector<TypeAccess>* outer_presence = world.set_presence_target(&node.presence);
  SystemContext* previous = world.enter_system(node.ctx);
  fn(world);
  world.exit_system(previous, true);
  world.apply_commands();
  world.set_access_target(outer);
  world.set_presence_target(outer_presence);
  world.set_access_recording(was_recording);
  return undeclared_report({&schedule});
}

}  // namespace eng
