# Turns the operation table (include/ZimOperations.h) into a header that
# documents each operation as a function with named parameters, grouped by
# family, for Doxygen:
#
#   cmake -DOPERATIONS=include/ZimOperations.h -DOUTPUT=operations.h -P operations_doc.cmake
#
# The header's comment names the families (`// @family ID Title`, then their
# text); above each entry of the table stands its documentation:
#
#   /* FAMILY: what the operation does. */
#   /*   @param NAME [in|out|in,out] what the argument is */
#   /*   @return what the result is */
#
# with a line starting with five spaces continuing the one above. The script
# fails on an entry without its description, of a family the header does not
# name, with a @param count that is not its argument count, with a @return
# on a void operation or without one on another, and on a table without
# every operation.

file(READ ${OPERATIONS} table)
# One list item per line, without the macro's line continuations; the
# semicolons and brackets of the text kept aside, as lists would take them.
string(REPLACE " \\\n" "\n" table "${table}")
string(REPLACE ";" "@SEMICOLON@" table "${table}")
string(REPLACE "[" "@LB@" table "${table}")
string(REPLACE "]" "@RB@" table "${table}")
string(REPLACE "\n" ";" lines "${table}")

string(REGEX MATCH "#define ZIM_OPERATION_COUNT ([0-9]+)" count_line "${table}")
set(expected ${CMAKE_MATCH_1})

# Appends `text` to the variable `var`, a space between.
macro(continue_text var text)
  if("${${var}}" STREQUAL "")
    set(${var} "${text}")
  else()
    set(${var} "${${var}} ${text}")
  endif()
endmacro()

set(families "")
set(groups "")
set(family "")
set(body "")
set(entry_family "")
set(described "")
set(params "")
set(param_count 0)
set(returns "")
set(last "")
set(count 0)
foreach(line IN LISTS lines)
  string(REPLACE "@SEMICOLON@" ";" line "${line}")
  string(REPLACE "@LB@" "[" line "${line}")
  string(REPLACE "@RB@" "]" line "${line}")
  if(line MATCHES "^// @family ([a-z]+) (.+)$")
    set(family ${CMAKE_MATCH_1})
    list(APPEND families ${family})
    string(APPEND groups "\n/// @defgroup ${family} ${CMAKE_MATCH_2}\n")
  elseif(NOT family STREQUAL "" AND line MATCHES "^//   (.+)$")
    string(APPEND groups "/// ${CMAKE_MATCH_1}\n")
  elseif(NOT family STREQUAL "" AND line STREQUAL "//")
    string(APPEND groups "///\n")
  elseif(NOT family STREQUAL "")
    # The family text ends with the header's comment.
    string(APPEND groups "\n")
    set(family "")
  endif()

  if(line MATCHES "^  /\\* ([a-z]+): (.+) \\*/$")
    set(entry_family ${CMAKE_MATCH_1})
    set(described "${CMAKE_MATCH_2}")
    set(params "")
    set(param_count 0)
    set(returns "")
    set(last described)
  elseif(line MATCHES "^  /\\*   @param ([A-Za-z_][A-Za-z0-9_]*) \\[(in|out|in,out)\\] (.+) \\*/$")
    math(EXPR param_count "${param_count} + 1")
    set(param_name_${param_count} ${CMAKE_MATCH_1})
    set(param_dir_${param_count} ${CMAKE_MATCH_2})
    set(param_text_${param_count} "${CMAKE_MATCH_3}")
    set(last param_text_${param_count})
  elseif(line MATCHES "^  /\\*   @return (.+) \\*/$")
    set(returns "${CMAKE_MATCH_1}")
    set(last returns)
  elseif(line MATCHES "^  /\\*     (.+) \\*/$")
    if(last STREQUAL "")
      message(FATAL_ERROR "a continued line with nothing above it: ${line}")
    endif()
    continue_text(${last} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  /\\*")
    message(FATAL_ERROR "a documentation line of no known form: ${line}")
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
    list(FIND families "${entry_family}" known)
    if(known EQUAL -1)
      message(FATAL_ERROR "operation ${number} (${name}): family '${entry_family}' is not one of ${families}")
    endif()
    # The argument types, one list item each (no type holds a comma).
    set(types "")
    if(NOT arguments STREQUAL "")
      string(REPLACE ", " ";" types "${arguments}")
    endif()
    list(LENGTH types argument_count)
    if(NOT argument_count EQUAL param_count)
      message(FATAL_ERROR "operation ${number} (${name}) has ${argument_count} arguments and ${param_count} @param lines")
    endif()
    if(result STREQUAL "void" AND NOT returns STREQUAL "")
      message(FATAL_ERROR "operation ${number} (${name}) returns nothing but has a @return line")
    elseif(NOT result STREQUAL "void" AND returns STREQUAL "")
      message(FATAL_ERROR "operation ${number} (${name}) has no @return line")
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
    # Operations marked * work on the short-life or the temporary data.
    set(routed "")
    if(described MATCHES "^\\* (.*)$")
      set(described "${CMAKE_MATCH_1}")
      set(routed " Between zimShowBeginCreateShortLifeData() and zimShowEndCreateShortLifeData() it works on the short-life data, otherwise on the temporary data.")
    endif()

    set(declared "")
    set(documented "")
    set(i 0)
    foreach(type IN LISTS types)
      math(EXPR i "${i} + 1")
      if(i GREATER 1)
        string(APPEND declared ", ")
      endif()
      string(APPEND declared "${type} ${param_name_${i}}")
      string(APPEND documented "/// @param[${param_dir_${i}}] ${param_name_${i}} ${param_text_${i}}\n")
    endforeach()
    if(declared STREQUAL "")
      set(declared "void")
    endif()
    if(NOT returns STREQUAL "")
      string(APPEND documented "/// @return ${returns}\n")
    endif()
    string(APPEND body "/// ${described}\n///\n/// Operation ${number}.${routed} ${without}\n"
      "${documented}/// @ingroup ${entry_family}\n${result} ${name}(${declared});\n\n")
    set(described "")
    set(last "")
    math(EXPR count "${count} + 1")
  endif()
endforeach()

if(NOT count EQUAL expected)
  message(FATAL_ERROR "${count} operations read from ${OPERATIONS}, ${expected} expected")
endif()

file(WRITE ${OUTPUT} "/// @file operations.h
/// The ${count} operations of the display library, by family.
///
/// Loading the library hands every operation to ZimGlobals; a host then calls
/// each one through the function pointer of the same name that ZimGlobals.h
/// declares, for example `zimShowAppendController(window)`. Almost every
/// operation works on the current controller, the one of the window last
/// made current. Indices count from 0; -1 (0xFFFFFFFF as an unsigned result)
/// means that nothing was created. Operations marked * work on the short-life
/// data between zimShowBeginCreateShortLifeData() and
/// zimShowEndCreateShortLifeData(), and on the temporary data otherwise.
#include \"ZimOperations.h\"

${groups}${body}")
