#pragma once
// Errors are values: a fixed English message and an optional cause.
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace base {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<Error>(std::move(cause))) {}

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }

  // The message followed by each cause, joined by ": ".
  std::string to_string() const;

  // Wraps this error as the cause of a new one ("reading " + path, ...).
  Error context(std::string message) const& { return Error(std::move(message), *this); }
  Error context(std::string message) && { return Error(std::move(message), std::move(*this)); }

  friend bool operator==(const Error& a, const Error& b) { return a.to_string() == b.to_string(); }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;

// `return base::fail("truncated packet");`
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace base

// Propagates an error from an expression returning base::Result<T>; yields the value.
#define TW_TRY(expr)                                              \
  ({                                                              \
    auto tw_try_result_ = (expr);                                 \
    if (!tw_try_result_) return std::unexpected(std::move(tw_try_result_).error()); \
    std::move(tw_try_result_).value();                            \
  })

// For Result<void>.
#define TW_TRY_VOID(expr)                                         \
  do {                                                            \
    auto tw_try_result_ = (expr);                                 \
    if (!tw_try_result_) return std::unexpected(std::move(tw_try_result_).error()); \
  } while (0)
