# Start-up to the 新着 list painted, as child processes: the app against a
# minimal Qt Widgets window, and the app on a heavy profile against a new one.
add_executable(bench-minimal-window minimalwindow.cpp)
target_link_libraries(bench-minimal-window PRIVATE Qt6::Widgets lumie_warnings)
list(APPEND BENCH_SOURCES bench_coldstart.cpp heavyfixture.h heavyfixture.cpp)
list(APPEND BENCH_LIBS lumie_heavyprofile lumie_demoboard)
list(APPEND BENCH_DEFINITIONS LUMIE_APP_PATH="$<TARGET_FILE:lumie>"
  LUMIE_MINIMAL_WINDOW_PATH="$<TARGET_FILE:bench-minimal-window>")
list(APPEND BENCH_DEPENDS lumie bench-minimal-window)
