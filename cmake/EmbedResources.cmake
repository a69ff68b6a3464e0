# The folder of this file, for the generator script the rule runs.
set(EDITA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# edita_embed_resources(TARGET MODULE NAME1 TYPE1 FILE1 [NAME2 TYPE2 FILE2 ...])
# Compiles the files into TARGET as named resources that register themselves with the runtime
# while the module is loaded.
function(edita_embed_resources target module)
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(entries "")
  set(deps "")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET args ${i} rname)
    list(GET args ${j} rtype)
    list(GET args ${k} rfile)
    list(APPEND entries "${rname}|${rtype}|${rfile}")
    list(APPEND deps "${rfile}")
  endforeach()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.list.cmake")
  file(WRITE "${list_file}" "set(ENTRIES \"${entries}\")\nset(MODULE ${module})\n")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DLIST=${list_file}
            -P ${EDITA_CMAKE_DIR}/GenerateResources.cmake
    DEPENDS ${deps} ${list_file} ${EDITA_CMAKE_DIR}/GenerateResources.cmake
    COMMENT "Embedding resources into ${target}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
