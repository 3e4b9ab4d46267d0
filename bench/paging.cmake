# A controller notification after every page of a 6,000-comment topic was visited.
list(APPEND BENCH_SOURCES bench_paging.cpp storedtopicrows.h)
list(APPEND BENCH_LIBS lumie_ui lumie_board lumie_demoboard)
