# Writes the names of the compiled form's four files for QeLibGen -build=.
file(WRITE ${OUT} "/* the compiled form QeEvents, read back by QeLibGen -build= */\n")
foreach(ext def hin rsc txt)
  file(APPEND ${OUT} "{\"${FORMS}.${ext}\"}\n")
endforeach()
