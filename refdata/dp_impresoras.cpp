#include "dp_impresoras.h"
#include "ADOConnectionEx.h"
#include "DBobj.h"
#include "Funciones.h"

#include <QComboBox>
#include <QTreeWidget>

#include <functional>

namespace {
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

constexpr TipoInicial kTipoDebito = {5, "FACTURA DEBITO", "F"};

// A table that already exists fails its CREATE; that ends its block without a word.
void bloque_guardado(const std::function<void()>& bloque)
{
    try {
        bloque();
    } catch (const std::exception&) {
    }
}
}  // namespace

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

void __impresoras::inicio()
{
    if (!existen_tablas())
        creo_tablas();
    registro_pc();
}

void __impresoras::ejecuto(const QString& sentencia)
{
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(sentencia);
    cons->ExecSQL();
}

bool __impresoras::existen_tablas()
{
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0001"));
    cons->SQL().Add(QStringLiteral("where codigo=0"));
    bool existen = true;
    try {
        cons->setActive(true);
    } catch (const std::exception&) {
        existen = false;
    }
    cons->Close();
    return existen;
}

void __impresoras::creo_tablas()
{
    bloque_guardado([this] {
        ejecuto(QStringLiteral("create table IMPR0001 (codigo integer, nombre varchar(100))"));
        ejecuto(QStringLiteral("insert into IMPR0001 (codigo,nombre) values (1,")
                + cons->StrQuoted(QStringLiteral("IMPRESORA PREDETERMINADA"), true, true) + QStringLiteral(")"));
    });
    bloque_guardado([this] {
        ejecuto(QStringLiteral("create table IMPR0002 (impresora integer, tipo integer, numero integer, "
                               "defecto integer, hojas_num integer)"));
    });
    bloque_guardado([this] {
        ejecuto(QStringLiteral("create table IMPR0003 (tipo integer, documento integer, preimpreso integer)"));
    });
    bloque_guardado([this] {
        ejecuto(QStringLiteral("create table IMPR0004 (impresora integer, pc varchar(100))"));
    });
    bloque_guardado([this] {
        ejecuto(QStringLiteral("create table IMPR0005 (codigo integer, nombre varchar(100), tipo varchar(1))"));
        const auto inserto_tipo = [this](const TipoInicial& tipo) {
            ejecuto(QStringLiteral("insert into IMPR0005 (codigo,nombre,tipo) values (") + QString::number(tipo.codigo)
                    + QStringLiteral(",") + cons->StrQuoted(QString::fromLatin1(tipo.nombre), true, true)
                    + QStringLiteral(",") + cons->StrQuoted(QString::fromLatin1(tipo.tipo), true, true)
                    + QStringLiteral(")"));
        };
        for (const TipoInicial& tipo : kTiposIniciales)
            inserto_tipo(tipo);
        if (lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")) == QLatin1String("SI"))
            inserto_tipo(kTipoDebito);
    });
}

void __impresoras::registro_pc()
{
    const QString pc = doy_nombre_pc();
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0004"));
    cons->SQL().Add(QStringLiteral("where pc=") + cons->StrQuoted(pc, true, true));
    cons->setActive(true);
    if (!cons->Eof())
        return;
    ejecuto(QStringLiteral("insert into IMPR0004 (impresora,pc) values (1,") + cons->StrQuoted(pc, true, true)
            + QStringLiteral(")"));
}

QString __impresoras::doy_nombre_por_tipo(int codigo)
{
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0005 where codigo=") + QString::number(codigo));
    cons->setActive(true);
    if (cons->Eof())
        return {};
    return cons->FieldByName(QStringLiteral("nombre")).AsString();
}

QString __impresoras::doy_codigo_externo_por_tipo(int codigo)
{
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0005 where codigo=") + QString::number(codigo));
    cons->setActive(true);
    if (cons->Eof())
        return {};
    try {
        return cons->FieldByName(QStringLiteral("cod_ext")).AsString();
    } catch (const std::exception&) {
    }
    ejecuto(QStringLiteral("alter table IMPR0005 add cod_ext varchar(3)"));
    return {};
}

int __impresoras::doy_codigo_tipo_factura(const QString& nombre)
{
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0005 where nombre=") + cons->StrQuoted(nombre, true, true));
    cons->setActive(true);
    if (cons->Eof())
        return 0;
    return cons->FieldByName(QStringLiteral("codigo")).AsInteger();
}

int __impresoras::doy_tipo_fact_segun_tipo_nota(int tipo_doc)
{
    switch (tipo_doc) {
    case 3: return 1;
    case 4: return 2;
    default: return 0;
    }
}

void __impresoras::cargo_combo(QComboBox& combo)
{
    cons->setActive(true);
    while (!cons->Eof()) {
        combo.addItem(cons->FieldByName(QStringLiteral("nombre")).AsString(),
                      cons->FieldByName(QStringLiteral("codigo")).AsInteger());
        cons->Next();
    }
    if (combo.count() > 0)
        combo.setCurrentIndex(0);
}

void __impresoras::cargo_combo_facturas(QComboBox& combo)
{
    combo.clear();
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0005 where tipo=")
                    + cons->StrQuoted(QStringLiteral("F"), true, true));
    cons->SQL().Add(QStringLiteral("order by codigo"));
    cargo_combo(combo);
}

void __impresoras::cargo_combo_notas(QComboBox& combo)
{
    combo.clear();
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0005"));
    cons->SQL().Add(QStringLiteral("where ((tipo=") + cons->StrQuoted(QStringLiteral("C"), true, true)
                    + QStringLiteral(") or (tipo=") + cons->StrQuoted(QStringLiteral("D"), true, true)
                    + QStringLiteral("))"));
    cons->SQL().Add(QStringLiteral("order by codigo"));
    cargo_combo(combo);
}

void __impresoras::cargoListaDocumentos(QTreeWidget& lista)
{
    lista.clear();
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("select * from IMPR0005 order by codigo"));
    cons->setActive(true);
    while (!cons->Eof()) {
        // Read the whole row first, so a missing column leaves no half-filled row behind.
        const QString nombre = cons->FieldByName(QStringLiteral("nombre")).AsString();
        const QString codExterno = cons->FieldByName(QStringLiteral("cod_ext")).AsString();
        const int codigo = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        auto* fila = new QTreeWidgetItem(&lista, {nombre, codExterno});
        fila->setData(0, Qt::UserRole, codigo);
        cons->Next();
    }
}

void __impresoras::seteoCodigoExterno(int codigo, const QString& codExterno)
{
    cons->setActive(false);
    cons->SQL().Clear();
    cons->SQL().Add(QStringLiteral("update IMPR0005 set "));
    cons->SQL().Add(QStringLiteral("cod_ext = ") + cons->StrQuoted(codExterno, true, true));
    cons->SQL().Add(QStringLiteral("where codigo = ") + QString::number(codigo));
    cons->ExecSQL();
}
