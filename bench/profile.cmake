# A reading-position save with a long-time reader's profile against an empty one.
list(APPEND BENCH_SOURCES bench_positionsave.cpp heavyfixture.h heavyfixture.cpp)
list(APPEND BENCH_LIBS lumie_storage lumie_heavyprofile)
