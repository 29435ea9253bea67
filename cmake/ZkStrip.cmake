# CPack runs this after installing into its staging folder, where
# CPACK_STRIP_FILES has already stripped the program. As Debian's dh_strip
# does, static libraries lose their debugging information and get
# deterministic archive headers, and every binary loses its .comment and
# .note sections (the build id, .note.gnu.build-id, stays).
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  if(file MATCHES "\\.a$")
    set(options --strip-debug --enable-deterministic-archives)
  else()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")  # not ELF
      continue()
    endif()
    set(options)
  endif()
  execute_process(COMMAND strip ${options} --remove-section=.comment --remove-section=.note
      "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed on ${file}")
  endif()
endforeach()
