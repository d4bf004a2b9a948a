# Run by `cmake --install` (and cpack) once a program is in place: strips it of its symbols and
# debugging information, and of the sections that Debian's dh_strip drops too (the compiler's
# version notes). A package (CPACK_STRIP_FILES) or `cmake --install --strip` has had strip run on
# it already and keeps nothing more. A plain `cmake --install` keeps the debugging information in
# a file of its own, named by the program's build id as Debian lays such files out
# (PREFIX/lib/debug/.build-id/XX/REST.debug: gdb finds it at once under /usr, and elsewhere after
# `set debug-file-directory PREFIX/lib/debug`), links the program to it (.gnu_debuglink, which
# holds the file's checksum) and lists it in install_manifest.txt.
# Set before: tagpush_program (its path under the prefix), tagpush_strip, tagpush_objcopy,
# tagpush_readelf.
set(tagpush_installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${tagpush_program}")
if(NOT CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND "${tagpush_readelf}" -n "${tagpush_installed}"
                  OUTPUT_VARIABLE tagpush_notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT tagpush_notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${tagpush_installed} has no build id to name its debugging information by")
  endif()
  set(tagpush_debug_file "${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  set(tagpush_staged_debug_file "$ENV{DESTDIR}${tagpush_debug_file}")
  message(STATUS "Installing: ${tagpush_staged_debug_file}")
  get_filename_component(tagpush_debug_folder "${tagpush_staged_debug_file}" DIRECTORY)
  file(MAKE_DIRECTORY "${tagpush_debug_folder}")
  execute_process(COMMAND "${tagpush_objcopy}" --only-keep-debug --compress-debug-sections
                          "${tagpush_installed}" "${tagpush_staged_debug_file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  # Data, not a program: no execute bits (objcopy gives the program's mode).
  file(CHMOD "${tagpush_staged_debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${tagpush_debug_file}")
  execute_process(COMMAND "${tagpush_strip}" "${tagpush_installed}" COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND "${tagpush_strip}" --remove-section=.comment --remove-section=.note
                        "${tagpush_installed}" COMMAND_ERROR_IS_FATAL ANY)
if(NOT CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND "${tagpush_objcopy}" "--add-gnu-debuglink=${tagpush_staged_debug_file}"
                          "${tagpush_installed}" COMMAND_ERROR_IS_FATAL ANY)
endif()
