#pragma once
// A script runner's transcript (lsc-run, tarnwick-level-run): its lines in
// order up to a size, so that scripts that print or call without end cannot
// take the runner's memory. Lines past the size are counted, and one closing
// line says how many were left out.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lsc {

inline constexpr std::size_t kMaxTranscriptBytes = std::size_t{64} << 20;

class Transcript {
 public:
  explicit Transcript(std::size_t max_bytes = kMaxTranscriptBytes) : max_bytes_(max_bytes) {}
  void add(std::string line) {
    if (bytes_ + line.size() > max_bytes_) {
      ++left_out_;
      return;
    }
    bytes_ += line.size();
    lines_.push_back(std::move(line));
  }
  std::size_t left_out() const { return left_out_; }
  // The lines, then "transcript: N lines left out past M MiB" when some were.
  std::vector<std::string> finish() && {
    if (left_out_)
      lines_.push_back("transcript: " + std::to_string(left_out_) + " lines left out past " +
                       std::to_string(max_bytes_ >> 20) + " MiB");
    return std::move(lines_);
  }

 private:
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  std::size_t left_out_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace lsc
