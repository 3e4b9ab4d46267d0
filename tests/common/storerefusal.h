#pragma once
// The store refusing writes as a reader meets it: opened read-only (a
// profile copied from a read-only medium, a file whose permissions changed)
// or held by another writer (a second program on the same file). While a
// StoreRefusal lives, every write of AppDatabase::shared() fails; reads go on.
#include "storage/appdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace testing_support {

enum class Refusal { readOnly, locked };

class StoreRefusal {
public:
    explicit StoreRefusal(Refusal kind) : _kind(kind)
    {
        AppDatabase &db = AppDatabase::shared();
        db.open();
        _app = appConnection(db.filePath());
        if (_kind == Refusal::readOnly) {
            QSqlQuery(_app).exec(QStringLiteral("PRAGMA query_only = ON"));
            return;
        }
        // Another connection holds the write lock; the app's connection is
        // told not to wait for it, as it would once its busy timeout ran out.
        QSqlQuery(_app).exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        _holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName());
        _holder.setDatabaseName(db.filePath());
        _holder.open();
        QSqlQuery(_holder).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~StoreRefusal()
    {
        if (_kind == Refusal::readOnly) {
            QSqlQuery(_app).exec(QStringLiteral("PRAGMA query_only = OFF"));
            return;
        }
        QSqlQuery(_holder).exec(QStringLiteral("ROLLBACK"));
        _holder.close();
        _holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(holderName());
        QSqlQuery(_app).exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    }
    StoreRefusal(const StoreRefusal &) = delete;
    StoreRefusal &operator=(const StoreRefusal &) = delete;

    // Whether the refusal took: a write through the app's connection fails.
    bool holds()
    {
        QSqlQuery q(_app);
        return !q.exec(QStringLiteral("CREATE TABLE refusal_probe (x)"));
    }

private:
    static QString holderName() { return QStringLiteral("refusal-holder"); }
    static QSqlDatabase appConnection(const QString &filePath)
    {
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.startsWith(QLatin1String("lumie-db-"))) {
                QSqlDatabase c = QSqlDatabase::database(name, false);
                if (c.isOpen() && c.databaseName() == filePath)
                    return c;
            }
        return {};
    }

    Refusal _kind;
    QSqlDatabase _app;
    QSqlDatabase _holder;
};

} // namespace testing_support

Q_DECLARE_METATYPE(testing_support::Refusal)
