# Where an installed edita puts each kind of file, and the helpers every install() rule of the
# project goes through, so that the tree stays one layout whoever adds to it.
#
# All the folders are relative to the install prefix, so the tree can be moved as a whole: the
# programs, libraries and packages find each other through RPATHs relative to $ORIGIN, and the
# runtime finds its packages and catalogues relative to its own file.
#
#   EDITA_INSTALL_BINDIR        programs                         bin
#   EDITA_INSTALL_LIBDIR        shared libraries (multiarch)     lib/<multiarch>
#   EDITA_INSTALL_PACKAGEDIR    packages and loadable modules    lib/<multiarch>/edita
#   EDITA_INSTALL_INCLUDEDIR    public headers (the -I folder)   include/edita
#   EDITA_INSTALL_LOCALEDIR     message catalogues               share/locale
#   EDITA_INSTALL_DOCDIR        copyright and documents          share/doc/edita
#   EDITA_INSTALL_MAN1DIR       manual pages of section 1        share/man/man1
#   EDITA_INSTALL_CMAKEDIR      the CMake package                lib/<multiarch>/cmake/edita
#   EDITA_INSTALL_PKGCONFIGDIR  pkg-config files                 lib/<multiarch>/pkgconfig
#   EDITA_INSTALL_PYTHONDIR     Python modules                   where the system's python3 looks
#                               under the prefix: lib/python3/dist-packages under /usr on Debian,
#                               lib/python3.X/dist-packages under any other prefix there
#
#   EDITA_EXPORT_SET            the export set of find_package(edita), targets named edita::<name>
#   EDITA_COMPONENT_RUNTIME     component of what a running program needs
#   EDITA_COMPONENT_DEVELOPMENT component of headers, link names, CMake and pkg-config files
#
#   EDITA_RPATH_PROGRAM         RPATH of a program in BINDIR: the libraries' folder
#   EDITA_RPATH_LIBRARY         RPATH of a library in LIBDIR: its own folder
#   EDITA_RPATH_PACKAGE         RPATH of a package in PACKAGEDIR: its own folder and LIBDIR
#
#   edita_install_library(TARGET [EXPORT_NAME name])  a shared library in LIBDIR, versioned
#   edita_install_package(TARGET)                      a package or module in PACKAGEDIR
#   edita_install_program(TARGET [EXPORT_NAME name])  a program in BINDIR
#   edita_relative_path(VAR FROM TO)                   the path from one install folder to another
#   edita_install_finish()                             the last install step: the folders it made
#                                                      (for the uninstall target), ldconfig
include_guard(GLOBAL)

# Debian puts libraries in lib/<multiarch> under /usr/local as well as under /usr (both are in
# its loader's configuration); GNUInstallDirs does so for /usr only, and one layout whatever the
# prefix keeps a tree installed with --prefix the same as the package's. A value given on the
# command line, or by a project that includes edita, wins. A cross build for Debian takes the
# target's multiarch folder (the compiler's), as Debian's own cross builds do.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)

foreach(dir BINDIR LIBDIR INCLUDEDIR DATADIR MANDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} is ${CMAKE_INSTALL_${dir}}: edita installs a relocatable "
                        "tree, so its folders are relative to the prefix")
  endif()
endforeach()

set(EDITA_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(EDITA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(EDITA_INSTALL_PACKAGEDIR ${CMAKE_INSTALL_LIBDIR}/edita)
set(EDITA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/edita)
set(EDITA_INSTALL_LOCALEDIR ${CMAKE_INSTALL_DATADIR}/locale)
set(EDITA_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/edita)
set(EDITA_INSTALL_MAN1DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(EDITA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/edita)
set(EDITA_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The folder of Python modules that the system's python3 searches under the install prefix.
# Debian's python3 reads lib/python3/dist-packages under /usr, where its packages go, and
# lib/python3.X/dist-packages of its own version under any other prefix (/usr/local): a module
# in /usr/local/lib/python3/dist-packages is never imported. Elsewhere Python's own name,
# site-packages, is the one. EDITA_PYTHONDIR, when given, wins.
set(EDITA_PYTHONDIR "" CACHE STRING "Python modules, relative to the prefix (empty: where the system's python3 looks)")
if(EDITA_PYTHONDIR)
  set(EDITA_INSTALL_PYTHONDIR ${EDITA_PYTHONDIR})
elseif(EXISTS /etc/debian_version AND CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(EDITA_INSTALL_PYTHONDIR lib/python3/dist-packages)
else()
  # The system's interpreter's version, not that of one of a user's own (pyenv's) first on the PATH.
  find_program(EDITA_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT EDITA_SYSTEM_PYTHON3)
    find_program(EDITA_SYSTEM_PYTHON3 python3)
  endif()
  set(version "")
  if(EDITA_SYSTEM_PYTHON3)
    execute_process(COMMAND ${EDITA_SYSTEM_PYTHON3} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                    OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(version AND EXISTS /etc/debian_version)
    set(EDITA_INSTALL_PYTHONDIR lib/python${version}/dist-packages)
  elseif(version)
    set(EDITA_INSTALL_PYTHONDIR lib/python${version}/site-packages)
  else()
    set(EDITA_INSTALL_PYTHONDIR lib/python3/dist-packages)
    message(STATUS "No python3 found: the Python module goes to ${EDITA_INSTALL_PYTHONDIR}, which only "
                   "Debian's python3 under /usr searches (set EDITA_PYTHONDIR to choose)")
  endif()
endif()

set(EDITA_EXPORT_SET edita-targets)
set(EDITA_COMPONENT_RUNTIME Runtime)
set(EDITA_COMPONENT_DEVELOPMENT Development)

# edita_relative_path(VAR FROM TO): the relative path from install folder FROM to install folder
# TO (both relative to the prefix), "." when they are the same.
function(edita_relative_path var from to)
  file(RELATIVE_PATH rel /prefix/${from} /prefix/${to})
  string(REGEX REPLACE "/+$" "" rel "${rel}")
  if(rel STREQUAL "")
    set(rel .)
  endif()
  set(${var} ${rel} PARENT_SCOPE)
endfunction()

edita_relative_path(_edita_bin_to_lib ${EDITA_INSTALL_BINDIR} ${EDITA_INSTALL_LIBDIR})
edita_relative_path(_edita_package_to_lib ${EDITA_INSTALL_PACKAGEDIR} ${EDITA_INSTALL_LIBDIR})
set(EDITA_RPATH_PROGRAM "$ORIGIN/${_edita_bin_to_lib}")
set(EDITA_RPATH_LIBRARY "$ORIGIN")
set(EDITA_RPATH_PACKAGE "$ORIGIN;$ORIGIN/${_edita_package_to_lib}")
unset(_edita_bin_to_lib)
unset(_edita_package_to_lib)

# _edita_rpath(TARGET INSTALL_RPATH [BUILD_FOLDER]): the target's RUNPATH, the same in the build
# tree and installed, with BUILD_FOLDER (relative to $ORIGIN) added where the installed folders
# miss the build's. Installing never edits it: an edit in place needs the build's RUNPATH padded
# to the installed one's length, and the padding is empty entries, which the loader takes for the
# current folder, so a program of the build would look for every library it needs wherever it
# was started from.
function(_edita_rpath target install_rpath)
  set(rpath ${install_rpath})
  foreach(folder ${ARGN})
    list(FIND rpath "${folder}" found)
    if(found EQUAL -1)
      list(APPEND rpath "${folder}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# edita_install_library(TARGET [EXPORT_NAME name]): a shared library that programs link, in
# LIBDIR with the project's version as its VERSION and the major as its SOVERSION, in the export
# set as edita::<name> (default: the target's name less a leading "edita_"). Its users include
# from INCLUDEDIR (<win/Backend.h>) and from the folder above it (<edita/Version.h>).
function(edita_install_library target)
  cmake_parse_arguments(A "" "EXPORT_NAME" "" ${ARGN})
  if(NOT A_EXPORT_NAME)
    string(REGEX REPLACE "^edita_" "" A_EXPORT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${A_EXPORT_NAME})
  _edita_rpath(${target} "${EDITA_RPATH_LIBRARY}")
  install(TARGETS ${target} EXPORT ${EDITA_EXPORT_SET}
    LIBRARY DESTINATION ${EDITA_INSTALL_LIBDIR} COMPONENT ${EDITA_COMPONENT_RUNTIME}
            NAMELINK_COMPONENT ${EDITA_COMPONENT_DEVELOPMENT}
    ARCHIVE DESTINATION ${EDITA_INSTALL_LIBDIR} COMPONENT ${EDITA_COMPONENT_DEVELOPMENT}
    INCLUDES DESTINATION ${EDITA_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# edita_install_package(TARGET): a package or module opened with dlopen by its file name, so it
# keeps an unversioned name; in PACKAGEDIR, finding the runtime through its RPATH. Each is
# listed in the global property EDITA_LOADED_TARGETS, which the programs that load them depend on.
function(edita_install_package target)
  _edita_rpath(${target} "${EDITA_RPATH_PACKAGE}")
  set_property(GLOBAL APPEND PROPERTY EDITA_LOADED_TARGETS ${target})
  install(TARGETS ${target}
    LIBRARY DESTINATION ${EDITA_INSTALL_PACKAGEDIR} COMPONENT ${EDITA_COMPONENT_RUNTIME})
endfunction()

# edita_install_program(TARGET [EXPORT_NAME name]): a program in BINDIR, in the export set as
# edita::<name> (default: the target's name).
function(edita_install_program target)
  cmake_parse_arguments(A "" "EXPORT_NAME" "" ${ARGN})
  if(NOT A_EXPORT_NAME)
    set(A_EXPORT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${A_EXPORT_NAME})
  _edita_rpath(${target} "${EDITA_RPATH_PROGRAM}" "$ORIGIN/../lib")
  install(TARGETS ${target} EXPORT ${EDITA_EXPORT_SET}
    RUNTIME DESTINATION ${EDITA_INSTALL_BINDIR} COMPONENT ${EDITA_COMPONENT_RUNTIME})
endfunction()

# The install's first and last steps (cmake/EditaInstallSteps.cmake). The first notes which of
# the folders the install may make are there already, the last keeps the list of those it made
# for the uninstall target and brings the loader's cache up to date. The first is added here,
# before any other install rule; the last by edita_install_finish() after them all.
set(EDITA_INSTALL_FOLDERS_RECORD ${PROJECT_BINARY_DIR}/install_folders.txt)
set(_edita_install_candidates ${EDITA_INSTALL_BINDIR} ${EDITA_INSTALL_LIBDIR} ${EDITA_INSTALL_PACKAGEDIR}
    ${EDITA_INSTALL_INCLUDEDIR} ${EDITA_INSTALL_LOCALEDIR} ${EDITA_INSTALL_DOCDIR} ${EDITA_INSTALL_MAN1DIR}
    ${EDITA_INSTALL_CMAKEDIR} ${EDITA_INSTALL_PKGCONFIGDIR} ${EDITA_INSTALL_PYTHONDIR})
install(CODE "set(EDITA_STEP begin)
set(EDITA_FOLDERS_RECORD \"${EDITA_INSTALL_FOLDERS_RECORD}\")
set(EDITA_FOLDER_CANDIDATES \"${_edita_install_candidates}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/EditaInstallSteps.cmake\")")
unset(_edita_install_candidates)

function(edita_install_finish)
  install(CODE "set(EDITA_STEP end)
set(EDITA_FOLDERS_RECORD \"${EDITA_INSTALL_FOLDERS_RECORD}\")
set(EDITA_LIBDIR \"${EDITA_INSTALL_LIBDIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/EditaInstallSteps.cmake\")")
  # cmake --build build --target uninstall: what the last install put in place, and the folders it
  # made, removed.
  if(EDITA_TOP_LEVEL)
    add_custom_target(uninstall
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
              -DFOLDERS=${EDITA_INSTALL_FOLDERS_RECORD} -P ${PROJECT_SOURCE_DIR}/cmake/EditaUninstall.cmake
      COMMENT "Removing what cmake --install installed" VERBATIM)
  endif()
endfunction()
