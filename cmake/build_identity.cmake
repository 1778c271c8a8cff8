# Writes OUT: the build identity of the system's programs, a hash of the
# libraries every program executable is made of, so that two executables
# hold the same text exactly when they are built from the same code.
set(hashes "")
foreach(library IN LISTS LIBRARIES)
  file(SHA256 "${library}" hash)
  string(APPEND hashes "${hash}")
endforeach()
string(SHA256 identity "${hashes}")
set(text "// Made by cmake/build_identity.cmake.\n#define VUK_BUILD_IDENTITY \"vuk build ${identity}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
