// TEMPORARY local placeholder so the tree links while the remote data service is being built.
#include "DBobj.h"
#include "OrvQuery.h"
class THttpsClient {};
TDBRequest::TDBRequest() = default;
TDBRequest::~TDBRequest() = default;
QByteArray TDBRequest::CreateRequest(TDBAction) const { return {}; }
QString TDBRequest::Execute(const QByteArray&) { return {}; }
bool DBConn::connectRemote() { return false; }
void TOrvQuery::cargo_xml_memtable(const QString&, MemTable&) {}
