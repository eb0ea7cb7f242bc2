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
# vcd_not_in(TEXT OUT WORD...): the words that TEXT does not hold.
function(vcd_not_in text out)
  set(absent)
  foreach(word ${ARGN})
    vcd_in("${text}" ${word} found)
    if(NOT found)
      list(APPEND absent ${word})
    endif()
  endforeach()
  set(${out} ${absent} PARENT_SCOPE)
endfunction()

vcd_not_in("${page}" missing ${help_options})
# The page names the way to the help itself, which a help need not list.
list(REMOVE_ITEM page_options --help -h)
vcd_not_in("${help}" stale ${page_options})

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
vcd_not_in("${page}" missing_words ${words})
list(APPEND missing ${missing_words})

if(missing OR stale)
  message(FATAL_ERROR "${MANPAGE} and `${PROGRAM} --help` differ:\n"
    "  in the help, not in the page: ${missing}\n"
    "  in the page, not in the help: ${stale}")
endif()
list(LENGTH help_options options)
list(LENGTH words words)
message(STATUS "${options} options and ${words} command and key words in both")
