# Install rules and package files: libK.so with its version links, the public headers, a CMake
# package (find_package(K) gives K::K) and a relocatable pkg-config file (k.pc).
#
# libK.so needs the host's libW.so and libJRNL.so at link and run time; a real host brings its
# own. The stand-ins are installed only when asked for: with K_INSTALL_HOST_STANDINS, or as the
# component K_HostStandins (cmake --install <build> --component K_HostStandins). They then come
# with their headers, the imported targets K::W and K::JRNL, and k-host-standins.pc.
include(CMakePackageConfigHelpers)

set(K_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/K)

# On Windows K.dll goes to bin/ and its import library K.lib to lib/.
install(TARGETS K EXPORT KTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT K
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT K
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT K)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/K
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT K)
install(EXPORT KTargets NAMESPACE K:: DESTINATION ${K_INSTALL_CMAKEDIR} COMPONENT K)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KConfig.cmake INSTALL_DESTINATION ${K_INSTALL_CMAKEDIR})
# The major version is the SONAME's: a binary built against 0.x runs against any 0.y >= x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KConfig.cmake ${PROJECT_BINARY_DIR}/KConfigVersion.cmake
  DESTINATION ${K_INSTALL_CMAKEDIR} COMPONENT K)

# pkg-config files find the prefix from their own place, so an installed tree can be moved.
set(K_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(K_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH K_PC_UP "/root/${K_PKGCONFIG_DIR}" "/root")
  string(REGEX REPLACE "/$" "" K_PC_UP "${K_PC_UP}")
  set(K_PC_PREFIX "\${pcfiledir}/${K_PC_UP}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(K_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(K_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/k.pc.in ${PROJECT_BINARY_DIR}/k.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/k.pc DESTINATION ${K_PKGCONFIG_DIR} COMPONENT K)

# The stand-ins, when K built them (a parent project may have given its own K::W and K::JRNL).
if(TARGET W AND TARGET JRNL)
  set(K_STANDINS_OPTIONS COMPONENT K_HostStandins)
  if(NOT K_INSTALL_HOST_STANDINS)
    list(APPEND K_STANDINS_OPTIONS EXCLUDE_FROM_ALL)
  endif()
  install(TARGETS W JRNL EXPORT KHostStandinsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ${K_STANDINS_OPTIONS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${K_STANDINS_OPTIONS}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} ${K_STANDINS_OPTIONS}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/K-host-standins ${K_STANDINS_OPTIONS})
  install(EXPORT KHostStandinsTargets NAMESPACE K:: DESTINATION ${K_INSTALL_CMAKEDIR}
    ${K_STANDINS_OPTIONS})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/k-host-standins.pc.in
    ${PROJECT_BINARY_DIR}/k-host-standins.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/k-host-standins.pc DESTINATION ${K_PKGCONFIG_DIR}
    ${K_STANDINS_OPTIONS})
endif()
