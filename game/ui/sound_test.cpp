// Menu sounds from the sample install's UI zones: aliases resolve to
// playable sounds, missing ones are remembered, and the music plays only in
// the front end while the queued interface sounds play once each.
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/sound.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "game/audio/audio.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "tools/sample_install/ui.hpp"

namespace ui::sound {
namespace {

TEST(MenuSounds, AliasesResolveAndMissesAreRemembered) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  eng::Assets<eng::audio::AudioSource> assets;
  UiSounds sounds;
  base::ChaCha12Rng rng(1);
  auto click = ui_sound_play(*content, sounds, "Mouse_Click", assets, rng);
  ASSERT_TRUE(click);
  EXPECT_TRUE(assets.get(click->playable));
  EXPECT_FALSE(ui_sound_play(*content, sounds, "no_such_sound", assets, rng));
  EXPECT_TRUE(sounds.missing.contains("no_such_sound"));

  UiRecords state = ui_records_new(content, default_setting_pages(), {});
  audio::bank::SoundAlias v;
  v.vol_max = 0.5f;
  dvar_set(state.core, state.stats, "snd_volume", "50");
  dvar_set(state.core, state.stats, "snd_ui", "100");
  EXPECT_NEAR(interface_volume(state.core, v, false), 0.6f * 0.5f * 1.0f * 0.5f, 1e-6);
  dvar_set(state.core, state.stats, "snd_music", "0");
  EXPECT_EQ(music_volume(state.core, v, false), 0.0f);
  EXPECT_EQ(interface_volume(state.core, v, true), 0.0f);
}

TEST(MenuSounds, MusicInTheFrontEndOnlyAndQueuedSoundsOnce) {
  auto content = testing_support::sample_content();
  ASSERT_TRUE(content);
  eng::App app;
  app.init_state<GameState>(GameState::Frontend);
  app.init_resource<eng::Assets<eng::audio::AudioSource>>();
  app.init_resource<UiSounds>();
  app.add_systems(eng::Update, ui_sound_update);
  UiRecords state = ui_records_new(content, default_setting_pages(), {});
  menu_open(state, "main");  // the main menu asks for its music
  EXPECT_EQ(state.core.menu_music, std::optional<std::string>(sample_install::kUiMusic));
  state.core.sound_queue = {"mouse_click", "mouse_click", "missing"};
  ui_records_insert(app.world(), std::move(state));
  app.update();
  auto& w = app.world();
  EXPECT_EQ(w.query<const MenuMusic>().count(), 1u);
  EXPECT_EQ(w.query<const eng::audio::PlaybackSettings>().count(), 3u);  // two clicks and the music
  EXPECT_TRUE(menu_records(w).core.sound_queue.empty());
  app.update();
  EXPECT_EQ(w.query<const MenuMusic>().count(), 1u);  // the same music keeps playing
  w.resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  app.update();
  app.update();
  EXPECT_EQ(w.query<const MenuMusic>().count(), 0u);
}

}  // namespace
}  // namespace ui::sound
