# A disc's first track: whole crafted ISO 9660 file systems with their
# Video CD files (disc_files_fuzzer, inputs of listed sectors, its options
# beside it), and each Video CD file alone with the escaping of text
# (vcd_files_fuzzer).
vcd_add_fuzzer(disc_files_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiscFilesFuzz.cpp
  LIBS sevrin_core_internals)
vcd_add_fuzzer(vcd_files_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoCdFilesFuzz.cpp
  LIBS sevrin_core_internals)
# The playback control from a crafted PSD and LOT (playback_files_fuzzer).
vcd_add_fuzzer(playback_files_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlaybackFilesFuzz.cpp
  LIBS sevrin_core_internals)
