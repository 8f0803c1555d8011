// TEMPORARY placeholder
#include "OrvQuery.h"
QString TOrvQuery::StrQuoted(const QString& s, bool, bool) const { QString t = s; t.replace("'", "''"); return "'" + t + "'"; }
