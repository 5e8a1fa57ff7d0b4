# qe_add_form(<target> <form file> [DESTINATION <folder>] [DEPENDS <files>...]
#             [SEARCH <folders>...])
#
# Compiles a form description with qe_formc into the build's installation
# tree: <build>/<folder>/<name>.rsc, .txt, .def and .hin (folder RSC/<the form
# file's folder name> unless given; <name> is the form file's name without
# ".form", which must be the resource the form names). The C header
# <name>.h goes to <build>/form_headers/<target>/form_headers/, which joins
# <target>'s include path: code includes "form_headers/<name>.h". A target
# that does not exist yet is made, built with ALL. The form is compiled again
# only when it, a file given with DEPENDS (icons, bitmaps), the compiler or
# the server changes. File names the form does not find beside itself are
# looked for in the SEARCH folders (drawings the build writes).
function(qe_add_form target form)
  cmake_parse_arguments(PARSE_ARGV 2 _qf "" "DESTINATION" "DEPENDS;SEARCH")
  get_filename_component(_form ${form} ABSOLUTE)
  get_filename_component(_name ${_form} NAME_WE)
  get_filename_component(_folder ${_form} DIRECTORY)
  get_filename_component(_folder ${_folder} NAME)
  if(NOT _qf_DESTINATION)
    set(_qf_DESTINATION RSC/${_folder})
  endif()
  set(_dir ${CMAKE_BINARY_DIR}/${_qf_DESTINATION})
  set(_include ${CMAKE_BINARY_DIR}/form_headers/${target})
  set(_outputs ${_dir}/${_name}.rsc ${_dir}/${_name}.txt ${_dir}/${_name}.def ${_dir}/${_name}.hin
               ${_include}/form_headers/${_name}.h)
  set(_search)
  foreach(_s ${_qf_SEARCH})
    list(APPEND _search -I ${_s})
  endforeach()
  add_custom_command(OUTPUT ${_outputs}
                     COMMAND $<TARGET_FILE:qe_formc> ${_form} ${_dir} -h ${_include}/form_headers ${_search}
                     DEPENDS ${_form} ${_qf_DEPENDS} qe_formc Sarvint9
                     COMMENT "Compiling the form ${_qf_DESTINATION}/${_name}"
                     VERBATIM)
  if(NOT TARGET ${target})
    add_custom_target(${target} ALL)
  endif()
  add_custom_target(${target}_${_name}_form DEPENDS ${_outputs})
  add_dependencies(${target} ${target}_${_name}_form)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "UTILITY")
    target_include_directories(${target} PRIVATE ${_include})
  endif()
endfunction()

# qe_add_figures(<set> <variable> <files>...)
#
# Writes the vector drawings <set> of qe_figures (tools/figures) into
# <build>/figures/<set>/ and sets <variable> to that folder; the files, named
# as the program writes them, are the outputs a form DEPENDS on.
function(qe_add_figures set variable)
  set(_dir ${CMAKE_BINARY_DIR}/figures/${set})
  set(_outputs)
  foreach(_f ${ARGN})
    list(APPEND _outputs ${_dir}/${_f})
  endforeach()
  add_custom_command(OUTPUT ${_outputs}
                     COMMAND $<TARGET_FILE:qe_figures> ${set} ${_dir}
                     DEPENDS qe_figures
                     COMMENT "Writing the drawings figures/${set}"
                     VERBATIM)
  set(${variable} ${_dir} PARENT_SCOPE)
endfunction()
