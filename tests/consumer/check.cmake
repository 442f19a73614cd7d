# Installs K from a build tree into a prefix, moves the prefix elsewhere, and builds and runs the
# consumer project beside this file against it three ways: find_package(K), pkg-config and
# add_subdirectory. Run by CTest as the test "consumer":
#   cmake -DK_SOURCE_DIR=... -DK_BINARY_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCC=... -DCXX=...
#         -DLIBDIR=... -DVERSION=... -DSOVERSION=... -DKSCENE_BUILT=0|1 -P check.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(expect_link link target)
  if(NOT IS_SYMLINK "${link}")
    message(FATAL_ERROR "${link} is not a symbolic link")
  endif()
  file(READ_SYMLINK "${link}" points_to)
  if(NOT points_to STREQUAL target)
    message(FATAL_ERROR "${link} points to ${points_to}, not ${target}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(stage "${WORK_DIR}/stage")
set(prefix "${WORK_DIR}/prefix")

# K alone by default: the host brings its own W and JRNL.
run("${CMAKE_COMMAND}" --install "${K_BINARY_DIR}" --prefix "${stage}")
set(lib "${stage}/${LIBDIR}")
foreach(file IN ITEMS ${LIBDIR}/libK.so.${VERSION} include/K/K.h ${LIBDIR}/cmake/K/KConfig.cmake
                      ${LIBDIR}/cmake/K/KConfigVersion.cmake ${LIBDIR}/pkgconfig/k.pc)
  if(NOT EXISTS "${stage}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
expect_link("${lib}/libK.so" "libK.so.${SOVERSION}")
expect_link("${lib}/libK.so.${SOVERSION}" "libK.so.${VERSION}")
if(EXISTS "${lib}/libW.so" OR EXISTS "${lib}/libJRNL.so")
  message(FATAL_ERROR "the host stand-ins were installed without being asked for")
endif()
find_program(READELF readelf)
if(READELF)
  execute_process(COMMAND "${READELF}" -d "${lib}/libK.so.${VERSION}" OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "SONAME\\)[^\n]*\\[libK\\.so\\.${SOVERSION}\\]")
    message(FATAL_ERROR "libK.so lacks the SONAME libK.so.${SOVERSION}:\n${dynamic}")
  endif()
endif()

# The consumers run against the stand-ins, installed as their own component. The prefix is then
# moved: nothing installed may depend on where it was installed.
run("${CMAKE_COMMAND}" --install "${K_BINARY_DIR}" --prefix "${stage}" --component K_HostStandins)
file(RENAME "${stage}" "${prefix}")
# kscene, installed with K when it was built, finds libK.so from the moved prefix too.
if(KSCENE_BUILT)
  run("${prefix}/bin/kscene")
endif()

# A trial program built with the compiler alone, as the README shows: libK.so links and runs with
# the stand-ins beside it.
set(trial "${WORK_DIR}/trial")
run("${CC}" "${CMAKE_CURRENT_LIST_DIR}/consumer.c" -I "${prefix}/include" -L "${prefix}/${LIBDIR}"
    -lK "-Wl,-rpath,${prefix}/${LIBDIR}" -o "${trial}")
run("${trial}")

foreach(mode IN ITEMS find_package pkg-config add_subdirectory)
  message(STATUS "== consumer through ${mode}")
  set(build "${WORK_DIR}/${mode}")
  set(configure "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${build}" -G "${GENERATOR}"
                -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DK_CONSUME=${mode})
  if(mode STREQUAL "find_package")
    list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
  elseif(mode STREQUAL "pkg-config")
    list(APPEND configure -DCMAKE_BUILD_TYPE=Release)
  else()
    # No build type on purpose: K must not choose one for its parent.
    list(APPEND configure -DK_SOURCE_DIR=${K_SOURCE_DIR})
  endif()
  run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" ${configure})
  run("${CMAKE_COMMAND}" --build "${build}" --parallel 2)
  run("${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --output-on-failure --no-tests=error -V)
endforeach()
