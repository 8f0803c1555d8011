/*
 * The destructor rolls back unless commit completed; committed_ is set only after Commit returns,
 * so a failed commit still rolls back.
 */
#include "Transaction.h"
#include "OdbcConnection.h"

#include <exception>

Transaction::Transaction(OdbcConnection& connection) : connection_(connection)
{
    connection_.StartTransaction();
}

Transaction::~Transaction()
{
    if (committed_)
        return;
    try {
        connection_.Rollback();
    } catch (const std::exception&) {
    }
}

void Transaction::commit()
{
    connection_.Commit();
    committed_ = true;
}
