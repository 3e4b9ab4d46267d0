# Opening a stored topic of 10,000 comments in a shown window, to its first page laid out.
list(APPEND BENCH_SOURCES bench_opentopic.cpp storedtopicrows.h)
list(APPEND BENCH_LIBS lumie_ui lumie_board lumie_demoboard)
