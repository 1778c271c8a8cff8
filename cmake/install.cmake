# What `make install` puts in place (cmake --install underneath):
#   bin/                 the five programs side by side, so the drive lookup
#                        finds each program beside the other as in the build
#                        folder
#   lib/vuk/             the window module, loaded from ../lib/vuk beside the
#                        programs' folder (not in bin/: it is no command)
#   share/vuk/examples   the example programs (vuk import-examples finds them)
#                        with their key scripts, recorded sessions and the
#                        expectations `vuk test` holds them to
#   share/vuk/web        the browser edition, when `make web` has built it
#   share/doc/vuk        the README, the manual, the desktop guide, the notes,
#                        the licence as a Debian copyright file
#   share/man/man1       a page for each program, made from its --help,
#                        gzipped
#   share/applications   the desktop entry; share/icons its icon
include(GNUInstallDirs)

set(VUK_PROGRAMS vuk vukrun vukmenu vukmenu1 vukspred)
set(vuk_program_targets)
foreach(program IN LISTS VUK_PROGRAMS)
  if(TARGET ${program})
    list(APPEND vuk_program_targets ${program})
  endif()
endforeach()
install(TARGETS ${vuk_program_targets} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vuk_window)
  install(TARGETS vuk_window LIBRARY DESTINATION lib/vuk)
endif()

# The manual pages, made from the programs' own --help and --version at
# build time, and installed gzipped (gzip -9n: no name or time inside, so
# the package is the same from one build to the next). A program without a
# --help text yet gets no page.
set(vuk_man_dir ${CMAKE_BINARY_DIR}/man)
set(vuk_man_stamps)
foreach(program IN LISTS vuk_program_targets)
  set(page ${vuk_man_dir}/${program}.1)
  add_custom_command(
    OUTPUT ${vuk_man_dir}/${program}.stamp
    BYPRODUCTS ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vuk_man_dir}
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/man-page.sh --optional $<TARGET_FILE:${program}>
            ${page} ${CMAKE_INSTALL_FULL_DOCDIR}
    COMMAND sh -c "rm -f \"$1.gz\"; [ ! -e \"$1\" ] || gzip -9n -c \"$1\" >\"$1.gz\"" sh ${page}
    COMMAND ${CMAKE_COMMAND} -E touch ${vuk_man_dir}/${program}.stamp
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/scripts/man-page.sh
    COMMENT "Manual page of ${program} from its --help"
    VERBATIM)
  list(APPEND vuk_man_stamps ${vuk_man_dir}/${program}.stamp)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
endforeach()
add_custom_target(vuk_man ALL DEPENDS ${vuk_man_stamps})

# `make` builds these alone; `make test` builds everything.
add_custom_target(vuk_binaries DEPENDS ${vuk_program_targets} vuk_man)
if(TARGET vuk_window)
  add_dependencies(vuk_binaries vuk_window)
endif()

# The browser edition, when `make web` has built it into this build folder:
# `vuk export-html` finds it in share/vuk/web.
install(DIRECTORY ${CMAKE_BINARY_DIR}/web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vuk/web OPTIONAL)
# The Markdown files as installed: their links rewritten to where the files
# they name are installed (cmake/doc_links.cmake), so that they work from
# share/doc/vuk as they do in the source tree.
set(vuk_doc_dir ${CMAKE_BINARY_DIR}/doc)
file(GLOB vuk_markdown RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/docs/*.md)
list(APPEND vuk_markdown README.md examples/README.md)
set(vuk_doc_outputs)
set(vuk_docs_installed)
foreach(file IN LISTS vuk_markdown)
  set(out ${vuk_doc_dir}/${file})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/doc_links.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/cmake/doc_links.cmake
    COMMENT "${file} with its links as installed"
    VERBATIM)
  list(APPEND vuk_doc_outputs ${out})
  if(NOT file STREQUAL "examples/README.md")
    list(APPEND vuk_docs_installed ${out})
  endif()
endforeach()
add_custom_target(vuk_docs ALL DEPENDS ${vuk_doc_outputs})
add_dependencies(vuk_binaries vuk_docs)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vuk/examples
        FILES_MATCHING PATTERN "*.vuk" PATTERN "*.keys" PATTERN "*.vukrec" PATTERN "*.txt"
        PATTERN "*.status")
install(FILES ${vuk_doc_dir}/examples/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/vuk/examples)
file(GLOB vuk_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
# The editors' files: the Vim syntax, filetype detection and ftplugin where
# Vim (Debian's vimfiles) and Neovim (XDG data, nvim/site) look, and all of
# editors/ (the TextMate grammar too) in share/vuk/editors.
foreach(part syntax ftdetect ftplugin)
  install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/${part}/vuk.vim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/${part})
  install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/${part}/vuk.vim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site/${part})
endforeach()
# The VS Code extension's sources go without what building it leaves
# (make vsix makes the package).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vuk/editors
        PATTERN node_modules EXCLUDE PATTERN vscode/dist EXCLUDE PATTERN vscode/syntaxes EXCLUDE
        PATTERN vscode/LICENSE EXCLUDE PATTERN *.vsix EXCLUDE PATTERN .gitignore EXCLUDE)
install(FILES ${vuk_docs_installed} ${vuk_pictures} ${PROJECT_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/vuk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/vuk-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vuk.png)
endforeach()
