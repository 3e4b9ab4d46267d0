# Opening a stored topic of 10,000 comments in a shown window, to its first
# page laid out; and the same with a long-time reader's profile.
list(APPEND BENCH_SOURCES bench_opentopic.cpp storedtopicrows.h heavyfixture.h heavyfixture.cpp)
list(APPEND BENCH_LIBS lumie_ui lumie_board lumie_demoboard lumie_heavyprofile)
