# brv_add_resources(TARGET FILE)
# Compiles a module's resource text (menus, accelerators, dialogs, strings, bitmaps and icons,
# in the layer's own format) into a generated source of the target. The source registers the
# resources under the module when it loads; files named by BITMAP, ICON and CURSOR lines are
# embedded, found beside the resource file.
set(BRV_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/BrvResourceCompile.cmake)

function(brv_add_resources target file)
  get_filename_component(src ${file} ABSOLUTE)
  get_filename_component(dir ${src} DIRECTORY)
  get_filename_component(name ${src} NAME)
  string(MAKE_C_IDENTIFIER "${target}_${name}" ident)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ident}.cpp)
  # The embedded files, for the dependencies.
  file(STRINGS ${src} lines REGEX "^[ \t]*(BITMAP|ICON|CURSOR)[ \t]")
  set(deps ${src})
  foreach(l ${lines})
    if(l MATCHES "\"([^\"]+)\"[ \t]*$")
      list(APPEND deps ${dir}/${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${src} -DOUT=${out} -DIDENT=${ident} -P ${BRV_RESOURCE_SCRIPT}
    DEPENDS ${deps} ${BRV_RESOURCE_SCRIPT}
    COMMENT "Compiling resources ${name}")
  target_sources(${target} PRIVATE ${out})
endfunction()
