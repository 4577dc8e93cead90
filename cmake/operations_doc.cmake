# Turns the operation table (include/ZimOperations.h) into a header that
# documents each operation as a function, for Doxygen:
#
#   cmake -DOPERATIONS=include/ZimOperations.h -DOUTPUT=operations.h -P operations_doc.cmake
#
# Each entry of the table has its one-line description on the line above it;
# an entry without one, or a table without every operation, fails the script.

file(READ ${OPERATIONS} table)
# One list item per line, without the macro's line continuations and with
# the semicolons of the text kept aside.
string(REPLACE " \\\n" "\n" table "${table}")
string(REPLACE ";" "@SEMICOLON@" table "${table}")
string(REPLACE "\n" ";" lines "${table}")

string(REGEX MATCH "#define ZIM_OPERATION_COUNT ([0-9]+)" count_line "${table}")
set(expected ${CMAKE_MATCH_1})

set(body "")
set(described "")
set(count 0)
foreach(line IN LISTS lines)
  string(REPLACE "@SEMICOLON@" ";" line "${line}")
  if(line MATCHES "^  /\\* (.+) \\*/$")
    set(described "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  X\\(([0-9]+), ([A-Za-z0-9_]+), ([^,]+), \\((.*)\\), (VALUE|NONE|PROCESS|SPECIAL), ([^)]*)\\)")
    set(number ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(result "${CMAKE_MATCH_3}")
    set(arguments "${CMAKE_MATCH_4}")
    set(kind ${CMAKE_MATCH_5})
    set(value "${CMAKE_MATCH_6}")
    if(described STREQUAL "")
      message(FATAL_ERROR "operation ${number} (${name}) has no description above it")
    endif()
    if(kind STREQUAL "VALUE")
      set(without "Without a current controller it returns ${value} and changes nothing.")
    elseif(kind STREQUAL "NONE")
      set(without "Without a current controller it does nothing.")
    elseif(kind STREQUAL "PROCESS")
      set(without "Works on values of the whole process, with or without a current controller.")
    else()
      set(without "Addresses a window or the controllers themselves, with or without a current controller.")
    endif()
    if(arguments STREQUAL "")
      set(arguments "void")
    endif()
    string(APPEND body "/// ${described}\n///\n/// Operation ${number}. ${without}\n${result} ${name}(${arguments});\n\n")
    set(described "")
    math(EXPR count "${count} + 1")
  endif()
endforeach()

if(NOT count EQUAL expected)
  message(FATAL_ERROR "${count} operations read from ${OPERATIONS}, ${expected} expected")
endif()

file(WRITE ${OUTPUT} "/// @mainpage vorerar
///
/// A host includes ZimGlobals.h, links the globals library and loads the
/// display library, which hands it its operations (operations.h). The host
/// makes headless windows and printer pages with the functions of winhost.h
/// and gdihost.h and reads back what the library drew there.
///
/// @file operations.h
/// The ${count} operations of the display library.
///
/// Loading the library hands every operation to ZimGlobals; a host then calls
/// each one through the function pointer of the same name that ZimGlobals.h
/// declares, for example `zimShowAppendController(window)`. Almost every
/// operation works on the current controller, the one of the window last
/// made current. Operations marked * build the short-life data between
/// zimShowBeginCreateShortLifeData() and zimShowEndCreateShortLifeData(), and
/// the temporary data otherwise.
#include \"ZimOperations.h\"

${body}")
