# Installs BUILD_DIR into a fresh PREFIX and checks each library's SONAME
# and that the programs' manual pages and completion are in place.
include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)
file(REMOVE_RECURSE ${PREFIX})
vcd_run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
foreach(lib sevrin sevrin-core halvard vcdplatform)
  set(file ${PREFIX}/${LIBDIR}/lib${lib}.so)
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[lib${lib}\\.so\\.1\\]")
    message(FATAL_ERROR "${file}: no SONAME lib${lib}.so.1\n${dynamic}")
  endif()
  # Beside its own folder, not ../lib: right for lib/ and lib/<multiarch>/.
  if(NOT dynamic MATCHES "Library runpath: \\[\\$ORIGIN\\]")
    message(FATAL_ERROR "${file}: runpath is not $ORIGIN\n${dynamic}")
  endif()
endforeach()

set(expected
  ${MANDIR}/man1/ravelin-cli.1 ${MANDIR}/man1/halvard.1
  ${DATADIR}/bash-completion/completions/ravelin-cli
  ${DATADIR}/bash-completion/completions/halvard)
if(GUI)
  list(APPEND expected ${MANDIR}/man1/ravelin.1 ${DATADIR}/applications/ravelin.desktop
    ${DATADIR}/metainfo/org.ravelin.Ravelin.metainfo.xml)
endif()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
