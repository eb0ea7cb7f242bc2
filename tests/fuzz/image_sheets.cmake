# The parsers of disc image sheets and tables, one target a format:
# cue_sheet_fuzzer, toc_sheet_fuzzer, nrg_sheet_fuzzer, ccd_sheet_fuzzer,
# mds_sheet_fuzzer.
foreach(format cue toc nrg ccd mds)
  vcd_add_fuzzer(${format}_sheet_fuzzer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageSheetFuzz.cpp
    LIBS sevrin_core_internals)
  target_compile_definitions(${format}_sheet_fuzzer PRIVATE SHEET_FORMAT_${format})
endforeach()
# CHD files, their hunks decoded (chd_file_fuzzer, seeds of chdman's files).
vcd_add_fuzzer(chd_file_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChdFileFuzz.cpp
  LIBS sevrin_core_internals)
