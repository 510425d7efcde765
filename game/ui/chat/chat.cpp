/*
 * Gathers chat lines from three message streams into one bounded log, edits the line being typed
 * and draws both as text nodes. A typed line leaves through send_line on all three streams, yet is
 * logged once: collect_chat_lines takes the direct ChatMessage, drops the bots' copy by matching
 * it against ChatEchoes, and skips the network copy because it is not marked remote. During a
 * match, collection, input and drawing run chained in that order. A line sent by the input step is
 * therefore collected on a later run, while the text being typed is drawn in the same one.
 */
#include "game/ui/chat/chat.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/input/key_code.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "game/bots/chat.hpp"
#include "game/bots/spectate.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/flycam/flycam.hpp"
#include "game/netplay/chat.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/process_wide.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/order_set.hpp"
#include "game/world/load_data.hpp"

namespace ui::chat {

namespace {

constexpr glm::vec4 kShadow{0, 0, 0, 0.75f};

// 0..255 sRGB to the engine's linear colour with an alpha.
glm::vec4 srgb(float r, float g, float b, float a = 1) {
  // Only the colour channels are scaled; alpha is passed on as given, so callers hand it over in
  // 0..1.
  return eng::srgb_to_linear(glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, a));
}

// Covers the C0 codes, DEL (127) and the C1 codes up to 159. Tab and newline count as control
// characters too, which keeps a chat line on one row.
bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

std::size_t char_count(std::string_view s) { return base::decode_utf8(s).size(); }

// Folds two cases into kNoTeam: no single local player, and a pawn whose team is neither 0 nor 1.
// Such a viewer is refused the team lines of both sides by chat_line_admitted.
std::uint8_t local_team(const eng::World& world) {
  const auto me = local_sender(world);
  return me && me->team <= 1 ? me->team : kNoTeam;
}

bool free_for_all(const eng::World& world) { return combat::match_mode(world) == combat::kModeFreeForAll; }

void set_text(eng::World& world, eng::Entity e, const std::string& text, const glm::vec4& colour) {
  // The text is inserted only when it is missing or differs, so a fading row changes its colour
  // from frame to frame without its text being replaced.
  if (const auto* t = world.get<eng::Text>(e); !t || t->text != text) world.insert(e, eng::Text{text});
  world.set_if_changed(e, eng::TextColor{colour});
}

void set_shown(eng::World& world, eng::Entity e, bool on) {
  world.set_if_changed(e, on ? eng::Visibility::Inherited : eng::Visibility::Hidden);
}

}  // namespace

// Counts the local pawns while remembering the last one seen. With two of them, as in split
// screen, it is unclear who is speaking, so the answer is none, just as with zero.
std::optional<LocalSender> local_sender(const eng::World& world) {
  std::optional<LocalSender> out;
  std::size_t n = 0;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
    ++n;
    out = LocalSender{e, pawn.name, static_cast<std::uint8_t>(pawn.team), world.has<movement::Dead>(e)};
  }
  if (n != 1) return std::nullopt;
  return out;
}

void send_line(eng::World& world, const LocalSender& me, std::string text, bool team_only) {
  // The echo must hold exactly the name and text sent on the bots' stream below, because
  // take_pending_echo compares both strings for equality.
  world.init_resource<ChatEchoes>().pending.emplace_back(me.name, text);
  world.send(bots::chat::ChatMessage{me.name, text, me.team, team_only});
  // The final false is the remote flag; collect_chat_lines skips such lines, so the outgoing copy
  // is not logged a second time.
  world.send(netplay::ChatLine{me.name, text, me.team, team_only, false});
  // Comes last because it moves the text the sends above still copy from. In free-for-all the
  // logged copy carries kNoTeam, which gives the name the neutral colour; the other two streams
  // get the pawn's own team.
  world.send(ChatMessage{me.name, std::move(text), me.pawn, team_only, me.dead, free_for_all(world) ? kNoTeam : me.team});
}

bool chat_line_open(const eng::World& world) {
  const auto* input = world.try_resource<ChatInput>();
  return input && input->text.has_value();
}


bool take_pending_echo(EchoList& list, std::string_view name, std::string_view text) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == name && p.second == text; });
  if (it == list.end()) return true;
  // One entry goes per call, so the same text sent twice absorbs two copies and a third is let
  // through as a real line.
  list.erase(it);
  return false;
}

bool chat_line_admitted(bool team_only, std::uint8_t team, std::uint8_t local) {
  // A team line without a side passes for everybody; only lines of side 0 or 1 are compared with
  // the viewer's side.
  if (!team_only || team == kNoTeam) return true;
  return local != kNoTeam && local == team;
}

void chat_log_push(ChatLog& log, ChatLine line) {
  log.lines.push_back(std::move(line));
  // With 51 lines the range from begin to end - 50 holds one element, the oldest.
  if (log.lines.size() > kLogLines)
    log.lines.erase(log.lines.begin(), log.lines.end() - static_cast<std::ptrdiff_t>(kLogLines));
}

// Walks from the newest line back, stops once six are taken, then reverses for display. The
// pointers lead into the log's vector, so they must be used before a line is pushed or the log is
// cleared.
std::vector<const ChatLine*> chat_visible_lines(const ChatLog& log, bool typing, float now) {
  std::vector<const ChatLine*> out;
  for (auto it = log.lines.rbegin(); it != log.lines.rend() && out.size() < kPanelRows; ++it)
    if (typing || now - it->time < 8.0f) out.push_back(&*it);
  std::reverse(out.begin(), out.end());
  return out;
}

float chat_line_alpha(float time, float now, bool typing) {
  if (typing) return 1;
  // Runs from 1 at an age of 6.5 s to 0 at 8 s. At 7 s it gives (0 - 7 + 8) / 1.5, about 0.67;
  // younger lines come out above 1 and are clamped.
  const float a = (time - now + 8) / 1.5f;
  // NaN is handled apart because std::clamp would hand it back unchanged.
  return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
}

std::string chat_tag(bool dead, bool team_only) {
  if (dead) return team_only ? "[DEAD] [TEAM]" : "[DEAD]";
  return team_only ? "[TEAM]" : "";
}

std::array<float, 3> chat_name_colour(std::uint8_t team, std::uint8_t local) {
  if (team == kNoTeam) return {242, 201, 76};
  // A viewer without a side matches neither team, so names from both sides fall through to the
  // opposing colour.
  if (local != kNoTeam && local == team) return {92, 184, 255};
  return {255, 90, 71};
}

std::string chat_input_row_text(bool team, std::string_view text) {
  return std::string(team ? "[TEAM]" : "[ALL]") + "  " + std::string(text) + "_";
}

// The limit counts decoded characters, not bytes, so a multi-byte character is never cut in half.
// Control characters are skipped before the count: with a limit of 2, "a", tab, "bc" gives "ab".
// Invalid bytes are replaced first, so the decoder sees well-formed text.
std::string chat_clean(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t n = 0;
  for (char32_t c : base::decode_utf8(base::utf8_lossy(text))) {
    if (is_control(c)) continue;
    if (n == max_chars) break;
    base::append_utf8(out, c);
    ++n;
  }
  return out;
}

ChatEnd chat_edit(std::string& text, std::span<const ChatKey> keys) {
  // Overwritten by each Enter or Escape, and the loop does not stop there: text that follows an
  // Enter in the same batch is still appended.
  ChatEnd end = ChatEnd::None;
  for (const ChatKey& k : keys) {
    switch (k.kind) {
      case ChatKey::Kind::Backspace: {
        // Decoding the whole line lets one full character be removed; dropping a single byte could
        // leave broken UTF-8. On an empty line nothing happens.
        std::u32string cps = base::decode_utf8(text);
        if (!cps.empty()) {
          cps.pop_back();
          text = base::encode_utf8(cps);
        }
        break;
      }
      case ChatKey::Kind::Enter: end = ChatEnd::Send; break;
      case ChatKey::Kind::Escape: end = ChatEnd::Drop; break;
      case ChatKey::Kind::Text: {
        // Counted anew for each text event, since a Backspace earlier in the batch may have made
        // room.
        std::size_t n = char_count(text);
        for (char32_t c : base::decode_utf8(base::utf8_lossy(k.text))) {
          if (is_control(c) || n >= kMaxChars) continue;
          base::append_utf8(text, c);
          ++n;
        }
        break;
      }
    }
  }
  return end;
}

// Starts a match with an empty log and no open line. The echoes are cleared as well, because a
// leftover entry would swallow a later line on the bots' stream with the same name and text.
void chat_reset(eng::World& world) {
  world.resource_mut<ChatLog>().lines.clear();
  world.resource_mut<ChatInput>().text.reset();
  world.init_resource<ChatEchoes>().pending.clear();
}

// Builds the fixed set of nodes once per match: a column of six rows with three text spans each,
// then the input row. Lines do not spawn nodes of their own; chat_lines_update finds the spans by
// their Row marker and rewrites them.
void spawn_chat_panel(eng::World& world) {
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.left = eng::Val::px(16);
  root.top = eng::Val::percent(42);
  root.width = eng::Val::px(560);
  root.flex_direction = eng::FlexDirection::Column;
  root.row_gap = eng::Val::px(2);
  const eng::Entity r =
      world.spawn(std::move(root), ChatRoot{}, eng::Name{"chat panel"}, eng::DespawnOnExit{GameState::InGame});
  // The extra arguments are the marker components (Row or InputText) by which the update finds the
  // span again.
  const auto span = [&](eng::Entity parent, float size, glm::vec4 colour, auto... extra) {
    return world.spawn(eng::Node{}, eng::Text{}, eng::TextFont{{}, size}, eng::TextColor{colour},
                       eng::TextLayout{eng::text::TextAlign::Left, false}, eng::TextShadow{{4, 4}, kShadow},
                       eng::ChildOf{parent}, extra...);
  };
  for (std::uint64_t i = 0; i < kPanelRows; ++i) {
    eng::Node row;
    row.flex_direction = eng::FlexDirection::Row;
    row.column_gap = eng::Val::px(6);
    const eng::Entity re = world.spawn(std::move(row), eng::ChildOf{r});
    span(re, 15, srgb(169, 170, 159), Row{i, 0});
    span(re, 16, srgb(236, 234, 226), Row{i, 1});
    span(re, 16, srgb(236, 234, 226), Row{i, 2});
  }
  eng::Node input;
  input.margin.top = eng::Val::px(6);
  input.padding = eng::UiRect::px(10, 10, 5, 5);
  input.border = eng::UiRect::px(3, 0, 0, 0);
  // Starts hidden and is shown by chat_lines_update while a line is open.
  const eng::Entity ie = world.spawn(std::move(input), InputRow{}, eng::BackgroundColor{srgb(11, 14, 15, 0.8f)},
                                     eng::BorderColor{srgb(115, 217, 89)}, eng::Visibility::Hidden, eng::ChildOf{r});
  span(ie, 16, srgb(236, 234, 226), InputText{});
}

// Puts the direct lines first, then the bots' stream, then the network, so one run logs them in
// that order and with the same time stamp.
void collect_chat_lines(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool ffa = free_for_all(world);
  const std::uint8_t local = local_team(world);
  std::vector<ChatMessage> incoming;
  for (const ChatMessage& m : world.read<ChatMessage>()) incoming.push_back(m);
  std::vector<ChatMessage> shared;
  EchoList& pending = world.init_resource<ChatEchoes>().pending;
  for (const bots::chat::ChatMessage& m : world.read<bots::chat::ChatMessage>()) {
    // A match means this is the local player's own line, which is already in the list by way of
    // ChatMessage.
    if (!take_pending_echo(pending, m.name, m.text)) continue;
    // This stream's lines get a null sender and dead set to false, so they show no [DEAD] tag. In
    // free-for-all the side is replaced by kNoTeam.
    shared.push_back({m.name, m.text, eng::Entity::null(), m.team_only, false, ffa ? kNoTeam : m.team});
  }
  // Lines from other players over the network: outside input, cleaned before they are kept.
  for (const netplay::ChatLine& l : world.read<netplay::ChatLine>()) {
    if (!l.remote) continue;
    // A team number from the network above 1 is turned into kNoTeam, so that later steps see only
    // 0, 1 or 2.
    shared.push_back({chat_clean(l.name, kMaxNameChars), chat_clean(l.text, kMaxChars), eng::Entity::null(),
                      l.team_only, false, ffa || l.team > 1 ? kNoTeam : l.team});
  }
  incoming.insert(incoming.end(), std::make_move_iterator(shared.begin()), std::make_move_iterator(shared.end()));
  auto& log = world.resource_mut<ChatLog>();
  for (ChatMessage& m : incoming) {
    if (!chat_line_admitted(m.team_only, m.team, local)) continue;
    chat_log_push(log, ChatLine{std::move(m), now});
  }
}

void chat_input(eng::World& world) {
  auto& input = world.resource_mut<ChatInput>();
  // Both streams are read before the early returns, so that events from frames without an open
  // line are used up, including the T or Y that opens it.
  const auto keys_read = world.read<eng::KeyboardInput>();
  const auto text_read = world.read<eng::TextInput>();
  if (!input.text) {
    // Whatever was typed before the line opens is not part of it.
    if (const auto* menus = world.try_resource<MenuCore>(); menus && !menus->open.empty()) return;
    // These checks guard only the opening; a line that is already open is not closed by them.
    if (campaign::campaign_active(world) || flycam::flycam_flying(world)) return;
    const auto* kb = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
    if (!kb) return;
    const bool t = kb->just_pressed(eng::KeyCode::KeyT), y = kb->just_pressed(eng::KeyCode::KeyY);
    if (!t && !y) return;
    // Free-for-all has no sides, so Y opens a line to everybody there. If T and Y go down in the
    // same frame, Y decides.
    input.team = y && !free_for_all(world);
    input.text = std::string();
    return;
  }
  // Typed text first, then the editing keys in the order they came.
  std::vector<ChatKey> keys;
  // Text goes first so that letters arriving in the same frame as Enter are part of the line. A
  // Backspace of that frame thus acts after them.
  for (const eng::TextInput& t : text_read) keys.push_back({ChatKey::Kind::Text, t.text});
  for (const eng::KeyboardInput& k : keys_read) {
    if (k.state != eng::ButtonState::Pressed) continue;
    if (k.key == eng::KeyCode::Backspace) keys.push_back({ChatKey::Kind::Backspace, {}});
    else if (k.key == eng::KeyCode::Enter || k.key == eng::KeyCode::NumpadEnter) keys.push_back({ChatKey::Kind::Enter, {}});
    else if (k.key == eng::KeyCode::Escape) keys.push_back({ChatKey::Kind::Escape, {}});
  }
  const ChatEnd end = chat_edit(*input.text, keys);
  if (end == ChatEnd::None) return;
  // Copied before the reset below, which destroys the typed string.
  const std::string text(base::trim_unicode(*input.text));
  const bool team_only = input.team;
  input.text.reset();
  // A line of blanks is trimmed to nothing and only closes the input.
  if (end == ChatEnd::Drop || text.empty()) return;
  // Without exactly one local player the line has no sender and is dropped, though the input has
  // closed.
  if (const auto me = local_sender(world)) send_line(world, *me, text, team_only);
}

void chat_lines_update(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const ChatInput& input = world.resource<ChatInput>();
  const bool typing = input.text.has_value();
  const std::uint8_t local = local_team(world);
  // The scoreboard covers the middle of the screen, the rows' place, and an
  // open menu (a player's pause or class menu) covers the match: while one
  // is up the lines wait under it (they come back when it goes, or when the
  // player starts typing), as the HUD does.
  const auto* figures = world.try_resource<MatchFigures>();
  const bool covered = figures && (figures->scoreboard || figures->menu_open) && !typing;
  const auto visible =
      covered ? std::vector<const ChatLine*>{} : chat_visible_lines(world.resource<ChatLog>(), typing, now);
  const std::size_t n = visible.size();
  struct Span {
    eng::Entity e;
    Row row;
  };
  std::vector<Span> spans;
  // The spans are gathered first because the loop below inserts components, which should not
  // happen inside a running query.
  for (auto [e, row] : world.query<const Row>()) spans.push_back({e, row});
  for (const Span& s : spans) {
    // Lines sit at the bottom of the panel. With two visible, rows 0 to 3 are emptied, row 4 shows
    // visible[0] and row 5 visible[1]. The subtraction cannot wrap, as chat_visible_lines returns
    // at most kPanelRows.
    if (s.row.index < kPanelRows - n) {
      if (const auto* t = world.get<eng::Text>(s.e); t && !t->text.empty()) world.insert(s.e, eng::Text{});
      continue;
    }
    const ChatLine& line = *visible[s.row.index - (kPanelRows - n)];
    const float alpha = chat_line_alpha(line.time, now, typing);
    const ChatMessage& m = line.message;
    if (s.row.kind == 0) {
      set_text(world, s.e, chat_tag(m.dead, m.team_only), srgb(169, 170, 159, alpha));
    } else if (s.row.kind == 1) {
      const auto c = chat_name_colour(m.team, local);
      set_text(world, s.e, m.name + ":", srgb(c[0], c[1], c[2], alpha));
    } else {
      set_text(world, s.e, m.text, srgb(236, 234, 226, alpha));
    }
  }
  std::vector<eng::Entity> rows, texts;
  for (auto [e] : world.query<>(eng::With<InputRow>{})) rows.push_back(e);
  for (auto [e] : world.query<>(eng::With<InputText>{})) texts.push_back(e);
  // Only the row's visibility changes when typing ends; its old text stays hidden until the next
  // line opens and overwrites it.
  for (eng::Entity e : rows) set_shown(world, e, typing);
  if (typing)
    for (eng::Entity e : texts) set_text(world, e, chat_input_row_text(input.team, *input.text), srgb(236, 234, 226));
}

// Clears the key and mouse button states while a line is open, so that typed letters do not act as
// game keys. Typing goes on because chat_input edits from the KeyboardInput and TextInput
// messages, which are left alone here.
void chat_swallow_input(eng::World& world) {
  if (auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>()) keys->reset_all();
  if (auto* buttons = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) buttons->reset_all();
}

void ui_chat_register(eng::App& app) {
  app.add_message<ChatMessage>();
  app.add_message<bots::chat::ChatMessage>();
  app.add_message<netplay::ChatLine>();
  app.add_message<eng::KeyboardInput>();
  app.add_message<eng::TextInput>();
  app.init_resource<ChatLog>();
  app.init_resource<ChatInput>();
  app.init_resource<ChatEchoes>();
  // Comes before the panel is spawned, so a new match's panel starts from an empty log.
  app.add_systems(eng::OnEnter(GameState::InGame), chat_reset)
      .writes<ChatInput>()
      .writes<ChatEchoes>()
      .writes<ui::chat::ChatLog>();
  // The panel is spawned first of the match's nodes: before the
  // spectator's overlay and the match's content and entities, as it was.
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_chat_panel)
      .after(chat_reset)
      .before(bots::spectate::SpectateSet::Overlay)
      .before(MatchStartSet::Content)
      .writes<eng::Text, eng::TextColor, eng::Visibility>()
          .inserts<eng::BackgroundColor, eng::BorderColor, eng::ChildOf, eng::Children, eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::InheritedVisibility, eng::Name, eng::Node, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::Transform, eng::UiTransform, eng::ZIndex, ui::chat::ChatRoot, ui::chat::InputRow, ui::chat::InputText, ui::chat::Row>();
  // Must run after the input update, which would otherwise fill the button states again, and in
  // PreUpdate, so that they are cleared before the systems of Update look at them.
  app.add_systems(eng::PreUpdate, chat_swallow_input)
      .in_set(state::Step::Menus)
      .after(eng::InputSystems::Update)
      .run_if(chat_line_open)
      .reads<ChatInput>()
      .writes<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>>()
      .in_set(ui::chat::ChatOrder::ChatSwallowInput);
  // The panel shows the frame's match figures.
  app.add_systems(eng::Update, {collect_chat_lines, chat_input, chat_lines_update})
      .in_set(state::Step::Menus)
      .in_set(::ui::MenuSet::Pages)
      .chain()
      .after(::ui::match_menu_settings)
      .run_if(eng::in_state(GameState::InGame))
      .reads<flycam::Flycam>()
      .reads<world::CampaignLevelRunning>()
      .writes<ChatInput>()
      .reads<ChatEchoes>()
      .writes<ChatEchoes>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::ButtonInput<eng::KeyCode>, eng::State<state::GameState>, eng::Text, eng::Time,
             ui::MatchFigures, ui::MenuCore, ui::chat::Row>()
      .writes<ui::chat::ChatLog>()
      .writes<eng::Text, eng::TextColor, eng::Visibility>()
      .reads<eng::Messages<bots::chat::ChatMessage>, eng::Messages<eng::KeyboardInput>, eng::Messages<eng::TextInput>,
             eng::Messages<netplay::ChatLine>, eng::Messages<ui::chat::ChatMessage>>()
      .in_set(chat_lines_update, ui::chat::ChatOrder::ChatLinesUpdate)
      .in_set(collect_chat_lines, ui::chat::ChatOrder::CollectChatLines)
      // A chat line that came in shows a frame later.
      .reads_previous<::eng::Messages<::netplay::ChatLine>, ::eng::Messages<::bots::chat::ChatMessage>>();
}

}  // namespace ui::chat
