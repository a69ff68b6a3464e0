# Fails when a layer includes a header of a layer above it:
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# The layers, lowest first: win (platform/win) < vcl (platform/vcl) < dll (platform/dll) < the
# dialog (dialogs/); the accessibility modules (platform/a11y) use win and vcl. The dialog's
# boundary with its loaders (dialogs/editor/entries/) uses win and vcl. The C interface's code
# (capi: api/ but for its headers) uses win, vcl, that boundary and the interface's headers (api:
# api/c/include/ and api/c/program/, which include only each other); host/, the edita program,
# uses those headers and win (whose table of backends its help lists), nothing of vcl or of the
# interface's code. Each layer's include root
# already keeps a wrong "vcl/..." out of win's compilation; this also catches what the include
# path does not: a relative include ("../../vcl/include/vcl/String.h") and a header reached by a
# root a target should not have. Every #include of each layer's files is resolved to a file of
# the tree, the way a compiler would (beside the including file first, then by its path under
# any folder); one that names no file of the layers (a system or generated header) is left
# alone.
cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR=<the source tree>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(rule_text "the layers, lowest first: win (platform/win) < vcl (platform/vcl) < dll (platform/dll) < dialog (dialogs/); the accessibility modules (platform/a11y) use win and vcl; the dialog's entries (dialogs/editor/entries/) use win and vcl; api/ uses win, vcl, the dialog's entries and its own headers only; host/ uses the headers of api/c/include and api/c/program and win only; nothing in platform/ includes a dialog header")
set(allowed_win win)
set(rule_win "win, the lowest layer, includes win only")
set(allowed_vcl win vcl)
set(rule_vcl "vcl includes win and vcl only")
set(allowed_dll win vcl dll)
set(rule_dll "dll includes win, vcl and dll only")
set(allowed_a11y win vcl a11y)
set(rule_a11y "the accessibility modules (platform/a11y) include win, vcl and their own headers only")
set(allowed_dialog win vcl dll entries dialog)
set(rule_dialog "the dialog includes win, vcl, dll and its own headers only")
set(allowed_entries win vcl entries)
set(rule_entries "the dialog's entries (dialogs/editor/entries/) include win and vcl only")
set(allowed_host win api host)
set(rule_host "host/ includes win, the C interface of api/ and its own headers only")
set(allowed_api api)
set(rule_api "the C interface's headers (api/c/include, api/c/program) include each other only")
set(allowed_capi win vcl entries api capi)
set(rule_capi "api/ includes win, vcl, the dialog's entries and its own headers only")

# The layer a path relative to SOURCE_DIR belongs to, or "" outside the layers.
function(layer_of path out)
  set(layer "")
  if(path MATCHES "^platform/(win|vcl|dll|a11y)/")
    set(layer ${CMAKE_MATCH_1})
  elseif(path MATCHES "^dialogs/editor/entries/")
    set(layer entries)
  elseif(path MATCHES "^dialogs/")
    set(layer dialog)
  elseif(path MATCHES "^host/")
    set(layer host)
  elseif(path MATCHES "^api/c/(include|program)/")
    set(layer api)
  elseif(path MATCHES "^api/")
    set(layer capi)
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(files "")
foreach(top platform dialogs host api)
  foreach(ext h hpp cpp cc c inc)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.${ext}")
    list(APPEND files ${found})
  endforeach()
endforeach()
list(SORT files)

set(violations "")
set(count 0)
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  if(layer STREQUAL "")
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${file}" content)
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*[<\"][^<>\"\n]+[>\"]" directives "${content}")
  foreach(directive IN LISTS directives)
    string(REGEX MATCH "([<\"])([^<>\"\n]+)[>\"]" spelled "${directive}")
    set(quoted "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")

    # The file it names: beside the including file for a quoted include, else any file of the
    # layers whose path ends with the name; a header some allowed layer has is what compiles.
    set(targets "")
    if(quoted STREQUAL "\"")
      get_filename_component(dir "${SOURCE_DIR}/${file}" DIRECTORY)
      get_filename_component(beside "${dir}/${name}" ABSOLUTE)
      if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${beside}")
        set(targets "${relative}")
      endif()
    endif()
    if(targets STREQUAL "")
      string(REGEX REPLACE "([][.+*?^$(){}|\\\\])" "\\\\\\1" pattern "${name}")
      set(targets ${files})
      list(FILTER targets INCLUDE REGEX "(^|/)${pattern}$")
    endif()

    set(offending "")
    set(fine FALSE)
    foreach(target IN LISTS targets)
      layer_of("${target}" target_layer)
      if(target_layer STREQUAL "" OR target_layer IN_LIST allowed_${layer})
        set(fine TRUE)
      elseif(offending STREQUAL "")
        set(offending "${target}")
        set(offending_layer "${target_layer}")
      endif()
    endforeach()
    if(fine OR offending STREQUAL "")
      continue()
    endif()

    string(STRIP "${directive}" shown)
    string(FIND "${content}" "${directive}" at)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines line)
    if(directive MATCHES "^\n")
      math(EXPR line "${line} + 2")
    else()
      math(EXPR line "${line} + 1")
    endif()
    string(APPEND violations "${file}:${line}: ${shown} is ${offending}, a header of ${offending_layer}: ${rule_${layer}}\n")
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()

if(count GREATER 0)
  message(NOTICE "${violations}(${rule_text})")
  if(count EQUAL 1)
    message(FATAL_ERROR "an include in ${SOURCE_DIR} breaks the layering")
  endif()
  message(FATAL_ERROR "${count} includes in ${SOURCE_DIR} break the layering")
endif()
