# What `cmake --install` puts into a prefix, for programs built outside this tree:
#   <libdir>/libquonstd.so.<version>, .so.0 (the SONAME) and .so (for the linker)
#   include/quon/...                 every header of library/, by its path there, and the
#                                    entry header quon_main.h beside them
#   <libdir>/pkgconfig/quonstd.pc    Cflags carry the i686 flags and the include folder
#   <libdir>/cmake/QuonStd/          find_package(QuonStd) gives QuonStd::quonstd
# The headers include each other as "core/...", so include/quon is the include folder.
# Both description files locate the prefix relative to themselves, so the prefix given
# to `cmake --install --prefix` at install time is the one they describe.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The flags every translation unit that uses the headers needs: the target's ABI.
set(QUON_CLIENT_COMPILE_FLAGS -m32 -msse2 -mfpmath=sse)
set(QUON_CLIENT_LINK_FLAGS -m32)

install(TARGETS quonstd LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Globbed at install time, so a header that moves or appears is installed where it is.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/library/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quon
        FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/support/quon_main.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quon)

# pkg-config: ${pcfiledir} is <libdir>/pkgconfig; the prefix is that many levels up.
file(RELATIVE_PATH QUON_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" QUON_PC_TO_PREFIX "${QUON_PC_TO_PREFIX}")
list(JOIN QUON_CLIENT_COMPILE_FLAGS " " QUON_PC_CFLAGS)
list(JOIN QUON_CLIENT_LINK_FLAGS " " QUON_PC_LIBS)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quonstd.pc.in ${PROJECT_BINARY_DIR}/quonstd.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quonstd.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(QUON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuonStd)
set(QUON_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quon)
set(QUON_INSTALL_LIBRARY
    ${CMAKE_INSTALL_LIBDIR}/libquonstd.so.${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuonStdConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuonStdConfig.cmake
  INSTALL_DESTINATION ${QUON_CMAKE_DIR}
  PATH_VARS QUON_INSTALL_INCLUDEDIR QUON_INSTALL_LIBRARY)
# The package is for i686 whatever the consumer was configured for: the imported target
# brings -m32 itself, so the version check does not compare pointer sizes.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuonStdConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/QuonStdConfig.cmake
              ${PROJECT_BINARY_DIR}/QuonStdConfigVersion.cmake
        DESTINATION ${QUON_CMAKE_DIR})
