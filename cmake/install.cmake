# Where `cmake --install` puts tagpush and the files around it. The printer simulator, the tests
# and the benchmarks have no install rules: they stay in the build tree.
include(GNUInstallDirs)

install(TARGETS tagpush RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The page's header names the version of project().
set(TAGPUSH_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/doc/tagpush.1 ${PROJECT_BINARY_DIR}/tagpush.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tagpush.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash-completion loads completions on demand from this folder, by command name.
install(FILES ${PROJECT_SOURCE_DIR}/dist/tagpush.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tagpush)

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
")

# udev reads rules from lib/udev/rules.d under /usr and /usr/local, whatever the library folder.
install(FILES ${PROJECT_SOURCE_DIR}/dist/70-tagpush.rules DESTINATION lib/udev/rules.d)
