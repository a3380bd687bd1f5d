# The Debian package: cpack -G DEB in a build tree configured with the
# install prefix /usr (the package preset) makes zovek_VERSION_ARCH.deb with
# the programs, their compressed manual pages, the README, the copyright file
# and the changelog. Its dependencies come from the binaries (dpkg-shlibdeps);
# it has no maintainer scripts.
# The changelog's newest entry is the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/deb/changelog ZOVEK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT ZOVEK_CHANGELOG_TOP MATCHES "^zovek \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "tools/deb/changelog begins with \"${ZOVEK_CHANGELOG_TOP}\", "
    "not with an entry for version ${PROJECT_VERSION}")
endif()

set(ZOVEK_PACKAGE_MAINTAINER "The Zovek developers <zovek@example.org>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zovek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOVEK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "add echomail areas to a Telegard BBS from an echolist")
set(CPACK_PACKAGE_DESCRIPTION [=[
Zovek is for the sysop of a Telegard v3.02+ bulletin board system who has
joined a FidoNet style echomail network and received its list of echoes
(BACKBONE.NA: one echo per line, the tag, blanks, a description). For every
echo the system does not have yet it appends an area record to Telegard's
MAREAS.DAT and creates an empty JAM or Squish message base, with a full-screen
display of its progress, and reminds the sysop to rebuild Telegard's indexes.

Zovek runs on the Linux host of a BBS kept under a DOS emulator and writes
every byte as the DOS program does. Its companion zovekcfg writes the
configuration files, previews a run, prints the area lines for tossers such
as crashmail and takes a run back.]=])

# Manual pages and the changelog go into the package compressed, as Debian
# keeps them: the staging tree is changed before the package is made.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ZovekDebCompress.cmake)

include(CPack)
