# Opening the clips screen on 5,000 clips under 20 labels, against a raw prepared query;
# its reload and a label deletion on a long-time reader's store, against its clips alone.
list(APPEND BENCH_SOURCES bench_clips.cpp heavyfixture.h heavyfixture.cpp)
list(APPEND BENCH_LIBS lumie_ui Qt6::Sql lumie_heavyprofile)
