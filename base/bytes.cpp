/*
 * Turns a failed range check in ByteWriter::patch into a panic.
 */
#include "base/bytes.hpp"

#include "base/panic.hpp"

namespace base {

void ByteWriter::check_patch(bool ok) {
  if (!ok) panic("ByteWriter::patch past the end of the buffer");
}

}  // namespace base
