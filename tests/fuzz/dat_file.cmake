# Arbitrary bytes as a DAT file or a track, through both conversions, with
# faults that the bytes choose (sevrin_convert.options: its -max_len).
vcd_add_fuzzer(sevrin_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvlibFuzz.cpp
  LIBS sevrin_core_internals sevrin
  INCLUDES ${PROJECT_SOURCE_DIR}/tests/convlib/walks ${PROJECT_SOURCE_DIR}/tests/fixtures)
