# The first and the last step of `cmake --install` (cmake/EditaInstall.cmake adds them), run
# inside the install script, where CMAKE_INSTALL_PREFIX, DESTDIR and the files installed so far
# (CMAKE_INSTALL_MANIFEST_FILES) are known.
#   EDITA_STEP=begin  notes which folders the install could make are there already
#                     (EDITA_FOLDER_CANDIDATES, relative to the prefix, and their parents)
#   EDITA_STEP=end    writes EDITA_FOLDERS_RECORD, the folders this install made (with those an
#                     earlier install made that are still there), without DESTDIR as CMake's
#                     manifest names the files, which the uninstall target removes; then brings the loader's cache up to date (EDITA_LIBDIR), or says
#                     how hosts are to find libedita.so.1.
# The loader's cache is rebuilt only where an install into a system prefix is being made for
# real: as root, with no DESTDIR (a DESTDIR is a staging folder, whose package's own trigger
# runs ldconfig once installed). EDITA_LDCONFIG in the environment names another program to run.
# The install script sets no policies: this file's are those of the project's minimum version.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" _root "${_root}")

# Every folder from FOLDER up to the root, the root excluded.
function(_edita_folder_chain var folder)
  set(chain "")
  string(LENGTH "${_root}/" length)
  string(SUBSTRING "${folder}" 0 ${length} head)
  while(head STREQUAL "${_root}/")
    list(APPEND chain "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
    string(SUBSTRING "${folder}" 0 ${length} head)
  endwhile()
  set(${var} "${chain}" PARENT_SCOPE)
endfunction()

function(_edita_install_end)
  get_property(existing GLOBAL PROPERTY EDITA_FOLDERS_BEFORE_INSTALL)
  get_property(begun GLOBAL PROPERTY EDITA_INSTALL_ROOT SET)
  set(made "")
  if(begun)
    # The manifest names the files without DESTDIR, and so does the record of folders.
    string(LENGTH "$ENV{DESTDIR}" destdir_length)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      get_filename_component(folder "$ENV{DESTDIR}${file}" DIRECTORY)
      _edita_folder_chain(chain "${folder}")
      foreach(f IN LISTS chain)
        if(NOT f IN_LIST existing)
          string(SUBSTRING "${f}" ${destdir_length} -1 f)
          list(APPEND made "${f}")
        endif()
      endforeach()
    endforeach()
  endif()
  # An install over an earlier one into the same DESTDIR makes nothing; the folders the earlier
  # one made, and which are still there, stay to be removed. The record's first line names its
  # DESTDIR.
  set(header "# DESTDIR=$ENV{DESTDIR}")
  if(EXISTS "${EDITA_FOLDERS_RECORD}")
    file(STRINGS "${EDITA_FOLDERS_RECORD}" earlier)
    list(POP_FRONT earlier earlier_header)
    if(NOT earlier_header STREQUAL header)
      set(earlier "")
    endif()
    foreach(f IN LISTS earlier)
      if(IS_DIRECTORY "$ENV{DESTDIR}${f}")
        list(APPEND made "${f}")
      endif()
    endforeach()
  endif()
  if(begun OR made)
    list(REMOVE_DUPLICATES made)
    list(SORT made)
    list(JOIN made "\n" text)
    file(WRITE "${EDITA_FOLDERS_RECORD}" "${header}\n${text}\n")
  endif()

  set(_libdir "${CMAKE_INSTALL_PREFIX}/${EDITA_LIBDIR}")
  set(_system_prefix FALSE)
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
    set(_system_prefix TRUE)
  endif()
  execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(_ldconfig ldconfig)
  if(DEFINED ENV{EDITA_LDCONFIG})
    set(_ldconfig "$ENV{EDITA_LDCONFIG}")
  endif()
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    # A staging folder: nothing of it is loaded from there.
  elseif(_system_prefix AND _uid STREQUAL "0")
    message(STATUS "Updating the loader's cache for ${_libdir}: ${_ldconfig}")
    execute_process(COMMAND ${_ldconfig} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "${_ldconfig} failed (${status}): hosts cannot load libedita.so.1 from ${_libdir} "
                      "until ldconfig is run as root")
    endif()
  elseif(_system_prefix)
    message(STATUS "Run ldconfig as root now: until then hosts cannot load libedita.so.1 from ${_libdir}")
  else()
    message(STATUS "${_libdir} is not in the loader's search: hosts find libedita.so.1 there through "
                   "their RUNPATH, LD_LIBRARY_PATH=${_libdir}, or a file in /etc/ld.so.conf.d and ldconfig; "
                   "edita itself finds it alone")
  endif()
endfunction()

if(EDITA_STEP STREQUAL "begin")
  set(existing "")
  foreach(candidate IN LISTS EDITA_FOLDER_CANDIDATES)
    set(folder "${_root}/${candidate}")
    _edita_folder_chain(chain "${folder}")
    foreach(f IN LISTS chain)
      if(IS_DIRECTORY "${f}")
        list(APPEND existing "${f}")
      endif()
    endforeach()
    # Below the folders named for edita, the module's and the catalogues' language folders,
    # every folder that is there already.
    set(below "")
    if(candidate MATCHES "(^|/)edita$")
      file(GLOB_RECURSE below LIST_DIRECTORIES true "${folder}/*")
    elseif(candidate MATCHES "/locale$")
      file(GLOB below LIST_DIRECTORIES true "${folder}/*" "${folder}/*/LC_MESSAGES")
    elseif(candidate MATCHES "-packages$")
      file(GLOB_RECURSE below LIST_DIRECTORIES true "${folder}/edita/*")
      list(APPEND below "${folder}/edita")
    endif()
    foreach(f IN LISTS below)
      if(IS_DIRECTORY "${f}")
        list(APPEND existing "${f}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES existing)
  set_property(GLOBAL PROPERTY EDITA_FOLDERS_BEFORE_INSTALL "${existing}")
  set_property(GLOBAL PROPERTY EDITA_INSTALL_ROOT "${_root}")
elseif(EDITA_STEP STREQUAL "end")
  _edita_install_end()
else()
  message(FATAL_ERROR "EditaInstallSteps.cmake: EDITA_STEP is '${EDITA_STEP}', not begin or end")
endif()
cmake_policy(POP)

