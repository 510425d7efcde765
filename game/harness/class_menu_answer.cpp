/*
 * Deals with the spawn's class menu in one of two ways: by putting a reply into the menus' own
 * response queue, or by marking the app so that none opens. The reply can be tried every frame,
 * since nothing changes until all its conditions hold.
 */
#include "game/harness/class_menu_answer.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "game/combat/pawn.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/ui/hud/hint.hpp"
#include "game/ui/record_set.hpp"

namespace harness {

bool answer_class_menu(eng::World& world, std::string_view class_name) {
  std::optional<eng::Entity> me;
  std::size_t locals = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::With<combat::Pawn>{})) {
    me = e;
    ++locals;
  }
  // The count is tested first, so `me` is known to hold an entity when it is read.
  if (locals != 1 || !world.has<player::AwaitingClass>(*me)) return false;
  if (splitscreen::local_player_count(world) >= 2) return false;
  auto ui = ::ui::try_menu_records_mut(world);
  if (!ui) return false;
  const bool open = std::any_of(ui->core.open.begin(), ui->core.open.end(),
                                [](const ::ui::OpenMenu& m) { return m.name == ::ui::ingame::kClassMenu; });
  if (!open) return false;
  const std::pair<std::string, std::string> answer{std::string(::ui::ingame::kClassMenu),
                                                   std::string(class_name) + ",0"};
  // Repeated calls while the menu is open queue the same answer only once.
  if (std::find(ui->core.menu_responses.begin(), ui->core.menu_responses.end(), answer) ==
      ui->core.menu_responses.end())
    ui->core.menu_responses.push_back(answer);
  return true;
}

void skip_spawn_class_menu(eng::App& app) {
  app.insert_resource(::ui::ingame::SpawnClassMenuSkipped{});
  app.insert_resource(::ui::hud::hints::PhotographedRun{});
}

}  // namespace harness
