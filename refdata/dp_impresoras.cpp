/*
 * Keeps printer settings in the tables IMPR0001 to IMPR0005: printer names, each printer's
 * numbering per document type, the preprinted number given to each document, the printer chosen
 * per PC, and the document types. Building the object through either constructor makes and seeds
 * the tables when IMPR0001 is missing, then registers this PC. Later methods run their statements
 * through the shared query cons: ejecuto for changes, and abro for reads, which leaves the query
 * open so the caller reads the first row's fields next. Voided preprinted numbers are kept in
 * C0000068.
 */
#include "dp_impresoras.h"
#include "ADOConnectionEx.h"
#include "DBobj.h"
#include "Funciones.h"

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace {
// One seed row of IMPR0005: code, name and one-letter type.
struct TipoInicial {
    int codigo;
    const char* nombre;
    const char* tipo;
};

constexpr TipoInicial kTiposIniciales[] = {
    {1, "FACTURA CREDITO", "F"},
    {2, "FACTURA CONTADO", "F"},
    {3, "NOTA DE CREDITO", "C"},
    {4, "NOTA DE DEBITO", "D"},
};

// Seeded after the four above, and only when lee_ini answers exactly "SI"; see creo_tablas.
constexpr TipoInicial kTipoDebito = {5, "FACTURA DEBITO", "F"};

// A failed seed ends its block without a word.
void bloque_guardado(const std::function<void()>& bloque)
{
    try {
        bloque();
    } catch (const std::exception&) {
    }
}
}  // namespace

// Both constructors build the two queries on the given connection and then run inicio, so an error
// that creo_tabla rethrows or that registro_pc raises leaves the constructor as an exception.
__impresoras::__impresoras(DBConn* db)
    : cons(std::make_unique<TOrvQuery>(db, true)), cons1(std::make_unique<TOrvQuery>(db, true))
{
    inicio();
}

__impresoras::__impresoras(TADOConnectionEx* ado)
    : cons(std::make_unique<TOrvQuery>(ado, true)), cons1(std::make_unique<TOrvQuery>(ado, true))
{
    inicio();
}

__impresoras::~__impresoras() = default;

// Right-aligned with spaces to the given width: 42 with width 8 gives "      42"; a longer number
// is not cut.
QString __impresoras::alineado(int valor, int ancho)
{
    return QStringLiteral("%1").arg(valor, ancho);
}

// The select for one printer's numbering row of one document type, shared by the readers and
// writers of IMPR0002.
QStringList __impresoras::lineas_numeracion(int impresora, int tipo)
{
    return {QStringLiteral("select * from IMPR0002"), QStringLiteral("where impresora=") + QString::number(impresora),
            QStringLiteral("and tipo=") + QString::number(tipo)};
}

void __impresoras::inicio()
{
    // IMPR0001 is made last by creo_tablas, so its presence stands for every table.
    if (!existen_tablas())
        creo_tablas();
    registro_pc();
}

void __impresoras::ejecuto(const QStringList& lineas)
{
    cons->preparo(lineas);
    cons->ExecSQL();
}

// True when there is at least one row; the query stays open on the first row so the caller can
// read its fields.
bool __impresoras::abro(TOrvQuery& consulta, const QStringList& lineas)
{
    consulta.preparo(lineas);
    consulta.setActive(true);
    return !consulta.Eof();
}

bool __impresoras::existen_tablas()
{
    return existe_tabla(QStringLiteral("IMPR0001"), QStringLiteral("codigo=0"));
}

// A select that merely opens, even with no rows, proves the table exists; any failure to open
// counts as missing. The query is closed either way.
bool __impresoras::existe_tabla(const QString& tabla, const QString& condicion)
{
    cons->preparo({QStringLiteral("select * from ") + tabla, QStringLiteral("where ") + condicion});
    bool existe = true;
    try {
        cons->setActive(true);
    } catch (const std::exception&) {
        existe = false;
    }
    cons->Close();
    return existe;
}

// True only when this call created the table. Its seeds then run through bloque_guardado, so a
// failed insert stops the rest of that block without raising.
bool __impresoras::creo_tabla(const QString& tabla, const QString& columnas, const std::function<void()>& semillas)
{
    try {
        ejecuto({QStringLiteral("create table ") + tabla + QStringLiteral(" (") + columnas + QStringLiteral(")")});
    } catch (const std::exception&) {
        // Already there, or made this moment by another copy of the program,
        // which seeds it; any other failure is the CREATE's own.
        if (existe_tabla(tabla, QStringLiteral("1=0")))
            return false;
        throw;
    }
    bloque_guardado(semillas);
    return true;
}

void __impresoras::espero_tipos_de_documento()
{
    // Polls every 50 ms for up to 10 s for any document type row; when none appears in time it
    // returns without raising.
    QDeadlineTimer plazo(10000);
    do {
        const bool hay = abro(*cons, {QStringLiteral("select codigo from IMPR0005")});
        cons->Close();
        if (hay)
            return;
        QThread::msleep(50);
    } while (!plazo.hasExpired());
}

// IMPR0001 goes last: the other copies take it as the sign that every table is
// there. A copy that finds the document types' table made by another waits for
// its seeds rather than answer from a table still being seeded.
void __impresoras::creo_tablas()
{
    // A table that already exists is skipped; these first three get no seed rows.
    creo_tabla(QStringLiteral("IMPR0002"),
               QStringLiteral("impresora integer, tipo integer, numero integer, defecto integer, hojas_num integer"), [] {});
    creo_tabla(QStringLiteral("IMPR0003"), QStringLiteral("tipo integer, documento integer, preimpreso integer"), [] {});
    creo_tabla(QStringLiteral("IMPR0004"), QStringLiteral("impresora integer, pc varchar(100)"), [] {});
    const auto siembro_tipos = [this] {
        const auto inserto_tipo = [this](const TipoInicial& tipo) {
            ejecuto({QStringLiteral("insert into IMPR0005 (codigo,nombre,tipo) values (") + QString::number(tipo.codigo)
                    + QStringLiteral(",") + cons->StrQuoted(QString::fromLatin1(tipo.nombre), true, true)
                    + QStringLiteral(",") + cons->StrQuoted(QString::fromLatin1(tipo.tipo), true, true)
                    + QStringLiteral(")")});
        };
        // Codes 1 to 4 go in every time; code 5 only under the setting below.
        for (const TipoInicial& tipo : kTiposIniciales)
            inserto_tipo(tipo);
        if (lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")) == QLatin1String("SI"))
            inserto_tipo(kTipoDebito);
    };
    if (!creo_tabla(QStringLiteral("IMPR0005"), QStringLiteral("codigo integer, nombre varchar(100), tipo varchar(1)"),
                    siembro_tipos))
        espero_tipos_de_documento();
    // Seeds printer 1, the one registro_pc gives a PC seen for the first time.
    creo_tabla(QStringLiteral("IMPR0001"), QStringLiteral("codigo integer, nombre varchar(100)"), [this] {
        ejecuto({QStringLiteral("insert into IMPR0001 (codigo,nombre) values (1,")
                + cons->StrQuoted(QStringLiteral("IMPRESORA PREDETERMINADA"), true, true) + QStringLiteral(")")});
    });
}

void __impresoras::registro_pc()
{
    // Adds this PC with printer 1 when it has no row; when it has one, the query stays open on it.
    const QString pc = doy_nombre_pc();
    cons->preparo({QStringLiteral("select * from IMPR0004"),
                   QStringLiteral("where pc=") + cons->StrQuoted(pc, true, true)});
    cons->setActive(true);
    if (!cons->Eof())
        return;
    ejecuto({QStringLiteral("insert into IMPR0004 (impresora,pc) values (1,") + cons->StrQuoted(pc, true, true)
            + QStringLiteral(")")});
}

// Empty when no type has that code.
QString __impresoras::doy_nombre_por_tipo(int codigo)
{
    cons->preparo({QStringLiteral("select * from IMPR0005 where codigo=") + QString::number(codigo)});
    cons->setActive(true);
    if (cons->Eof())
        return {};
    return cons->FieldByName(QStringLiteral("nombre")).AsString();
}

// Empty when no type has that code. When reading cod_ext raises, the column is added with ALTER
// TABLE and the call returns empty, so a later call can read it; a failing ALTER raises.
QString __impresoras::doy_codigo_externo_por_tipo(int codigo)
{
    cons->preparo({QStringLiteral("select * from IMPR0005 where codigo=") + QString::number(codigo)});
    cons->setActive(true);
    if (cons->Eof())
        return {};
    try {
        return cons->FieldByName(QStringLiteral("cod_ext")).AsString();
    } catch (const std::exception&) {
    }
    agrego_codigo_externo();
    return {};
}

void __impresoras::agrego_codigo_externo()
{
    ejecuto({QStringLiteral("alter table IMPR0005 add cod_ext varchar(3)")});
}

// 0 when no type has that name.
int __impresoras::doy_codigo_tipo_factura(const QString& nombre)
{
    cons->preparo({QStringLiteral("select * from IMPR0005 where nombre=") + cons->StrQuoted(nombre, true, true)});
    cons->setActive(true);
    if (cons->Eof())
        return 0;
    return cons->FieldByName(QStringLiteral("codigo")).AsInteger();
}

// By the seeded codes, 3 (NOTA DE CREDITO) gives 1 (FACTURA CREDITO) and 4 (NOTA DE DEBITO) gives
// 2 (FACTURA CONTADO); any other code gives 0.
int __impresoras::doy_tipo_fact_segun_tipo_nota(int tipo_doc)
{
    switch (tipo_doc) {
    case 3: return 1;
    case 4: return 2;
    default: return 0;
    }
}

// Writes cod_ext, the column that agrego_codigo_externo adds.
void __impresoras::seteoCodigoExterno(int codigo, const QString& codExterno)
{
    cons->preparo({QStringLiteral("update IMPR0005 set "),
                   QStringLiteral("cod_ext = ") + cons->StrQuoted(codExterno, true, true),
                   QStringLiteral("where codigo = ") + QString::number(codigo)});
    cons->ExecSQL();
}

// 0 when the PC has no row in IMPR0004.
int __impresoras::doy_impresora_de_pc(const QString& pc)
{
    if (!abro(*cons, {QStringLiteral("select * from IMPR0004"),
                      QStringLiteral("where pc=") + cons->StrQuoted(pc, true, true)}))
        return 0;
    return cons->FieldByName(QStringLiteral("impresora")).AsInteger();
}

int __impresoras::doy_id_predeterminada_de_la_pc()
{
    return doy_impresora_de_pc(doy_nombre_pc());
}

// Renames one printer in IMPR0001; a code with no row changes nothing.
void __impresoras::seteo_nombre(int codigo, const QString& nombre)
{
    ejecuto({QStringLiteral("update IMPR0001 set"), QStringLiteral("nombre=") + cons->StrQuoted(nombre, true, true),
             QStringLiteral("where codigo=") + QString::number(codigo)});
}

// Changes only this PC's row, which registro_pc made at construction when it was missing.
void __impresoras::seteo_predeterminada(int codigo)
{
    ejecuto({QStringLiteral("update IMPR0004"), QStringLiteral("set impresora=") + QString::number(codigo),
             QStringLiteral("where pc=") + cons->StrQuoted(doy_nombre_pc(), true, true)});
}

// The outputs are reset first, so with no row they are 0, 0 and false; defecto is true only for a
// stored 1.
void __impresoras::cargo_numeros(int impresora, int documento, int& numero, int& vias, bool& defecto)
{
    numero = 0;
    vias = 0;
    defecto = false;
    if (!abro(*cons, lineas_numeracion(impresora, documento)))
        return;
    numero = cons->FieldByName(QStringLiteral("numero")).AsInteger();
    defecto = cons->FieldByName(QStringLiteral("defecto")).AsInteger() == 1;
    vias = cons->FieldByName(QStringLiteral("hojas_num")).AsInteger();
}

// A missing row is first inserted with only its keys, then the update fills numero, hojas_num and
// defecto, so both paths end with the same row.
void __impresoras::salvo_numeros(int impresora, int documento, int numero, int vias, bool defecto)
{
    if (!abro(*cons, lineas_numeracion(impresora, documento)))
        ejecuto({QStringLiteral("insert into IMPR0002 (impresora,tipo) values ("),
                 QString::number(impresora) + QStringLiteral(","), QString::number(documento) + QStringLiteral(")")});
    ejecuto({QStringLiteral("update IMPR0002 set"),
             QStringLiteral("numero=") + QString::number(numero) + QStringLiteral(","),
             QStringLiteral("hojas_num=") + QString::number(vias) + QStringLiteral(","),
             defecto ? QStringLiteral("defecto=1") : QStringLiteral("defecto=0"),
             QStringLiteral("where impresora=") + QString::number(impresora),
             QStringLiteral("and tipo=") + QString::number(documento)});
}

// Falls back to the printer's row marked defecto=1 when the type has no row of its own; the query
// stays open on whichever row was found.
bool __impresoras::abro_numeracion_o_defecto(int impresora, int tipo)
{
    return abro(*cons, lineas_numeracion(impresora, tipo))
        || abro(*cons, {QStringLiteral("select * from IMPR0002"),
                        QStringLiteral("where impresora=") + QString::number(impresora),
                        QStringLiteral("and defecto=1")});
}

// tipo_encontrado tells which row served, the requested type's or the default's, so
// actualizo_preimpreso can later update that same row; both results are 0 when neither exists.
int __impresoras::doy_proximo_preimpreso_para_documento(int cod_impresora, int cod_documento, int& tipo_encontrado)
{
    tipo_encontrado = 0;
    if (!abro_numeracion_o_defecto(cod_impresora, cod_documento))
        return 0;
    const int numero = cons->FieldByName(QStringLiteral("numero")).AsInteger();
    tipo_encontrado = cons->FieldByName(QStringLiteral("tipo")).AsInteger();
    return numero;
}

// Uses the same fallback as above: the type's own row, else the printer's default row; 0 when
// neither exists.
int __impresoras::doy_cant_vias_para_documento(int cod_impresora, int cod_documento)
{
    if (!abro_numeracion_o_defecto(cod_impresora, cod_documento))
        return 0;
    return cons->FieldByName(QStringLiteral("hojas_num")).AsInteger();
}

void __impresoras::actualizo_preimpreso(int id_impresora, int tipo_encontrado, int numero_preimpreso)
{
    ejecuto({QStringLiteral("update IMPR0002"), QStringLiteral("set numero=") + QString::number(numero_preimpreso),
             QStringLiteral("where impresora=") + QString::number(id_impresora),
             QStringLiteral("and tipo=") + QString::number(tipo_encontrado)});
}

// Updates the document's row in IMPR0003 when it exists, otherwise inserts it.
void __impresoras::salvo_preimpresos_de_documento(int tipo_doc, int cod_doc, int preimpreso)
{
    const QString tipo = QString::number(tipo_doc);
    const QString documento = QString::number(cod_doc);
    const QString numero = QString::number(preimpreso);
    if (!abro(*cons, {QStringLiteral("select * from IMPR0003"),
                      QStringLiteral("where tipo= ") + tipo + QStringLiteral(" and"),
                      QStringLiteral("documento= ") + documento}))
        ejecuto({QStringLiteral("insert into IMPR0003(tipo, documento, preimpreso)"),
                 QStringLiteral("values(") + tipo + QStringLiteral(", ") + documento + QStringLiteral(", ") + numero
                     + QStringLiteral(")")});
    else
        ejecuto({QStringLiteral("update IMPR0003 set preimpreso=") + numero,
                 QStringLiteral("where tipo=") + tipo + QStringLiteral(" and"),
                 QStringLiteral("documento=") + documento});
}

// An eight-character right-aligned number, or "---" when the document has no row or its number is
// 0 or below.
QString __impresoras::doy_preimpreso_por_documento(int codigo, int tipo)
{
    int preimpreso = 0;
    if (abro(*cons, {QStringLiteral("Select preimpreso From IMPR0003 where documento=") + QString::number(codigo),
                     QStringLiteral("and tipo=") + QString::number(tipo)}))
        preimpreso = cons->FieldByName(QStringLiteral("preimpreso")).AsInteger();
    return preimpreso <= 0 ? QStringLiteral("---") : alineado(preimpreso, 8);
}

// Marks the number voided; puede_anular_preimpreso and preimpreso_anulado read the same table.
void __impresoras::anulo_preimpreso(int numero)
{
    ejecuto({QStringLiteral("insert into C0000068 values(") + QString::number(numero) + QStringLiteral(")")});
}

// False when a document in IMPR0003 already uses the number, or when it is already voided.
bool __impresoras::puede_anular_preimpreso(int numero)
{
    if (abro(*cons, {QStringLiteral("select tipo, documento from IMPR0003"),
                     QStringLiteral("where preimpreso = ") + QString::number(numero)}))
        return false;
    return !abro(*cons, {QStringLiteral("select preimpreso from C0000068"),
                         QStringLiteral("where preimpreso = ") + QString::number(numero)});
}

bool __impresoras::preimpreso_anulado(int numero)
{
    return abro(*cons,
                {QStringLiteral("select preimpreso from C0000068 where preimpreso = ") + QString::number(numero)});
}
