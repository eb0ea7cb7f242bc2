# `pkg-config --cflags --libs sevrin`, `sevrin-core` and `halvard` from the installed
# PREFIX, straight to the compiler, then the consumers run.
include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${PREFIX}/${LIBDIR}/pkgconfig)
separate_arguments(extra UNIX_COMMAND "${FLAGS}")

function(vcd_build name compiler source package)
  execute_process(COMMAND pkg-config --cflags --libs ${package}
    OUTPUT_VARIABLE flags RESULT_VARIABLE status ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config ${package} failed: ${err}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  vcd_run("${name} build" ${compiler} ${extra} ${ARGN} -o ${WORK_DIR}/${name}
    ${SOURCE_DIR}/${source} ${flags})
endfunction()

vcd_build(sevrin_consumer ${C_COMPILER} sevrin_consumer.c sevrin)
vcd_build(sevrin_core_consumer ${CXX_COMPILER} sevrin_core_consumer.cpp sevrin-core -std=c++20)
vcd_build(halvard_consumer ${CXX_COMPILER} halvard_consumer.cpp halvard -std=c++20)
# A prefix outside the loader's paths: the programs find the libraries the
# way a user of such a prefix would tell them.
set(ENV{LD_LIBRARY_PATH} ${PREFIX}/${LIBDIR})
vcd_run_consumers(${WORK_DIR})
