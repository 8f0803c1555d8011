#pragma once
// A transaction on an open connection, begun when made and rolled back when
// destroyed unless commit() ran, so that an error on the way leaves nothing.
class OdbcConnection;

class Transaction {
public:
    // Raises EDatabaseError when the transaction cannot begin.
    explicit Transaction(OdbcConnection& connection);
    // A failed rollback is not reported: the error that unwinds past it is the one to read.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises EDatabaseError when the commit fails; the destructor then rolls back.
    void commit();

private:
    OdbcConnection& connection_;
    bool committed_ = false;
};
