# The background watch: its schedule, and what a notification says about a check's run.
list(APPEND LOGIC_SOURCES
  backgroundwatch.h backgroundwatch.cpp
  checknews.h checknews.cpp
)
