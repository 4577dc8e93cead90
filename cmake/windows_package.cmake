# `make windows-package`: what a Windows host developer takes, in one folder
# (cmake --install build-windows --prefix build-windows/package):
#   bin/      vorerar.dll, ZimGlobals.dll, vorerar_platform.dll, vorerar.exe
#   lib/      the import libraries libZimGlobals.dll.a and
#             libvorerar_platform.dll.a (vorerar.dll exports nothing: a host
#             loads it with ZimGLoadVorerar or links zimglobals' load_module)
#   include/vorerar/  the host headers and the platform headers they include
#   src/      load_module.cpp, for hosts that load the DLL before main
install(TARGETS vorerar ZimGlobals vorerar_platform vorerar_cli
  RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)

include(${PROJECT_SOURCE_DIR}/cmake/header_closure.cmake)
vorerar_header_closure(installed_headers ZimGlobals.h platform/win/winhost.h
  platform/gdi/gdihost.h)
foreach(header ${installed_headers})
  get_filename_component(folder ${header} DIRECTORY)
  if(EXISTS ${PROJECT_SOURCE_DIR}/include/${header})
    install(FILES include/${header} DESTINATION include/vorerar/${folder})
  else()
    install(FILES ${header} DESTINATION include/vorerar/${folder})
  endif()
endforeach()
install(FILES zimglobals/load_module.cpp DESTINATION src)
