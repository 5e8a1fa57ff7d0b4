# The installation tree that `cmake --install build --prefix <dir>` lays out,
# as the library's installation-directory search expects it (SARVINT9, or the
# folder above the BIN32 that holds the running program):
#   BIN32/       the programs and the client library
#   RSC/         the compiled forms (the build's RSC tree)
#   FONTS/       the server's bitmap faces
#   CONFIG/      fonts.conf
#   ICON/, WebVisu/, Codetables/   present for what later issues ship there
set(_qe_programs Sarvint9 qe_demo qe_formc QeLibGen WinOvtConfig)
if(TARGET TandrelCert)
  list(APPEND _qe_programs TandrelCert)
endif()
# Programs find the client library beside them.
set_target_properties(${_qe_programs} qe_zer6 PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${_qe_programs} qe_zer6 RUNTIME DESTINATION BIN32 LIBRARY DESTINATION BIN32)
foreach(_dir RSC FONTS CONFIG)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/${_dir}/ DESTINATION ${_dir})
endforeach()
install(DIRECTORY DESTINATION ICON)
install(DIRECTORY DESTINATION WebVisu)
install(DIRECTORY DESTINATION Codetables)
