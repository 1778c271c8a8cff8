# `make package`: a Debian package of what `make install` installs, made by
# CPack. Its dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps, at packaging time: cmake/package_depends.cmake); the
# window module's own libraries (SDL2) are only recommended, since without
# them the programs run in the terminal or headless.
#
# Beyond what `make install` installs (with share/doc/vuk/copyright, the
# licence in Debian's form), the package holds changelog.Debian.gz in
# share/doc/vuk (data/debian/changelog.in) and lintian's overrides
# (data/debian/lintian-overrides). The package is a Debian revision
# (VUK_DEBIAN_REVISION) of the VUK version: 0.1.0-1.
#
# The Maintainer field and the changelog's signature: VUK_PACKAGE_MAINTAINER,
# else "$DEBFULLNAME <$DEBEMAIL>" as Debian's own tools take it, else a
# placeholder of the VUK authors (an address that reaches no one, under
# .invalid): whoever hands the package on sets a real one.
set(vuk_maintainer "the VUK authors <vuk@vuk.invalid>")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(vuk_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(vuk_maintainer "$ENV{DEBEMAIL}")
  endif()
endif()
set(VUK_PACKAGE_MAINTAINER "${vuk_maintainer}" CACHE STRING
    "The package's Maintainer field: Name <address>")
set(VUK_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the package")
set(VUK_DEBIAN_VERSION ${PROJECT_VERSION}-${VUK_DEBIAN_REVISION})

# Reproducible: gzip -9n keeps neither the name nor the time.
set(vuk_debian_dir ${CMAKE_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${vuk_debian_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${vuk_debian_dir}/changelog.Debian.gz
  COMMAND sh -c "gzip -9n -c \"$1\" >\"$1.Debian.gz\"" sh ${vuk_debian_dir}/changelog
  DEPENDS ${vuk_debian_dir}/changelog
  COMMENT "changelog.Debian.gz"
  VERBATIM)
add_custom_target(vuk_debian_files ALL DEPENDS ${vuk_debian_dir}/changelog.Debian.gz)
add_dependencies(vuk_binaries vuk_debian_files)
install(FILES ${vuk_debian_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vuk
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vuk)
set(CPACK_PACKAGE_VENDOR "the VUK authors")
set(CPACK_PACKAGE_CONTACT "${VUK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VUK_DEBIAN_REVISION})
# What `make install` installs, and the Debian files above.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};vuk;Unspecified;/;${CMAKE_BINARY_DIR};vuk;debian;/")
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
