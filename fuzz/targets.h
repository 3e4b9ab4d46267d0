#pragma once
// The fuzz targets: each takes one input and must neither crash nor break
// its invariant (a broken invariant aborts). Built into the libFuzzer
// programs of `./dev fuzz` and into the regression test, which replays the
// kept inputs in fuzz/regressions/<name>/ on every `./dev test`.
#include <cstddef>
#include <cstdint>

namespace fuzz {

using Target = int (*)(const uint8_t *data, size_t size);

int records(const uint8_t *data, size_t size);     // topic and comment records from JSON
int commentPage(const uint8_t *data, size_t size); // a comment page: its checks, then its rows
int postedAt(const uint8_t *data, size_t size);    // the board's posting-time text
int linkSpans(const uint8_t *data, size_t size);   // the body's plain and link spans
int driveFile(const uint8_t *data, size_t size);   // "content type\n" + body: charset decoding, the first-line rule
int cacheFile(const uint8_t *data, size_t size);   // a cache file's content, read back as list and draft
int clipImport(const uint8_t *data, size_t size);  // a clip backup document imported into a small store
int handOffPage(const uint8_t *data, size_t size); // typed text in the post hand-off page's textarea
int topicState(const uint8_t *data, size_t size);  // the per-topic state file: hostile files, values read back
int commentLayout(const uint8_t *data, size_t size); // a comment tile's geometry for hostile text

struct Entry {
    const char *name;
    Target run;
};
inline constexpr Entry all[] = {
    {"records", records},     {"commentpage", commentPage}, {"postedat", postedAt},
    {"linkspans", linkSpans}, {"drivefile", driveFile},     {"cachefile", cacheFile},
    {"clipimport", clipImport}, {"handoffpage", handOffPage}, {"topicstate", topicState},
    {"commentlayout", commentLayout},
};

} // namespace fuzz
