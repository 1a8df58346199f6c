# Fails when a file of the application layers includes a header of the
# simulated desktop: they reach the desktop through the platform API only.
#   cmake -DROOT=<source tree> -P CheckNoSimIncludes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
set(_offenders "")
foreach(_dir application common maker-common)
  file(GLOB_RECURSE _files ${ROOT}/${_dir}/*.h ${ROOT}/${_dir}/*.hpp ${ROOT}/${_dir}/*.cpp
    ${ROOT}/${_dir}/*.cc)
  foreach(_file ${_files})
    file(STRINGS ${_file} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/sim/")
    if(_hits)
      file(RELATIVE_PATH _rel ${ROOT} ${_file})
      list(APPEND _offenders "${_rel}: ${_hits}")
    endif()
  endforeach()
endforeach()
if(_offenders)
  list(JOIN _offenders "\n  " _text)
  message(FATAL_ERROR "the simulated desktop is included outside platform/, driver/ and tests/:\n  ${_text}")
endif()
message(STATUS "no simulated-desktop includes in application/, common/ or maker-common/")
