# `make uninstall`: removes every file the last `cmake --install` of the
# build folder wrote (its install_manifest.txt, under DESTDIR when that is
# set, as for the install), then the folders of VUK's own that are left
# empty.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: ${MANIFEST} not found; nothing was installed from this build folder")
endif()
file(STRINGS "${MANIFEST}" files)
set(folders)
foreach(file IN LISTS files)
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
# The folders that hold nothing but VUK's: share/vuk and those in it
# (examples, web, editors/...), share/doc/vuk/pictures, share/doc/vuk and
# lib/vuk, each when left empty. The editors' folders (share/vim/vimfiles,
# share/nvim/site) are shared and stay.
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  while(folder MATCHES "/(share/(vuk(/.+)?|doc/vuk|doc/vuk/pictures)|lib/vuk)$")
    file(GLOB left "${folder}/*")
    if(left OR NOT IS_DIRECTORY "${folder}")
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
file(REMOVE "${MANIFEST}")
