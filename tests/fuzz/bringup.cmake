# Parsers of the board library's data files: register templates, text
# microcode records and DSP microcode.
set(board_dir ${PROJECT_SOURCE_DIR}/boardlib)
vcd_add_fuzzer(regloader_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/bringup/fuzz/RegisterLoaderFuzzer.cpp
          ${board_dir}/regloader/RegisterLoader.cpp
          ${board_dir}/regloader/DataFile.cpp
          ${board_dir}/regloader/HexScan.cpp
  INCLUDES ${board_dir})
vcd_add_fuzzer(microcode_text_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/bringup/fuzz/MicrocodeTextFuzzer.cpp
          ${board_dir}/bringup/MicrocodeFile.cpp
          ${board_dir}/regloader/HexScan.cpp
  INCLUDES ${board_dir})
vcd_add_fuzzer(dsp_lod_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/bringup/fuzz/DspFileFuzzer.cpp
          ${board_dir}/bringup/DspFile.cpp
          ${board_dir}/regloader/HexScan.cpp
  INCLUDES ${board_dir})
