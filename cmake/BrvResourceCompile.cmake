# Run by brv_add_resources: IN (resource text), OUT (generated source), IDENT (a C name).
get_filename_component(dir ${IN} DIRECTORY)
file(READ ${IN} text HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," text "${text}")
file(STRINGS ${IN} lines REGEX "^[ \t]*(BITMAP|ICON|CURSOR)[ \t]")
set(arrays "")
set(entries "")
set(n 0)
foreach(l ${lines})
  if(l MATCHES "\"([^\"]+)\"[ \t]*$")
    set(f ${CMAKE_MATCH_1})
    file(READ ${dir}/${f} bytes HEX)
    string(LENGTH "${bytes}" len)
    math(EXPR size "${len} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string(APPEND arrays "const unsigned char file${n}[] = {${bytes} 0};\n")
    string(APPEND entries "    {\"${f}\", file${n}, ${size}},\n")
    math(EXPR n "${n} + 1")
  endif()
endforeach()
if(n EQUAL 0)
  set(entries "    {nullptr, nullptr, 0},\n")
endif()
file(WRITE ${OUT}.tmp "// Generated from ${IN}; do not edit.
#include \"plat/app/resource.h\"

namespace {
const char text[] = {${text} 0};
${arrays}const plat::EmbeddedFile files[] = {
${entries}};
// Registers when the module loads and takes the resources back when it is unloaded; the
// address of `text` tells which module they belong to.
struct Registration {
    Registration() { plat::RegisterModuleResources(text, text, files, ${n}); }
    ~Registration() { plat::UnregisterModuleResources(text); }
} registration;
}  // namespace
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
