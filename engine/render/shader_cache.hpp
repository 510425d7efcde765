#pragma once
// Compiled stages kept on disk between runs: compiling the composed GLSL to
// SPIR-V (parsing and optimising) costs a start a second or more of CPU
// before its first frame; a start with the same sources reads the words back.
// One file a stage, named by a hash of the compiler, the stage and the
// source, holding a second hash of the source and a CRC of the words: a file
// that fails either check, or is not SPIR-V, is compiled again and replaced.
// What is kept can always be made again; a file that cannot be written is
// left unwritten.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "engine/render/shader.hpp"

namespace eng::render {

class ShaderWordsCache {
 public:
  // No folder: every stage is compiled.
  ShaderWordsCache() = default;
  explicit ShaderWordsCache(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}

  // compile_glsl's answer, read from the folder when a run before kept it.
  // Safe to call from several threads at once; errors are not kept.
  base::Result<std::vector<std::uint32_t>> compile(std::string_view source, ShaderStage stage,
                                                   std::string_view name) const;

  // The file a stage of `source` is kept in; none without a folder.
  std::optional<std::filesystem::path> file_for(std::string_view source, ShaderStage stage) const;
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

 private:
  std::optional<std::filesystem::path> folder_;
};

// The kept file's bytes for `words` compiled from `source`, and the words
// back from such bytes (none when they fail a check).
std::vector<std::uint8_t> shader_words_file(std::string_view source, std::span<const std::uint32_t> words);
std::optional<std::vector<std::uint32_t>> shader_words_from_file(std::string_view source,
                                                                 std::span<const std::uint8_t> bytes);

}  // namespace eng::render
