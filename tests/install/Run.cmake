# vcd_run(WHAT COMMAND...): runs a command, stops the script with its output
# when it fails.
function(vcd_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}")
  endif()
endfunction()

# The consumers prove a call through each library.
function(vcd_run_consumers bin_dir)
  vcd_run("sevrin_consumer" ${bin_dir}/sevrin_consumer ${bin_dir}/missing.dat ${bin_dir}/out.mpg)
  vcd_run("sevrin_core_consumer" ${bin_dir}/sevrin_core_consumer ${bin_dir}/missing.dat
    ${bin_dir}/out.mpg)
  vcd_run("halvard_consumer" ${bin_dir}/halvard_consumer ${TEMPLATE})
endfunction()
