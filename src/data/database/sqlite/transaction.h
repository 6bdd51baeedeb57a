#pragma once

namespace tessaly {

class Connection;

// A transaction on a connection, inside one body. It rolls back unless commit() was called. Transactions do not
// nest: beginning one while another is open is a programming error (an assertion; a StateError in release).
class Transaction {
public:
    enum class Mode { Immediate, Exclusive };

    explicit Transaction(Connection& connection, Mode mode = Mode::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& m_connection;
    bool m_open = false;
};

}  // namespace tessaly
