# Arbitrary bytes as a track's sectors and as a disc's entry table: entry
# point times, play times, chapter files.
vcd_add_fuzzer(stream_times_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StreamTimesFuzz.cpp
  LIBS sevrin_core_internals
  INCLUDES ${PROJECT_SOURCE_DIR}/tests/convlib/walks ${PROJECT_SOURCE_DIR}/tests/fixtures)
