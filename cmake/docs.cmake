# The API documentation of the host headers, as HTML in build/docs/html:
# `make docs` (the target `docs`), when Doxygen is installed. The main page
# is the getting-started guide (docs/getting-started.md), whose code comes
# from docs/getting_started.cpp, a program the suite builds and runs. The
# operations are documented from their table: cmake/operations_doc.cmake
# turns it into one documented declaration per operation. `cmake --install`
# installs the HTML (when built) and the command's manual page.
include(GNUInstallDirs)

set(VORERAR_OPERATIONS_DOC ${PROJECT_BINARY_DIR}/docs/operations.h)
add_custom_command(OUTPUT ${VORERAR_OPERATIONS_DOC}
  COMMAND ${CMAKE_COMMAND} -DOPERATIONS=${PROJECT_SOURCE_DIR}/include/ZimOperations.h
    -DOUTPUT=${VORERAR_OPERATIONS_DOC} -P ${PROJECT_SOURCE_DIR}/cmake/operations_doc.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/include/ZimOperations.h
    ${PROJECT_SOURCE_DIR}/cmake/operations_doc.cmake
  COMMENT "Documenting the operation table")
add_custom_target(docs_operations DEPENDS ${VORERAR_OPERATIONS_DOC})

# A Doxygen installed after the first configure is found on the next one
# (`make docs` configures again), not kept out by the cached NOTFOUND.
if(DEFINED DOXYGEN_EXECUTABLE AND NOT DOXYGEN_EXECUTABLE)
  unset(DOXYGEN_EXECUTABLE CACHE)
endif()
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(DOXYGEN_PROJECT_NAME vorerar)
  set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
  set(DOXYGEN_PROJECT_BRIEF "3-D display library for CAD host applications")
  set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
  set(DOXYGEN_GENERATE_LATEX NO)
  set(DOXYGEN_EXTRACT_ALL YES)
  set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
  set(DOXYGEN_SORT_MEMBER_DOCS NO)
  set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/docs)
  set(DOXYGEN_WARN_AS_ERROR NO)
  # Warnings only, no progress.
  set(DOXYGEN_QUIET YES)
  set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/getting-started.md)
  set(DOXYGEN_EXAMPLE_PATH ${PROJECT_SOURCE_DIR}/docs)
  # The pointer declarations of ZimGlobals.h are macro expansions of the
  # table; operations.h documents the same names as functions.
  set(DOXYGEN_EXCLUDE_SYMBOLS ZIM_DECLARE_POINTER ZIM_OPERATIONS)
  doxygen_add_docs(docs
    ${PROJECT_SOURCE_DIR}/docs/getting-started.md
    ${VORERAR_OPERATIONS_DOC}
    ${PROJECT_SOURCE_DIR}/include/ZimGlobals.h
    ${PROJECT_SOURCE_DIR}/platform/win/winhost.h
    ${PROJECT_SOURCE_DIR}/platform/gdi/gdihost.h
    COMMENT "Building the API documentation in ${PROJECT_BINARY_DIR}/docs/html")
  add_dependencies(docs docs_operations)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "make docs needs Doxygen: apt-get install doxygen"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()

# The HTML where `make docs` made it (OPTIONAL: a tree built without Doxygen
# installs without it), and the manual page of the command.
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html
  OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/docs/vorerar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
