#pragma once
// Where the board lives: read once from board.ini ([board] section) in the
// application's config directory; every missing key takes the value compiled
// in by the packager (LUMIE_DEFAULT_* CMake cache variables).
#include <QString>

struct BoardConfig {
    QString driveUrl;        // Drive download endpoint of the API-base file
    QString driveFileId;     // the file's Drive id
    QString fallbackApiBase; // used when the API base cannot be resolved
    QString webOrigin;       // the board's web site: votes, topic pages, the comment form
    QString reportFormUrl;   // opened after the user hides a comment

    static BoardConfig defaults();
    // Reads <AppConfigLocation>/board.ini; an absent file gives the defaults.
    static BoardConfig load();
    static QString filePath();

    // The process-wide configuration, loaded on first use.
    static const BoardConfig &shared();
    static void setShared(const BoardConfig &config); // tests and start-up
};
