# Run by cpack on the staged files of the package, before it packs them (CPACK_PRE_BUILD_SCRIPTS):
# takes the .comment and .note sections (the compilers' version notes) out of the programs, as
# Debian's own packages do. CPACK_STRIP_FILES has already stripped their symbols.
file(GLOB zemtar_staged_programs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT zemtar_staged_programs)
  message(FATAL_ERROR "no programs staged in ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
endif()
foreach(program IN LISTS zemtar_staged_programs)
  execute_process(COMMAND "${CPACK_ZEMTAR_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
