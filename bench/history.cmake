# Opening 履歴 with 50 watched topics, against plain labels.
list(APPEND BENCH_SOURCES bench_history.cpp)
list(APPEND BENCH_LIBS lumie_ui)
