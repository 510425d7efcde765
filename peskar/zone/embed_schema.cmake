# Writes OUT, a C++ source holding the text of IN as peskar::peskar_schema_text().
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from zone/schema.json at build time.\n#include \"peskar/zone/schema.hpp\"\n\nnamespace peskar {\nnamespace {\nconstexpr char kText[] = R\"TWSCHEMA(")
file(APPEND ${OUT} "${text}")
file(APPEND ${OUT} ")TWSCHEMA\";\n}  // namespace\nstd::string_view peskar_schema_text() { return {kText, sizeof(kText) - 1}; }\n}  // namespace peskar\n")
