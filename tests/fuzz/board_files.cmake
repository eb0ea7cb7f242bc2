# Parsers of the board library's data files: register templates, text
# microcode records and DSP microcode, from the library's objects.
set(board_fuzz_dir ${PROJECT_SOURCE_DIR}/tests/boardlib/bringup/fuzz)
vcd_add_fuzzer(regloader_fuzzer
  SOURCES ${board_fuzz_dir}/RegisterLoaderFuzzer.cpp
  LIBS halvard_core
  INCLUDES ${PROJECT_SOURCE_DIR}/tests/fixtures)
vcd_add_fuzzer(microcode_text_fuzzer
  SOURCES ${board_fuzz_dir}/MicrocodeTextFuzzer.cpp
  LIBS halvard_core)
vcd_add_fuzzer(dsp_lod_fuzzer
  SOURCES ${board_fuzz_dir}/DspFileFuzzer.cpp
  LIBS halvard_core)
