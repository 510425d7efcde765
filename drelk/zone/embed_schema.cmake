# Writes OUT, a C++ source holding the text of IN as drelk::zone::zone_schema_text().
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from zone/schema.json at build time.\n#include \"drelk/zone/embedded_schema.hpp\"\n\nnamespace drelk::zone {\nnamespace {\nconstexpr char kText[] = R\"TWSCHEMA(")
file(APPEND ${OUT} "${text}")
file(APPEND ${OUT} ")TWSCHEMA\";\n}  // namespace\nstd::string_view zone_schema_text() { return {kText, sizeof(kText) - 1}; }\n}  // namespace drelk::zone\n")
