#include "drelk/zone/embedded_schema.hpp"

namespace drelk::zone {

const schema::Schema& zone_schema() {
  // Function-local statics initialise once; other threads wait for the first.
  static const schema::Schema parsed = schema::load_embedded_schema(zone_schema_text());
  return parsed;
}

}  // namespace drelk::zone
