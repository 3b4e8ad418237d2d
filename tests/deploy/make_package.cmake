# Makes what the package tests look at, from a finished build: the install into a DESTDIR,
# the .deb from CPack, and the .deb unpacked into a scratch root.
#   cmake -DBUILD=DIR -DOUT=DIR -DCPACK=cpack -P make_package.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -E env DESTDIR=${OUT}/destdir
    ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr)
run(${CPACK} -G DEB -B ${OUT}/cpack --config ${BUILD}/CPackConfig.cmake)
file(GLOB debs ${OUT}/cpack/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "CPack made ${count} packages: ${debs}")
endif()
file(COPY_FILE ${debs} ${OUT}/verdane.deb)
run(dpkg -x ${OUT}/verdane.deb ${OUT}/root)
