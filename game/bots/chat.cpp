/*
 * Makes bots talk in the text chat, from deciding that something is worth saying to keeping a log
 * of what was said. bot_chatter turns kills, a lopsided score and the end of a match into
 * requests, and chat_queue_line builds each one from a template and stores it in Chatter with a
 * due time. On later frames chat_send takes out the due lines, drops those that break the pacing
 * rules, sends the rest as messages and may queue a reply, which takes the same path.
 * chat_log_record then copies the messages into ChatLog. Chatter is shared by the first two
 * systems and replaced on entering a game, so its limits and repeats count from there.
 */
#include "game/bots/chat.hpp"
#include "game/bots/switches.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/hash.hpp"
#include "base/text_replace.hpp"
#include "base/utf8.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/bots.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/class_issue.hpp"
#include "game/bots/order_set.hpp"
#include "game/bots/rng.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/dev/dev.hpp"
#include "game/match/records/match_state.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace bots::chat {

namespace {

using V = std::vector<std::string_view>;
// The lists must stand in the order of the ChatCategory enumerators, because chat_templates uses
// the enum value as the index. The views point at string literals, so they stay valid for the
// whole program.
const std::array<V, 10>& lists() {
  static const std::array<V, 10> l = {
      V{"ez", "sit down {v}", "{v} ur so bad", "nice try {v}", "too easy", "{v} you actually need to delete the game",
        "{v} stop running at me", "thanks for the free kill", "{v} uninstall", "bye {v}", "that was free",
        "{v} what was that", "get good {v}", "{v} is my favourite target", "{v} keeps feeding",
        "who taught u to play {v}", "{v} try again", "too slow {v}", "{v} pls", "night night {v}", "{v} u ok",
        "outplayed", "{v} really ran straight at me", "{v} nice aim bro", "free", "{v} u want my settings",
        "{v} stick to campaign"},
      V{"lag", "wtf", "how", "how did that hit", "nice camping {k}", "{k} sitting in that corner all game", "bruh",
        "lucky", "this hitreg tho", "i shot first", "unreal", "ok {k}", "omg", "how am i dead", "{k} is so lucky",
        "cmon", "every time", "that was not a hit", "i was behind the wall", "my bullets r fake", "nice {w} {k}",
        "{k} with the {w} again", "sure", "this game man", "i hit him like 5 times", "really", "{k} camper", "great"},
      V{"{k} again??", "ok {k} chill", "{k} stop", "{k} is everywhere", "{k} again", "{k} relax man", "not {k} again",
        "{k} pls leave me alone", "{k} has a thing for me", "who is {k}", "ok {k} i see u", "{k} every single time",
        "{k} u got no life", "{k} following me around"},
      V{"spawns", "spawn killed again", "these spawns are trash", "cant even spawn", "nice spawns {map}", "spawn trap",
        "i just spawned", "{k} spawn camping", "spawned right in front of him", "this spawn system",
        "0 seconds alive", "great spawn", "{map} spawns never change"},
      V{"{n} kills", "{n} streak", "cant stop me", "on fire", "{n} and counting", "who wants some", "{n} no deaths",
        "someone stop me", "{n} lets go", "this is too easy", "{n} already", "cmon i need more", "keep coming"},
      V{"lucky", "knife lol", "nice knife {k}", "what was that shot", "lucky shot {k}", "{k} u hacking?",
        "across the map??", "no way", "ok that was clean", "that was luck", "{k} nice shot tbh", "from there??"},
      V{"this team", "anyone gonna help", "we are getting destroyed", "wake up team", "where is everyone",
        "can someone play the objective", "this is rough", "they got all the good players", "we need a rematch",
        "can we switch teams", "team where r u"},
      V{"gg", "gg ez", "ggs", "gg wp", "too easy", "gg all", "gg guys", "ggwp", "gg nice", "gg next", "easy gg"},
      V{"gg", "gg i guess", "this team man", "gg lag", "ggs", "rematch", "gg", "gg wp", "gg close", "next one",
        "gg tho"},
      V{"cry", "ok", "cope", "{k} relax", "keep crying", "mad?", "who asked", "{k} its a game", "nah ur just bad",
        "skill issue", "sure buddy", "keep talking", "and?", "{k} chill", "lol ok", "u done?", "imagine", "ok and",
        "say that again", "ratio", "u good {k}"},
  };
  return l;
}

// Fillers carry their own trailing blank and the word endings a leading one, so chat_queue_line
// can join them to a line without adding any.
constexpr std::array<std::string_view, 6> kFillers = {"lol ", "bruh ", "man ", "yo ", "omg ", "bro "};
constexpr std::array<std::string_view, 11> kEndings = {" lol", " lmao", " xd",    " haha", " smh", "!!",
                                                       "??",   " :)",   " lmfao", " tbh",  " fr"};
// Order matters here: chat_queue_line stretches just the first entry it finds. "ur so bad" becomes
// "ur sooo bad", and "bad" is left alone.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kStretches = {
    {{"so ", "sooo "}, {"bad", "baaad"}, {"ez", "ezzz"}, {"no way", "no wayyy"}, {"lol", "lool"}, {"gg", "ggg"}}};

// The list must not be empty, since size() - 1 would wrap around.
template <class List>
std::size_t pick(const List& list, BotRng& rng) {
  // Scales a draw to an index: with 27 entries a draw of 0.5 gives 13.5, cut to 13. The clamp
  // below keeps the index inside the list should the product reach size().
  const auto i = static_cast<std::size_t>(rng.unit() * static_cast<float>(list.size()));
  return std::min(i, list.size() - 1);
}

// Looks at the first opening and the first closing mark only, and changes nothing unless both
// exist in that order. "[TAG]Rook" becomes "Rook", while "Ace[x" stays as it is.
void remove_first_pair(std::string& s, char open, char close) {
  const std::size_t a = s.find(open), b = s.find(close);
  if (a != std::string::npos && b != std::string::npos && a < b) s.erase(a, b - a + 1);
}

std::string trimmed(std::string_view s) { return std::string(base::trim_unicode(s)); }

// Byte offsets of the characters of a UTF-8 text.
std::vector<std::size_t> char_starts(const std::string& s) {
  std::vector<std::size_t> out;
  // UTF-8 continuation bytes have the top bits 10, so every other byte starts a character. Working
  // from these offsets keeps typing_error from cutting a multi-byte character in half.
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  return out;
}

// Makes one slip at one character: swaps it with the next, leaves it out or types it twice. For
// "great" at index 1 the results are "gerat", "geat" and "grreat".
void typing_error(std::string& line, BotRng& rng) {
  const std::vector<std::size_t> starts = char_starts(line);
  const std::size_t c = starts.size();
  if (c < 3) return;
  // Picks an index from 1 to c - 2, so the slip never starts at the first or the last character
  // and i + 1 always exists for the swap. With five characters the draw gives 0 to 2, hence index
  // 1 to 3. Fewer than three characters leave no such index, which is why short lines return
  // above.
  const std::size_t i = 1 + std::min<std::size_t>(static_cast<std::size_t>(rng.unit() * static_cast<float>(c - 2)), c - 3);
  auto char_at = [&](std::size_t k) {
    const std::size_t end = k + 1 < c ? starts[k + 1] : line.size();
    return line.substr(starts[k], end - starts[k]);
  };
  const int kind = std::min(static_cast<int>(rng.unit() * 3.0f), 2);
  // Copied before the edits below, because char_at reads from the line that they change.
  const std::string here = char_at(i);
  if (kind == 0) {
    const std::string next = char_at(i + 1);
    line.replace(starts[i], here.size() + next.size(), next + here);
  } else if (kind == 1) {
    line.erase(starts[i], here.size());
  } else {
    line.insert(starts[i], here);
  }
}

}  // namespace

Chatter chatter_default() { return Chatter{}; }

// The category is not range checked, so it must be one of the enumerators.
const std::vector<std::string_view>& chat_templates(ChatCategory category) {
  return lists()[static_cast<std::size_t>(category)];
}

// Strips a clan tag in brackets or braces and whatever stands before the first bar, then by chance
// trailing digits and underscores and the capitals. "[TAG]Sniper_42" can come out as "Sniper_42",
// "sniper_42", "Sniper" or "sniper".
std::string chat_casual_name(std::string_view name, BotRng& rng) {
  std::string s(name);
  remove_first_pair(s, '[', ']');
  remove_first_pair(s, '{', '}');
  if (const std::size_t bar = s.find('|'); bar != std::string::npos) s = s.substr(bar + 1);
  s = trimmed(s);
  if (rng.unit() < 0.4f)
    while (!s.empty() && ((s.back() >= '0' && s.back() <= '9') || s.back() == '_')) s.pop_back();
  if (rng.unit() < 0.7f) s = base::utf8_lower(s);
  // Names such as "[TAG]" or "1234" can be stripped to nothing; the full name is used then, so
  // that a template never gets a blank in place of a name that exists.
  if (s.empty()) return std::string(name);
  return s;
}

void chat_queue_line(Chatter& chatter, float now, eng::Entity speaker, std::optional<eng::Entity> target,
                     ChatCategory category, const ChatFill& fill, BotRng& rng) {
  // A bot has at most one line waiting. A second request is dropped, not stored, so the earlier
  // one wins whatever its category.
  for (const PendingLine& p : chatter.queue)
    if (p.speaker == speaker) return;
  const auto& templates = chat_templates(category);
  // Each attempt draws the names, template and decorations afresh. When 25 attempts give only
  // empty or already used lines, the request ends without queueing anything and the caller is not
  // told.
  for (int attempt = 0; attempt < 25; ++attempt) {
    const std::string killer = chat_casual_name(fill.killer, rng);
    const std::string victim = chat_casual_name(fill.victim, rng);
    std::string weapon = fill.weapon;
    for (char& ch : weapon)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    std::string line(templates[pick(templates, rng)]);
    base::replace_all(line, "{k}", killer);
    base::replace_all(line, "{v}", victim);
    base::replace_all(line, "{w}", weapon);
    base::replace_all(line, "{map}", fill.map);
    base::replace_all(line, "{n}", std::to_string(fill.n));
    if (rng.unit() < 0.25f) line = std::string(kFillers[pick(kFillers, rng)]) + line;
    if (rng.unit() < 0.4f) line += kEndings[pick(kEndings, rng)];
    // Runs after the filler and ending are added and before the stretching, whose search words are
    // all lower case and would miss "So " or "GG".
    if (rng.unit() < 0.85f) line = base::utf8_lower(line);
    if (rng.unit() < 0.15f)
      for (const auto& [word, stretched] : kStretches)
        if (const std::size_t at = line.find(word); at != std::string::npos) {
          line.replace(at, word.size(), stretched);
          break;
        }
    if (rng.unit() < 0.08f && line.size() > 4) typing_error(line, rng);
    // A typing slip can leave a blank at either end of the line. Trimming before the lookup keeps
    // two lines that differ only in such blanks from counting as different.
    line = trimmed(line);
    if (line.empty() || chatter.used_lines.contains(line)) continue;
    // Recorded when queued, not when sent, so a line that chat_send later drops is still used up
    // for the match. The set takes its copy here because the text is moved into the queue below.
    chatter.used_lines.insert(line);
    const float a = rng.unit(), b = rng.unit();
    // A reaction time of 1 to 3.5 s plus 0.03 to 0.08 s of typing per byte. A line of 20 bytes
    // with both draws at 0.5 is due after 2.25 + 1.1 = 3.35 s.
    const float due = now + (1.0f + 2.5f * a) + static_cast<float>(line.size()) * (0.03f + 0.05f * b);
    chatter.queue.push_back({std::move(line), speaker, target, due, category});
    return;
  }
}

float chattiness(const std::string* source, std::uint32_t deaths) {
  if (!source) return 0.0f;
  float base = 0.25f;
  if (!source->empty()) {
    // The hash makes the same source equally talkative in every match. Of the 100 remainders 50
    // give silence, 30 give 0.25, 15 give 0.55 and 5 give 0.9; an empty source keeps 0.25.
    const std::uint32_t h = base::fnv1a32(*source) % 100u;
    base = h < 50 ? 0.0f : h < 80 ? 0.25f : h < 95 ? 0.55f : 0.9f;
  }
  // Repeated deaths loosen the tongue: 2, 3 and 4 or more in a row multiply by 1.4, 1.8 and 2.2,
  // so 0.25 rises to 0.35, 0.45 and 0.55. A base of 0 stays 0, and 0.9 times 1.4 is capped at 1.
  if (deaths >= 2) base *= 1.0f + 0.4f * static_cast<float>(std::min<std::uint32_t>(deaths - 1, 3));
  return std::min(base, 1.0f);
}

namespace {
// The result is a view into the caller's text, so it must be copied before that text goes away, as
// both callers do.
std::string_view without_mp(std::string_view key) {
  while (key.starts_with("mp_")) key.remove_prefix(3);
  return key;
}
}  // namespace

std::string chat_map_text(std::string_view key) {
  if (key.empty()) return "this map";
  std::string s(without_mp(key));
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

std::string map_display_name(std::string_view key) {
  for (const dev::MapEntry& m : dev::multiplayer_maps())
    if (m.key == key) return m.title;
  return std::string(without_mp(key));
}

void chat_refill(Chatter& c, float now) {
  // Three tokens a minute, so 20 s earn one, with at most three saved up. Should the clock go
  // back, the inner max adds nothing instead of taking tokens away, and the next refill counts
  // from the earlier time.
  c.tokens = std::min(3.0f, c.tokens + std::max(now - c.last_refill, 0.0f) * 3.0f / 60.0f);
  c.last_refill = now;
}

// ---- systems -------------------------------------------------------------------

namespace {

// A copy of what the chat needs to know about one pawn, taken anew in each run of bot_chatter and
// chat_send.
struct PawnInfo {
  eng::Entity e;
  std::string name;
  std::uint32_t id = 0;
  std::uint8_t team = 0;
  glm::vec3 position{0.0f};
  bool bot = false;
  // Streak calls and taunts need a persona; a bot without one can still say a farewell.
  bool persona = false;
  // The chattiness from 0 to 1, which the callers scale into the chance of a line. It stays 0 for
  // pawns that are not bots.
  float chat = 0.0f;
  std::uint32_t kill_streak = 0;
};

std::vector<PawnInfo> pawns_of(eng::World& world) {
  std::vector<PawnInfo> out;
  // Bot is queried as a pointer and so is optional: pawns without one are listed too, since they
  // can be killers, victims or targets of a line.
  for (auto [e, pawn, tf, bot] : world.query<combat::Pawn, eng::Transform, const Bot*>()) {
    PawnInfo p{e, pawn.name, pawn.id, static_cast<std::uint8_t>(pawn.team), tf.translation};
    if (bot) {
      p.bot = true;
      p.persona = bot->persona.has_value();
      p.chat = chattiness(bot->persona ? &bot->persona->name : nullptr, bot->deaths_in_a_row);
      p.kill_streak = bot->kill_streak;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The pointer leads into the given vector and holds only while that is unchanged. Null means that
// the entity has no pawn in this snapshot, for example because it is gone since the kill or since
// its line was queued.
const PawnInfo* find(const std::vector<PawnInfo>& pawns, eng::Entity e) {
  for (const PawnInfo& p : pawns)
    if (p.e == e) return &p;
  return nullptr;
}

// In free for all the team says nothing about sides, so any two different ids are enemies.
bool enemies(const PawnInfo& a, const PawnInfo& b, bool ffa) { return ffa ? a.id != b.id : a.team != b.team; }

// Without the app's switch (a world built by hand) the bots chat.
bool chat_switched_on(const eng::World& world) {
  const auto* sw = world.try_resource<ChatSwitch>();
  return !sw || sw->on;
}

}  // namespace

void bot_chatter(eng::World& world) {
  const auto kills = world.read<combat::Killed>();
  if (!chat_switched_on(world)) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::vector<PawnInfo> pawns = pawns_of(world);
  Chatter& chat = world.resource_mut<Chatter>();
  BotRng& rng = bot_rng(world);
  // Spawns are inferred from movement: a pawn seen for the first time, or 7.62 units or more from
  // its last position, gets a new spawn time. Smaller steps update only the position, so that
  // ordinary running never adds up to a jump. This must precede the kill loop, which reads the
  // times.
  for (const PawnInfo& p : pawns) {
    auto it = chat.spawns.find(p.e);
    if (it != chat.spawns.end() && glm::length(p.position - it->second.second) < 7.62f) it->second.second = p.position;
    else chat.spawns[p.e] = {now, p.position};
  }
  const std::string map = chat_map_text(state::current_map_name());
  const auto* match = world.try_resource<match::MatchState>();
  const bool ffa = match && match->mode == match::kFreeForAll;

  for (const combat::Killed& k : kills) {
    // Deaths without an attacker and self-inflicted ones bring no chat; kills between teammates,
    // or with a pawn no longer present, are skipped below.
    if (!k.attacker || *k.attacker == k.victim) continue;
    const PawnInfo* killer = find(pawns, *k.attacker);
    const PawnInfo* victim = find(pawns, k.victim);
    if (!killer || !victim || !enemies(*killer, *victim, ffa)) continue;
    // Counted before it is tested, so c is 2 at the second kill of this victim by this killer. The
    // count goes up for every enemy kill, whether or not a bot is involved.
    const std::uint32_t c = ++chat.kill_counts[{victim->e, killer->e}];
    const auto spawn = chat.spawns.find(victim->e);
    const bool spawn_kill = spawn != chat.spawns.end() && now - spawn->second.first < 3.0f;
    std::string weapon_lower = k.weapon;
    for (char& ch : weapon_lower)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // A head hit from beyond 45.72 units or any weapon with "knife" in its name. The lower-case
    // copy serves this search only; the fill below keeps the weapon as given.
    const bool remarkable = (k.location == combat::HitLocation::Head &&
                             glm::length(killer->position - victim->position) > 45.72f) ||
                            weapon_lower.find("knife") != std::string::npos;
    const ChatFill fill{killer->name, victim->name, k.weapon, map, 0};
    if (victim->bot) {
      ChatCategory cat;
      float f;
      // The first match wins: a kill within 3 s of spawning, then a repeated killer in 70 % of
      // cases, then the kind of the kill.
      if (spawn_kill) {
        cat = ChatCategory::SpawnKilled;
        f = 0.75f;
      } else if (c >= 2 && rng.unit() < 0.7f) {
        cat = ChatCategory::Nemesis;
        f = 0.75f;
      } else {
        cat = remarkable ? ChatCategory::Remarkable : ChatCategory::Complaint;
        f = remarkable ? 0.75f : 0.4f;
      }
      // The factor scales the bot's own chattiness: at 0.25 a plain complaint has a chance of 0.25
      // * 0.4 = 0.1, a spawn kill 0.1875.
      if (rng.unit() < victim->chat * f) chat_queue_line(chat, now, victim->e, killer->e, cat, fill, rng);
    }
    if (killer->bot) {
      const std::uint32_t s = killer->kill_streak;
      // The contains test keeps operator[] from adding a zero entry for each killer.
      const std::uint32_t announced = chat.announced_streaks.contains(killer->e) ? chat.announced_streaks[killer->e] : 0;
      bool said = false;
      // Streaks are called at multiples of five above the last one announced for this bot: after
      // 5, the next can be 10.
      if (s >= 5 && s % 5 == 0 && announced < s) {
        if (rng.unit() < killer->chat * 0.6f && killer->persona) {
          chat.announced_streaks[killer->e] = s;
          ChatFill streak = fill;
          streak.n = s;
          chat_queue_line(chat, now, killer->e, std::nullopt, ChatCategory::Streak, streak, rng);
          said = true;
        }
      }
      // No taunt on top of a streak call: the streak line would already occupy the bot's single
      // place in the queue.
      if (!said && rng.unit() < killer->chat * 0.3f && killer->persona)
        chat_queue_line(chat, now, killer->e, victim->e, ChatCategory::Taunt, fill, rng);
    }
  }

  if (!match) return;
  const ChatFill empty{"", "", "", map, 0};
  // The scores are subtracted larger minus smaller because the result is unsigned; 3 - 18 would
  // wrap to a huge lead.
  const std::uint32_t diff = match->allies_score > match->axis_score ? match->allies_score - match->axis_score
                                                                     : match->axis_score - match->allies_score;
  if (match->outcome == match::kRunning && diff >= 15 && now - chat.last_team_complaint > 90.0f) {
    const std::uint8_t losing = match->allies_score > match->axis_score ? 1 : 0;
    const PawnInfo* best = nullptr;
    // Finds the most talkative bot of the losing side; with >= the later of two equals is taken.
    for (const PawnInfo& p : pawns)
      if (p.bot && p.team == losing && (!best || p.chat >= best->chat)) best = &p;
    if (best && best->chat > 0.0f) {
      // Set before the draw, so a bot that stays silent also uses up the 90 s wait. Otherwise the
      // draw would be repeated every frame until it succeeded.
      chat.last_team_complaint = now;
      if (rng.unit() < best->chat)
        chat_queue_line(chat, now, best->e, std::nullopt, ChatCategory::TeamLosing, empty, rng);
    }
  }
  if (match->outcome != match::kRunning && !chat.farewell_done) {
    // Keeps the farewells to one round, since the outcome stays decided on the following frames.
    // chat_reset clears the flag by putting in a new Chatter.
    chat.farewell_done = true;
    std::vector<std::pair<const PawnInfo*, float>> list;
    // The added 0.15 gives even silent bots a small chance to say goodbye.
    for (const PawnInfo& p : pawns)
      if (p.bot) list.emplace_back(&p, p.persona ? p.chat + 0.15f : 0.15f);
    // Fisher-Yates with the thread's draws.
    for (std::size_t i = list.size(); i > 1; --i) {
      const std::size_t j = std::min(static_cast<std::size_t>(rng.unit() * static_cast<float>(i)), i - 1);
      std::swap(list[i - 1], list[j]);
    }
    int made = 0;
    for (const auto& [p, weight] : list) {
      if (made >= 3) break;
      if (!(weight > rng.unit())) continue;
      // Outcome 2 is a tie and counts as lost for everyone; otherwise the outcome is compared with
      // the bot's team number.
      const bool lost = match->outcome == 2 || p->team != match->outcome;
      chat_queue_line(chat, now, p->e, std::nullopt, lost ? ChatCategory::LoseGg : ChatCategory::WinGg, empty, rng);
      ++made;
    }
  }
}

void chat_send(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::vector<PawnInfo> pawns = pawns_of(world);
  Chatter& chat = world.resource_mut<Chatter>();
  BotRng& rng = bot_rng(world);
  const auto* match = world.try_resource<match::MatchState>();
  const bool ffa = match && match->mode == match::kFreeForAll;
  chat_refill(chat, now);
  // Indices are gathered first and handled from the highest down, so that an erase shifts only
  // entries already dealt with. Replies queued inside the loop are appended at the end and leave
  // the lower indices valid too.
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < chat.queue.size(); ++i)
    if (chat.queue[i].due <= now) due.push_back(i);
  std::vector<ChatMessage> sent;
  for (auto it = due.rbegin(); it != due.rend(); ++it) {
    PendingLine line = std::move(chat.queue[*it]);
    // Erased before the checks, so a line that fails one is dropped for good and not tried again
    // on the next frame.
    chat.queue.erase(chat.queue.begin() + static_cast<std::ptrdiff_t>(*it));
    // Lines other than replies keep 3.5 s apart. Of several due together, the one queued last goes
    // first and the other ordinary ones are lost; a reply may follow at once.
    if (line.category != ChatCategory::Reply && now - chat.last_sent < 3.5f) continue;
    // Replies too need a whole token, and a line more than 8 s overdue is too stale to say.
    if (chat.tokens < 1.0f || now - line.due > 8.0f) continue;
    const PawnInfo* speaker = find(pawns, line.speaker);
    if (!speaker) continue;
    chat.tokens -= 1.0f;
    chat.last_sent = now;
    sent.push_back({speaker->name, line.text, speaker->team, false});
    const bool answerable = line.category == ChatCategory::Taunt || line.category == ChatCategory::Complaint ||
                            line.category == ChatCategory::Nemesis || line.category == ChatCategory::Streak;
    if (!answerable || !(rng.unit() < 0.3f)) continue;
    const PawnInfo* answerer = nullptr;
    // The player the line was aimed at answers first, if it is a bot that talks at all. Otherwise
    // the first bot of another team with a chattiness above 0.2 takes it up.
    if (line.target)
      if (const PawnInfo* t = find(pawns, *line.target); t && t->bot && t->chat > 0.0f) answerer = t;
    if (!answerer)
      for (const PawnInfo& p : pawns) {
        if (!p.bot || !(p.chat > 0.2f)) continue;
        const bool other_side = ffa ? (p.id != speaker->id && p.team != speaker->team) : p.team != speaker->team;
        if (other_side) {
          answerer = &p;
          break;
        }
      }
    // Both names are the speaker's, because the reply templates use {k} for the one being
    // answered. Reply is not an answerable category, so an exchange ends after one answer.
    if (answerer)
      chat_queue_line(chat, now, answerer->e, speaker->e, ChatCategory::Reply,
                      ChatFill{speaker->name, speaker->name, "", "", 0}, rng);
  }
  for (ChatMessage& m : sent) world.send(std::move(m));
}

void chat_log_record(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto& log = world.resource_mut<ChatLog>().entries;
  const auto* switches = world.try_resource<BotSwitches>();
  const bool echo = switches && switches->chat_log;
  for (const ChatMessage& m : world.read<ChatMessage>()) {
    if (echo) spdlog::info("chat: {}: {}", m.name, m.text);
    log.push_back({m.name, m.text, now, m.team, m.team_only});
  }
  // Trimmed after all of this run's messages are added: with 51 entries the oldest one goes and 50
  // remain.
  if (log.size() > kChatLogSize) log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(kChatLogSize));
}

namespace {
// Clears the used lines, kill counts, allowance and farewell flag of the match before. ChatSwitch
// is left alone, as it belongs to the app.
void chat_reset(eng::World& world) {
  world.insert_resource(chatter_default());
  world.insert_resource(ChatLog{});
}
}  // namespace

void chat_register(eng::App& app) {
  // Read once, at registration. An unset variable is an empty optional and so differs from "0",
  // which leaves the chat on; "1" does as well.
  app.insert_resource(ChatSwitch{base::env_text("TARNWICK_CHAT") != std::optional<std::string>("0")});
  app.add_message<ChatMessage>();
  app.add_message<combat::Killed>();
  app.init_resource<ChatLog>();
  app.insert_resource(chatter_default());
  app.add_systems(eng::OnEnter(GameState::InGame), chat_reset).writes<bots::chat::ChatLog, bots::chat::Chatter>();
  // The lines queued this frame are sent and logged in the same frame, before
  // the bots' knowledge of the map and their decisions (they share the bots
  // and the match's random source), and after the water's copies are placed,
  // as they ran; they read the score of the frame before.
  app.add_systems(eng::Update, bot_chatter)
      .in_set(state::Step::World)
      .before(BotSet::Knowledge)
      .before(bots_issue_pawn_class)
      .run_if(eng::in_state(GameState::InGame))
      .reads<bots::Bot, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
             match::MatchState>()
      .writes<bots::chat::ChatLog, bots::chat::Chatter, bots::BotRandom, state::MatchRandom>()
      .reads<bots::chat::ChatSwitch>()
      .reads<eng::Messages<combat::Killed>>()
      .in_set(bots::chat::ChatOrder::BotChatter)
      // A bot's chat line about a kill comes a frame after it.
      .reads_previous<::eng::Messages<::combat::Killed>>();
  // The chain puts the log after the sender, so it can read the messages just sent and stamp them
  // with the same time.
  app.add_systems(eng::Update, {chat_send, chat_log_record})
      .in_set(state::Step::World)
      .chain()
      .after(bot_chatter)
      .before(BotSet::Knowledge)
      .before(bots_issue_pawn_class)
      .run_if(eng::in_state(GameState::InGame))
      .reads<bots::Bot, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
             match::MatchState>()
      .writes<bots::chat::ChatLog, bots::chat::Chatter, bots::BotRandom, state::MatchRandom>()
      .reads<bots::BotSwitches>()
      .sends<bots::chat::ChatMessage>()
      .reads<eng::Messages<bots::chat::ChatMessage>>();
}

}  // namespace bots::chat
