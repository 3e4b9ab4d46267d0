# The comment tile: its layout, hit areas and callbacks, offscreen.
lumie_add_test(test_commenttile SOURCES test_commenttile.cpp LIBS lumie_ui)
