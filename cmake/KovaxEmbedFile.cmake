# Script mode: writes OUT defining `const char* SYMBOL()` returning the text of IN.
file(READ ${IN} content HEX)
string(LENGTH "${content}" hexlen)
math(EXPR nbytes "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n"
  "static const char data[] = {${bytes}0x00};\n"
  "extern \"C++\" const char* ${SYMBOL}() { return data; }\n"
  "extern \"C++\" unsigned long ${SYMBOL}_size() { return ${nbytes}ul; }\n")
