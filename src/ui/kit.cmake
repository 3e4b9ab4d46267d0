# The interface kit every screen builds on.
list(APPEND UI_SOURCES
  kit/colors.h kit/colors.cpp
  kit/transientscrollbar.h kit/transientscrollbar.cpp
  kit/listscrollbar.h kit/listscrollbar.cpp
  kit/fonts.h kit/fonts.cpp
  kit/fontconfigpreload.h kit/fontconfigpreload.cpp
  kit/icons.h kit/icons.cpp
  kit/overlay.h kit/overlay.cpp
  kit/navigationstack.h kit/navigationstack.cpp
  kit/navigationbar.h kit/navigationbar.cpp
  kit/modalpage.h kit/modalpage.cpp
  kit/kitstyle.h kit/kitstyle.cpp
  kit/actionsheet.h kit/actionsheet.cpp
  kit/alertdialog.h kit/alertdialog.cpp
  kit/bottomsheet.h kit/bottomsheet.cpp
  kit/popoverpage.h kit/popoverpage.cpp
  kit/toastview.h kit/toastview.cpp
  kit/noticebar.h kit/noticebar.cpp
  kit/apptoast.h kit/apptoast.cpp
  kit/appspinner.h kit/appspinner.cpp
  kit/afterpaint.h kit/afterpaint.cpp
  kit/plaintext.h kit/plaintext.cpp
  kit/toggleswitch.h kit/toggleswitch.cpp
  kit/segmentedcontrol.h kit/segmentedcontrol.cpp
)
qt6_add_resources(UI_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kit/icons/kit_icons.qrc)
