# What `cmake --install` puts under the prefix:
#
#   lib/       libvorerar.so.1, libZimGlobals.so.1, libvorerar_platform.so.1
#              (with their development links), the CMake package in
#              lib/cmake/vorerar, the pkg-config files in lib/pkgconfig
#   include/vorerar/
#              the host headers and the platform headers they include
#   bin/       the vorerar command
#   share/     its manual page and bash completion, the HTML documentation
#              (cmake/docs.cmake, tools/vorerar/CMakeLists.txt)
#
# Every installed path is relative to the prefix (the libraries find each
# other through $ORIGIN, the package and the pkg-config file through their own
# location), so an installed tree works wherever it is copied or moved.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The libraries' interface version. The soname's number changes only when a
# host built against an earlier one has to be rebuilt.
set(VORERAR_SOVERSION 1)
set(VORERAR_LIBRARY_VERSION ${VORERAR_SOVERSION}.0.0)

foreach(library vorerar ZimGlobals vorerar_platform)
  set_target_properties(${library} PROPERTIES
    VERSION ${VORERAR_LIBRARY_VERSION} SOVERSION ${VORERAR_SOVERSION}
    INSTALL_RPATH "$ORIGIN")
endforeach()
# ZimGLoadVorerar(null) opens the module by its soname, the name that stays
# on a machine without the development links.
target_compile_definitions(ZimGlobals PRIVATE
  VORERAR_MODULE_SONAME="libvorerar.so.${VORERAR_SOVERSION}")

# The imported targets: vorerar::ZimGlobals, vorerar::platform,
# vorerar::host and the module itself as vorerar::vorerar.
set_target_properties(vorerar_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(vorerar_host PROPERTIES EXPORT_NAME host)
# Hosts include "ZimGlobals.h" and "platform/win/winhost.h" from
# include/vorerar, as in the source tree.
set(VORERAR_INCLUDE_SUBDIR ${CMAKE_INSTALL_INCLUDEDIR}/vorerar)

install(TARGETS ZimGlobals vorerar_platform vorerar vorerar_host
  EXPORT vorerarTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${VORERAR_INCLUDE_SUBDIR})

include(${PROJECT_SOURCE_DIR}/cmake/header_closure.cmake)
# winbase.h: GetLastError, which the file operations set.
set(VORERAR_HOST_HEADERS ZimGlobals.h platform/win/winhost.h platform/gdi/gdihost.h
  platform/win/winbase.h)
vorerar_header_closure(installed_headers ${VORERAR_HOST_HEADERS})
foreach(header ${installed_headers})
  get_filename_component(folder ${header} DIRECTORY)
  if(EXISTS ${PROJECT_SOURCE_DIR}/include/${header})
    install(FILES include/${header} DESTINATION ${VORERAR_INCLUDE_SUBDIR}/${folder})
  else()
    install(FILES ${header} DESTINATION ${VORERAR_INCLUDE_SUBDIR}/${folder})
  endif()
endforeach()

# The CMake package: find_package(vorerar 0.1 CONFIG).
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorerar)
install(EXPORT vorerarTargets NAMESPACE vorerar:: DESTINATION ${package_dir})
configure_package_config_file(cmake/vorerarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/vorerarConfig.cmake INSTALL_DESTINATION ${package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/vorerarConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/vorerarConfig.cmake
  ${PROJECT_BINARY_DIR}/package/vorerarConfigVersion.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own folder.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VORERAR_PC_TO_PREFIX /${pkgconfig_dir} /)
string(REGEX REPLACE "/$" "" VORERAR_PC_TO_PREFIX "${VORERAR_PC_TO_PREFIX}")
# vorerar.pc links the display library; vorerar-globals.pc is for hosts
# that load it at run time.
foreach(module vorerar vorerar-globals)
  configure_file(cmake/${module}.pc.in ${PROJECT_BINARY_DIR}/package/${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${module}.pc DESTINATION ${pkgconfig_dir})
endforeach()
