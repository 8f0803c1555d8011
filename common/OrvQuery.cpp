#include "OrvQuery.h"
#include "TextRules.h"
#include "DatabaseError.h"
#include "Funciones.h"

#include <atomic>

namespace {
// Requests of the remote kind; statements to a database are counted by its datasets.
std::atomic<quint64> remoteStatementsSent{0};

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// How a statement is read: as standard SQL, or as MariaDB and MySQL read it
// (backslash escapes in quoted texts, "#" and "-- " comments), with the
// executable comments "/*! ... */" taken as statement text or, as an older
// server that skips a versioned one does, as comments.
enum class Lectura { Estandar, MariaDb, MariaDbSinEjecutables };

// The end of the quoted text that starts at i: a doubled quote stands for
// itself, and where backslashes escape, a backslash takes the next character.
qsizetype fin_de_texto(const QString& t, qsizetype i, bool conEscapes)
{
    const QChar comilla = t[i];
    for (qsizetype j = i + 1; j < t.size(); ++j) {
        if (conEscapes && t[j] == QLatin1Char('\\')) {
            ++j;
        } else if (t[j] == comilla) {
            if (j + 1 < t.size() && t[j + 1] == comilla)
                ++j;
            else
                return j + 1;
        }
    }
    return t.size();
}

bool abre_comentario_de_linea(QStringView resto, Lectura lectura)
{
    if (lectura == Lectura::Estandar)
        return resto.startsWith(u"--");
    if (resto.startsWith(u"#"))
        return true;
    return resto.startsWith(u"--") && (resto.size() == 2 || resto[2].isSpace() || resto[2].unicode() < 32);
}

// The length of an executable comment's opening ("/*!", "/*M!" and the server
// version after it); 0 when none opens here.
qsizetype apertura_ejecutable(QStringView resto)
{
    qsizetype largo = resto.startsWith(u"/*!") ? 3 : resto.startsWith(u"/*M!") ? 4 : 0;
    if (largo == 0)
        return 0;
    while (largo < resto.size() && resto[largo].isDigit())
        ++largo;
    return largo;
}

bool abre_marca(QChar c)
{
    switch (c.unicode()) {
    case u'\'': case u'"': case u'`': case u'-': case u'#': case u'/': case u'*':
        return true;
    default:
        return false;
    }
}

// One literal, quoted name, comment or executable comment's marker: from its
// first character up to, not including, hasta.
struct Marca {
    qsizetype desde;
    qsizetype hasta;
};

// The literals, quoted names and comments of a statement ("--" to the end of
// the line, "/* */", and in the MariaDB readings "#"), quotes and markers
// included, in order. Where executable comments run, only their markers are
// marks: their text is statement text.
QList<Marca> marcas(const QString& t, Lectura lectura)
{
    const bool mariaDb = lectura != Lectura::Estandar;
    QList<Marca> encontradas;
    bool enEjecutable = false;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        // Every literal, name, comment and marker opens with one of these.
        if (!abre_marca(c)) {
            ++i;
            continue;
        }
        const QStringView resto = QStringView(t).mid(i);
        qsizetype end = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            end = fin_de_texto(t, i, mariaDb && c != QLatin1Char('`'));
        } else if (abre_comentario_de_linea(resto, lectura)) {
            end = t.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? t.size() : end;
        } else if (enEjecutable && resto.startsWith(u"*/")) {
            enEjecutable = false;
            end = i + 2;
        } else if (lectura == Lectura::MariaDb && apertura_ejecutable(resto) > 0) {
            enEjecutable = true;
            end = i + apertura_ejecutable(resto);
        } else if (resto.startsWith(u"/*")) {
            end = t.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? t.size() : end + 2;
        } else {
            ++i;
            continue;
        }
        encontradas.append({i, end});
        i = end;
    }
    return encontradas;
}

// Which characters of a statement belong to one of its marks.
QList<bool> quotedOrComment(const QString& t, Lectura lectura = Lectura::Estandar)
{
    QList<bool> marked(t.size(), false);
    for (const Marca& marca : marcas(t, lectura))
        for (qsizetype i = marca.desde; i < marca.hasta; ++i)
            marked[i] = true;
    return marked;
}

// The statement upper-cased with its literals, quoted names and comments
// blanked, so that keywords are found only where they are keywords.
QString keywordText(const QString& t, Lectura lectura = Lectura::Estandar)
{
    const QList<bool> marked = quotedOrComment(t, lectura);
    QString u = asciiUpper(t);
    for (qsizetype i = 0; i < u.size(); ++i)
        if (marked[i])
            u[i] = QLatin1Char(' ');
    return u;
}

// Upper-cased outside literals, quoted names and comments: a literal keeps its
// letters, which a case-sensitive comparison depends on.
QString upperOutsideLiterals(const QString& t)
{
    const QList<bool> marked = quotedOrComment(t);
    QString u = t;
    for (qsizetype i = 0; i < u.size(); ++i)
        if (!marked[i] && u[i] >= QLatin1Char('a') && u[i] <= QLatin1Char('z'))
            u[i] = QChar(u[i].unicode() - 32);
    return u;
}

// Position of a keyword of a keyword text that stands as a whole word outside
// parentheses; -1 when there is none. With a second word, that word must
// follow after white space (as in ORDER BY).
qsizetype topLevelKeyword(const QString& u, QLatin1String word, QLatin1String next = QLatin1String(),
                          qsizetype from = 0)
{
    int depth = 0;
    for (qsizetype i = 0; i < u.size(); ++i) {
        const QChar c = u[i];
        if (c == QLatin1Char('(')) { ++depth; continue; }
        if (c == QLatin1Char(')')) { --depth; continue; }
        if (i < from || depth != 0 || (i > 0 && continuesName(u[i - 1])) || !QStringView(u).mid(i).startsWith(word))
            continue;
        qsizetype end = i + word.size();
        if (end < u.size() && continuesName(u[end]))
            continue;
        if (next.size()) {
            qsizetype j = end;
            while (j < u.size() && u[j].isSpace())
                ++j;
            if (j == end || !QStringView(u).mid(j).startsWith(next)
                || (j + next.size() < u.size() && continuesName(u[j + next.size()])))
                continue;
        }
        return i;
    }
    return -1;
}

// Without its top-level ORDER BY clause; a LIMIT after it stays, since it decides the count.
QString withoutOrderBy(const QString& text)
{
    const QString u = keywordText(text);
    const qsizetype order = topLevelKeyword(u, QLatin1String("ORDER"), QLatin1String("BY"));
    if (order < 0)
        return text;
    const qsizetype limit = topLevelKeyword(u, QLatin1String("LIMIT"), QLatin1String(), order);
    return limit < 0 ? text.left(order) : text.left(order) + text.mid(limit);
}

// Whether the select list, before FROM, calls an aggregate: such a statement
// yields one row however many rows its FROM part holds.
bool aggregatesWithoutGroups(const QString& u, qsizetype from)
{
    static const QLatin1String aggregates[] = {QLatin1String("COUNT"), QLatin1String("SUM"), QLatin1String("AVG"),
                                               QLatin1String("MIN"),   QLatin1String("MAX"), QLatin1String("GROUP_CONCAT")};
    const QString selectList = u.left(from);
    for (const QLatin1String name : aggregates) {
        const qsizetype at = topLevelKeyword(selectList, name);
        if (at < 0)
            continue;
        qsizetype j = at + name.size();
        while (j < selectList.size() && selectList[j].isSpace())
            ++j;
        if (j < selectList.size() && selectList[j] == QLatin1Char('('))
            return true;
    }
    return false;
}

// The statement as one line: each CR becomes a blank and each LF goes.
QString singleLine(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.remove(QLatin1Char('\n'));
    return t;
}
}  // namespace

TOrvQuery::TOrvQuery(DBConn* Db, bool UniDirectional)
    : Database(Db), FUniDirectional(UniDirectional)
{
    // A connection that never tried its back end has nothing to bind a query to.
    if (!Db->backend() && (Db->tipo == BDAdo || Db->tipo == BDSqlConn || Db->tipo == BDFireDac))
        throw EDatabaseError(QStringLiteral("The connection has not been opened"));
    switch (Db->tipo) {
    case BDAdo:
        consAdo = std::make_unique<OdbcDataset>(*Db->ADODB(), OdbcDataset::Cursor::Client);
        Tipo = BDAdo;
        break;
    case BDSqlConn:
        ConsSql = std::make_unique<OdbcDataset>(*Db->SQLDB());
        ConsSqlRecordCount = std::make_unique<OdbcDataset>(*Db->SQLDB());
        Tipo = BDSqlConn;
        break;
    case BDFireDac:
        ConsFDc = std::make_unique<OdbcDataset>(*Db->FDCDB());
        ConsFDcRecordCount = std::make_unique<OdbcDataset>(*Db->FDCDB());
        Tipo = BDFireDac;
        break;
    case BdWebData:
        ConsWeb = std::make_unique<MemTable>();
        Tipo = BdWebData;
        break;
    default:
        break;
    }
    TDriver = Db->TipoMotor;
}

TOrvQuery::TOrvQuery(AdoConnection* Db, bool UniDirectional)
    : consAdo(std::make_unique<OdbcDataset>(*Db, OdbcDataset::Cursor::Client)), Tipo(BDAdo),
      FUniDirectional(UniDirectional)
{
}

TOrvQuery::TOrvQuery(DbxConnection* Db, bool UniDirectional)
    : ConsSql(std::make_unique<OdbcDataset>(*Db)), ConsSqlRecordCount(std::make_unique<OdbcDataset>(*Db)),
      Tipo(BDSqlConn), FUniDirectional(UniDirectional)
{
}

TOrvQuery::TOrvQuery(FireDacConnection* Db, bool UniDirectional)
    : ConsFDc(std::make_unique<OdbcDataset>(*Db, UniDirectional ? OdbcDataset::Cursor::ForwardOnly
                                                                : OdbcDataset::Cursor::Client)),
      ConsFDcRecordCount(std::make_unique<OdbcDataset>(*Db)), Tipo(BDFireDac), FUniDirectional(UniDirectional)
{
}

TOrvQuery::~TOrvQuery() = default;

quint64 TOrvQuery::sentencias_enviadas()
{
    return OdbcDataset::statementsSent() + remoteStatementsSent.load();
}

Dataset* TOrvQuery::dataset() const
{
    switch (Tipo) {
    case BDAdo: return consAdo.get();
    case BDSqlConn: return ConsSql.get();
    case BDFireDac: return ConsFDc.get();
    case BdWebData: return ConsWeb.get();
    default: throw EDatabaseError(QStringLiteral("The query has no dataset for this kind of connection"));
    }
}

OdbcDataset* TOrvQuery::countDataset() const
{
    return Tipo == BDFireDac ? ConsFDcRecordCount.get() : ConsSqlRecordCount.get();
}

const OdbcConnection* TOrvQuery::conexion_abierta() const
{
    if (Tipo != BDAdo && Tipo != BDSqlConn && Tipo != BDFireDac)
        return nullptr;
    const OdbcConnection& conexion = static_cast<const OdbcDataset*>(dataset())->connection();
    return conexion.Connected() ? &conexion : nullptr;
}

StringList& TOrvQuery::SQL()
{
    if (Tipo == BdWebData)
        return WebSql;
    return static_cast<OdbcDataset*>(dataset())->SQL();
}

void TOrvQuery::setSQL(const QStringList& Value)
{
    StringList replacement;
    replacement.setLines(Value);
    if (SQL().Text() == replacement.Text())
        return;
    Disconnect();
    SQL().setLines(Value);
}

void TOrvQuery::preparo(const QStringList& lineas)
{
    setActive(false);
    SQL().setLines(lineas);
}

bool TOrvQuery::Active() const
{
    return dataset()->Active();
}

void TOrvQuery::setActive(bool V)
{
    if (!V) {
        FParams.Clear();
    } else {
        sustituyo_parametros();
        FLiterales.clear();
    }
    if (Tipo == BdWebData) {
        if (V)
            abro_remoto();
        return;
    }
    dataset()->setActive(V);
}

void TOrvQuery::sustituyo_parametros()
{
    StringList& lines = SQL();
    if (FParams.Count() == 0)
        return;
    QStringList text = lines.lines();
    for (int p = 0; p < FParams.Count(); ++p) {
        const QString name = FParams.Names(p);
        const QString value = FParams.Values(name);
        const QString pattern = QLatin1Char(':') + name;
        for (QString& line : text) {
            // A name matches only where it ends: ":cod" leaves ":codigo" alone.
            qsizetype from = 0;
            while ((from = line.indexOf(pattern, from, Qt::CaseInsensitive)) >= 0) {
                const qsizetype end = from + pattern.size();
                if (end < line.size() && continuesName(line[end])) {
                    from = end;
                    continue;
                }
                line.replace(from, pattern.size(), value);
                from += value.size();
            }
        }
    }
    if (text != lines.lines())
        lines.setLines(text);
}

bool TOrvQuery::Eof() const
{
    return dataset()->Eof();
}

void TOrvQuery::ParamByName(const QString& Param, const QString& Value)
{
    FParams.Add(Param + QLatin1Char('=') + Value);
}

void TOrvQuery::Next()
{
    dataset()->Next();
}

void TOrvQuery::Last()
{
    if (Tipo == BdWebData)
        return;
    if (log && (Tipo == BDAdo || Tipo == BDFireDac))
        log_sql(SQL());
    dataset()->Last();
}

void TOrvQuery::Close()
{
    dataset()->Close();
}

void TOrvQuery::Disconnect()
{
    Close();
}

QString TOrvQuery::FieldName(const QString& Name) const
{
    return TDriver == QLatin1String("DBF") ? Name.left(10) : Name;
}

Field TOrvQuery::FieldByName(const QString& FieldName) const
{
    return dataset()->FieldByName(this->FieldName(FieldName));
}

int TOrvQuery::FieldIndex(const QString& FieldName) const
{
    return dataset()->fieldIndex(this->FieldName(FieldName));
}

Field TOrvQuery::FieldByIndex(int Index) const
{
    return dataset()->fieldAt(Index);
}

const FieldDefList& TOrvQuery::FieldDefs() const
{
    return dataset()->fieldDefs();
}

FieldList TOrvQuery::Fields() const
{
    return dataset()->fields();
}

void TOrvQuery::GetFieldNames(StringList& List) const
{
    List.setLines(dataset()->fieldNames());
}

void TOrvQuery::CopyToMemTable(MemTable& Destination)
{
    if (Tipo == BDFireDac)
        copio_a_memTable(Destination);
}

void TOrvQuery::copio_a_memTable(MemTable& Tabla)
{
    Tabla.CopyDataSet(*dataset());
}

bool TOrvQuery::tieneWhere(const QString& consulta, const QString& driver)
{
    return tiene_where(consulta, driver, BackslashReading::Unknown);
}

bool TOrvQuery::tiene_where(const QString& consulta, const QString& driver, BackslashReading barras)
{
    // MariaDB and MySQL read the statement their own way; a server of unknown
    // kind may read it either way. Every reading that may apply must find WHERE.
    // A server known to read backslashes one way is read that way.
    QList<Lectura> lecturas;
    const bool mariaDb = driver == QLatin1String("MYSQL");
    if (barras == BackslashReading::Literal || (barras == BackslashReading::Unknown && !mariaDb))
        lecturas << Lectura::Estandar;
    if (barras == BackslashReading::Escape || (barras == BackslashReading::Unknown && (mariaDb || driver.isEmpty())))
        lecturas << Lectura::MariaDb << Lectura::MariaDbSinEjecutables;
    for (const Lectura lectura : lecturas) {
        // Words outside literals and comments, whatever white space stands around them.
        const QString u = keywordText(consulta, lectura);
        const qsizetype first = topLevelKeyword(u, QLatin1String("UPDATE"));
        const bool isUpdate = first >= 0 && u.left(first).trimmed().isEmpty();
        if (isUpdate && topLevelKeyword(u, QLatin1String("WHERE")) < 0)
            return false;
    }
    return true;
}

QString TOrvQuery::ExecSQL()
{
    if (Tipo != BDAdo && Tipo != BDSqlConn && Tipo != BDFireDac && Tipo != BdWebData)
        return {};
    if (log)
        log_sql(SQL());
    const QString text = SQL().Text();
    const OdbcConnection* conexion = conexion_abierta();
    if (!tiene_where(text, TDriver, conexion ? conexion->backslashReading() : BackslashReading::Unknown)) {
        muestro_error_sistema(QStringLiteral("OrvQuery"), QStringLiteral("Falta el where en la consulta"), nullptr,
                              text);
        return {};
    }
    QString respuesta;
    if (Tipo == BdWebData) {
        respuesta = ejecuto_remoto();
    } else {
        const auto [sentencia, valores] = literales_a_parametros(text);
        FLiterales.clear();
        static_cast<OdbcDataset*>(dataset())->ExecSQL(sentencia, valores);
    }
    if (FValidarUpdate)
        Seteo_Vigencia(doy_tabla_sql(text), QString());
    return respuesta;
}

std::pair<QString, QStringList> TOrvQuery::literales_a_parametros(const QString& texto) const
{
    const OdbcConnection* conexion = conexion_abierta();
    const BackslashReading barras = conexion ? conexion->backslashReading() : BackslashReading::Unknown;
    if (FLiterales.isEmpty() || barras == BackslashReading::Unknown)
        return {texto, {}};
    const Lectura lectura = barras == BackslashReading::Escape ? Lectura::MariaDb : Lectura::Estandar;
    // A "?" of the statement's own would take a parameter too.
    const QList<bool> marcado = quotedOrComment(texto, lectura);
    for (qsizetype i = 0; i < texto.size(); ++i)
        if (texto[i] == QLatin1Char('?') && !marcado[i])
            return {texto, {}};
    QString sentencia;
    QStringList valores;
    qsizetype copiado = 0;
    for (const Marca& marca : marcas(texto, lectura)) {
        const auto valor = FLiterales.constFind(texto.mid(marca.desde, marca.hasta - marca.desde));
        if (texto[marca.desde] != QLatin1Char('\'') || valor == FLiterales.constEnd())
            continue;
        sentencia.append(QStringView(texto).mid(copiado, marca.desde - copiado)).append(QLatin1Char('?'));
        valores << *valor;
        copiado = marca.hasta;
    }
    sentencia.append(QStringView(texto).mid(copiado));
    return {sentencia, valores};
}

int TOrvQuery::RowsAffected() const
{
    if (Tipo == BdWebData)
        return -1;
    return static_cast<const OdbcDataset*>(dataset())->RowsAffected();
}

QString TOrvQuery::envio_remoto(TDBAction accion)
{
    TDBRequest& request = *Database->Request;
    request.Query.setLines(WebSql.lines());
    ++remoteStatementsSent;
    return request.Execute(request.CreateRequest(accion));
}

void TOrvQuery::abro_remoto()
{
    cargo_xml_memtable(envio_remoto(DbActive), *ConsWeb);
}

QString TOrvQuery::ejecuto_remoto()
{
    return envio_remoto(DbExecSql);
}

int TOrvQuery::RecordCount()
{
    if (Tipo == BDAdo || Tipo == BdWebData)
        return dataset()->RecordCount();
    return cuento_registros();
}

int TOrvQuery::RecordCountX()
{
    if (Tipo == BDAdo || Tipo == BdWebData)
        return dataset()->RecordCount();
    return cuento_registros_x();
}

QString TOrvQuery::sentencia_cuento_registros(const QString& texto)
{
    const QString t = singleLine(texto);
    const QString u = keywordText(t);
    const qsizetype from = topLevelKeyword(u, QLatin1String("FROM"));

    // Grouped rows, one aggregate row, a union, a limited result, or a statement
    // without FROM: only the statement as a whole says how many rows it yields.
    if (topLevelKeyword(u, QLatin1String("GROUP"), QLatin1String("BY")) >= 0 || from < 0
        || aggregatesWithoutGroups(u, from) || topLevelKeyword(u, QLatin1String("UNION")) >= 0
        || topLevelKeyword(u, QLatin1String("LIMIT")) >= 0) {
        return QStringLiteral("select count(*) from (") + withoutOrderBy(upperOutsideLiterals(t))
            + QStringLiteral(") as consulta");
    }

    // The FROM part starts at the blank that precedes FROM, so the caller's spacing stays.
    const qsizetype fromPart = from > 0 && t[from - 1].isSpace() ? from - 1 : from;
    QString cols = QStringLiteral("*");
    const qsizetype select = topLevelKeyword(u, QLatin1String("SELECT"));
    const qsizetype distinct = topLevelKeyword(u, QLatin1String("DISTINCT"));
    if (select >= 0 && distinct > select && distinct < from
        && u.mid(select + 6, distinct - select - 6).trimmed().isEmpty())
        cols = upperOutsideLiterals(t).mid(distinct, fromPart - distinct);

    return withoutOrderBy(QStringLiteral("select count(") + cols + QStringLiteral(") ") + t.mid(fromPart));
}

QString TOrvQuery::sentencia_cuento_registros_x(const QString& texto)
{
    const QString t = withoutOrderBy(upperOutsideLiterals(singleLine(texto)));
    return QStringLiteral("SELECT COUNT(*) FROM (") + t + QStringLiteral(") AS CANTIDAD ");
}

int TOrvQuery::cuento_con(const QString& sentencia)
{
    OdbcDataset* count = countDataset();
    count->Close();
    count->SQL().setLines({sentencia});
    count->Open();
    return count->Eof() ? 0 : count->fields().first().AsInteger();
}

int TOrvQuery::cuento_registros()
{
    return cuento_con(sentencia_cuento_registros(SQL().Text()));
}

int TOrvQuery::cuento_registros_x()
{
    return cuento_con(sentencia_cuento_registros_x(SQL().Text()));
}
