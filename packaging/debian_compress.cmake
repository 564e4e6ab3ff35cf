# Run by CPack on its staging tree: manual pages and the changelog gzip'ed
# the way Debian asks (best compression, no name or time stamp inside).
file(GLOB_RECURSE zz_files
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/zuduze/changelog")
foreach(f IN LISTS zz_files)
  execute_process(COMMAND gzip -9nf "${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${f}")
  endif()
endforeach()
