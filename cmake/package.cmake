# `make package`: a Debian package of what `make install` installs, made by
# CPack. Its dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps, at packaging time: cmake/package_depends.cmake); the
# window module's own libraries (SDL2) are only recommended, since without
# them the programs run in the terminal or headless.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vuk)
set(CPACK_PACKAGE_VENDOR "The VUK team")
set(CPACK_PACKAGE_CONTACT "The VUK team <vuk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "small programming environment of a 128 x 64 grey-scale handheld")
set(CPACK_PACKAGE_DESCRIPTION
    "VUK is a small programming environment first made for a handheld computer
with a 128 x 64 grey-scale screen, recreated on the desktop: the interpreter
vukrun, the shell vukmenu, the sprite editor vukspred and the companion
tool vuk, shown in a window, in the terminal or headless.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_depends.cmake)
set(CPACK_VUK_BIN_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(CPACK_VUK_PROGRAMS "${VUK_PROGRAMS}")
include(CPack)
