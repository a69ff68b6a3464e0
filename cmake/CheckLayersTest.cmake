# Runs CheckLayers.cmake on small trees of one include each and checks that it passes the
# includes the layers allow and fails, naming file, line, header and rule, on the others:
#   cmake -DCHECKER=<CheckLayers.cmake> -DWORK_DIR=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "CheckLayersTest.cmake needs -DCHECKER=<CheckLayers.cmake> -DWORK_DIR=<folder>")
endif()

# The headers every tree has, one or two in each layer.
set(headers
    platform/win/include/win/Base.h
    platform/vcl/include/vcl/Mid.h
    platform/vcl/src/Private.h
    platform/dll/include/dll/Keys.h
    dialogs/editor/Dialog.h
    dialogs/editor/entries/Entries.h
    host/Host.h
    api/c/src/TScript.h
    api/c/include/edita/Api.h
    api/c/program/Program.h)

# FILE|ITS THIRD LINE|what the failure reports, or nothing when the include is allowed.
set(cases
    "platform/win/src/A.cpp|#include \"vcl/Mid.h\"|platform/win/src/A.cpp:3: #include \"vcl/Mid.h\" is platform/vcl/include/vcl/Mid.h, a header of vcl: win, the lowest layer, includes win only"
    "platform/win/src/A.cpp|#include \"../../vcl/include/vcl/Mid.h\"|platform/win/src/A.cpp:3: #include \"../../vcl/include/vcl/Mid.h\" is platform/vcl/include/vcl/Mid.h, a header of vcl"
    "platform/win/backends/x/B.h|#include <dll/Keys.h>|platform/win/backends/x/B.h:3: #include <dll/Keys.h> is platform/dll/include/dll/Keys.h, a header of dll"
    "platform/vcl/src/A.cpp|#include \"Dialog.h\"|platform/vcl/src/A.cpp:3: #include \"Dialog.h\" is dialogs/editor/Dialog.h, a header of dialog: vcl includes win and vcl only"
    "platform/dll/src/A.cpp|  #  include \"../../../dialogs/editor/Dialog.h\"|platform/dll/src/A.cpp:3: #  include \"../../../dialogs/editor/Dialog.h\" is dialogs/editor/Dialog.h, a header of dialog: dll includes win, vcl and dll only"
    "host/A.cpp|#include \"dll/Keys.h\"|host/A.cpp:3: #include \"dll/Keys.h\" is platform/dll/include/dll/Keys.h, a header of dll: host/ includes win, the C interface of api/ and its own headers only"
    "host/A.cpp|#include \"Dialog.h\"|a header of dialog: host/"
    "dialogs/editor/A.cpp|#include \"Host.h\"|a header of host: the dialog includes win, vcl, dll and its own headers only"
    "api/c/src/A.cpp|#include \"dll/Keys.h\"|api/c/src/A.cpp:3: #include \"dll/Keys.h\" is platform/dll/include/dll/Keys.h, a header of dll: api/ includes win, vcl, the dialog's entries and its own headers only"
    "api/c/src/A.cpp|#include \"../../../dialogs/editor/Dialog.h\"|a header of dialog: api/"
    "api/c/src/A.cpp|#include \"Host.h\"|a header of host: api/"
    "host/A.cpp|#include \"TScript.h\"|host/A.cpp:3: #include \"TScript.h\" is api/c/src/TScript.h, a header of capi: host/"
    "host/A.cpp|#include \"vcl/Mid.h\"|a header of vcl: host/"
    "dialogs/editor/A.cpp|#include \"edita/Api.h\"|a header of api: the dialog"
    "platform/vcl/src/A.cpp|#include \"../../../api/c/include/edita/Api.h\"|a header of api: vcl"
    "api/c/include/edita/A.h|#include \"vcl/Mid.h\"|a header of vcl: the C interface's headers"
    "dialogs/editor/entries/A.h|#include \"dll/Keys.h\"|a header of dll: the dialog's entries"
    "platform/vcl/src/A.cpp|#include \"Entries.h\"|a header of entries: vcl"
    "host/A.cpp|#include \"Entries.h\"|a header of entries: host/"
    "api/c/src/A.cpp|#include \"vcl/Mid.h\"|"
    "api/c/src/A.cpp|#include \"TScript.h\"|"
    "api/c/src/A.cpp|#include \"Entries.h\"|"
    "dialogs/editor/A.cpp|#include \"Entries.h\"|"
    "host/A.cpp|#include \"Program.h\"|"
    "api/c/program/Program.h|#include \"edita/Api.h\"|"
    "api/c/src/A.cpp|#include \"edita/Api.h\"|"
    "host/A.cpp|#include \"edita/Api.h\"|"
    "host/A.cpp|#include \"win/Base.h\"|"
    "dialogs/editor/A.cpp|#include \"dll/Keys.h\"|"
    "platform/dll/src/A.cpp|#include \"vcl/Mid.h\"|"
    "platform/dll/src/A.cpp|#include \"Private.h\"|"
    "platform/win/src/A.cpp|#include \"win/Base.h\"|"
    "platform/win/src/A.cpp|#include \"../include/win/Base.h\"|"
    "platform/vcl/src/A.cpp|// #include \"Dialog.h\"|"
    "platform/vcl/src/A.cpp|#include \"edita/Version.h\"|")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 2)
    list(GET parts 2 expected)
  endif()

  set(tree "${WORK_DIR}/case${index}")
  file(REMOVE_RECURSE "${tree}")
  foreach(header IN LISTS headers)
    file(WRITE "${tree}/${header}" "#pragma once\n")
  endforeach()
  file(WRITE "${tree}/${file}" "// One include under test.\n#include <vector>\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "${file} with '${line}' is allowed, but the check failed:\n${err}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "${file} with '${line}' breaks the layering, but the check passed\n")
  else()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "${file} with '${line}': the check's report lacks '${expected}':\n${err}\n")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH cases total)
message(STATUS "the layer check judged all ${total} includes as the layers say")
