# The Windows build's programs: the demo and the vorerar command. Without
# the DXF importer (Debian has no MinGW build of libdxflib) and so without
# the viewer, which needs it as well as SDL2.

# PNG output without libpng (tools/png_stored.cpp).
add_library(vorerar_png STATIC tools/png_stored.cpp tools/safefile.cpp)
target_include_directories(vorerar_png PUBLIC ${PROJECT_SOURCE_DIR}/tools)

add_executable(vorerar_demo tools/demo.cpp)
target_link_libraries(vorerar_demo PRIVATE vorerar_host vorerar_png)

# The command with the display library built in, as on Linux. CLI11 and
# nlohmann-json are header-only: the Debian headers serve the cross build.
# What the command and the viewer share, as on Linux.
add_library(vorerar_toolkit STATIC tools/common/camera.cpp tools/common/input.cpp
  tools/common/progress.cpp tools/common/renderer.cpp tools/common/window.cpp)
target_link_libraries(vorerar_toolkit PUBLIC ZimGlobals vorerar_platform)
add_executable(vorerar_cli
  tools/vorerar/main.cpp tools/vorerar/options.cpp tools/vorerar/scene.cpp
  tools/vorerar/picture.cpp tools/vorerar/render.cpp
  tools/vorerar/thumbnail.cpp tools/vorerar/info.cpp tools/vorerar/pick.cpp
  host/app.cpp)
# Only their folders are put on the include path, never the rest of the
# build machine's /usr/include.
set(header_only ${PROJECT_BINARY_DIR}/header-only)
foreach(dir CLI nlohmann)
  if(NOT EXISTS ${header_only}/${dir})
    file(MAKE_DIRECTORY ${header_only})
    file(CREATE_LINK /usr/include/${dir} ${header_only}/${dir} SYMBOLIC)
  endif()
endforeach()
target_include_directories(vorerar_cli SYSTEM PRIVATE ${header_only})
target_link_libraries(vorerar_cli PRIVATE vorerar_core vorerar_toolkit vorerar_png)
target_compile_definitions(vorerar_cli PRIVATE VORERAR_VERSION="${PROJECT_VERSION}")
set_target_properties(vorerar_cli PROPERTIES OUTPUT_NAME vorerar)

# The cross-check of the Linux and Windows targets (`make crosscheck`), the
# same program as on Linux.
add_subdirectory(tools/crosscheck)
