#include "data/database/sqlite/sqlite_error.h"

#include <sqlite3.h>

namespace tessaly {

SqliteError::SqliteError(int resultCode, const QString& message)
    : std::runtime_error(message.toStdString()), m_resultCode(resultCode)
{
}

namespace sqlite {

void check(sqlite3* handle, int resultCode)
{
    if (resultCode != SQLITE_OK)
        fail(handle, resultCode);
}

void fail(sqlite3* handle, int resultCode)
{
    // The connection's message belongs to its last call; without a connection only the code's text is known.
    const bool ownMessage = handle && (sqlite3_errcode(handle) & 0xff) == (resultCode & 0xff);
    const int code = ownMessage ? sqlite3_extended_errcode(handle) : resultCode;
    const char* text = ownMessage ? sqlite3_errmsg(handle) : sqlite3_errstr(resultCode);
    throw SqliteError(code, QString::fromUtf8(text));
}

}  // namespace sqlite

}  // namespace tessaly
