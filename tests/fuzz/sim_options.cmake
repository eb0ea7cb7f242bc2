# The --sim option list of the halvard program.
vcd_add_fuzzer(sim_options_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimOptionsFuzzer.cpp
  LIBS boardsim)
