# The installation tree that `cmake --install build --prefix <dir>` lays out,
# as the library's installation-directory search expects it (SARVINT9, or the
# folder above the BIN32 that holds the running program):
#   BIN32/       the programs and the client library
#   RSC/         the compiled forms (the build's RSC tree)
#   FONTS/       the server's bitmap faces
#   CONFIG/      fonts.conf
#   ICON/, WebVisu/, Codetables/   present for what later issues ship there
#   DEFS/        Sarvint9.h, the public header as one file (read by QeManual)
#   Help/        the manuals and the API book
set(_qe_programs Sarvint9 qe_demo qe_formc QeLibGen WinOvtConfig)
foreach(_tool TandrelCert TandrelService WinOvtQeConfig QeVisu QeShowFont QeWrite QeBitmap QeList QeKeyboard
              QeArchive QeEvents ttf2qef QeDesign QeManual QePhoto QeIconEd QeTreeEd QeVecEdit QeLinkS QeLinkC)
  if(TARGET ${_tool})
    list(APPEND _qe_programs ${_tool})
  endif()
endforeach()
# Programs find the client library beside them.
set_target_properties(${_qe_programs} qe_zer6 PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${_qe_programs} qe_zer6 RUNTIME DESTINATION BIN32 LIBRARY DESTINATION BIN32)
foreach(_dir RSC FONTS CONFIG)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/${_dir}/ DESTINATION ${_dir})
endforeach()
install(DIRECTORY DESTINATION ICON)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/server/web/WebVisu/ DESTINATION WebVisu)
install(DIRECTORY DESTINATION Codetables)

# The client SDK: the header set made from the library's headers (no
# repository paths, no internal C++ parts), the library with its version
# links, and the pkg-config and CMake package files beside it.
set(_qe_sdk_include ${CMAKE_BINARY_DIR}/sdk/include/sarvint9)
file(GLOB_RECURSE _qe_sdk_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/library/*.h)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sdk/headers.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${_qe_sdk_include}
          -P ${PROJECT_SOURCE_DIR}/cmake/QeSdkHeaders.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/sdk/headers.stamp
  DEPENDS ${_qe_sdk_sources} ${PROJECT_SOURCE_DIR}/cmake/QeSdkHeaders.cmake ${PROJECT_SOURCE_DIR}/cmake/QeTextLines.cmake
  COMMENT "Making the SDK's header set" VERBATIM)
add_custom_target(qe_sdk_headers ALL DEPENDS ${CMAKE_BINARY_DIR}/sdk/headers.stamp)
install(DIRECTORY ${_qe_sdk_include} DESTINATION include)
install(FILES ${CMAKE_BINARY_DIR}/DEFS/Sarvint9.h DESTINATION DEFS)
install(DIRECTORY ${CMAKE_BINARY_DIR}/Help/ DESTINATION Help)
install(TARGETS qe_zer6 LIBRARY DESTINATION lib)
configure_file(${PROJECT_SOURCE_DIR}/packaging/qe_zer6.pc.in ${CMAKE_BINARY_DIR}/sdk/qe_zer6.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/qe_zer6Config.cmake.in ${CMAKE_BINARY_DIR}/sdk/qe_zer6Config.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/qe_zer6ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/sdk/qe_zer6.pc DESTINATION lib/pkgconfig)
install(FILES ${CMAKE_BINARY_DIR}/sdk/qe_zer6Config.cmake ${CMAKE_BINARY_DIR}/sdk/qe_zer6ConfigVersion.cmake
        DESTINATION lib/cmake/qe_zer6)

# The user service names the installed server by its full path, so it is
# made when the prefix is known: at installation.
set(_qe_unit_template ${PROJECT_SOURCE_DIR}/packaging/sarvint9@.service.in)
install(CODE "
  set(_unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/sarvint9@.service\")
  message(STATUS \"Installing: \${_unit}\")
  configure_file(\"${_qe_unit_template}\" \"\${_unit}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_unit}\")
")
