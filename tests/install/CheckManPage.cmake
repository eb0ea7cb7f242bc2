# cmake -DPROGRAM=... -DMANPAGE=... -P CheckManPage.cmake
# The manual page stays true to `PROGRAM --help`: every option of the help
# is in the page and every option of the page is in the help; every command
# and --sim key word that the help lists is in the page.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
file(READ ${MANPAGE} page)
# The page as a reader sees its words: roff hyphens, fonts and quotes undone.
string(REPLACE "\\-" "-" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")
string(REPLACE "\\(dq" "\"" page "${page}")
# Brackets and semicolons mean lists to CMake; neither is part of a word.
foreach(var help page)
  string(REGEX REPLACE "[][;]" " " ${var} "${${var}}")
endforeach()

# Options: a dash or two and a lower-case word, after a space, bracket, bar
# or parenthesis (not a hyphen inside a word or a range such as 0-15).
function(vcd_options text out)
  string(REGEX MATCHALL "[ \n\t|(]--?[a-z][a-z0-9-]*" found "${text}")
  set(options)
  foreach(option ${found})
    string(REGEX REPLACE "^[ \n\t|(]" "" option "${option}")
    list(APPEND options ${option})
  endforeach()
  list(REMOVE_DUPLICATES options)
  set(${out} ${options} PARENT_SCOPE)
endfunction()

function(vcd_in text word out)
  string(REGEX REPLACE "([.+*?^$])" "\\\\\\1" pattern "${word}")
  if(text MATCHES "(^|[^a-z0-9-])${pattern}([^a-z0-9-]|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

vcd_options("${help}" help_options)
vcd_options("${page}" page_options)
if(NOT help_options)
  message(FATAL_ERROR "no options found in the --help of ${PROGRAM}")
endif()
set(missing)
foreach(option ${help_options})
  vcd_in("${page}" ${option} found)
  if(NOT found)
    list(APPEND missing ${option})
  endif()
endforeach()
# The page names the way to the help itself, which a help need not list.
list(REMOVE_ITEM page_options --help -h)
set(stale)
foreach(option ${page_options})
  vcd_in("${help}" ${option} found)
  if(NOT found)
    list(APPEND stale ${option})
  endif()
endforeach()

# Commands (halvard): the first word of each line under "commands:"; the
# --sim keys and their values: the lower-case words of that paragraph.
set(words)
if(help MATCHES "\ncommands:\n(.*)\n\n")
  string(REGEX MATCHALL "\n  [a-z0-9]+" commands "\n${CMAKE_MATCH_1}")
  foreach(command ${commands})
    string(STRIP "${command}" command)
    list(APPEND words ${command})
  endforeach()
endif()
if(help MATCHES "--sim keys:(.*)$")
  string(REGEX MATCHALL "[a-z][a-z0-9]*" keys "${CMAKE_MATCH_1}")
  list(APPEND words ${keys})
endif()
foreach(word ${words})
  vcd_in("${page}" ${word} found)
  if(NOT found)
    list(APPEND missing ${word})
  endif()
endforeach()

if(missing OR stale)
  message(FATAL_ERROR "${MANPAGE} and `${PROGRAM} --help` differ:\n"
    "  in the help, not in the page: ${missing}\n"
    "  in the page, not in the help: ${stale}")
endif()
list(LENGTH help_options options)
list(LENGTH words words)
message(STATUS "${options} options and ${words} command and key words in both")
