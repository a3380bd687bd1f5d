# Run by CPack before it makes the Debian package: compresses the manual pages
# and the changelog in the staging tree as Debian keeps them (gzip -9n: the
# best compression, no name or time stamp, so the same sources make the same
# package).
find_program(ZOVEK_GZIP gzip REQUIRED)
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/*.[1-9]")
foreach(file ${pages} "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/zovek/changelog")
  execute_process(COMMAND ${ZOVEK_GZIP} -9n -f "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
