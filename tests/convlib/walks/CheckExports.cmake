# cmake -DLIBRARY=libsevrin.so -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names)
foreach(line ${lines})
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected DatMpgConvert_Cancel MCDDLL_GetMPEGErrorCode MCDDLL_MPEG1VCDDemuxFromFile
  MCDDLL_MPEG1VCDSysExtractFromFile)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "libsevrin.so exports: ${names}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${names}")
