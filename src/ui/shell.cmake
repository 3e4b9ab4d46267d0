# The main window: shell, sections, tab bar and topic area, window preparation.
list(APPEND UI_SOURCES
  shell/appsections.h shell/appsections.cpp
  shell/sectionbar.h shell/sectionbar.cpp
  shell/topictabbar.h shell/topictabbar.cpp
  shell/topicarea.h shell/topicarea.cpp
  shell/focusorder.h shell/focusorder.cpp
  shell/macshell.h shell/macshell.cpp
  shell/desktopwindow.h shell/desktopwindow.cpp
)
