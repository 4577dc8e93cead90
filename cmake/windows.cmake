# The Windows build (MinGW-w64, cmake/mingw-w64-x86_64.cmake; `make windows`).
#
# The same library sources on the real windows.h, GDI and d3d9.h. Of the
# platform folder only what Windows lacks is built: platform/mfc (MinGW has no
# MFC), platform/geo (our triangulator), platform/d3dx (our D3DX subset over
# the real device: Windows ships no D3DX) and platform/win32 (the host API on
# Win32 windows, and the few helpers the stand-ins' headers declare beside
# the Win32 names). The stand-ins win, gdi, text and the software device are
# Linux-only.
#
# Every program and DLL links the GCC runtime, libstdc++ and winpthread
# statically, so that the DLLs need nothing beyond what every Windows has
# (kernel32, user32, gdi32, d3d9 and the C runtime).

add_compile_options(-Wall -Wextra)
if(VORERAR_WERROR)
  add_compile_options(-Werror)
endif()
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES)
add_link_options(-static)
include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
# Programs and DLLs in one folder, where Windows looks for a program's DLLs.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
find_package(Threads REQUIRED)

# vorerar_platform.dll: the host API and what the library needs beside Win32.
# Its functions are exported as MinGW does by default (every global symbol),
# as the Linux library exports its stand-ins.
file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS
  platform/mfc/*.cpp platform/geo/*.cpp platform/win32/*.cpp platform/d3dx/*.cpp)
add_library(vorerar_platform SHARED ${PLATFORM_SOURCES})
target_link_libraries(vorerar_platform PUBLIC Threads::Threads d3d9 gdi32 user32)
# Not the runtime that is linked in statically.
target_link_options(vorerar_platform PRIVATE -Wl,--exclude-libs,libgcc.a:libgcc_eh.a:libstdc++.a:libpthread.a:libwinpthread.a)

# ZimGlobals.dll with its import library libZimGlobals.dll.a.
add_library(ZimGlobals SHARED zimglobals/ZimGlobals.cpp)
target_compile_definitions(ZimGlobals PRIVATE ZIMGLOBALS_BUILD)

# The library's own code, as on Linux: one object library for the DLL and the
# static library that the unit tests and the vorerar command link.
file(GLOB VORERAR_CORE_SOURCES CONFIGURE_DEPENDS
  host/*.cpp controller/*.cpp persist/*.cpp render/*.cpp store/*.cpp content/*.cpp)
list(FILTER VORERAR_CORE_SOURCES EXCLUDE REGEX "host/app\\.cpp$")
add_library(vorerar_objects OBJECT ${VORERAR_CORE_SOURCES})
target_link_libraries(vorerar_objects PUBLIC vorerar_platform ZimGlobals)
add_library(vorerar_core STATIC $<TARGET_OBJECTS:vorerar_objects>)
target_link_libraries(vorerar_core PUBLIC vorerar_platform ZimGlobals)

# vorerar.dll exports nothing: loading it registers the operations.
add_library(vorerar SHARED host/app.cpp $<TARGET_OBJECTS:vorerar_objects>)
target_link_libraries(vorerar PRIVATE vorerar_platform ZimGlobals)
target_link_options(vorerar PRIVATE -Wl,--exclude-all-symbols)
set_target_properties(vorerar ZimGlobals vorerar_platform PROPERTIES PREFIX "")

# Hosts that load the DLL at start although they reference none of its
# symbols (zimglobals/load_module.cpp).
add_library(vorerar_host INTERFACE)
target_link_libraries(vorerar_host INTERFACE ZimGlobals vorerar_platform)
target_sources(vorerar_host INTERFACE ${PROJECT_SOURCE_DIR}/zimglobals/load_module.cpp)
add_dependencies(vorerar_host vorerar)

include(cmake/windows_tools.cmake)
include(cmake/windows_tests.cmake)

include(cmake/windows_package.cmake)
