/*
 * Plays a fixed chat scenario as a state machine over one world-local counter, `step`. Values 0 to
 * 4 send the scripted lines as chat messages, 5 fills the chat input, 6 sends what the input
 * holds, 7 logs the panel, and 8 matches no branch, so the script is over. A pass takes at most
 * one step, and the counter only rises, so a late start delays steps but does not reorder them.
 * The plugin adds the system at build time, and only with its switch set.
 */
#include "game/harness/chat/chat_run.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/ui/node.hpp"
#include "game/bots/chat.hpp"
#include "game/netplay/chat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/order_set.hpp"

namespace harness::chat {

void chat_test_script(eng::World& world) {
  struct Step {
    std::string_view text;
    bool own_team, team_only, dead;
  };
  static constexpr Step kSteps[] = {{"gg ez", false, false, false},
                                    {"anyone got eyes on B?", true, true, false},
                                    {"nice shot", true, false, false},
                                    {"lag", false, false, true},
                                    {"pushing long", true, true, false}};
  std::uint32_t& step = world.local<std::uint32_t>();
  const auto me = ::ui::chat::local_sender(world);
  // Without a local sender there is no side to compare with, so the script waits here and `step`
  // stays as it is.
  if (!me) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (step < 5) {
    // Line n is due at 4.0 + 0.6 n seconds, so the five fall due at 4.0, 4.6, 5.2, 5.8 and 6.4 s.
    if (now < 4.0f + 0.6f * static_cast<float>(step)) return;
    // The step is spent before a speaker is sought: if no pawn is on the wanted side, the line is
    // dropped and not tried again.
    const Step& s = kSteps[step++];
    const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
    for (auto [e, pawn] : world.query<const combat::Pawn>()) {
      const auto team = static_cast<std::uint8_t>(pawn.team);
      // Passes pawns of the local side when `own_team` is set and of other sides when it is not;
      // the first one found speaks, because of the break below.
      if ((team == me->team) != s.own_team) continue;
      world.send(::ui::chat::ChatMessage{pawn.name, std::string(s.text), e, s.team_only, s.dead,
                             ffa ? ::ui::chat::kNoTeam : team});
      eng::log::info("chat test: {} says {}", pawn.name, s.text);
      break;
    }
    return;
  }
  if (step == 5 && now >= 8.0f) {
    auto& input = world.resource_mut<::ui::chat::ChatInput>();
    input.team = false;
    // Giving `text` a value is what step 6 takes as an open line; it stays in the input for about
    // a second before it is sent.
    input.text = "on my way";
    step = 6;
    return;
  }
  // The run test's own last steps: the open line is sent as Enter would, then the panel's rows are logged.
  if (step == 6 && now >= 9.0f) {
    auto& input = world.resource_mut<::ui::chat::ChatInput>();
    // The line may have been closed since step 5; then nothing is sent, but the script still moves
    // on to its log.
    if (input.text) {
      const std::string text(base::trim_unicode(*input.text));
      input.text.reset();
      ::ui::chat::send_line(world, *me, text, input.team);
      eng::log::info("chat test: sent {}", text);
    }
    step = 7;
    return;
  }
  if (step == 7 && now >= 9.5f) {
    std::vector<std::pair<::ui::chat::Row, std::string>> rows;
    for (auto [e, row, text] : world.query<const ::ui::chat::Row, const eng::Text>()) rows.push_back({row, text.text});
    // A panel row is made of several text nodes, and the query promises no useful order. Sorting
    // by index, then kind, puts (1,0), (0,1), (0,0) into (0,0), (0,1), (1,0), so that each row's
    // pieces join in kind order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return std::pair(a.first.index, a.first.kind) < std::pair(b.first.index, b.first.kind);
    });
    // Indexed directly by `Row::index`, so each index has to stay below `kPanelRows`.
    std::array<std::string, ::ui::chat::kPanelRows> shown;
    for (const auto& [row, text] : rows) {
      if (text.empty()) continue;
      if (!shown[row.index].empty()) shown[row.index] += ' ';
      shown[row.index] += text;
    }
    for (std::size_t i = 0; i < ::ui::chat::kPanelRows; ++i) eng::log::info("chat test: row {}: {}", i, shown[i]);
    step = 8;
  }
}

void ChatTestPlugin::build(eng::App& app) {
  // The script sends its lines through the chat's own input, whatever menu
  // is open: it leaves the spawn's class menu to the start.
  if (!base::env_present("TARNWICK_CHATTEST")) return;
  // Before the frame's lines are collected.
  app.add_systems(eng::Update, chat_test_script)
      .in_set(state::Step::Menus)
      .before(::ui::chat::ChatOrder::CollectChatLines)
      .run_if(eng::in_state(GameState::InGame))
      .writes<::ui::chat::ChatInput>()
      .writes<::ui::chat::ChatEchoes>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Text, eng::Time, ::ui::chat::Row>()
      .sends<::bots::chat::ChatMessage, ::netplay::ChatLine, ::ui::chat::ChatMessage>();
}

}  // namespace harness::chat
