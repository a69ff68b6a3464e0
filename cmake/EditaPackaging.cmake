# What the installed tree holds besides the targets (the generated version header, the manual
# page, the licence, the CMake and pkg-config files). The folders and helpers are those of
# cmake/EditaInstall.cmake; the Debian packages are built from debian/ by dpkg-buildpackage.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_BINARY_DIR}/generated/edita/Version.h
        DESTINATION ${EDITA_INSTALL_INCLUDEDIR} COMPONENT ${EDITA_COMPONENT_DEVELOPMENT})
install(FILES ${PROJECT_SOURCE_DIR}/man/edita.1
        DESTINATION ${EDITA_INSTALL_MAN1DIR} COMPONENT ${EDITA_COMPONENT_RUNTIME})

# The licence as Debian's machine-readable copyright file, the name under which every package
# carries its licence.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE EDITA_LICENSE_TEXT)
string(REGEX REPLACE "\n+$" "" EDITA_LICENSE_TEXT "${EDITA_LICENSE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" EDITA_LICENSE_TEXT "${EDITA_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " EDITA_LICENSE_TEXT "${EDITA_LICENSE_TEXT}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: edita

Files: *
Copyright: The edita developers
License: MIT
 ${EDITA_LICENSE_TEXT}
")
install(FILES ${PROJECT_BINARY_DIR}/copyright
        DESTINATION ${EDITA_INSTALL_DOCDIR} COMPONENT ${EDITA_COMPONENT_RUNTIME})

# find_package(edita): the export set and the files around it.
install(EXPORT ${EDITA_EXPORT_SET} NAMESPACE edita:: FILE edita-targets.cmake
        DESTINATION ${EDITA_INSTALL_CMAKEDIR} COMPONENT ${EDITA_COMPONENT_DEVELOPMENT})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/edita-config.cmake.in
  ${PROJECT_BINARY_DIR}/edita-config.cmake
  INSTALL_DESTINATION ${EDITA_INSTALL_CMAKEDIR}
  PATH_VARS EDITA_INSTALL_PACKAGEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/edita-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/edita-config.cmake ${PROJECT_BINARY_DIR}/edita-config-version.cmake
        DESTINATION ${EDITA_INSTALL_CMAKEDIR} COMPONENT ${EDITA_COMPONENT_DEVELOPMENT})

# pkg-config, with the prefix taken from the file's own place: edita (the C++ runtime) and
# edita-c (the C interface, libedita).
edita_relative_path(EDITA_PREFIX_FROM_PKGCONFIGDIR ${EDITA_INSTALL_PKGCONFIGDIR} .)
foreach(pc edita edita-c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc
          DESTINATION ${EDITA_INSTALL_PKGCONFIGDIR} COMPONENT ${EDITA_COMPONENT_DEVELOPMENT})
endforeach()
