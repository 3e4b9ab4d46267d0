# 設定: display settings with a preview, clip backup, quitting.
list(APPEND UI_SOURCES
  settings/colorswatches.h settings/colorswatches.cpp
  settings/settingsrow.h settings/settingsrow.cpp
  settings/muteruledialog.h settings/muteruledialog.cpp
  settings/mutesettingspage.h settings/mutesettingspage.cpp
  settings/settingsscreen.h settings/settingsscreen.cpp settings/settingsbackup.cpp
  settings/desktopsettingsgroup.h settings/desktopsettingsgroup.cpp
)
