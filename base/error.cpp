/*
 * Builds one text from an error chain, outermost message first, innermost cause last.
 */
#include "base/error.hpp"

namespace base {

std::string Error::to_string() const {
  std::string out = message_;
  for (const Error* c = cause(); c != nullptr; c = c->cause()) {
    out += ": ";
    out += c->message();
  }
  return out;
}

}  // namespace base
