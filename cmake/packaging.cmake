# ./dev package: a Debian package of the program, its desktop entry, icon
# and metainfo (CPack). Its runtime libraries become dependencies through
# dpkg-shlibdeps; the toolkit's plugins, which no library links, are named.
set(LUMIE_PACKAGE_MAINTAINER "lumie maintainers <maintainers@lumie.invalid>" CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME lumie)
set(CPACK_PACKAGE_VENDOR lumie)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and personal archive for the Pomelo board")
set(CPACK_PACKAGE_DESCRIPTION "ルミエ (lumie) is a fast, native desktop reader for the Pomelo board, a Japanese public
discussion board: the new and popular topic lists, topics of thousands of comments read page by page,
anchors and replies, clips under labels with memos, a history checked for new comments, and desktop
notifications when something new comes. Everything is kept on the reader's own machine.")
set(CPACK_PACKAGE_CONTACT ${LUMIE_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_EXECUTABLES lumie "ルミエ")

if(APPLE)
  set(CPACK_GENERATOR DragNDrop)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LUMIE_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded at run time, so no library names them: the X11/Wayland platforms,
  # the SQLite driver, WebP and GIF images, SVG icons.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, qt6-image-formats-plugins, libqt6svg6")
  # The Japanese faces the interface asks for, colour emoji, the toolkit's own Japanese texts.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji, qt6-translations-l10n")
endif()
include(CPack)
