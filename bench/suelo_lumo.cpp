#include "suelo_lumo.h"

#include <QSaveFile>

#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <initializer_list>
#include <stdexcept>

namespace {
constexpr SQLULEN kFilasPorBloque = 2000;
constexpr std::size_t kMarcasPorSentencia = 1000;
constexpr std::size_t kPieza = 1 << 20;
// A header up to its transport text, and what follows that text, the same in every header.
constexpr std::size_t kPrincipioCabecera = 229;
const std::string kFinCabecera = [] {
    std::string fin;
    for (int i = 0; i < 20; ++i)
        fin += "00000000000000      ";
    fin += "00";
    for (int i = 0; i < 24; ++i)
        fin += "000000000000000000000+";
    return fin + "\r\n";
}();

std::string diagnostico(SQLSMALLINT tipo, SQLHANDLE handle, const std::string& paso)
{
    SQLCHAR estado[6] = {};
    SQLINTEGER nativo = 0;
    SQLCHAR texto[1024] = {};
    SQLSMALLINT largo = 0;
    std::string mensaje = paso;
    if (SQL_SUCCEEDED(SQLGetDiagRec(tipo, handle, 1, estado, &nativo, texto, sizeof texto, &largo)))
        mensaje += ": " + std::string(reinterpret_cast<const char*>(texto));
    return mensaje;
}

void compruebo(SQLRETURN resultado, SQLSMALLINT tipo, SQLHANDLE handle, const std::string& paso)
{
    if (!SQL_SUCCEEDED(resultado))
        throw std::runtime_error(diagnostico(tipo, handle, paso));
}

std::string tabla_documentos(int tipo_doc)
{
    return tipo_doc == 1 ? "C1000014" : "C0000022";
}

// The search's selection of documents not yet exported, on the table aliased d.
std::string seleccion(const std::string& desde_sql, const std::string& fin_sql)
{
    return " where (d.id_exportacion<=0 or d.id_exportacion is NULL)"
           " and d.fecha>="
           + desde_sql + " and d.fecha<" + fin_sql
           + " and (d.anulada=0 or d.anulada is NULL)"
             " and d.codigo>0";
}

// A text as the connection hands it: UTF-8 bytes.
struct Texto {
    const char* datos;
    std::size_t largo;
};

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
long long dias_de(long long anio, unsigned mes, unsigned dia)
{
    anio -= mes <= 2;
    const long long era = (anio >= 0 ? anio : anio - 399) / 400;
    const unsigned anio_era = unsigned(anio - era * 400);
    const unsigned dia_anio = (153 * (mes + (mes > 2 ? -3 : 9)) + 2) / 5 + dia - 1;
    const unsigned dia_era = anio_era * 365 + anio_era / 4 - anio_era / 100 + dia_anio;
    return era * 146097 + dia_era - 719468;
}

void fecha_de(long long dias, long long& anio, unsigned& mes, unsigned& dia)
{
    dias += 719468;
    const long long era = (dias >= 0 ? dias : dias - 146096) / 146097;
    const unsigned dia_era = unsigned(dias - era * 146097);
    const unsigned anio_era = (dia_era - dia_era / 1460 + dia_era / 36524 - dia_era / 146096) / 365;
    const unsigned dia_anio = dia_era - (365 * anio_era + anio_era / 4 - anio_era / 100);
    const unsigned mp = (5 * dia_anio + 2) / 153;
    dia = dia_anio - (153 * mp + 2) / 5 + 1;
    mes = mp < 10 ? mp + 3 : mp - 9;
    anio = (long long)anio_era + era * 400 + (mes <= 2);
}

// The document number: the integer the text starts with, read up to the first
// character that is not a digit of its base or until it grows too large.
long long numero_inicial(Texto texto)
{
    const char* c = texto.datos;
    const char* const fin = c + texto.largo;
    while (c != fin && *c == ' ')
        ++c;
    bool negativo = false;
    if (c != fin && (*c == '+' || *c == '-'))
        negativo = *c++ == '-';
    int base = 10;
    if (c != fin && (*c == '$' || *c == 'x' || *c == 'X')) {
        base = 16;
        ++c;
    } else if (fin - c >= 2 && c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
        base = 16;
        c += 2;
    }
    const long long tope = base == 10 ? 214748364 : 268435455;
    long long valor = 0;
    for (; c != fin; ++c) {
        int digito = -1;
        if (*c >= '0' && *c <= '9')
            digito = *c - '0';
        else if (base == 16 && *c >= 'a' && *c <= 'f')
            digito = *c - 'a' + 10;
        else if (base == 16 && *c >= 'A' && *c <= 'F')
            digito = *c - 'A' + 10;
        if (digito < 0 || valor > tope)
            return valor;
        valor = valor * base + digito;
    }
    return negativo ? -valor : valor;
}

// Windows-1252's characters beyond Latin-1, at bytes 0x80 to 0x9F.
struct Especial {
    char32_t caracter;
    char byte;
};
constexpr Especial kEspeciales[] = {
    {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'}, {0x2020, '\x86'},
    {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'}, {0x2039, '\x8B'}, {0x0152, '\x8C'},
    {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x2019, '\x92'}, {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'},
    {0x2013, '\x96'}, {0x2014, '\x97'}, {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'},
    {0x0153, '\x9C'}, {0x017E, '\x9E'}, {0x0178, '\x9F'},
};

char byte_1252(char32_t caracter)
{
    if (caracter < 0x20 || (caracter >= 0x7F && caracter < 0xA0))
        return ' ';  // a control character would break the record's line or width
    if (caracter < 0x100)
        return char(caracter);
    for (const Especial& especial : kEspeciales)
        if (especial.caracter == caracter)
            return especial.byte;
    return '?';
}

// A record written through a pointer into room taken beforehand.
class Registro {
public:
    Registro(std::string& destino, std::size_t maximo) : destino_(destino), inicio_(destino.size())
    {
        if (destino.capacity() < inicio_ + maximo)
            destino.reserve(std::max(inicio_ + maximo, 2 * destino.capacity()));
        destino.resize(inicio_ + maximo);
        p_ = destino.data() + inicio_;
    }
    // Ends the writing; answers where it starts and its length.
    std::pair<std::uint32_t, std::uint32_t> cierro()
    {
        const std::size_t fin = std::size_t(p_ - destino_.data());
        destino_.resize(fin);
        return {std::uint32_t(inicio_), std::uint32_t(fin - inicio_)};
    }

    void literal(const char* texto)
    {
        const std::size_t largo = std::strlen(texto);
        std::memcpy(p_, texto, largo);
        p_ += largo;
    }
    void copio(const char* bytes, std::size_t largo)
    {
        std::memcpy(p_, bytes, largo);
        p_ += largo;
    }
    void repito(char c, std::size_t veces)
    {
        std::memset(p_, c, veces);
        p_ += veces;
    }
    // Right-aligned in ancho with blanks as zeros: "-5" in 4 is "00-5"; longer is written whole.
    void cifras(long long numero, int ancho)
    {
        char texto[24];
        char* const fin = texto + sizeof texto;
        char* c = fin;
        unsigned long long valor = numero < 0 ? 0ull - (unsigned long long)numero : (unsigned long long)numero;
        do {
            *--c = char('0' + valor % 10);
            valor /= 10;
        } while (valor > 0);
        if (numero < 0)
            *--c = '-';
        if (fin - c < ancho)
            repito('0', std::size_t(ancho - (fin - c)));
        std::memcpy(p_, c, std::size_t(fin - c));
        p_ += fin - c;
    }
    void dia(long long dias)
    {
        long long anio = 0;
        unsigned mes = 0;
        unsigned dia = 0;
        fecha_de(dias, anio, mes, dia);
        cifras(anio, 4);
        *p_++ = char('0' + mes / 10);
        *p_++ = char('0' + mes % 10);
        *p_++ = char('0' + dia / 10);
        *p_++ = char('0' + dia % 10);
    }
    // The UTF-8 text in ancho characters, cut when cortado, else only padded.
    void texto(Texto texto, std::size_t ancho, bool cortado = true)
    {
        const unsigned char* c = reinterpret_cast<const unsigned char*>(texto.datos);
        const unsigned char* const fin = c + texto.largo;
        std::size_t caracteres = 0;
        for (; c != fin && (caracteres < ancho || !cortado); ++caracteres) {
            if (*c >= 0x20 && *c < 0x7F) {
                *p_++ = char(*c++);
                continue;
            }
            char32_t caracter = *c;
            int resto = 0;
            if (*c >= 0xF0) {
                caracter = *c & 0x07;
                resto = 3;
            } else if (*c >= 0xE0) {
                caracter = *c & 0x0F;
                resto = 2;
            } else if (*c >= 0xC0) {
                caracter = *c & 0x1F;
                resto = 1;
            }
            ++c;
            for (; resto > 0 && c != fin; --resto)
                caracter = (caracter << 6) | (*c++ & 0x3F);
            *p_++ = byte_1252(caracter);
        }
        if (caracteres < ancho)
            repito(' ', ancho - caracteres);
    }
    // "-" or "+", then |importe| x 100000 in extended precision taken to 18
    // significant digits, then to the nearest whole number, halves up.
    void importe(double importe)
    {
        *p_++ = importe < 0 ? '-' : '+';
        const long double producto = std::fabs(static_cast<long double>(importe)) * 100000.0L;
        if (producto < 1e17L) {
            cifras((long long)(redondeo(producto)), 17);
            return;
        }
        char texto[64];
        std::snprintf(texto, sizeof texto, "%.17Le", producto);
        std::snprintf(texto, sizeof texto, "%.0Lf", std::floor(std::strtold(texto, nullptr) + 0.5L));
        const int largo = int(std::strlen(texto));
        if (largo < 17)
            repito('0', std::size_t(17 - largo));
        std::memcpy(p_, texto, std::size_t(largo));
        p_ += largo;
    }

private:
    // Below 10^17 the whole part w has k < 18 digits, so 18 significant digits
    // keep j = 18 - k decimals of the fraction f. The whole number goes up when
    // f >= 0.5, or when f falls short of 0.5 by g <= 0.5 x 10^-j, which no
    // binary fraction equals: with g = G / 2^t, when 2 G 10^j <= 2^t.
    static unsigned long long redondeo(long double producto)
    {
        const unsigned long long entero = (unsigned long long)producto;
        const long double fraccion = producto - (long double)entero;
        if (fraccion >= 0.5L)
            return entero + 1;
        if (fraccion < 0.25L)
            return entero;
        int k = 0;
        for (unsigned long long w = entero; w > 0; w /= 10)
            ++k;
        unsigned __int128 potencia = 1;
        for (int i = 0; i < 18 - k; ++i)
            potencia *= 10;
        const long double corto = 0.5L - fraccion;  // exact: both lie within a factor of two
        int exponente = 0;
        const long double mantisa = std::frexp(corto, &exponente);
        const unsigned __int128 g = (unsigned long long)std::ldexp(mantisa, 64);
        const int t = 64 - exponente;
        // 2 G 10^j stays below 2^125.
        return entero + (t >= 125 || 2 * g * potencia <= (unsigned __int128)1 << t ? 1 : 0);
    }

    std::string& destino_;
    std::size_t inicio_;
    char* p_ = nullptr;
};

enum class Tipo { Entero, Real, Texto, Fecha };

struct Columna {
    Tipo tipo;
    SQLLEN bytes = 0;  // for Texto, the room of one value
};
}  // namespace

// One result read in blocks of kFilasPorBloque rows into bound column arrays.
class SueloLumo::Cursor {
public:
    Cursor(SQLHDBC conexion, quint64& sentencias, const std::string& texto, std::initializer_list<Columna> columnas)
    {
        compruebo(SQLAllocHandle(SQL_HANDLE_STMT, conexion, &sentencia_), SQL_HANDLE_DBC, conexion, "SQLAllocHandle");
        SQLSetStmtAttr(sentencia_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kFilasPorBloque), 0);
        SQLSetStmtAttr(sentencia_, SQL_ATTR_ROWS_FETCHED_PTR, &obtenidas_, 0);
        SQLUSMALLINT numero = 0;
        for (const Columna& columna : columnas)
            enlazo(++numero, columna);
        ++sentencias;
        compruebo(SQLExecDirect(sentencia_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(texto.c_str())), SQL_NTS),
                  SQL_HANDLE_STMT, sentencia_, texto);
    }
    ~Cursor() { SQLFreeHandle(SQL_HANDLE_STMT, sentencia_); }

    // The rows of the result, where the driver knows them before they are fetched; else 0.
    std::size_t filas() const
    {
        SQLLEN filas = 0;
        return SQL_SUCCEEDED(SQLRowCount(sentencia_, &filas)) && filas > 0 ? std::size_t(filas) : 0;
    }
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
        compruebo(resultado, SQL_HANDLE_STMT, sentencia_, "SQLFetch");
        fila_ = 0;
        return obtenidas_ > 0;
    }

    // A NULL reads as 0 or empty, as the program's fields read it.
    long long entero(int c) const { return nulo(c) ? 0 : *reinterpret_cast<const SQLBIGINT*>(dato(c)); }
    double real(int c) const { return nulo(c) ? 0 : *reinterpret_cast<const double*>(dato(c)); }
    bool nulo(int c) const { return buffers_[c].largos[fila_] == SQL_NULL_DATA; }
    Texto texto(int c) const
    {
        const SQLLEN largo = buffers_[c].largos[fila_];
        if (largo == SQL_NULL_DATA)
            return {"", 0};
        if (largo == SQL_NO_TOTAL || largo >= buffers_[c].elemento)
            throw std::runtime_error("a text longer than its column's room");
        return {dato(c), std::size_t(largo)};
    }
    // Days from 1970-01-01 of the value's date; a NULL date is day 0 of the date-time values.
    long long dias(int c) const
    {
        if (nulo(c))
            return dias_de(1899, 12, 30);
        const auto& t = *reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(dato(c));
        return dias_de(t.year, t.month, t.day);
    }

private:
    struct Buffer {
        SQLLEN elemento = 0;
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
            tipo_c = SQL_C_CHAR;
            buffer.elemento = columna.bytes;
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
                  SQL_HANDLE_STMT, sentencia_, "SQLBindCol");
    }

    const char* dato(int c) const { return buffers_[c].datos.data() + fila_ * buffers_[c].elemento; }

    SQLHSTMT sentencia_ = SQL_NULL_HSTMT;
    std::vector<Buffer> buffers_;
    SQLULEN obtenidas_ = 0;
    SQLULEN fila_ = 0;
};

namespace {
// A code of nothing but blanks or control characters in its first ancho
// characters is missing.
bool falta(Texto codigo, std::size_t ancho)
{
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < codigo.largo && caracteres < ancho; ++i) {
        const unsigned char c = static_cast<unsigned char>(codigo.datos[i]);
        if (c > 32 && (c < 0x80 || c >= 0xC0))
            return false;
        caracteres += (c < 0x80 || c >= 0xC0) ? 1 : 0;
    }
    return true;
}

template <class Tabla>
const typename Tabla::mapped_type& busco_codigo(const Tabla& tabla, int clave, const typename Tabla::mapped_type& falta)
{
    const auto encontrado = tabla.find(clave);
    return encontrado == tabla.end() ? falta : encontrado->second;
}

constexpr Columna kEntero{Tipo::Entero};
constexpr Columna kReal{Tipo::Real};
constexpr Columna kFecha{Tipo::Fecha};
constexpr Columna texto_de(SQLLEN caracteres)
{
    return {Tipo::Texto, 4 * caracteres + 1};
}
}  // namespace

SueloLumo::SueloLumo(const QString& dsn, const QString& usuario, const QString& password, const QString& base_deposito)
    : base_deposito_(base_deposito.toStdString())
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &entorno_);
    SQLSetEnvAttr(entorno_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, entorno_, &conexion_);
    // Texts arrive as UTF-8 bytes, with no conversion in the driver.
    const std::string cadena =
        QStringLiteral("DSN=%1;UID=%2;PWD={%3};CHARSET=utf8mb4").arg(dsn, usuario, password).toStdString();
    compruebo(SQLDriverConnect(conexion_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(cadena.c_str())),
                               SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, conexion_, "SQLDriverConnect " + dsn.toStdString());
}

SueloLumo::~SueloLumo()
{
    SQLDisconnect(conexion_);
    SQLFreeHandle(SQL_HANDLE_DBC, conexion_);
    SQLFreeHandle(SQL_HANDLE_ENV, entorno_);
}

void SueloLumo::busco(const QString& desde_sql, const QString& fin_sql)
{
    olvido();
    const std::string desde = desde_sql.toStdString();
    const std::string fin = fin_sql.toStdString();
    leo_codigos();
    leo_clientes(desde, fin);
    // Invoices first, then notes, each by code: the program's order.
    for (const int tipo_doc : {1, 2}) {
        leo_cabeceras(tipo_doc, desde, fin);
        leo_lineas(tipo_doc, desde, fin);
    }
    // Each document's lines in their order, wherever the server sent them.
    const auto antes = [](const Linea& a, const Linea& b) {
        return a.documento != b.documento ? a.documento < b.documento : a.orden < b.orden;
    };
    if (!std::is_sorted(lineas_.begin(), lineas_.end(), antes))
        std::stable_sort(lineas_.begin(), lineas_.end(), antes);
}

// Swapped with empty ones, as assigning an empty string keeps its room.
void SueloLumo::olvido()
{
    std::vector<Documento>().swap(documentos_);
    std::vector<Linea>().swap(lineas_);
    std::string().swap(cabeceras_);
    std::string().swap(registros_lineas_);
    std::unordered_map<std::string, Cliente, HashTexto, std::equal_to<>>().swap(clientes_);
    tipos_.clear();
    monedas_.clear();
    conceptos_.clear();
}

// The customers the selected documents name, each under the name exactly as
// the documents hold it, found by the server's own comparison of names: their
// code, then the city, address, identity-document type and customer code, as
// the header writes them.
void SueloLumo::leo_clientes(const std::string& desde_sql, const std::string& fin_sql)
{
    Cursor cursor(conexion_, sentencias_,
                  "select s.cliente, c.cod_ext_lumo, c.ciudad, c.direccion, t.cod_ext, c.codigo"
                  " from (select d.cliente from C1000014 d"
                      + seleccion(desde_sql, fin_sql) + " union select d.cliente from C0000022 d"
                      + seleccion(desde_sql, fin_sql) + ") s"
                      + " join " + base_deposito_ + ".DUA00004 c on c.nombre=s.cliente"
                      + " left join explumotdoc t on t.codigo=coalesce(c.tipo, 0)",
                  {texto_de(100), texto_de(12), texto_de(40), texto_de(60), texto_de(3), texto_de(12)});
    while (cursor.siguiente()) {
        const Texto nombre = cursor.texto(0);
        std::string campos;
        Registro registro(campos, kCamposCliente);
        registro.texto(cursor.texto(1), 12);
        registro.texto(cursor.texto(2), 20);
        registro.texto(cursor.texto(3), 30);
        registro.texto(cursor.texto(4), 3);
        registro.texto(cursor.texto(5), 12);
        registro.cierro();
        // A name that two customers share: the first one found counts.
        clientes_.try_emplace(std::string(nombre.datos, nombre.largo), Cliente{std::move(campos), falta(cursor.texto(1), 12)});
    }
}

// The document types', currencies' and concepts' codes, each table whole:
// they are small, and looked up here they cost the documents' statements no join.
void SueloLumo::leo_codigos()
{
    Cursor cursor(conexion_, sentencias_,
                  "select 1, codigo, cod_ext from IMPR0005"
                  " union all select 2, codigo, cod_ext from explumomon"
                  " union all select 3, codigo, codext from C0000010",
                  {kEntero, kEntero, texto_de(20)});
    while (cursor.siguiente()) {
        const int tabla = int(cursor.entero(0));
        const Texto codigo = cursor.texto(2);
        const std::size_t ancho = tabla == 1 ? 6 : tabla == 2 ? 3 : 12;
        std::string campo;
        Registro registro(campo, ancho);
        registro.texto(codigo, ancho);
        registro.cierro();
        // A type without a code, or a concept with a blank one, is missing.
        const bool falta_codigo = tabla == 1 ? codigo.largo == 0 : tabla == 3 && falta(codigo, 12);
        (tabla == 1 ? tipos_ : tabla == 2 ? monedas_ : conceptos_)
            .try_emplace(int(cursor.entero(1)), Codigo{std::move(campo), falta_codigo});
    }
}

// The headers of one kind.
void SueloLumo::leo_cabeceras(int tipo_doc, const std::string& desde_sql, const std::string& fin_sql)
{
    const bool factura = tipo_doc == 1;
    Cursor cursor(conexion_, sentencias_,
                  std::string("select d.codigo, d.tipo, d.numero, d.cliente, d.fecha, d.moneda, ")
                      + (factura ? "d.plazo, d.transporte" : "0, NULL") + " from " + tabla_documentos(tipo_doc) + " d"
                      + seleccion(desde_sql, fin_sql) + " order by d.codigo",
                  {kEntero, kEntero, texto_de(20), texto_de(100), kFecha, kEntero, kEntero, texto_de(200)});
    // Room taken once: growing by doubling would copy and touch every page again.
    cabeceras_.reserve(cabeceras_.size() + cursor.filas() * (kPrincipioCabecera + 120));
    documentos_.reserve(documentos_.size() + cursor.filas());
    const Cliente sin_cliente{std::string(kCamposCliente, ' '), true};
    const Codigo sin_tipo{std::string(6, ' '), true};
    const Codigo sin_moneda{std::string(3, ' '), false};
    while (cursor.siguiente()) {
        const Texto nombre = cursor.texto(3);
        const auto encontrado = clientes_.find(std::string_view(nombre.datos, nombre.largo));
        const Cliente& cliente = encontrado == clientes_.end() ? sin_cliente : encontrado->second;
        const Codigo& tipo = busco_codigo(tipos_, int(cursor.entero(1)), sin_tipo);
        const long long fecha = cursor.dias(4);
        const long long vencimiento = fecha + cursor.entero(6);
        Registro registro(cabeceras_, kPrincipioCabecera + std::max<std::size_t>(cursor.texto(7).largo, 104) + 20);
        registro.literal("C");
        registro.dia(fecha);
        registro.copio(tipo.campo.data(), 6);
        registro.cifras(numero_inicial(cursor.texto(2)), 6);
        registro.repito(' ', 6);
        registro.copio(busco_codigo(monedas_, int(cursor.entero(5)), sin_moneda).campo.data(), 3);
        registro.copio(cliente.campos.data(), 12);
        registro.texto(nombre, 31);
        registro.copio(cliente.campos.data() + 12, kCamposCliente - 12);
        registro.repito(' ', 24);
        registro.literal("00000+00000+00000+00000+02835800000   ");
        registro.dia(vencimiento);
        registro.dia(vencimiento);
        registro.literal("0000000000000");
        registro.texto(cursor.texto(7), 104, false);
        const auto [inicio, largo] = registro.cierro();
        const bool falta_codigo = cliente.falta_codigo || tipo.falta_codigo;
        documentos_.push_back({tipo_doc, int(cursor.entero(0)), inicio, largo, falta_codigo});
    }
}

// The lines of one kind with their concepts' codes; a note's line takes its
// concept from the invoice line it names, 0 when there is none.
void SueloLumo::leo_lineas(int tipo_doc, const std::string& desde_sql, const std::string& fin_sql)
{
    const bool factura = tipo_doc == 1;
    Cursor cursor(conexion_, sentencias_,
                  factura ? "select l.factura, l.renglon, l.concepto, l.importe, l.descripcion"
                            " from C1000014 d join C0000015 l on l.factura=d.codigo"
                                + seleccion(desde_sql, fin_sql)
                          : "select n.contado, n.item, coalesce(f.concepto, 0), n.valor, n.descripcion"
                            " from C0000022 d join C0000023 n on n.contado=d.codigo"
                            " left join C0000015 f on f.factura=n.factura and f.renglon=n.ren_factura"
                                + seleccion(desde_sql, fin_sql),
                  {kEntero, kEntero, kEntero, kReal, texto_de(100)});
    registros_lineas_.reserve(registros_lineas_.size() + cursor.filas() * 140);
    lineas_.reserve(lineas_.size() + cursor.filas());
    const Codigo sin_concepto{std::string(12, ' '), true};
    std::size_t documento = documentos_.size();
    const auto es_suyo = [&](int codigo) {
        return documento < documentos_.size() && documentos_[documento].tipo_doc == tipo_doc
               && documentos_[documento].codigo == codigo;
    };
    while (cursor.siguiente()) {
        const int codigo = int(cursor.entero(0));
        if (!es_suyo(codigo)) {
            documento = posicion(tipo_doc, codigo);
            if (!es_suyo(codigo))
                throw std::runtime_error("a line of a document the search did not find");
        }
        const long long concepto = cursor.entero(2);
        const Codigo& codigo_concepto = busco_codigo(conceptos_, int(concepto), sin_concepto);
        Registro registro(registros_lineas_, 136 + 100);
        registro.literal("LS");
        registro.copio(codigo_concepto.campo.data(), 12);
        registro.cifras(std::max(concepto, 0LL), 6);
        registro.repito(' ', 4);
        registro.literal("200000000100000");
        registro.importe(cursor.real(3));
        registro.literal("+00000+00000+00000+00000+");
        registro.texto(cursor.texto(4), 40);
        registro.repito(' ', 12);
        registro.literal("00\r\n");
        const auto [inicio, largo] = registro.cierro();
        lineas_.push_back({int(documento), int(cursor.entero(1)), inicio, largo});
        if (codigo_concepto.falta_codigo)
            documentos_[documento].falta_codigo = true;
    }
}

// The position of a kind's document by its code, the documents being in kind
// and code order.
std::size_t SueloLumo::posicion(int tipo_doc, int codigo) const
{
    const auto encontrado = std::lower_bound(documentos_.begin(), documentos_.end(), std::pair{tipo_doc, codigo},
                                             [](const Documento& d, const std::pair<int, int>& clave) {
                                                 return std::pair{d.tipo_doc, d.codigo} < clave;
                                             });
    return std::size_t(encontrado - documentos_.begin());
}

int SueloLumo::exportados() const
{
    return int(std::count_if(documentos_.begin(), documentos_.end(), [](const Documento& d) { return !d.falta_codigo; }));
}

void SueloLumo::exporto(const QString& directorio, int numero_archivo, int id_exportacion)
{
    if (exportados() == 0)
        return;
    char nombre[32];
    std::snprintf(nombre, sizeof nombre, "LUMO%08d.txt", numero_archivo);
    QSaveFile archivo(directorio + QString::fromLatin1(nombre));
    if (!archivo.open(QIODevice::WriteOnly))
        throw std::runtime_error(archivo.errorString().toStdString());
    std::vector<int> codigos[2];
    for (const Documento& documento : documentos_)
        if (!documento.falta_codigo)
            codigos[documento.tipo_doc - 1].push_back(documento.codigo);
    // The file goes out in pieces from one buffer, whose pages are touched
    // once, on a thread of its own while the server marks the documents.
    auto escritura = std::async(std::launch::async, [&] {
        std::string pieza;
        pieza.reserve(kPieza + 4096);
        const auto escribo = [&] {
            if (archivo.write(pieza.data(), qint64(pieza.size())) < 0)
                throw std::runtime_error(archivo.errorString().toStdString());
            pieza.clear();
        };
        auto linea = lineas_.begin();
        for (std::size_t i = 0; i < documentos_.size(); ++i) {
            const Documento& documento = documentos_[i];
            if (!documento.falta_codigo) {
                pieza.append(cabeceras_, documento.inicio, documento.largo);
                pieza += kFinCabecera;
            }
            for (; linea != lineas_.end() && linea->documento == int(i); ++linea)
                if (!documento.falta_codigo)
                    pieza.append(registros_lineas_, linea->inicio, linea->largo);
            if (pieza.size() >= kPieza)
                escribo();
        }
        escribo();
        // Synced here, so that the commit of the file after the marks' finds nothing left to sync.
        if (!archivo.flush() || ::fsync(archivo.handle()) != 0)
            throw std::runtime_error(archivo.errorString().toStdString());
    });
    SQLSetConnectAttr(conexion_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    try {
        marco(1, codigos[0], id_exportacion);
        marco(2, codigos[1], id_exportacion);
        escritura.get();
        compruebo(SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_COMMIT), SQL_HANDLE_DBC, conexion_, "commit");
    } catch (const std::exception&) {
        SQLEndTran(SQL_HANDLE_DBC, conexion_, SQL_ROLLBACK);
        SQLSetConnectAttr(conexion_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        throw;
    }
    SQLSetConnectAttr(conexion_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!archivo.commit())
        throw std::runtime_error(archivo.errorString().toStdString());
}

// Each set is marked in one statement only while none of its documents is
// exported, and every one of them must have been.
void SueloLumo::marco(int tipo_doc, const std::vector<int>& codigos, int id_exportacion)
{
    const std::string tabla = tabla_documentos(tipo_doc);
    for (std::size_t i = 0; i < codigos.size(); i += kMarcasPorSentencia) {
        const std::size_t fin = std::min(codigos.size(), i + kMarcasPorSentencia);
        std::string lista = "(";
        for (std::size_t c = i; c < fin; ++c)
            lista += (c > i ? "," : "") + std::to_string(codigos[c]);
        lista += ")";
        const long marcados =
            ejecuto("update " + tabla + " set id_exportacion=" + std::to_string(id_exportacion) + " where codigo in " + lista
                    + " and (id_exportacion<=0 or id_exportacion is NULL)"
                      " and 0=(select n from (select count(*) as n from "
                    + tabla + " where codigo in " + lista + " and id_exportacion>0) marcados)");
        if (marcados != long(fin - i))
            throw std::runtime_error("a set of " + tabla + " was marked " + std::to_string(marcados) + " times of "
                                     + std::to_string(fin - i));
    }
}

// Runs a statement; answers the rows it changed.
long SueloLumo::ejecuto(const std::string& sentencia)
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    compruebo(SQLAllocHandle(SQL_HANDLE_STMT, conexion_, &handle), SQL_HANDLE_DBC, conexion_, "SQLAllocHandle");
    ++sentencias_;
    const SQLRETURN resultado =
        SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sentencia.c_str())), SQL_NTS);
    SQLLEN filas = 0;
    // An update that matches no row answers SQL_NO_DATA.
    const std::string error = SQL_SUCCEEDED(resultado) || resultado == SQL_NO_DATA
                                  ? std::string()
                                  : diagnostico(SQL_HANDLE_STMT, handle, sentencia.substr(0, 60));
    if (error.empty() && resultado != SQL_NO_DATA)
        SQLRowCount(handle, &filas);
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    if (!error.empty())
        throw std::runtime_error(error);
    return long(filas);
}
