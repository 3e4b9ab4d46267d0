# Peak memory of the app with eight 3,000-comment topics open and read, measured in a child run.
list(APPEND BENCH_SOURCES bench_rss.cpp)
list(APPEND BENCH_LIBS lumie_ui lumie_board lumie_demoboard)
