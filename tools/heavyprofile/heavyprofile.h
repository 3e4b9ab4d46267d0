#pragma once
// A long-time reader's profile, made in seconds and the same every time:
// tens of thousands of topics read (each with its reading position and a
// block list), hundreds of them stored with thousands of comments, clips
// under labels with memos, a history and the list caches. For benchmarks and
// for anyone who wants to see lumie with a few years of reading behind it.
#include <QString>

namespace heavyprofile {

struct Options {
    int topics = 50000;          // topics read, each with a position and a block list
    int storedTopics = 500;      // the newest of them, with their comments stored
    int commentsPerTopic = 4000; // 2,000,000 comments in all by default
    int clipsPerTopic = 10;      // clipped comments per stored topic (5,000 in all)
    int labels = 20;
    int historyRows = 50;
    int listSize = 40;           // topics in each cached list
    // Per-topic keys written into lumie.ini, as a profile from before they
    // had a file of their own, instead of topic_state.sqlite.
    bool legacyIni = false;
    // Where comment images point; nothing listens there by default, so the
    // tiles show their failure icon without leaving the machine.
    QString imageOrigin = QStringLiteral("http://127.0.0.1:9");
};

struct Result {
    bool ok = false;
    QString error;
    qint64 comments = 0;
    qint64 clips = 0;
    qint64 firstTopicId = 0; // ids run upwards from here, newest first
};

inline constexpr qint64 kFirstTopicId = 70000000;

// Writes the profile under home as the XDG locations would hold it:
// home/config/lumie/lumie.ini and home/data/lumie/{app_db.sqlite,
// topic_state.sqlite, topics_new.json, topics_popular.json}. Files of an
// earlier profile there are replaced.
Result write(const QString &home, const Options &options = Options());

} // namespace heavyprofile
