# Where `cmake --install` puts tagpush and the files around it, in two components: `tagpush` (the
# program) and, when it is built, `sim` (the printer simulator tagpush-sim). Each component is one
# Debian package (package.cmake). The tests and the benchmarks have no install rules.
include(GNUInstallDirs)

# Debian's changelog of both packages. Its latest entry names the version being built, so that a
# release cannot go out with an old entry on top.
set(TAGPUSH_CHANGELOG ${PROJECT_SOURCE_DIR}/dist/debian/changelog)
file(STRINGS ${TAGPUSH_CHANGELOG} tagpush_changelog_top LIMIT_COUNT 1)
if(NOT tagpush_changelog_top MATCHES "^tagpush \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "The latest entry of dist/debian/changelog is not version ${PROJECT_VERSION}: "
                      "'${tagpush_changelog_top}'")
endif()
configure_file(${TAGPUSH_CHANGELOG} ${PROJECT_BINARY_DIR}/changelog COPYONLY)

# Debian installs manual pages and changelogs compressed with `gzip -9n` (no name or time stamp
# inside, so the same page gives the same bytes). The files are made by the build, since
# installing must not build anything (package.cmake).
set(tagpush_gzipped)
foreach(file tagpush.1 tagpush-sim.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${file}.gz
                     COMMAND gzip -9nkf ${file}
                     DEPENDS ${PROJECT_BINARY_DIR}/${file}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
  list(APPEND tagpush_gzipped ${PROJECT_BINARY_DIR}/${file}.gz)
endforeach()
set(TAGPUSH_VERSION ${PROJECT_VERSION})
foreach(page tagpush.1 tagpush-sim.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page} ${PROJECT_BINARY_DIR}/${page} @ONLY)
endforeach()
add_custom_target(tagpush_gzipped_files ALL DEPENDS ${tagpush_gzipped})

# Installs PROGRAM (a target), its gzipped manual page, the copyright and the changelog as the
# component COMPONENT, whose documentation folder is share/doc/PACKAGE.
function(tagpush_install_program program component package)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  # Installed stripped, its debugging information kept apart unless strip was asked for
  # (install_stripped.cmake).
  install(CODE "
    set(tagpush_program \"${CMAKE_INSTALL_BINDIR}/${program}\")
    set(tagpush_strip \"${CMAKE_STRIP}\")
    set(tagpush_objcopy \"${CMAKE_OBJCOPY}\")
    set(tagpush_readelf \"${CMAKE_READELF}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_stripped.cmake\")
  " COMPONENT ${component})
  install(FILES ${PROJECT_BINARY_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

tagpush_install_program(tagpush tagpush tagpush)

# bash-completion loads completions on demand from this folder, by command name.
install(FILES ${PROJECT_SOURCE_DIR}/dist/tagpush.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tagpush
        COMPONENT tagpush)

# zsh looks in vendor-completions for the system's packages (prefix /usr) and in site-functions
# elsewhere. The package sets the prefix only when it installs, so the folder is chosen then.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tagpush_zsh_folder vendor-completions)
  else()
    set(tagpush_zsh_folder site-functions)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${tagpush_zsh_folder}\"
       TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/dist/_tagpush\")
" COMPONENT tagpush)

# udev reads rules from lib/udev/rules.d under /usr and /usr/local, whatever the library folder.
install(FILES ${PROJECT_SOURCE_DIR}/dist/70-tagpush.rules DESTINATION lib/udev/rules.d
        COMPONENT tagpush)

if(TARGET tagpush-sim)
  tagpush_install_program(tagpush-sim sim tagpush-sim)
  file(GLOB tagpush_example_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.scenario)
  install(FILES ${tagpush_example_scenarios} ${PROJECT_SOURCE_DIR}/examples/sample-label.zpl
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tagpush-sim/examples COMPONENT sim)
  # A print script that checks the printers' status afterwards, to try under the scenarios.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/print-and-check-status
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tagpush-sim/examples COMPONENT sim)
endif()
