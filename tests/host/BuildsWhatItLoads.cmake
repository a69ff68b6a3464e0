# Checks in the build graph that each program that loads packages and modules by name is built
# after every one of them, so that building it alone gives a program whose options all work:
#   cmake -DNINJA=<ninja> -DBUILD_DIR=<build> -DPROGRAMS=<file|...> -DLOADED=<file|...> -P BuildsWhatItLoads.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var NINJA BUILD_DIR PROGRAMS LOADED)
  if(NOT ${var})
    message(FATAL_ERROR "BuildsWhatItLoads.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" programs "${PROGRAMS}")
string(REPLACE "|" ";" loaded "${LOADED}")

set(failures "")
foreach(program IN LISTS programs)
  file(RELATIVE_PATH node "${BUILD_DIR}" "${program}")
  # Every input of the program's build, order-only ones (target dependencies) included.
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t inputs ${node}
                  RESULT_VARIABLE status OUTPUT_VARIABLE inputs ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ninja -t inputs ${node} failed: ${err}")
  endif()
  string(REPLACE "\n" ";" inputs "${inputs}")
  foreach(file IN LISTS loaded)
    file(RELATIVE_PATH wanted "${BUILD_DIR}" "${file}")
    if(NOT wanted IN_LIST inputs)
      string(APPEND failures "${node} is built without ${wanted}, which it loads at run time\n")
    endif()
  endforeach()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH loaded count)
message(STATUS "the programs are built after the ${count} files they load")
