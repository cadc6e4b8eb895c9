# Writes a C++ source that holds the bytes of INPUT as `const char SYMBOL[]` (NUL-terminated)
# and its length as `const unsigned long SYMBOLSize`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('[^']+',){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; edit that file, not this one.\n"
    "extern const char ${SYMBOL}[];\nextern const unsigned long ${SYMBOL}Size;\n"
    "const char ${SYMBOL}[] = {\n${bytes}'\\0'};\n"
    "const unsigned long ${SYMBOL}Size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
