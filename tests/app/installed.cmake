# Installs the build into a fresh prefix and checks what a desktop and a
# terminal find there: the program answering --version and --help without a
# display, the desktop entry, the metainfo and the icon in every size.
# -DBUILD=<build dir> -DPREFIX=<empty dir> -DAPP_ID=<id> -DVERSION=<x.y>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(data "${PREFIX}/share")
set(bin "${PREFIX}/bin")
foreach(file
    "${bin}/lumie"
    "${data}/applications/${APP_ID}.desktop"
    "${data}/metainfo/${APP_ID}.metainfo.xml"
    "${data}/icons/hicolor/scalable/apps/${APP_ID}.svg")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png "${data}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "not installed: ${png}")
  endif()
endforeach()

# No display at all: a window would fail to open, so an answer proves there was none.
set(no_display "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
execute_process(COMMAND ${no_display} "${bin}/lumie" --version
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT status EQUAL 0 OR NOT out STREQUAL "lumie ${VERSION}\n")
  message(FATAL_ERROR "lumie --version: status ${status}, out '${out}', err '${err}'")
endif()
execute_process(COMMAND ${no_display} "${bin}/lumie" --help
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT status EQUAL 0 OR NOT out MATCHES "--version" OR NOT out MATCHES "board.ini" OR out MATCHES "watch-interval")
  message(FATAL_ERROR "lumie --help: status ${status}, out '${out}', err '${err}'")
endif()
execute_process(COMMAND ${no_display} "${bin}/lumie" --version --no-such-option
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(status EQUAL 0 OR NOT err MATCHES "no-such-option")
  message(FATAL_ERROR "lumie with an unknown option: status ${status}, err '${err}'")
endif()
