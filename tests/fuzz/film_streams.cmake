# Arbitrary bytes as a film's video and audio streams: the pictures and
# frames cut from them, and the time line of their stamps.
vcd_add_fuzzer(film_streams_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilmStreamsFuzz.cpp
  LIBS sevrin_core_internals
  INCLUDES ${PROJECT_SOURCE_DIR}/tests/convlib/walks ${PROJECT_SOURCE_DIR}/tests/fixtures)
