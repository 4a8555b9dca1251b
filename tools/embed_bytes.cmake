# Build step: one file's bytes as a C++ array, `NAME` and `NAME`Size, in namespace quorvane.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace quorvane {\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {${bytes}};\n"
  "const std::size_t ${NAME}Size = sizeof(${NAME});\n"
  "}  // namespace quorvane\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
