#include "storage/sqldriverpreload.h"

#include <QSqlDatabase>
#include <QString>

namespace sqldriverpreload {

std::jthread start()
{
    return std::jthread([] {
        // Adding and removing a connection is safe from any thread; the
        // connection is never opened, and the driver stays loaded once it goes.
        const QString name = QStringLiteral("lumie-driver-preload");
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        QSqlDatabase::removeDatabase(name);
    });
}

} // namespace sqldriverpreload
