# cmake -DENTRADA=<file> -DSAIDA=<file.cpp> -DFUNCAO=<name> -P EmbutirRecurso.cmake
# Writes a C++ source whose function pdv::<name>() gives the file's bytes.
file(READ "${ENTRADA}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR n "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Break the initialiser into lines of 16 bytes.
string(REGEX REPLACE "(('[^']+',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${SAIDA}.tmp"
"// Generated from ${ENTRADA}; do not edit.
#include <string_view>

namespace pdv {

namespace {
const char kDados[] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${FUNCAO}() { return {kDados, ${n}}; }

}  // namespace pdv
")
file(RENAME "${SAIDA}.tmp" "${SAIDA}")
