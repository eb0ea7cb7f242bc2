# The converter's profile reader and writer.
vcd_add_fuzzer(profile_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/converter/run/fuzz/ProfileFuzz.cpp
  LIBS platform
  INCLUDES ${PROJECT_SOURCE_DIR}/tests/fixtures)
