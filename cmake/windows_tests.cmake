# The Windows test programs, run under Wine by `make test-windows`
# (scripts/test-windows). GoogleTest is built from Debian's sources with the
# cross compiler. A program is one folder of tests/, as on Linux, less the
# files that read the stand-ins' internals or use their test hooks (device
# fault injection), which stay Linux-only.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_testing()

#   vorerar_windows_test(NAME [EXCLUDE file.cpp...] LIBS lib...)
function(vorerar_windows_test name)
  cmake_parse_arguments(T "" "" "EXCLUDE;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  foreach(excluded ${T_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} gtest gtest_main gmock)
  # Message boxes go to standard error, not into modal dialogs.
  target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/messages_to_stderr.cpp)
  target_compile_definitions(test_${name} PRIVATE
    VORERAR_BUILD_DIR="${PROJECT_BINARY_DIR}" VORERAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One Wine process per program: starting Wine for each case would cost
  # more than the cases. Less the cases of tests/windows_known_differences.txt.
  set(filter)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/windows_known_differences.txt known
       REGEX "^${name} ")
  foreach(line ${known})
    string(REGEX REPLACE "^${name} +([^ #]+).*" "\\1" pattern "${line}")
    list(APPEND filter ${pattern})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/tests/windows_known_differences.txt)
  if(filter)
    list(JOIN filter ":" filter)
    set(filter "--gtest_filter=-${filter}")
  endif()
  add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1 ${filter})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# Host path: ZimGlobals pointers into the loaded DLL, Win32 windows. Not the
# device faults (a hook of the software device), nor the symbol tables that
# nm reads of ELF libraries.
vorerar_windows_test(host EXCLUDE device_test.cpp LIBS vorerar_host)
target_compile_definitions(test_host PRIVATE
  VORERAR_LIBRARY="$<TARGET_FILE:vorerar>" ZIMGLOBALS_LIBRARY="$<TARGET_FILE:ZimGlobals>")

# Our D3DX subset over the real Direct3D 9 device, and against Wine's own
# d3dx9_43.dll where Wine has one (loaded at run time, never linked).
vorerar_windows_test(d3dx LIBS vorerar_platform d3d9 gdi32 user32)

# A host that loads the DLL itself with ZimGLoadVorerar (LoadLibrary).
vorerar_windows_test(dlopen LIBS ZimGlobals vorerar_platform)
add_dependencies(test_dlopen vorerar)
target_compile_definitions(test_dlopen PRIVATE VORERAR_LIBRARY="$<TARGET_FILE:vorerar>"
  VORERAR_PLATFORM_LIBRARY="$<TARGET_FILE:vorerar_platform>")

# The serialize filter and the scene file's frame on the real file mapping
# (the system's allocation granularity) and MoveFileEx.
vorerar_windows_test(persist LIBS vorerar_core)
