# The archive index on the heavy profile: building it, and searching it.
list(APPEND BENCH_SOURCES bench_archive.cpp heavyfixture.h heavyfixture.cpp)
list(APPEND BENCH_LIBS lumie_storage lumie_heavyprofile Qt6::Sql)
