#pragma once

#include <QString>

#include <stdexcept>

struct sqlite3;

namespace tessaly {

// A failed SQLite call. what() and message() are SQLite's own text ("UNIQUE constraint failed: products.barcode").
class SqliteError : public std::runtime_error {
public:
    SqliteError(int resultCode, const QString& message);

    // The extended result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_BUSY, ...).
    int resultCode() const { return m_resultCode; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_resultCode;
};

namespace sqlite {

// Throws SqliteError for a result code other than SQLITE_OK, with the connection's message when there is one.
void check(sqlite3* handle, int resultCode);
[[noreturn]] void fail(sqlite3* handle, int resultCode);

}  // namespace sqlite

}  // namespace tessaly
