# Shared by the build scripts that read source files line by line.
# CMake lists split at ';' and keep '[' ... ']' together: both are carried
# through the line list as stand-in characters.
string(ASCII 1 _semi)
string(ASCII 2 _open)
string(ASCII 3 _close)

# The lines of a file as a list, ';', '[' and ']' as stand-ins.
function(qe_text_lines path out_var)
  file(READ "${path}" text)
  string(REPLACE ";" "${_semi}" text "${text}")
  string(REPLACE "[" "${_open}" text "${text}")
  string(REPLACE "]" "${_close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# A text with the stand-ins turned back.
function(qe_text_restore in out_var)
  string(REPLACE "${_semi}" ";" t "${in}")
  string(REPLACE "${_open}" "[" t "${t}")
  string(REPLACE "${_close}" "]" t "${t}")
  set(${out_var} "${t}" PARENT_SCOPE)
endfunction()
