# Arbitrary bytes as a DAT file, through both conversion calls.
vcd_add_fuzzer(sevrin_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvlibFuzz.cpp
  LIBS sevrin_core
  INCLUDES ${PROJECT_SOURCE_DIR}/tests/convlib)
