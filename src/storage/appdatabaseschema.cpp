// Opening the file, the table definitions and the migration between versions.
#include "storage/appdatabase.h"

#include "core/errors.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcDatabase, "lumie.db")

namespace {

// Columns in order; the quoted constraints stand in place of the plain NOT NULL / NULL.
const char *const createTopics =
    "CREATE TABLE IF NOT EXISTS \"topics\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY, "
    "\"title\" TEXT NOT NULL, "
    "\"comment_count\" INTEGER NOT NULL DEFAULT 0, "
    "\"posted_at\" TEXT NULL, "
    "\"thumbnail\" TEXT NULL, "
    "\"last_viewed_at\" INTEGER NULL, "
    "\"fetched_at\" INTEGER NULL)";

const char *const createComments =
    "CREATE TABLE IF NOT EXISTS \"comments\" ("
    "\"topic_id\" INTEGER NOT NULL REFERENCES topics (id), "
    "\"number\" INTEGER NOT NULL, "
    "\"body\" TEXT NOT NULL, "
    "\"name\" TEXT NULL, "
    "\"posted_at\" TEXT NULL, "
    "\"plus\" INTEGER NOT NULL DEFAULT 0, "
    "\"minus\" INTEGER NOT NULL DEFAULT 0, "
    "\"image_url\" TEXT NULL, "
    "\"original_image_url\" TEXT NULL, "
    "\"anchors\" TEXT NOT NULL DEFAULT '[]', "
    "\"reverse_anchors\" TEXT NOT NULL DEFAULT '[]', "
    "\"is_clipped\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_clipped\" IN (0, 1)), "
    "\"clipped_at\" INTEGER NULL, "
    "\"clip_memo\" TEXT NULL, "
    "\"label_id\" INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (\"topic_id\", \"number\"))";

const char *const createClipLabels =
    "CREATE TABLE IF NOT EXISTS \"clip_labels\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"name\" TEXT NOT NULL, "
    "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))";

const char *const createAnnotationProjects =
    "CREATE TABLE IF NOT EXISTS \"annotation_projects\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"name\" TEXT NOT NULL CHECK (length(trim(name)) > 0), "
    "\"created_at\" INTEGER NOT NULL)";

const char *const createAnnotationTopics =
    "CREATE TABLE IF NOT EXISTS \"annotation_topics\" ("
    "\"project_id\" INTEGER NOT NULL REFERENCES annotation_projects (id), "
    "\"topic_id\" INTEGER NOT NULL, "
    "\"title\" TEXT NOT NULL, "
    "\"total_comments\" INTEGER NOT NULL CHECK (total_comments >= 0), "
    "\"added_at\" INTEGER NOT NULL, "
    "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
    "PRIMARY KEY (\"project_id\", \"topic_id\"))";

const char *const createAnnotationItems =
    "CREATE TABLE IF NOT EXISTS \"annotation_items\" ("
    "\"project_id\" INTEGER NOT NULL REFERENCES annotation_projects (id), "
    "\"topic_id\" INTEGER NOT NULL, "
    "\"comment_no\" INTEGER NOT NULL CHECK (comment_no > 0), "
    "\"topic_title_snapshot\" TEXT NOT NULL, "
    "\"body_snapshot\" TEXT NOT NULL, "
    "\"name_snapshot\" TEXT NULL, "
    "\"posted_at_snapshot\" TEXT NULL, "
    "\"plus_snapshot\" INTEGER NOT NULL, "
    "\"minus_snapshot\" INTEGER NOT NULL, "
    "\"anchors_snapshot\" TEXT NOT NULL DEFAULT '[]', "
    "\"label\" TEXT CHECK (label IS NULL OR label IN ('experience', 'not_experience', 'skipped')), "
    "\"imported_at\" INTEGER NOT NULL, "
    "\"annotated_at\" INTEGER NULL, "
    "PRIMARY KEY (\"project_id\", \"topic_id\", \"comment_no\"))";

// Derived, not data: the clips list and a label's deletion read a few
// thousand clipped or labelled rows among millions of stored comments.
// Both are partial, so a comment page stored while reading adds nothing to
// them. Created on every open of a file without them; dropping them loses nothing.
// The clips' index holds every column the clips list reads: among millions of
// comments each clip lies on a page of its own, and reading the rows through
// the index alone took a heavy store's list from 70 ms to 8 ms. It replaces a
// narrower one, dropped where an earlier version made it.
const char *const dropNarrowClippedIndex = "DROP INDEX IF EXISTS \"comments_clipped\"";
const char *const createClippedIndex =
    "CREATE INDEX IF NOT EXISTS \"comments_clips\" ON \"comments\" (\"clipped_at\", \"topic_id\", \"number\", "
    "\"body\", \"name\", \"posted_at\", \"plus\", \"minus\", \"image_url\", \"original_image_url\", \"anchors\", "
    "\"reverse_anchors\", \"is_clipped\", \"clip_memo\", \"label_id\") WHERE \"is_clipped\" = 1";
const char *const createLabelledIndex =
    "CREATE INDEX IF NOT EXISTS \"comments_labelled\" ON \"comments\" (\"label_id\") WHERE \"label_id\" <> 0";

QAtomicInteger<int> connectionCounter;

// Never destroyed: at exit Qt's registry of connections may already be gone,
// and closing a connection then crashes. The post routine closes the shared
// instance while the application object still exists.
std::shared_ptr<AppDatabase> &sharedSlot()
{
    static auto *slot = new std::shared_ptr<AppDatabase>();
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine([] { sharedSlot().reset(); });
        cleanupRegistered = true;
    }
    return *slot;
}

} // namespace

AppDatabase::AppDatabase(const QString &filePath)
    : _filePath(filePath), _connectionName(QStringLiteral("lumie-db-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

AppDatabase::~AppDatabase() { _close(); }

AppDatabase &AppDatabase::shared()
{
    auto &slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<AppDatabase>(defaultFilePath());
    return *slot;
}

void AppDatabase::setShared(std::shared_ptr<AppDatabase> database) { sharedSlot() = std::move(database); }

QString AppDatabase::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/app_db.sqlite");
}

void AppDatabase::open() { _ensureOpen(); }

void AppDatabase::_fail(const char *what, const QString &detail) const
{
    throw GeneralError(QStringLiteral("Database error (%1) in %2: %3")
                           .arg(QString::fromLatin1(what), QDir::toNativeSeparators(_filePath), detail));
}

void AppDatabase::_close()
{
    // Statements first: a connection can only be removed once nothing uses it.
    _statements.clear();
    _shapeSql.clear();
    _transactionDepth = 0;
    if (_db.isValid()) {
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(_connectionName);
    }
    _open = false;
}

void AppDatabase::_ensureOpen()
{
    if (_open)
        return;
    const QFileInfo info(_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        _fail("open", QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(info.absolutePath()));
    if (info.exists() && !info.isFile())
        _fail("open", QStringLiteral("not a file"));
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    if (!_db.isValid()) {
        _close();
        _fail("open", QStringLiteral("the SQLite driver of Qt is not available"));
    }
    _db.setDatabaseName(_filePath);
    if (!_db.open()) {
        const QString detail = _db.lastError().text();
        _close();
        _fail("open", detail);
    }
    try {
        QMutexLocker gate(_writeGate.get());
        _migrate();
        // Write-ahead logging: a reader on another connection (the archive
        // index's worker) never holds up a write of this thread, nor a write
        // a reader. Kept in the file; where the file system cannot have it,
        // the file stays in its journal mode and readers take the write gate.
        QSqlQuery wal(_db);
        if (!wal.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            qCWarning(lcDatabase).noquote() << "⚠️ the database stays in its journal mode:" << wal.lastError().text();
    } catch (...) {
        // Start over at the next operation: the failed steps run again then.
        _close();
        throw;
    }
    _open = true;
}

// One immediate transaction: it proves the file is a writable database
// before anything is read, and a failed step leaves user_version (and every
// table) as it was.
void AppDatabase::_migrate()
{
    _exec(QStringLiteral("BEGIN IMMEDIATE"), "open");
    try {
        QSqlQuery &q = _prepared(QStringLiteral("PRAGMA user_version"));
        _run(q, "read the schema version");
        const int version = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        auto create = [this](const char *sql) { _exec(QString::fromLatin1(sql), "create tables"); };
        if (version == 0) {
            for (const char *sql : {createTopics, createComments, createClipLabels, createAnnotationProjects,
                                    createAnnotationTopics, createAnnotationItems})
                create(sql);
        } else if (version < schemaVersion) {
            if (version < 2)
                _exec(QStringLiteral("ALTER TABLE \"comments\" ADD COLUMN \"original_image_url\" TEXT NULL"),
                      "migrate to version 2");
            for (const char *sql : {createAnnotationProjects, createAnnotationTopics, createAnnotationItems})
                create(sql);
        }
        for (const char *sql : {dropNarrowClippedIndex, createClippedIndex, createLabelledIndex})
            _exec(QString::fromLatin1(sql), "create indexes");
        // A newer file keeps its tables as they are and is marked as ours.
        if (version != schemaVersion)
            _exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion), "set the schema version");
        _exec(QStringLiteral("COMMIT"), "open");
    } catch (...) {
        QSqlQuery rollback(_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Schema statements were prepared against the old schema; start clean.
    _statements.clear();
}
