#include "game/settings/settings.hpp"
#include "game/harness/progression/scripted_runs.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/hq/hub.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/phase.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/ui/hud/hint.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/state.hpp"

namespace harness::progression {
namespace {

using drelk::zone::generic::StringTable;

std::string unlock_text(const std::optional<std::int32_t>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

// Makes the folder (a failure still asks for the shot) and asks for a
// screenshot of the window there.
void save_capture(eng::World& world, const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) world.send(eng::ScreenshotRequest{folder / name, {}});
}

void challenge_test_capture(eng::World& world, const std::filesystem::path& folder, std::uint8_t& stage,
                            std::string_view name) {
  save_capture(world, folder, challenge_capture_name(stage, name));
  ++stage;
}

}  // namespace

ChallengeStep challenge_test_step(std::uint8_t stage, float now, float kill_time) {
  switch (stage) {
    case 0: return now >= 4.0f ? ChallengeStep::Prepare : ChallengeStep::Wait;
    case 1: return now >= 5.0f ? ChallengeStep::Kill : ChallengeStep::Wait;
    case 2: return now >= kill_time + 1.0f ? ChallengeStep::CaptureFirst : ChallengeStep::Wait;
    case 3: return now >= kill_time + 5.0f ? ChallengeStep::CaptureSecond : ChallengeStep::Wait;
    case 4: return now >= kill_time + 9.0f ? ChallengeStep::CapturePromoted : ChallengeStep::Wait;
    case 5: return now >= kill_time + 10.0f ? ChallengeStep::Exit : ChallengeStep::Wait;
    default: return ChallengeStep::Wait;
  }
}

std::string_view challenge_test_weapon(std::string_view weapon_name) {
  return weapon_name.substr(0, weapon_name.find('_'));
}

std::optional<std::int32_t> weapon_unlock_value(const ::ui::UiContent& content, const ::ui::StatsStore& store,
                                                std::string_view weapon) {
  const StringTable* table = ::ui::find_string_table(content, "mp/statsTable.csv");
  if (!table) return std::nullopt;
  for (std::uint64_t r = 0; r < table->row_count; ++r) {
    if (::ui::table_cell_trimmed(*table, r, 4) != weapon) continue;
    const auto stat = ::ui::table_cell_trimmed_i32(*table, r, 1);
    if (!stat) return std::nullopt;
    return ::ui::stat_get(store, *stat);
  }
  return std::nullopt;
}

void prepare_weapon_challenges(::ui::StatsStore& store, std::span<const ::ui::challenges::Challenge> catalogue,
                               std::string_view weapon) {
  const std::string marksman = fmt::format("ch_marksman_{}", weapon), expert = fmt::format("ch_expert_{}", weapon);
  for (const ::ui::challenges::Challenge& c : catalogue) {
    if (c.base_name != marksman && c.base_name != expert) continue;
    ::ui::progression::stat_set(store, c.state_stat, 1);
    if (c.tiers.empty()) continue;
    const ::ui::challenges::ChallengeTier& first = c.tiers.front();
    // One short of the target; a target at the bottom of the range stays there.
    const std::int32_t short_of =
        first.target == std::numeric_limits<std::int32_t>::min() ? first.target : first.target - 1;
    ::ui::progression::stat_set(store, first.progress_stat, short_of);
  }
}

std::string challenge_capture_name(std::uint8_t stage, std::string_view name) {
  return fmt::format("challenge_{}_{}.png", stage, name);
}

void run_challenge_test(eng::World& world) {
  struct Script {
    std::uint8_t stage = 0;
    float kill_time = 0;
  };
  Script& script = world.local<Script>();
  // The class menu at the spawn is answered as a player would; the script
  // waits for the class, so that the menu covers none of the captures and
  // the gun it names is the one the player plays with.
  if (answer_class_menu(world)) return;
  std::optional<eng::Entity> me;
  std::size_t locals = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::With<combat::Pawn>{})) {
    me = e;
    ++locals;
  }
  if (locals != 1 || !::ui::ui_records_present(world)) return;
  const auto* pawn = world.get<combat::Pawn>(*me);
  const auto* state = world.get<weapons::WeaponState>(*me);
  if (!pawn || !state) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::string weapon(challenge_test_weapon(state->stats ? std::string_view(state->stats->name) : ""));
  const std::filesystem::path& folder = world.resource<ChallengeTestFolder>().folder;
  auto unlocks = [&] {
    ::ui::ConstMenuRecords ui = ::ui::menu_records(world);
    return ui.content.content ? weapon_unlock_value(*ui.content.content, ui.stats, weapon) : std::nullopt;
  };
  switch (challenge_test_step(script.stage, now, script.kill_time)) {
    case ChallengeStep::Wait: return;
    case ChallengeStep::Prepare: {
      ::ui::MenuRecords ui = ::ui::menu_records_mut(world);
      if (ui.content.content)
        prepare_weapon_challenges(ui.stats, ::ui::challenges::load_challenge_tables(*ui.content.content), weapon);
      spdlog::info("challenge test: {}, unlocks {}", weapon, unlock_text(unlocks()));
      script.stage = 1;
      return;
    }
    case ChallengeStep::Kill: {
      const bool ffa = combat::match_mode(world) == combat::kModeFreeForAll;
      std::optional<eng::Entity> enemy;
      for (auto [e, other] : world.query<const combat::Pawn>()) {
        if (e == *me || (ffa ? other.id == pawn->id : other.team == pawn->team)) continue;
        enemy = e;
        break;
      }
      if (!enemy) return;  // again next frame
      world.send(combat::Damage{*enemy, state->stats ? state->stats->label : std::string(), *me, 500.0f,
                                combat::HitLocation::Head});
      script.kill_time = now;
      script.stage = 2;
      return;
    }
    case ChallengeStep::CaptureFirst: challenge_test_capture(world, folder, script.stage, "first"); return;
    case ChallengeStep::CaptureSecond:
      spdlog::info("challenge test: unlocks now {}", unlock_text(unlocks()));
      challenge_test_capture(world, folder, script.stage, "second");
      return;
    case ChallengeStep::CapturePromoted: challenge_test_capture(world, folder, script.stage, "promoted"); return;
    case ChallengeStep::Exit: world.send(eng::AppExit::success()); return;
  }
}

NoticeStep notice_test_step(std::uint8_t stage, float now) {
  static constexpr float kAt[] = {8.0f, 8.8f, 9.5f, 10.0f, 10.5f, 11.2f, 11.6f, 12.4f, 13.0f};
  if (stage >= std::size(kAt) || now < kAt[stage]) return NoticeStep::Wait;
  return static_cast<NoticeStep>(stage + 1);
}

void run_notice_test(eng::World& world) {
  struct Script {
    std::uint8_t stage = 0;
    bool held = false;  // the player waited at the class menu
    float from = 0;     // the stages' times count from here
    // Frames run since the last stage: a stage also waits for a few, so that
    // what the last one set up has been drawn (the renderer draws a frame
    // behind) however long a frame takes on a loaded machine.
    std::uint32_t frames = 0;
  };
  Script& script = world.local<Script>();
  std::uint8_t& stage = script.stage;
  const float now = world.resource<eng::Time>().elapsed_secs();
  ++script.frames;
  // The class menu at the spawn is answered, and waited for, so that it
  // covers none of the captures before the script opens the pause menu; a
  // player held there plays from when its class came, and the stages count
  // from then, so that each still has its time to be drawn.
  if (stage < static_cast<std::uint8_t>(NoticeStep::ClassMenu) && answer_class_menu(world)) {
    script.held = true;
    return;
  }
  if (script.held) {
    script.held = false;
    script.from = now;
  }
  // The promotion notice stays in view from its stage to the scoreboard's
  // capture: each stage also waits for frames to be drawn, and on a loaded
  // machine those frames can outlast the notice's four seconds.
  if (stage >= 1 && stage <= 5)
    if (auto* shown = world.try_resource_mut<::ui::hud::HudState>())
      for (auto& award : shown->awards) award.start = std::max(award.start, now - 1.0f);
  constexpr std::uint32_t kFramesDrawnBetweenStages = 4;
  const NoticeStep step = notice_test_step(stage, now - script.from);
  if (step == NoticeStep::Wait || script.frames < kFramesDrawnBetweenStages) return;
  script.frames = 0;
  if (step == NoticeStep::Exit) {
    world.send(eng::AppExit::success());  // again every frame until the app ends
    return;
  }
  ++stage;
  const std::filesystem::path folder = base::env_text("TARNWICK_NOTICETEST").value_or("");
  std::optional<eng::Entity> me;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::With<combat::Pawn>{})) {
    me = e;
    break;
  }
  auto* hud = world.try_resource_mut<::ui::hud::HudState>();
  auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>();
  switch (step) {
    case NoticeStep::Notices:
      if (!hud) return;
      ::ui::progression::queue_notice(*hud, "Promoted!", "Private First Class", "", now);
      hud->earned_kills = 3;
      hud->earned_kind = 0;  // the radar
      hud->earned_time = now - 2.0f;
      hud->unavailable_kind = 2;  // no airstrike to be had
      hud->unavailable_time = now;
      hud->swap_offer = "WEAPON_M16";
      return;
    case NoticeStep::Death:
      if (hud) hud->swap_offer.reset();
      if (me) world.insert(*me, movement::Dead{"Sample Killer", now + 4.0f, false});
      return;
    case NoticeStep::Scoreboard:
      if (me) world.commands().remove<movement::Dead>(*me);
      if (keys) keys->press(eng::KeyCode::Tab);
      return;
    case NoticeStep::CaptureN3:
      save_capture(world, folder, "n3.png");
      if (keys) keys->release(eng::KeyCode::Tab);
      return;
    case NoticeStep::ClassMenu: {
      auto ui = ::ui::try_menu_records_mut(world);
      if (!ui || !ui->content.content) return;
      if (splitscreen::local_player_count(world) < 2) {
        ui->local.active_slot = 0;
        ::ui::menu_open(*ui, ::ui::pause_menu_name(::hq::hub_active(world)));
      } else {
        ::ui::set_local_player_team(*ui, 0, "class", 0);
        ::ui::set_local_player_team(*ui, 1, "class", 0);
      }
      return;
    }
    case NoticeStep::CaptureN1: save_capture(world, folder, "n1.png"); return;
    case NoticeStep::CaptureN2: save_capture(world, folder, "n2.png"); return;
    case NoticeStep::CaptureN4: save_capture(world, folder, "n4.png"); return;
    case NoticeStep::Wait:
    case NoticeStep::Exit: return;
  }
}

void ChallengeNoticeRunsPlugin::build(eng::App& app) {
  if (const auto folder = base::env_text("TARNWICK_CHALLENGETEST")) {
    app.insert_resource(ChallengeTestFolder{*folder});
    app.insert_resource(::ui::hud::hints::PhotographedRun{});
    // After the airstrike map's click, where it ran among the UI's systems.
    app.add_systems(eng::Update, run_challenge_test).in_set(state::Step::Players)
        .after(::ui::hud::HudOrder::AirstrikeMapClick)
        .reads<combat::MatchRules>()
        .reads<ChallengeTestFolder, combat::Pawn, eng::Time, splitscreen::LocalPlayerCount, weapons::WeaponState>()
        // The class menu's answer and the gun's challenges; the kill, the
        // captures and the end.
        .writes<::ui::MenuCore, ::ui::StatsStore, ::ui::LobbyView, ::ui::FindMatchView, ::ui::BrowserView,
                ::ui::FrontEndView, ::ui::ClassEditor, ::ui::LocalMenus>()
        .reads<::ui::assets::ContentRecord, settings::Settings>()
        .sends<combat::Damage, eng::ScreenshotRequest, eng::AppExit, settings::Set>();
  }
  // After the HUD is built, so that a capture shows what held through its frame.
  if (base::env_present("TARNWICK_NOTICETEST")) {
    app.insert_resource(::ui::hud::hints::PhotographedRun{});
    app.add_systems(eng::Update, run_notice_test).in_set(state::Step::Draw).after(::ui::hud::HudOrder::HudUpdate)
        .reads<splitscreen::LocalPlayerCount>()
        .reads<eng::Time, hq::HubActive>()
        // The stages put up the HUD's notices, the death mark, the held
        // scoreboard key and the pause menu (or the class menu's answer).
        .writes<::ui::hud::HudState, movement::Dead, eng::ButtonInput<eng::KeyCode>>()
        .writes<::ui::MenuCore, ::ui::StatsStore, ::ui::LobbyView, ::ui::FindMatchView, ::ui::BrowserView,
                ::ui::FrontEndView, ::ui::ClassEditor, ::ui::LocalMenus>()
        .reads<::ui::assets::ContentRecord, settings::Settings>()
        .sends<eng::ScreenshotRequest, eng::AppExit, settings::Set>();
  }
}

}  // namespace harness::progression
