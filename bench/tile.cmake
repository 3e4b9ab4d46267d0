# A page of comment tiles laid out and re-laid out, against plain labels.
list(APPEND BENCH_SOURCES bench_tile.cpp)
list(APPEND BENCH_LIBS lumie_ui)
