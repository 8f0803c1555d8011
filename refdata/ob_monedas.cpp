/*
 * Keeps the currency table D0000010. The constructor probes it with a select; when that throws, it
 * creates the table, adds a unique index on codigo and inserts 25 seed currencies. doy_nombre and
 * doy_codigo search the cache registros first, then query the table and cache any row they find.
 * The other getters query every time and answer 0 or empty text when no row matches. Every
 * statement is prepared anew on cons, so a call must not run while another iteration on cons is
 * still open.
 */
#include "ob_monedas.h"
#include "DBobj.h"

namespace {
// One seed row: the codigo and the text stored in moneda.
struct MonedaInicial {
    int codigo;
    const char* moneda;
};

// Seeded in this order; EURO carries 902 and the last five follow it.
constexpr MonedaInicial kMonedasIniciales[] = {
    {32, "PESOS ARGENTINOS"},    {36, "DOLARES AUSTRALIANOS"}, {76, "REAL BRASILERO"},
    {124, "DOLARES CANADIENSES"}, {152, "PESO CHILENO"},        {156, "YUANES RENMIBI"},
    {208, "CORONAS DANESAS"},     {392, "YENS JAPONESES"},      {484, "PESO MEXICANO"},
    {554, "DOLARES NEOZELANDES"}, {578, "CORONAS NORUEGAS"},    {600, "GUARANI"},
    {710, "RAND SUDAFRICANO"},    {752, "CORONAS SUECAS"},      {756, "FRANCOS SUIZOS"},
    {826, "LIBRAS ESTERLINAS"},   {840, "DOLARES AMERICANOS"},  {858, "PESO URUGUAYO"},
    {862, "BOLIVAR"},             {902, "EURO"},                {170, "PESO COLOMBIANO"},
    {604, "NUEVO SOL PERUANO"},   {792, "LIRA TURCA"},          {356, "RUPIA INDIA"},
    {643, "RUBLO RUSO"},
};
}  // namespace

// Appends a default item (codigo 0, empty texts) and returns it for the caller to fill. A deque
// keeps references to earlier items valid as it grows.
TMoneda_Reg& TMonedas_Reg::add()
{
    return items.emplace_back();
}

TMoneda_Reg& TMonedas_Reg::get_item(int i)
{
    // at throws std::out_of_range for any index outside 0 to Count()-1. A negative index converts
    // to a huge size and throws the same way.
    return items.at(std::size_t(i));
}

int TMonedas_Reg::doy_codigo(const QString& nombre) const
{
    // Scans every item without stopping early, so when names repeat the last added one answers. An
    // item whose stored code is 0 is indistinguishable from no match.
    int encontrado = 0;
    for (const TMoneda_Reg& item : items)
        if (item.nombre == nombre)
            encontrado = item.codigo;
    return encontrado;
}

QString TMonedas_Reg::doy_nombre(int codigo) const
{
    // Same full scan by code: the last match wins, and no match gives empty text.
    QString encontrado;
    for (const TMoneda_Reg& item : items)
        if (item.codigo == codigo)
            encontrado = item.nombre;
    return encontrado;
}

__monedas::__monedas(DBConn* db)
    : cons(std::make_unique<TOrvQuery>(db, true)), cons1(std::make_unique<TOrvQuery>(db, true))
{
    // The table is created only when the probe throws, so an existing table is never reseeded.
    if (!existe_tabla())
        creo_tabla();
}

__monedas::~__monedas() = default;

void __monedas::ejecuto(const QString& sentencia)
{
    cons->preparo({sentencia});
    cons->ExecSQL();
}

// Any std::exception raised while opening this select is read as "no table".
bool __monedas::existe_tabla()
{
    cons->preparo({QStringLiteral("SELECT codigo"),
                   QStringLiteral("FROM D0000010")});
    try {
        cons->setActive(true);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void __monedas::creo_tabla()
{
    cons->preparo({QStringLiteral("CREATE TABLE D0000010 ("),
                   QStringLiteral("codigo integer,"),
                   QStringLiteral("moneda varchar(240),"),
                   QStringLiteral("signo varchar(3),"),
                   QStringLiteral("cod_brou integer,"),
                   QStringLiteral("mone_fact integer,"),
                   QStringLiteral("cod_latu integer,"),
                   QStringLiteral("codigo_dgi varchar(10))")});
    cons->ExecSQL();
    // The index comes before the seeds, so the unique codigo rule already holds while they are
    // inserted.
    creo_indice();
    cargo_monedas_iniciales();
}

void __monedas::creo_indice()
{
    ejecuto(QStringLiteral("CREATE UNIQUE INDEX D0000010PX on D0000010 (codigo)"));
}

void __monedas::cargo_monedas_iniciales()
{
    // The quoted empty text is built once and used for both signo and codigo_dgi. Each seed writes
    // code, name, empty sign, 0 for cod_brou, mone_fact and cod_latu, then empty codigo_dgi, in
    // the CREATE's column order. arg pads the code to width 3, so 32 becomes " 32".
    const QString vacio = cadena_sql(QString(), true, true);
    for (const MonedaInicial& inicial : kMonedasIniciales)
        ejecuto(QStringLiteral("INSERT INTO D0000010 VALUES(%1,").arg(inicial.codigo, 3)
                + cadena_sql(QString::fromLatin1(inicial.moneda), true, true) + QStringLiteral(",") + vacio
                + QStringLiteral(",0,0,0,") + vacio + QStringLiteral(")"));
}

void __monedas::inicializar()
{
    // Empties the cache and the current-currency fields; the query objects are kept.
    registros.Clear();
    codigo = 0;
    moneda.clear();
    signo.clear();
}

QString __monedas::doy_nombre(int codigo)
{
    // A cached empty name counts as a miss and goes to the table.
    QString nombre = registros.doy_nombre(codigo);
    if (!nombre.isEmpty())
        return nombre;
    cons->preparo({QStringLiteral("select moneda from D0000010 where codigo=") + QString::number(codigo)});
    cons->setActive(true);
    // Only a found row is cached, so an unknown code is queried again on every call. Items cached
    // here carry no signo.
    if (!cons->Eof()) {
        nombre = cons->FieldByName(QStringLiteral("moneda")).AsString();
        TMoneda_Reg& item = registros.add();
        item.nombre = nombre;
        item.codigo = codigo;
    }
    cons->Close();
    return nombre;
}

int __monedas::doy_codigo(const QString& nombre)
{
    // A cached code of 0 counts as a miss, matching the 0 that TMonedas_Reg returns for no match.
    int encontrado = registros.doy_codigo(nombre);
    if (encontrado != 0)
        return encontrado;
    cons->preparo(
        {QStringLiteral("select codigo, signo from D0000010 where moneda=") + cons->StrQuoted(nombre, true, true)});
    cons->setActive(true);
    if (!cons->Eof()) {
        encontrado = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        const QString signoLeido = cons->FieldByName(QStringLiteral("signo")).AsString();
        TMoneda_Reg& item = registros.add();
        // Caches the caller's text as the name, with the sign read from the row, so later lookups
        // by that exact text hit the cache.
        item.nombre = nombre;
        item.codigo = encontrado;
        item.signo = signoLeido;
    }
    cons->Close();
    return encontrado;
}

// Shared by the text getters: opens the statement, reads the column from the first row or gives
// empty text, and always closes cons.
QString __monedas::doy_texto(const QStringList& lineas, const QString& columna)
{
    cons->preparo(lineas);
    cons->setActive(true);
    const QString valor = cons->Eof() ? QString() : cons->FieldByName(columna).AsString();
    cons->Close();
    return valor;
}

// Same as doy_texto but gives 0 when no row matches, so a stored 0 and a missing row look alike.
int __monedas::doy_entero(const QStringList& lineas, const QString& columna)
{
    cons->preparo(lineas);
    cons->setActive(true);
    const int valor = cons->Eof() ? 0 : cons->FieldByName(columna).AsInteger();
    cons->Close();
    return valor;
}

QString __monedas::doy_signo(const QString& nombre)
{
    return doy_texto({QStringLiteral("select signo from D0000010 where moneda=") + cons->StrQuoted(nombre, true, true)},
                     QStringLiteral("signo"));
}

QString __monedas::doy_signo_codigo(int cod)
{
    return doy_texto({QStringLiteral("select signo from D0000010 where codigo=") + QString::number(cod)},
                     QStringLiteral("signo"));
}

int __monedas::doy_codigo_latu(const QString& nom)
{
    return doy_entero(
        {QStringLiteral("select cod_latu from D0000010 where moneda=") + cons->StrQuoted(nom, true, true)},
        QStringLiteral("cod_latu"));
}

int __monedas::doy_codigo_latu_por_cod(int cod)
{
    return doy_entero({QStringLiteral("select cod_latu from D0000010 where codigo=") + QString::number(cod)},
                      QStringLiteral("cod_latu"));
}

QString __monedas::doy_nombre_latu(int codigo)
{
    return doy_texto({QStringLiteral("select moneda from D0000010 where cod_latu=") + QString::number(codigo)},
                     QStringLiteral("moneda"));
}

int __monedas::doy_codigo_brou(const QString& nom)
{
    return doy_entero(
        {QStringLiteral("select cod_brou from D0000010 where moneda=") + cons->StrQuoted(nom, true, true)},
        QStringLiteral("cod_brou"));
}

QString __monedas::doy_codigo_dna(int codigo)
{
    return doy_texto({QStringLiteral("select cod_dna from D0000010 where codigo=") + QString::number(codigo)},
                     QStringLiteral("cod_dna"));
}

QString __monedas::doy_codigo_dgi(int codigo)
{
    return doy_texto({QStringLiteral("select codigo_dgi from D0000010 where codigo=") + QString::number(codigo)},
                     QStringLiteral("codigo_dgi"));
}

QString __monedas::doy_codigo_externo(int codigo)
{
    return doy_texto({QStringLiteral("select CodExterno from D0000010 where codigo=") + QString::number(codigo)},
                     QStringLiteral("CodExterno"));
}

int __monedas::doy_codigo_segun_externo(const QString& externo)
{
    return doy_entero(
        {QStringLiteral("select codigo from D0000010 where CodExterno=") + cons->StrQuoted(externo, true, true)},
        QStringLiteral("codigo"));
}

// Selects every column but reads only codigo, so the answer matches doy_codigo_segun_externo.
int __monedas::doy_codigo_porexterno(const QString& cod_externo)
{
    return doy_entero({QStringLiteral("Select * from D0000010"),
                       QStringLiteral("Where CodExterno = ") + cons->StrQuoted(cod_externo, true, true)},
                      QStringLiteral("codigo"));
}

void __monedas::set_codigo_externo(int codigo, const QString& cod_externo)
{
    cons->preparo({QStringLiteral("Update D0000010"),
                   QStringLiteral("set CodExterno=") + cons->StrQuoted(cod_externo, true, true),
                   QStringLiteral("Where codigo=") + QString::number(codigo)});
    cons->ExecSQL();
    cons->Close();
}

void __monedas::seteoMonedaFact(int codMoneda, bool esFacturacion)
{
    // Writes the mone_fact flag that cargo_monedas_fact and cargoListaMonedasCheck read. A code
    // with no row updates nothing.
    cons->preparo({QStringLiteral("Update D0000010"),
                   esFacturacion ? QStringLiteral("set mone_fact = 1") : QStringLiteral("set mone_fact = 0"),
                   QStringLiteral("Where codigo = ") + QString::number(codMoneda)});
    cons->ExecSQL();
}

// True only for 902, the code seeded for EURO.
bool __monedas::Divide(int codigo)
{
    return codigo == 902;
}
