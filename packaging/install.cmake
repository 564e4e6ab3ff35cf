# The installed program and its Debian package: cmake --install lays out the
# programs in bin/ and the font, desktop entry, icons, metadata, manual pages
# and documents under share/; "cpack -G DEB" (or the package target) packs it.
include(GNUInstallDirs)

# Placeholder project address; the metadata's screenshots are the README's.
set(ZZ_HOMEPAGE "https://github.com/zuduze/zuduze")
set(ZZ_SCREENSHOTS "https://raw.githubusercontent.com/zuduze/zuduze/main/docs")
set(ZZ_MAINTAINER "ZUDUZE developers <info@zuduze.example>")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zuduze zuduze-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Never into bin/: the font beside the executable marks the portable layout.
install(FILES ${CMAKE_SOURCE_DIR}/resources/TAV_CEPT.TTF ${CMAKE_SOURCE_DIR}/resources/TAV_CEPT-LICENSE.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zuduze)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/zuduze.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/hicolor/zuduze-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zuduze.png)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/packaging/zuduze.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/zuduze.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zuduze.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(page zuduze zuduze-board)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${page}.1.in ${CMAKE_BINARY_DIR}/packaging/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The changelog's date is the release date, in the form Debian's changelog wants.
execute_process(COMMAND date -u -R -d "${ZZ_RELEASE_DATE}" OUTPUT_VARIABLE ZZ_CHANGELOG_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE zz_date_rc)
if(NOT zz_date_rc EQUAL 0)
  string(TIMESTAMP ZZ_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
  ${CMAKE_SOURCE_DIR}/resources/TAV_CEPT-LICENSE.txt ${CMAKE_BINARY_DIR}/packaging/changelog
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuduze)
set(CPACK_PACKAGE_VENDOR "ZUDUZE developers")
set(CPACK_PACKAGE_CONTACT "${ZZ_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian shows the long description as it is: lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [[
ZUDUZE connects to one bulletin board, whose current address it reads
from a small web page before each connection, and shows the board's pages
in CEPT2 / Prestel videotex (24 x 40, serial attributes, mosaic graphics
from its own terminal font) or in a VT100 subset (24 x 80). It binds texts
to F1-F12, keeps screen captures in a memo, uploads text files in paced
blocks and signals messages while minimised. Its texts are Italian.

The package also holds zuduze-board, a demo board on the loopback address
to try the client against.]])
set(CPACK_PACKAGE_INSTALL_DIRECTORY zuduze)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZZ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZZ_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants compressed manual pages and changelog; a plain install keeps them readable.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/debian_compress.cmake)
include(CPack)
