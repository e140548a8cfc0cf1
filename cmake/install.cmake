# What `cmake --install` puts into a prefix, for programs built outside this tree:
#   <libdir>/libquonstd.so.<version>, .so.0 (the SONAME) and .so (for the linker)
#   include/quon/...                 every header of library/, by its path there, and the
#                                    entry header quon_main.h beside them
#   <libdir>/pkgconfig/quonstd.pc    Cflags carry the i686 flags and the include folder
#   <libdir>/cmake/QuonStd/          find_package(QuonStd) gives QuonStd::quonstd
#   share/gdb/auto-load/<real libdir>/libquonstd.so.<version>-gdb.py
#                                    the debugger's printers, where gdb looks for the
#                                    object's script (with prefix /usr, gdb's own folder)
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

# The debugger's printers, named after the object's real file and placed under the
# auto-load folder by the object's real, absolute folder: gdb looks for
# <scripts-directory>/<real path of the object>-gdb.py. The folder is known only at install
# time (`--prefix`), so the destination is worked out then. With prefix /usr the script
# lands in gdb's own auto-load folder and loads without any setting; elsewhere the README's
# "Debugging" section gives the two lines that trust it. Moving the prefix strands it
# (the path inside names the old place): install again, or `source` it.
set(QUON_GDB_SCRIPT libquonstd.so.${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}-gdb.py)
install(CODE "
  set(quon_libdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
  if(EXISTS \"\${quon_libdir}\")
    file(REAL_PATH \"\${quon_libdir}\" quon_libdir)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/gdb/auto-load\${quon_libdir}\"
       TYPE FILE RENAME ${QUON_GDB_SCRIPT}
       FILES \"${PROJECT_SOURCE_DIR}/tools/gdb/quonstd_printers.py\")
")
