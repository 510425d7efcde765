/*
 * Carries chat between the network inboxes and the ChatLine events. The inbox functions note each
 * accepted line in ChatEcho and raise it as a ChatLine; the outgoing functions look up each
 * ChatLine there by name and text, which tells a line from the network from one raised locally. A
 * match uses up one entry, so the same text arriving twice needs two. A line must therefore be
 * noted before the outgoing side reads it. Inbox messages other than chat are handled on the way.
 */
#include "game/netplay/chat.hpp"

#include <algorithm>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "engine/core/time.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "game/netplay/streaks.hpp"
#include "game/netplay/world_events.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

namespace {

void send_chat(eng::World& world, int target, const ChatLine& line) {
  msg::Chat c;
  c.sender = -1;
  c.name = mp::sanitize_player_name(line.name);
  // A team above 1 goes out as 2, which guest_world_inbox turns into 0.
  c.team = line.team <= 1 ? line.team : 2;
  c.text = line.text;
  c.team_only = line.team_only;
  online_send_lobby_message(world, target, mp::lobby::Game{encode_game_message(c)});
}

struct GuestPawn {
  std::int16_t player;
  std::optional<std::uint8_t> team;  // none in free-for-all
  std::string name;
};
std::vector<GuestPawn> guest_pawns(const eng::World& world) {
  const bool teams = combat::match_mode(world) != combat::kModeFreeForAll;
  std::vector<GuestPawn> out;
  for (auto [e, rp, pawn, id] : world.query<const RemotePlayer, const combat::Pawn, const NetIdentity>()) {
    // Stays empty in free-for-all; an empty optional is unequal to every team number, which is how
    // host_chat_relay holds back team-only lines there.
    std::optional<std::uint8_t> team;
    if (teams) team = static_cast<std::uint8_t>(pawn.team == match::Team::Axis ? 1 : 0);
    out.push_back({rp.id, team, id.name});
  }
  return out;
}

}  // namespace

void host_world_inbox(eng::World& world) {
  std::vector<InboxEntry> entries = world.resource_mut<HostInbox>().take();
  if (entries.empty()) return;
  const std::vector<GuestPawn> pawns = guest_pawns(world);
  const float now = engine_now(world);
  std::vector<ChatLine> raised;
  for (InboxEntry& e : entries) {
    // Guests send only call-ins, pings, streak choices, the laptop state and chat.
    if (e.message.index() < 9) {
      // Reached for the first nine alternatives of the message variant, so inserting or reordering
      // alternatives moves this boundary.
      eng::log::debug("netplay: ignoring a host's message from player {}", e.player);
      continue;
    }
    if (host_streak_request(world, e.player, e.message, now)) continue;
    if (auto* ping = std::get_if<msg::Ping>(&e.message)) {
      world.resource_mut<NetStats>().peer_ping[e.player] = ping->ms;
    } else if (auto* chat = std::get_if<msg::Chat>(&e.message)) {
      auto pawn = std::find_if(pawns.begin(), pawns.end(), [&](const GuestPawn& p) { return p.player == e.player; });
      if (pawn == pawns.end()) continue;
      // Name and text must equal those of the line raised below, since host_chat_relay finds the
      // sender by them.
      world.resource_mut<ChatEcho>().host.push_back({pawn->name, chat->text, e.player});
      raised.push_back({pawn->name, chat->text, pawn->team.value_or(0), chat->team_only, true});
    }
  }
  for (ChatLine& l : raised) world.send(std::move(l));
}

void host_chat_relay(eng::World& world) {
  std::vector<ChatLine> lines;
  for (const ChatLine& l : world.read<ChatLine>()) lines.push_back(l);
  if (lines.empty()) return;
  const std::vector<GuestPawn> pawns = guest_pawns(world);
  for (const ChatLine& l : lines) {
    auto& echo = world.resource_mut<ChatEcho>().host;
    auto it = std::find_if(echo.begin(), echo.end(),
                           [&](const ChatEcho::HostEntry& h) { return h.name == l.name && h.text == l.text; });
    // A line found in the echo goes to guests other than its sender: with guests 1, 2 and 3, a
    // public line of guest 2 reaches 1 and 3. The host's own team-only lines also use the loop
    // below, with nobody to skip.
    std::int16_t skip = -1;
    if (it != echo.end()) {
      skip = it->sender;
      echo.erase(it);
    } else if (!l.team_only) {
      send_chat(world, kEveryone, l);
      continue;
    }
    for (const GuestPawn& p : pawns) {
      if (p.player == skip) continue;
      // A team-only line reaches its team only: nobody in free-for-all.
      if (l.team_only && p.team != l.team) continue;
      send_chat(world, p.player, l);
    }
  }
}

void guest_world_inbox(eng::World& world) {
  // Taking the whole list leaves the resource empty, so no message is applied twice.
  std::vector<GameMessage> messages = std::exchange(world.resource_mut<GuestInbox>().messages, {});
  std::vector<ChatLine> raised;
  const float now = engine_now(world);
  for (GameMessage& m : messages) {
    auto* chat = std::get_if<msg::Chat>(&m);
    if (!chat) {
      guest_apply_world_event(world, m, now);
      continue;
    }
    world.resource_mut<ChatEcho>().guest.push_back({chat->name, chat->text});
    raised.push_back({chat->name, chat->text, static_cast<std::uint8_t>(chat->team <= 1 ? chat->team : 0),
                      chat->team_only, true});
  }
  for (ChatLine& l : raised) world.send(std::move(l));
}

void guest_chat_out(eng::World& world) {
  std::vector<ChatLine> lines;
  for (const ChatLine& l : world.read<ChatLine>()) lines.push_back(l);
  auto& echo = world.resource_mut<ChatEcho>().guest;
  std::vector<ChatLine> out;
  // Lines that came from the host are dropped here, or they would go back to it. The echo is
  // trimmed only after this matching, so 20 lines arriving together can all be matched before the
  // limit of 16 applies.
  for (const ChatLine& l : lines) {
    auto it = std::find_if(echo.begin(), echo.end(),
                           [&](const ChatEcho::GuestEntry& g) { return g.name == l.name && g.text == l.text; });
    if (it != echo.end()) {
      echo.erase(it);
      continue;
    }
    out.push_back(l);
  }
  while (echo.size() > kMaxGuestEcho) echo.pop_front();
  for (const ChatLine& l : out) send_chat(world, 0, l);
}

void bot_chat_to_guests(eng::World& world, std::span<const bots::chat::ChatMessage> lines) {
  const auto* online = world.try_resource<OnlineSession>();
  if (!online || !online->connected || match::is_guest(world)) return;
  // No ChatEcho entry is made, so host_chat_relay treats these as the host's own lines.
  for (const bots::chat::ChatMessage& m : lines) world.send(ChatLine{m.name, m.text, m.team, m.team_only, false});
}

void forward_bot_chat(eng::World& world) {
  std::vector<bots::chat::ChatMessage> lines;
  for (const bots::chat::ChatMessage& m : world.read<bots::chat::ChatMessage>()) lines.push_back(m);
  if (!lines.empty()) bot_chat_to_guests(world, lines);
}

}  // namespace netplay
