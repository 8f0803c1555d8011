#include "suelo_lumo.h"

#include "DateTime.h"
#include "registros_lumo.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringList>

#include <sqlext.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {
constexpr SQLULEN kFilasPorBloque = 1000;
constexpr qsizetype kMarcasPorSentencia = 1000;

QString diagnostico(SQLSMALLINT tipo, SQLHANDLE handle, const QString& paso)
{
    SQLCHAR estado[6] = {};
    SQLINTEGER nativo = 0;
    SQLCHAR texto[1024] = {};
    SQLSMALLINT largo = 0;
    QString mensaje = paso;
    if (SQL_SUCCEEDED(SQLGetDiagRec(tipo, handle, 1, estado, &nativo, texto, sizeof texto, &largo)))
        mensaje += QStringLiteral(": ") + QString::fromUtf8(reinterpret_cast<const char*>(texto));
    return mensaje;
}

void compruebo(SQLRETURN resultado, SQLSMALLINT tipo, SQLHANDLE handle, const QString& paso)
{
    if (!SQL_SUCCEEDED(resultado))
        throw std::runtime_error(diagnostico(tipo, handle, paso).toStdString());
}

// The program's rule: a code of nothing but blanks or control characters is missing.
bool falta_codigo(const QString& codigo)
{
    return std::all_of(codigo.begin(), codigo.end(), [](QChar c) { return c.unicode() <= 32; });
}

// The search's selection of documents not yet exported, on the table aliased a.
QString seleccion(const QString& a, const QString& desde_sql, const QString& fin_sql)
{
    return QStringLiteral("(%1.id_exportacion<=0 or %1.id_exportacion is NULL)"
                          " and %1.fecha>=%2 and %1.fecha<%3"
                          " and (%1.anulada=0 or %1.anulada is NULL)"
                          " and %1.codigo>0")
        .arg(a, desde_sql, fin_sql);
}

// The program's lookups take a key's first row: later ones are ignored.
template <class Clave, class Valor>
void agrego_primero(QHash<Clave, Valor>& tabla, const Clave& clave, const Valor& valor)
{
    if (!tabla.contains(clave))
        tabla.insert(clave, valor);
}

enum class Tipo { Entero, Real, Texto, Fecha };

struct Columna {
    Tipo tipo;
    int ancho = 0;  // characters, for Texto
};
}  // namespace

// One result read in blocks of kFilasPorBloque rows into bound column arrays.
class SueloLumo::Cursor {
public:
    Cursor(SQLHDBC conexion, quint64& sentencias, const QString& texto, std::initializer_list<Columna> columnas)
    {
        compruebo(SQLAllocHandle(SQL_HANDLE_STMT, conexion, &sentencia_), SQL_HANDLE_DBC, conexion,
                  QStringLiteral("SQLAllocHandle"));
        SQLSetStmtAttr(sentencia_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kFilasPorBloque), 0);
        SQLSetStmtAttr(sentencia_, SQL_ATTR_ROWS_FETCHED_PTR, &obtenidas_, 0);
        SQLUSMALLINT numero = 0;
        for (const Columna& columna : columnas)
            enlazo(++numero, columna);
        ++sentencias;
        const QByteArray sql = texto.toUtf8();
        compruebo(SQLExecDirect(sentencia_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.constData())), SQL_NTS),
                  SQL_HANDLE_STMT, sentencia_, texto);
    }
    ~Cursor() { SQLFreeHandle(SQL_HANDLE_STMT, sentencia_); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool siguiente()
    {
        if (fila_ + 1 < obtenidas_) {
            ++fila_;
            return true;
        }
        const SQLRETURN resultado = SQLFetch(sentencia_);
        if (resultado == SQL_NO_DATA)
            return false;
        compruebo(resultado, SQL_HANDLE_STMT, sentencia_, QStringLiteral("SQLFetch"));
        fila_ = 0;
        return obtenidas_ > 0;
    }

    // A NULL reads as 0 or empty, as the program's fields read it.
    qint64 entero(int c) const { return nulo(c) ? 0 : *reinterpret_cast<const SQLBIGINT*>(dato(c)); }
    double real(int c) const { return nulo(c) ? 0 : *reinterpret_cast<const double*>(dato(c)); }
    QString texto(int c) const
    {
        if (nulo(c))
            return {};
        const SQLLEN bytes = std::min<SQLLEN>(buffers_[c].largos[fila_], buffers_[c].elemento - sizeof(SQLWCHAR));
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(dato(c)), bytes / qsizetype(sizeof(SQLWCHAR)));
    }
    TDateTime fecha(int c) const
    {
        if (nulo(c))
            return 0;
        const auto& t = *reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(dato(c));
        return DateTimeFromQt(QDateTime(QDate(t.year, t.month, t.day),
                                        QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
    }

private:
    struct Buffer {
        qsizetype elemento = 0;
        std::vector<char> datos;
        std::vector<SQLLEN> largos;
    };

    void enlazo(SQLUSMALLINT numero, const Columna& columna)
    {
        SQLSMALLINT tipo_c = SQL_C_SBIGINT;
        Buffer buffer;
        switch (columna.tipo) {
        case Tipo::Entero: buffer.elemento = sizeof(SQLBIGINT); break;
        case Tipo::Real:
            tipo_c = SQL_C_DOUBLE;
            buffer.elemento = sizeof(double);
            break;
        case Tipo::Texto:
            tipo_c = SQL_C_WCHAR;
            buffer.elemento = (columna.ancho + 1) * qsizetype(sizeof(SQLWCHAR));
            break;
        case Tipo::Fecha:
            tipo_c = SQL_C_TYPE_TIMESTAMP;
            buffer.elemento = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        }
        buffer.datos.resize(std::size_t(buffer.elemento) * kFilasPorBloque);
        buffer.largos.resize(kFilasPorBloque);
        buffers_.push_back(std::move(buffer));
        Buffer& enlazado = buffers_.back();
        compruebo(SQLBindCol(sentencia_, numero, tipo_c, enlazado.datos.data(), enlazado.elemento, enlazado.largos.data()),
                  SQL_HANDLE_STMT, sentencia_, QStringLiteral("SQLBindCol"));
    }

    const char* dato(int c) const { return buffers_[c].datos.data() + fila_ * buffers_[c].elemento; }
    bool nulo(int c) const { return buffers_[c].largos[fila_] == SQL_NULL_DATA; }

    SQLHSTMT sentencia_ = SQL_NULL_HSTMT;
    std::vector<Buffer> buffers_;
    SQLULEN obtenidas_ = 0;
    SQLULEN fila_ = 0;
};

SueloLumo::SueloLumo(const QString& dsn, const QString& usuario, const QString& password, const QString& base_deposito)
    : base_deposito_(base_deposito)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &entorno_);
    SQLSetEnvAttr(entorno_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, entorno_, &conexion_);
    const QByteArray cadena =
        QStringLiteral("DSN=%1;UID=%2;PWD={%3}").arg(dsn, usuario, password).toUtf8();
    compruebo(SQLDriverConnect(conexion_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(cadena.constData())),
                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, conexion_, QStringLiteral("SQLDriverConnect ") + dsn);
}

SueloLumo::~SueloLumo()
{
    SQLDisconnect(conexion_);
    SQLFreeHandle(SQL_HANDLE_DBC, conexion_);
    SQLFreeHandle(SQL_HANDLE_ENV, entorno_);
}

void SueloLumo::busco(const QString& desde_sql, const QString& fin_sql)
{
    documentos_.Clear();
    leo_cabeceras(desde_sql, fin_sql);
    leo_lineas(desde_sql, fin_sql);
    leo_codigos(desde_sql, fin_sql);
}

void SueloLumo::olvido()
{
    documentos_.Clear();
    conceptos_.clear();
    tipos_.clear();
    monedas_.clear();
    clientes_.clear();
}

// Invoices first, then notes, each by code: the program's order.
void SueloLumo::leo_cabeceras(const QString& desde_sql, const QString& fin_sql)
{
    Cursor cursor(conexion_, sentencias_,
                  QStringLiteral("select 1, d.codigo, d.tipo, d.numero, d.cliente, d.fecha, d.moneda, d.plazo, d.transporte")
                      + QStringLiteral(" from C1000014 d where ") + seleccion(QStringLiteral("d"), desde_sql, fin_sql)
                      + QStringLiteral(" union all select 2, d.codigo, d.tipo, d.numero, d.cliente, d.fecha, d.moneda, 0, NULL")
                      + QStringLiteral(" from C0000022 d where ") + seleccion(QStringLiteral("d"), desde_sql, fin_sql)
                      + QStringLiteral(" order by 1, 2"),
                  {{Tipo::Entero}, {Tipo::Entero}, {Tipo::Entero}, {Tipo::Texto, 100}, {Tipo::Texto, 200},
                   {Tipo::Fecha}, {Tipo::Entero}, {Tipo::Entero}, {Tipo::Texto, 400}});
    while (cursor.siguiente()) {
        TDocumento* documento = documentos_.add();
        documento->tipo_doc = int(cursor.entero(0));
        documento->codigo = int(cursor.entero(1));
        documento->tipo = int(cursor.entero(2));
        documento->numero = cursor.texto(3);
        documento->cliente = cursor.texto(4);
        documento->fecha = cursor.fecha(5);
        documento->moneda = int(cursor.entero(6));
        documento->plazo = int(cursor.entero(7));
        documento->transporte = cursor.texto(8);
    }
}

// A note's line takes its concept from the invoice line it points at, 0 when
// there is none.
void SueloLumo::leo_lineas(const QString& desde_sql, const QString& fin_sql)
{
    Cursor cursor(conexion_, sentencias_,
                  QStringLiteral("select 1, l.factura, l.renglon, l.concepto, l.importe, l.descripcion")
                      + QStringLiteral(" from C1000014 d join C0000015 l on l.factura=d.codigo where ")
                      + seleccion(QStringLiteral("d"), desde_sql, fin_sql)
                      + QStringLiteral(" union all select 2, n.contado, n.item, coalesce(f.concepto, 0), n.valor, n.descripcion")
                      + QStringLiteral(" from C0000022 d join C0000023 n on n.contado=d.codigo")
                      + QStringLiteral(" left join C0000015 f on f.factura=n.factura and f.renglon=n.ren_factura where ")
                      + seleccion(QStringLiteral("d"), desde_sql, fin_sql)
                      + QStringLiteral(" order by 1, 2, 3"),
                  {{Tipo::Entero}, {Tipo::Entero}, {Tipo::Entero}, {Tipo::Entero}, {Tipo::Real}, {Tipo::Texto, 400}});
    int actual = 0;
    while (cursor.siguiente()) {
        const int tipo_doc = int(cursor.entero(0));
        const int codigo = int(cursor.entero(1));
        // Both results share one order, so each line's document is at or after the last one's.
        while (documentos_.get_item(actual)->tipo_doc != tipo_doc || documentos_.get_item(actual)->codigo != codigo)
            ++actual;
        TLineaDocumento* linea = documentos_.get_item(actual)->lineas.add();
        linea->concepto = int(cursor.entero(3));
        linea->importe = cursor.real(4);
        linea->descripcion = cursor.texto(5);
    }
}

// Concepts, document types and currencies whole; customers only those the
// selected documents name.
void SueloLumo::leo_codigos(const QString& desde_sql, const QString& fin_sql)
{
    conceptos_.clear();
    tipos_.clear();
    monedas_.clear();
    clientes_.clear();
    Cursor cursor(conexion_, sentencias_,
                  QStringLiteral("select 'C', 0, s.cliente, c.cod_ext_lumo, c.ciudad, c.direccion, t.cod_ext, c.codigo")
                      + QStringLiteral(" from (select d.cliente from C1000014 d where ")
                      + seleccion(QStringLiteral("d"), desde_sql, fin_sql)
                      + QStringLiteral(" union select d.cliente from C0000022 d where ")
                      + seleccion(QStringLiteral("d"), desde_sql, fin_sql) + QStringLiteral(") s")
                      + QStringLiteral(" join ") + base_deposito_ + QStringLiteral(".DUA00004 c on c.nombre=s.cliente")
                      + QStringLiteral(" left join explumotdoc t on t.codigo=coalesce(c.tipo, 0)")
                      + QStringLiteral(" union all select 'K', codigo, NULL, codext, NULL, NULL, NULL, NULL from C0000010")
                      + QStringLiteral(" union all select 'T', codigo, NULL, cod_ext, NULL, NULL, NULL, NULL from IMPR0005")
                      + QStringLiteral(" union all select 'M', codigo, NULL, cod_ext, NULL, NULL, NULL, NULL from explumomon"),
                  {{Tipo::Texto, 1}, {Tipo::Entero}, {Tipo::Texto, 200}, {Tipo::Texto, 100}, {Tipo::Texto, 100},
                   {Tipo::Texto, 100}, {Tipo::Texto, 100}, {Tipo::Texto, 100}});
    while (cursor.siguiente()) {
        const QString clase = cursor.texto(0);
        const int numero = int(cursor.entero(1));
        if (clase == QLatin1String("C"))
            agrego_primero(clientes_, cursor.texto(2), ClienteSuelo{cursor.texto(3), cursor.texto(4), cursor.texto(5),
                                                                cursor.texto(6), cursor.texto(7)});
        else if (clase == QLatin1String("K"))
            agrego_primero(conceptos_, numero, cursor.texto(3));
        else if (clase == QLatin1String("T"))
            agrego_primero(tipos_, numero, cursor.texto(3));
        else
            agrego_primero(monedas_, numero, cursor.texto(3));
    }
}

// The program's three errors: the customer's code, the document type's code
// and any line's concept code.
bool SueloLumo::sin_errores(const TDocumento& documento) const
{
    if (falta_codigo(clientes_.value(documento.cliente).codigo_contable.left(12)))
        return false;
    if (tipos_.value(documento.tipo).isEmpty())
        return false;
    for (int i = 0; i < documento.lineas.Count(); ++i)
        if (falta_codigo(conceptos_.value(documento.lineas.get_item(i)->concepto).left(12)))
            return false;
    return true;
}

int SueloLumo::exportados() const
{
    int cuenta = 0;
    for (int i = 0; i < documentos_.Count(); ++i)
        cuenta += sin_errores(*documentos_.get_item(i)) ? 1 : 0;
    return cuenta;
}

void SueloLumo::exporto(const QString& directorio, int numero_archivo, int id_exportacion)
{
    QByteArray registros;
    QVector<int> facturas;
    QVector<int> notas;
    for (int i = 0; i < documentos_.Count(); ++i) {
        const TDocumento& documento = *documentos_.get_item(i);
        if (!sin_errores(documento))
            continue;
        const ClienteSuelo cliente = clientes_.value(documento.cliente);
        agrego_registro(registros, registro_cabecera(documento, {tipos_.value(documento.tipo), monedas_.value(documento.moneda),
                                                                 cliente.codigo_contable, cliente.ciudad, cliente.direccion,
                                                                 cliente.tipo_documento, cliente.codigo}));
        for (int l = 0; l < documento.lineas.Count(); ++l) {
            const TLineaDocumento& linea = *documento.lineas.get_item(l);
            agrego_registro(registros, registro_linea(linea, conceptos_.value(linea.concepto)));
        }
        (documento.tipo_doc == 1 ? facturas : notas) << documento.codigo;
    }
    if (registros.isEmpty())
        return;

    QSaveFile archivo(nombre_archivo_lumo(directorio, numero_archivo));
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(registros) < 0)
        throw std::runtime_error(archivo.errorString().toStdString());
    SQLSetConnectAttr(conexion_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    try {
        marco(QStringLiteral("C1000014"), facturas, id_exportacion);
        marco(QStringLiteral("C0000022"), notas, id_exportacion);
        compruebo(SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_COMMIT), SQL_HANDLE_DBC, conexion_, QStringLiteral("commit"));
    } catch (const std::exception&) {
        SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_ROLLBACK);
        SQLSetConnectAttr(conexion_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        throw;
    }
    SQLSetConnectAttr(conexion_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!archivo.commit())
        throw std::runtime_error(archivo.errorString().toStdString());
}

void SueloLumo::marco(const QString& tabla, const QVector<int>& codigos, int id_exportacion)
{
    for (qsizetype i = 0; i < codigos.size(); i += kMarcasPorSentencia) {
        QStringList lista;
        for (const int codigo : codigos.mid(i, kMarcasPorSentencia))
            lista << QString::number(codigo);
        ejecuto(QStringLiteral("update ") + tabla + QStringLiteral(" set id_exportacion=") + QString::number(id_exportacion)
                + QStringLiteral(" where codigo in (") + lista.join(QLatin1Char(',')) + QStringLiteral(")"));
    }
}

void SueloLumo::ejecuto(const QString& sentencia)
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    compruebo(SQLAllocHandle(SQL_HANDLE_STMT, conexion_, &handle), SQL_HANDLE_DBC, conexion_, QStringLiteral("SQLAllocHandle"));
    ++sentencias_;
    const QByteArray sql = sentencia.toUtf8();
    const SQLRETURN resultado = SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.constData())), SQL_NTS);
    // An update that matches no row answers SQL_NO_DATA.
    const QString error = SQL_SUCCEEDED(resultado) || resultado == SQL_NO_DATA
                              ? QString()
                              : diagnostico(SQL_HANDLE_STMT, handle, sentencia.left(60));
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}
