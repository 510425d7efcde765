#pragma once
// The log's lines written while a test's capture lives, kept in a scratch
// file of its own (one per capture, so tests running at once never share
// one), with the file removed when the capture ends.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "testing/scratch_dir.hpp"

namespace testing {

class LogCapture {
 public:
  LogCapture() : dir_("tarnwick_log") {
    eng::log::init();
    EXPECT_TRUE(eng::log::add_file_layer(path()));
  }
  ~LogCapture() { eng::log::remove_extra_layers(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    eng::log::flush();
    std::ifstream in(path());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The lines that contain `text`.
  std::vector<std::string> matching(std::string_view text) const {
    std::vector<std::string> out;
    for (std::string& line : lines())
      if (line.find(text) != std::string::npos) out.push_back(std::move(line));
    return out;
  }
  // The index of the first line at or after `from` containing `text`; none when missing.
  std::optional<std::size_t> find(std::string_view text, std::size_t from = 0) const {
    const auto all = lines();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].find(text) != std::string::npos) return i;
    return std::nullopt;
  }

 private:
  std::filesystem::path path() const { return dir_.path() / "log.txt"; }
  ScratchDir dir_;
};

}  // namespace testing
