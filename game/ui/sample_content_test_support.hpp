#pragma once
// For tests: the sample install written once into a temporary folder and the
// menus' content loaded from it (as the game loads it, through HARNAK_PATH).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/ui/assets/content.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace ui::testing_support {

inline const std::filesystem::path& sample_install_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tarnwick-ui-sample-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    auto written = sample_install::write_sample_install(d);
    EXPECT_TRUE(written) << (written ? "" : written.error().to_string());
    std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                 ("tarnwick-ui-sample-" + std::to_string(::getpid()))); });
    return d;
  }();
  return dir;
}

// Loads the content with HARNAK_PATH pointing at the sample install (restored afterwards).
inline std::shared_ptr<const UiContent> sample_content() {
  static const std::shared_ptr<const UiContent> content = []() -> std::shared_ptr<const UiContent> {
    const char* old = std::getenv("HARNAK_PATH");
    const std::string kept = old ? old : "";
    ::setenv("HARNAK_PATH", sample_install_dir().c_str(), 1);
    auto c = assets::ui_content_load(false);
    if (old) ::setenv("HARNAK_PATH", kept.c_str(), 1);
    else ::unsetenv("HARNAK_PATH");
    EXPECT_TRUE(c) << (c ? "" : c.error().to_string());
    return c ? std::make_shared<const UiContent>(std::move(*c)) : nullptr;
  }();
  return content;
}

}  // namespace ui::testing_support
