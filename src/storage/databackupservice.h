#pragma once
// Clip backup: the export document of every clip and label, and its import.
//
// The document (two-space indent, non-ASCII written as is, keys in this order):
//   "version": 1, "exported_at": local ISO time with microseconds,
//   "app": "PomeloViewer", "clips": getClippedComments() in its order,
//   "labels": getClipLabels() (the id-0 entry included).
//
// An import document comes from anywhere, so it is checked whole before
// anything is written, and then written in one transaction: a document that
// fails leaves the store exactly as it was. Image addresses are kept as the
// text they are; whoever loads or opens one checks it is a web address.
//
// Choosing files is the caller's (dialogs live in the interface); the
// service only gets the chosen path, so it stays free of widgets.
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class AppDatabase;

class DataBackupService {
public:
    // Larger files and pasted texts are refused before they are read.
    static constexpr qint64 maxImportBytes = 64LL * 1024 * 1024;
    // Deeper nesting than any backup has is refused while reading, so a
    // hostile document cannot exhaust the stack of whoever walks it later.
    static constexpr int maxJsonDepth = 64;

    // Prefix of every import failure's message; the cause follows it.
    static QString importErrorPrefix() { return QStringLiteral("データの形式が正しくありません: "); }

    // A chooser answers a path, or nothing when the user cancelled.
    // Export: given the suggested path of the file to write.
    using SaveChooser = std::function<std::optional<QString>(const QString &suggestedPath)>;
    // Import: the file to read.
    using OpenChooser = std::function<std::optional<QString>()>;

    // The export document as text.
    QString createExportJson() const;
    // The export document on the clipboard as plain text.
    void copyToClipboard() const;

    // "pomelo_clips_yyyyMMdd_HHmm.json" for the local time `now`.
    static QString exportFileName(const QDateTime &now);
    // Where the save dialog starts: the export file name in the documents folder.
    static QString suggestedExportPath(const QDateTime &now);
    // Writes the export document as UTF-8 to `path`, replacing the file only
    // once it is complete. Raises GeneralError when it cannot be written.
    void writeExportFile(const QString &path) const;
    // Asks `choose` where to save, then writes there. The path written, or
    // nothing when the user cancelled; raises GeneralError when writing failed.
    std::optional<QString> shareExportFile(const SaveChooser &choose) const;

    // Imports a document on the calling thread; answers the number of clips
    // added. Raises FormatError (importErrorPrefix() + cause) on any failure,
    // having written nothing. Raises clipsUpdateNotifier when anything was
    // added. The interface imports through ClipImportJob instead, off the
    // thread that paints.
    int importFromJson(const QString &text) const;
    // Reads the file (at most maxImportBytes, UTF-8) and imports it.
    int importFromFile(const QString &path) const;
    // Asks `choose` for a file and imports it; 0 when the user cancelled.
    int pickAndImportFile(const OpenChooser &choose) const;

    // The steps of an import, for whoever runs it on another thread.
    // A pasted text as UTF-8; FormatError when larger than maxImportBytes.
    static QByteArray textBytes(const QString &text);
    // The file's bytes (at most maxImportBytes, a byte-order mark dropped);
    // GeneralError when it cannot be read or is larger.
    static QByteArray readFile(const QString &path);
    struct ImportProgress {
        enum Phase { Reading, Writing } phase;
        int done;  // clips read, or clips written
        int total; // clips to write; 0 while reading
    };
    using ProgressSink = std::function<void(const ImportProgress &)>;
    struct ImportOutcome {
        int added = 0;
        bool labelsAdded = false;
        bool changed() const { return added > 0 || labelsAdded; }
    };
    // Reads, checks and writes a document into `database` through the
    // calling thread's connection, in one linear pass and one transaction.
    // Raises notifiers of no kind: they belong to the thread that paints.
    // A set `cancel` stops it with an error, having written nothing.
    static ImportOutcome importUtf8(const QByteArray &utf8, AppDatabase &database, const ProgressSink &progress = {},
                                    const std::atomic<bool> *cancel = nullptr);

private:
    int _importHere(const QByteArray &utf8) const;
};
