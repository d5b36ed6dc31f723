# Run by cpack on the staged files of the package, before it packs them (CPACK_PRE_BUILD_SCRIPTS):
# takes the .comment and .note sections (the compilers' version notes) out of the programs, as
# Debian's own packages do (CPACK_STRIP_FILES has already stripped their symbols), and adds the
# files that only the package has (CPACK_ZEMTAR_PACKAGE_ONLY_FILES: the Debian changelog and
# lintian's overrides), which `cmake --install` leaves out.
set(zemtar_staged_prefix "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB zemtar_staged_programs "${zemtar_staged_prefix}/bin/*")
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

set(zemtar_package_only ${CPACK_ZEMTAR_PACKAGE_ONLY_FILES})
while(zemtar_package_only)
  list(POP_FRONT zemtar_package_only source destination)
  set(target "${zemtar_staged_prefix}/${destination}")
  get_filename_component(folder "${target}" DIRECTORY)
  # Every folder the package makes is 0755, as dpkg wants them, whatever the umask.
  set(made "${folder}")
  while(NOT EXISTS "${made}")
    list(APPEND new_folders "${made}")
    get_filename_component(made "${made}" DIRECTORY)
  endwhile()
  file(MAKE_DIRECTORY "${folder}")
  foreach(new_folder IN LISTS new_folders)
    file(CHMOD "${new_folder}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(new_folders "")
  file(COPY_FILE "${source}" "${target}")
  file(CHMOD "${target}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endwhile()
