/*
 * Tests the accounting-code lookups of TModeloLumo against three MariaDB databases that the suite
 * creates itself and reaches through the aliases the program connects by. SetUpTestSuite recreates
 * the databases and registers the aliases once. SetUp rebuilds every table with the same fixture
 * rows before each test, clears the recorded dialogs and builds a fresh model over the three
 * connections. The tests use the single lookups of TCodigosContables as the reference answers and
 * compare the set reads of a TCodigosContables-built TCodigosComando against them. They also check
 * the fixed-width padding, the messages the setters answer when they refuse, and which missing
 * columns or tables a first lookup creates.
 */
#include "modelo_lumo.h"

#include "DBobj.h"
#include "OrvQuery.h"

#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

namespace {

// Runs a query on the administrative MariaDB connection and answers its single value as text, so
// tests can inspect rows and schema apart from the model.
QString sobre_mariadb(const QString& consulta)
{
    return scalarOn(kMariaDbAlias, consulta);
}

class Codigos : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Dropping before creating means the suite always starts on empty databases, even when an
        // earlier run left them behind.
        for (const QString& base : {QStringLiteral("codigos_fact"), QStringLiteral("codigos_depo"),
                                    QStringLiteral("codigos_aduana")})
            execOn(kMariaDbAlias, {QStringLiteral("drop database if exists ") + base,
                                   QStringLiteral("create database ") + base});
        // Registers the aliases the model's connections are opened by in SetUp: "varnel" reaches
        // the billing tables (explumomon, explumotdoc, C0000010, C0000015) and "CODIGOS_DEPO" the
        // customer table DUA00004.
        addMariaDbDataSource(QStringLiteral("varnel"), QStringLiteral("codigos_fact"));
        addMariaDbDataSource(QStringLiteral("CODIGOS_DEPO"), QStringLiteral("codigos_depo"));
        addMariaDbDataSource(QStringLiteral("aduana_depo"), QStringLiteral("codigos_aduana"));
    }

    void SetUp() override
    {
        // The fixture rows cover the cases the tests need. Customers 16 and 17 carry a quote and a
        // backslash, escaped once for C++ and once for SQL. Customers 18 and 19 share the name
        // DOBLE and have NULL columns. ACME SA's address is longer than the width the lookups
        // answer. Concept 0 bears a name, document type 0 has a code, and currency 858 has a
        // four-letter code.
        execOn(kMariaDbAlias, {
            QStringLiteral("drop table if exists codigos_depo.DUA00004"),
            QStringLiteral("create table codigos_depo.DUA00004 (codigo integer, nombre varchar(100), "
                           "cod_ext_lumo varchar(12), ciudad varchar(40), direccion varchar(60), tipo integer)"),
            QStringLiteral("insert into codigos_depo.DUA00004 values "
                           "(15, 'ACME SA', '4.1.01', 'MONTEVIDEO', 'AV. 18 DE JULIO 1234 ESQUINA RIO NEGRO', 2), "
                           "(16, 'O''NEILL', 'QUOTE', 'SALTO', 'CALLE 1', 1), "
                           "(17, 'BARRA\\\\SA', 'BACKSLASH', 'RIVERA', 'CALLE 2', 1), "
                           "(18, 'DOBLE', NULL, NULL, NULL, NULL), "
                           "(19, 'DOBLE', NULL, NULL, NULL, NULL)"),
            QStringLiteral("drop table if exists codigos_fact.explumomon"),
            QStringLiteral("create table codigos_fact.explumomon (codigo integer, cod_ext varchar(10))"),
            QStringLiteral("insert into codigos_fact.explumomon values (858, 'UYUX'), (840, 'US')"),
            QStringLiteral("drop table if exists codigos_fact.explumotdoc"),
            QStringLiteral("create table codigos_fact.explumotdoc (codigo integer, cod_ext varchar(3))"),
            QStringLiteral("insert into codigos_fact.explumotdoc values (2, 'RUT'), (0, 'X0')"),
            QStringLiteral("drop table if exists codigos_fact.C0000010"),
            QStringLiteral("create table codigos_fact.C0000010 (codigo integer, nombre varchar(100), codext varchar(20))"),
            QStringLiteral("insert into codigos_fact.C0000010 values "
                           "(10, 'FLETE', '7.1'), (11, 'O''KEEFE', NULL), (0, 'SIN CONCEPTO', 'CERO')"),
            QStringLiteral("drop table if exists codigos_fact.C0000015"),
            QStringLiteral("create table codigos_fact.C0000015 (factura integer, renglon integer, concepto integer, "
                           "importe double, descripcion varchar(100))"),
            QStringLiteral("insert into codigos_fact.C0000015 values (100, 1, 10, 5.5, 'a'), (100, 2, 20, 1, 'b')"),
        });
        // Clearing the dialog record lets each test assert that its lookups and setters showed
        // nothing.
        scriptedDialogs().clear();
        // A new model for every test, so no state a model keeps carries over from one test to the
        // next.
        modelo = std::make_unique<TModeloLumo>(&testConnection(QStringLiteral("varnel")),
                                               &testConnection(QStringLiteral("CODIGOS_DEPO")),
                                               &testConnection(QStringLiteral("aduana_depo")));
    }

    // Reads the declared length of cod_ext_lumo from information_schema, to see whether a lookup
    // added or altered that column.
    QString largo_cod_ext_lumo()
    {
        return sobre_mariadb(QStringLiteral(
            "select character_maximum_length from information_schema.columns "
            "where table_schema='codigos_depo' and table_name='DUA00004' and column_name='cod_ext_lumo'"));
    }

    // The model answers as the program's, on databases of this test's own
    // reached by the program's aliases.
    std::unique_ptr<TModeloLumo> modelo;
    // Shortcut to the model's TCodigosContables member, whose doy_ and seteo_ methods the tests
    // call directly.
    TCodigosContables& contables() { return modelo->contables; }
};

// Builds a string of n spaces, the answer a lookup gives for an absent code at a field n wide.
QString blancos(int n)
{
    return QString(n, QLatin1Char(' '));
}
}  // namespace

// Currency codes are cut or padded to three characters: 'UYUX' gives "UYU", 'US' gives "US ", and
// currency 1, which has no row, gives three blanks.
TEST_F(Codigos, CurrencyCodeHasWidthThree)
{
    EXPECT_EQ(contables().doy_moneda_lumo(858), QStringLiteral("UYU"));
    EXPECT_EQ(contables().doy_moneda_lumo(840), QStringLiteral("US "));
    EXPECT_EQ(contables().doy_moneda_lumo(1), blancos(3));
}

TEST_F(Codigos, CustomerLookupsAnswerTheirFixedWidths)
{
    // Each case holds the answers of the five customer lookups at their fixed widths: accounting
    // code 12, city 20, address 30, document type 3 and customer code 12.
    struct Caso {
        QString cliente;
        QString contable, ciudad, direccion, tipo_documento, codigo;
    };
    // ACME SA's 38-character address is cut to its first 30 characters, its type 2 maps to RUT,
    // and its number 15 is written left-aligned in 12 columns. Type 1 has no explumotdoc row, so
    // O'NEILL and BARRA\SA answer three blanks for it.
    const Caso casos[] = {
        {QStringLiteral("ACME SA"), QStringLiteral("4.1.01      "), QStringLiteral("MONTEVIDEO          "),
         QStringLiteral("AV. 18 DE JULIO 1234 ESQUINA R"), QStringLiteral("RUT"), QStringLiteral("15          ")},
        {QStringLiteral("O'NEILL"), QStringLiteral("QUOTE       "), QStringLiteral("SALTO               "),
         QStringLiteral("CALLE 1") + blancos(23), blancos(3), QStringLiteral("16          ")},
        {QStringLiteral("BARRA\\SA"), QStringLiteral("BACKSLASH   "), QStringLiteral("RIVERA              "),
         QStringLiteral("CALLE 2") + blancos(23), blancos(3), QStringLiteral("17          ")},
        // An unknown customer has identity-document type 0, whose code is then looked up.
        {QStringLiteral("NADIE"), blancos(12), blancos(20), blancos(30), QStringLiteral("X0 "), blancos(12)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.cliente.toStdString());
        EXPECT_EQ(contables().doy_codigo_contable_cliente(caso.cliente), caso.contable);
        EXPECT_EQ(contables().doy_ciudad_cliente(caso.cliente), caso.ciudad);
        EXPECT_EQ(contables().doy_direccion_cliente(caso.cliente), caso.direccion);
        EXPECT_EQ(contables().doy_tipo_documento_cliente(caso.cliente), caso.tipo_documento);
        EXPECT_EQ(contables().doy_codigo_cliente(caso.cliente), caso.codigo);
    }
    // Lookups that find nothing answer blanks and show no dialog.
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

// A command reads its customers in sets, more than one statement's worth here;
// each name must get what its own lookups give it, the server's
// matching of names (letter case, trailing blanks) included.
TEST_F(Codigos, ACommandReadsItsCustomersInSetsAsTheirLookupsWould)
{
    // filas collects the extra DUA00004 rows to insert; nombres collects the names the command is
    // asked for, in order.
    QStringList filas;
    // The names include case and trailing-blank variants of ACME SA, which the server matches to
    // that row, the quote and backslash names, the duplicated DOBLE and an absent NADIE.
    QStringList nombres = {QStringLiteral("ACME SA"), QStringLiteral("acme sa"), QStringLiteral("ACME SA   "),
                           QStringLiteral("O'NEILL"), QStringLiteral("BARRA\\SA"), QStringLiteral("DOBLE"),
                           QStringLiteral("NADIE")};
    // More names than one set takes.
    for (int i = 0; i < 600; ++i) {
        nombres << QStringLiteral("CLIENTE %1").arg(i);
        // One index in ten gets no row, so names the database lacks are spread through every set.
        if (i % 10 != 0)
            filas << QStringLiteral("(%1, 'CLIENTE %1', '4.%1', 'CIUDAD %1', 'CALLE %1', %2)").arg(i + 100).arg(i % 3);
    }
    execOn(kMariaDbAlias, {QStringLiteral("insert into codigos_depo.DUA00004 values ") + filas.join(QLatin1Char(','))});

    // Counting statements around the set read checks that these 600-odd names are read in fewer
    // than 20 statements, not one per name.
    const quint64 antes = TOrvQuery::sentencias_enviadas();
    TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::Completos);
    // leo_clientes answers one position for each name, in the order of the names;
    // cliente(position) then gives that name's data.
    const QVector<int> posiciones = codigos.leo_clientes(nombres);
    EXPECT_LT(TOrvQuery::sentencias_enviadas() - antes, 20u);
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        const QString& nombre = nombres[i];
        SCOPED_TRACE(nombre.toStdString());
        const TDatosCliente datos = codigos.cliente(posiciones[i]);
        // Each field must match the single lookup for the same name, so the set read and the
        // lookups agree on padding, server name matching and absent names.
        EXPECT_EQ(datos.codigo_contable, contables().doy_codigo_contable_cliente(nombre));
        EXPECT_EQ(datos.ciudad, contables().doy_ciudad_cliente(nombre));
        EXPECT_EQ(datos.direccion, contables().doy_direccion_cliente(nombre));
        EXPECT_EQ(datos.tipo_documento, contables().doy_tipo_documento_cliente(nombre));
        EXPECT_EQ(datos.codigo, contables().doy_codigo_cliente(nombre));
    }
    // Checked on its own as well: the lowercase name must really resolve to ACME SA's code, so the
    // comparisons above cannot pass with both sides blank.
    EXPECT_EQ(codigos.cliente(posiciones[1]).codigo_contable, QStringLiteral("4.1.01      "));  // "acme sa"
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Codigos, ACommandReadsItsConceptsInSetsAsTheirLookupsWould)
{
    // The list has an absent concept (57), a negative one, concept 0, a concept with NULL codext
    // (11) and repeats, so the set read must accept duplicates.
    const QList<int> conceptos = {57, 10, 11, 0, -3, 10, 57};
    TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::SoloCodigo);
    // All the listed concepts are read before any per-concept accessor is called.
    codigos.leo_conceptos(conceptos);
    for (const int concepto : conceptos) {
        SCOPED_TRACE(concepto);
        EXPECT_EQ(codigos.codigo_contable_concepto(concepto), contables().doy_codigo_contable_concepto(concepto));
        EXPECT_EQ(codigos.nombre_concepto(concepto), contables().doy_nombre_concepto(concepto));
    }
}

// The export's records are written on a thread of their own: once the
// command closes its reading, a code it did not read raises, never reads.
TEST_F(Codigos, AClosedCommandAnswersWhatItReadAndReadsNothingMore)
{
    TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::SoloCodigo);
    codigos.leo_conceptos({10});
    const QString leido = codigos.codigo_contable_concepto(10);
    // After cierro_lectura the command answers only from what it has already read.
    codigos.cierro_lectura();

    // The statement count taken here shows that neither the stored answer nor the refusals below
    // reach the server.
    const quint64 antes = TOrvQuery::sentencias_enviadas();
    EXPECT_EQ(codigos.codigo_contable_concepto(10), leido);
    // Concept 11 was never read, and no currencies or type codes were read at all, so each of
    // these raises std::logic_error.
    EXPECT_THROW(codigos.codigo_contable_concepto(11), std::logic_error);
    EXPECT_THROW(codigos.moneda_lumo(858), std::logic_error);
    EXPECT_THROW(codigos.codigo_externo_tipo(901), std::logic_error);
    EXPECT_EQ(TOrvQuery::sentencias_enviadas(), antes);
}

TEST_F(Codigos, ConceptLookups)
{
    // Concept codes are padded to 12; concept 11's NULL codext and the absent concept 57 both give
    // blanks.
    EXPECT_EQ(contables().doy_codigo_contable_concepto(10), QStringLiteral("7.1         "));
    EXPECT_EQ(contables().doy_codigo_contable_concepto(11), blancos(12));
    EXPECT_EQ(contables().doy_codigo_contable_concepto(57), blancos(12));

    EXPECT_EQ(contables().doy_nombre_concepto(10), QStringLiteral("FLETE"));
    // An absent concept's name is "no se encontro: " followed by its number, negative numbers
    // included.
    EXPECT_EQ(contables().doy_nombre_concepto(57), QStringLiteral("no se encontro: 57"));
    EXPECT_EQ(contables().doy_nombre_concepto(-3), QStringLiteral("no se encontro: -3"));

    EXPECT_EQ(contables().doy_codigo_concepto(QStringLiteral("FLETE")), 10);
    EXPECT_EQ(contables().doy_codigo_concepto(QStringLiteral("O'KEEFE")), 11);
    // That made-up name matches no concept, so the lookup by name answers 0.
    EXPECT_EQ(contables().doy_codigo_concepto(QStringLiteral("no se encontro: 57")), 0);

    EXPECT_EQ(contables().doy_concepto_linea_factura(100, 2), 20);
    EXPECT_EQ(contables().doy_concepto_linea_factura(100, 3), 0);
    EXPECT_EQ(contables().doy_concepto_linea_factura(101, 1), 0);
}

TEST_F(Codigos, CustomerCodeGoesToEveryCustomerOfThatName)
{
    // An empty QString is the setter's success answer. The code is stored as given, trailing
    // blanks included, on both DOBLE rows.
    EXPECT_EQ(contables().seteo_codigo_contable_cliente(QStringLiteral("DOBLE"), QStringLiteral("AB  ")), QString());
    EXPECT_EQ(sobre_mariadb(QStringLiteral("select count(*) from codigos_depo.DUA00004 where cod_ext_lumo='AB  '")),
              QStringLiteral("2"));
    // The brackets make the stored trailing blanks visible in the text the query answers.
    EXPECT_EQ(sobre_mariadb(QStringLiteral("select concat('[', cod_ext_lumo, ']') from codigos_depo.DUA00004 where codigo=18")),
              QStringLiteral("[AB  ]"));
    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("DOBLE")), QStringLiteral("AB          "));

    // A quote in both the name and the code passes through the setter's SQL and reads back
    // unchanged.
    EXPECT_EQ(contables().seteo_codigo_contable_cliente(QStringLiteral("O'NEILL"), QStringLiteral("N'1")), QString());
    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("O'NEILL")), QStringLiteral("N'1         "));
}

// The setters show nothing themselves: they answer why, for the caller to say.
TEST_F(Codigos, ACodeLongerThanItsColumnIsRefusedNamingTheLimit)
{
    // Thirteen characters exceed the 12 cod_ext_lumo holds: the setter answers a message naming
    // both counts and the Deposito base, and the stored code stays as it was.
    EXPECT_EQ(contables().seteo_codigo_contable_cliente(QStringLiteral("ACME SA"), QStringLiteral("1234567890123")),
              QStringLiteral("el codigo 1234567890123 tiene 13 caracteres y la base de Deposito admite hasta 12"));
    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("ACME SA")), QStringLiteral("4.1.01      "));

    // For concepts the limit is the 20 characters of codext in the Facturacion base, so 21 nines
    // are refused.
    EXPECT_EQ(contables().seteo_codigo_contable_concepto(QStringLiteral("FLETE"), QString(21, QLatin1Char('9'))),
              QStringLiteral("el codigo 999999999999999999999 tiene 21 caracteres y la base de Facturacion admite hasta 20"));
    EXPECT_EQ(contables().doy_codigo_contable_concepto(10), QStringLiteral("7.1         "));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Codigos, ConceptCodeIsStoredOnTheConceptOfThatName)
{
    // Only the concept named O'KEEFE (11) changes; FLETE's code stays as it was.
    EXPECT_EQ(contables().seteo_codigo_contable_concepto(QStringLiteral("O'KEEFE"), QStringLiteral("5.2")), QString());
    EXPECT_EQ(contables().doy_codigo_contable_concepto(11), QStringLiteral("5.2         "));
    EXPECT_EQ(contables().doy_codigo_contable_concepto(10), QStringLiteral("7.1         "));

    // Concept 0 is a concept like any other when it bears the name.
    EXPECT_EQ(contables().seteo_codigo_contable_concepto(QStringLiteral("SIN CONCEPTO"), QStringLiteral("0.0")), QString());
    EXPECT_EQ(contables().doy_codigo_contable_concepto(0), QStringLiteral("0.0         "));
}

// An update that would match nothing, or the wrong row, is not run.
TEST_F(Codigos, ANameThatNamesNoRowOrTwoConceptsStoresNothing)
{
    // A second FLETE row (12) makes that concept name ambiguous.
    execOn(kMariaDbAlias, {QStringLiteral("insert into codigos_fact.C0000010 values (12, 'FLETE', NULL)")});
    // Each case pairs a setter, called through a member-function pointer, with the name it is
    // given and the message it must answer.
    const struct {
        QString aviso;
        QString (TCodigosContables::*seteo)(const QString&, const QString&);
        QString nombre;
    } casos[] = {
        {QStringLiteral("el cliente NADIE no existe en la base de Deposito. Desde aqui no se le puede dar codigo: "
                        "hay que ingresar ese cliente en Deposito, o corregir el cliente del documento en Facturacion, "
                        "y volver a buscar"),
         &TCodigosContables::seteo_codigo_contable_cliente, QStringLiteral("NADIE")},
        {QStringLiteral("el concepto no se encontro: 57 no existe en la base de Facturacion. Desde aqui no se le puede "
                        "dar codigo: hay que ingresar ese concepto en Facturacion, o corregir la linea del documento "
                        "que lo usa, y volver a buscar"),
         &TCodigosContables::seteo_codigo_contable_concepto, QStringLiteral("no se encontro: 57")},
        {QStringLiteral("hay 2 conceptos con el nombre FLETE en la base de Facturacion: "
                        "no se sabe a cual corresponde el codigo. Desde aqui no se le puede dar codigo: "
                        "hay que dar en Facturacion a cada uno un nombre distinto, o su codigo, y volver a buscar"),
         &TCodigosContables::seteo_codigo_contable_concepto, QStringLiteral("FLETE")},
    };
    // Every call passes the code 9.9, so the two counts that follow show that none of them wrote a
    // row.
    for (const auto& caso : casos)
        EXPECT_EQ((contables().*caso.seteo)(caso.nombre, QStringLiteral("9.9")), caso.aviso);
    EXPECT_EQ(sobre_mariadb(QStringLiteral("select count(*) from codigos_fact.C0000010 where codext='9.9'")),
              QStringLiteral("0"));
    EXPECT_EQ(sobre_mariadb(QStringLiteral("select count(*) from codigos_depo.DUA00004 where cod_ext_lumo='9.9'")),
              QStringLiteral("0"));
    // The lookup by name still answers 10 despite the duplicate; only the setter refuses the
    // ambiguous name.
    EXPECT_EQ(contables().doy_codigo_concepto(QStringLiteral("FLETE")), 10);
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Codigos, MissingCustomerCodeColumnIsAddedByTheFirstLookup)
{
    // With cod_ext_lumo dropped, the first lookup adds the column back at length 12 and answers
    // blanks, since no customer has a code yet.
    execOn(kMariaDbAlias, {QStringLiteral("alter table codigos_depo.DUA00004 drop column cod_ext_lumo")});

    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("ACME SA")), blancos(12));
    EXPECT_EQ(largo_cod_ext_lumo(), QStringLiteral("12"));

    // The later lookup and the setter then work on the column that was added.
    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("ACME SA")), blancos(12));
    EXPECT_EQ(contables().seteo_codigo_contable_cliente(QStringLiteral("ACME SA"), QStringLiteral("4.1.02")), QString());
    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("ACME SA")), QStringLiteral("4.1.02      "));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

// MariaDB has no COL_LENGTH: the length stays unknown, the column as it is,
// and the code is still answered.
TEST_F(Codigos, UnreadableColumnLengthLeavesTheColumnAndAnswersTheCode)
{
    // The column is narrowed to 10, yet the lookup's answer keeps its 12-character width.
    execOn(kMariaDbAlias, {QStringLiteral("alter table codigos_depo.DUA00004 modify cod_ext_lumo varchar(10)")});

    EXPECT_EQ(contables().doy_codigo_contable_cliente(QStringLiteral("ACME SA")), QStringLiteral("4.1.01      "));
    EXPECT_EQ(largo_cod_ext_lumo(), QStringLiteral("10"));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Codigos, MissingIdentityDocumentTableIsCreatedByTheFirstLookup)
{
    // After explumotdoc is dropped, the first lookup creates it again with the two columns shown
    // and no rows, so the type answers blanks until a row is inserted.
    execOn(kMariaDbAlias, {QStringLiteral("drop table codigos_fact.explumotdoc")});

    EXPECT_EQ(contables().doy_tipo_documento_cliente(QStringLiteral("ACME SA")), blancos(3));
    EXPECT_EQ(sobre_mariadb(QStringLiteral(
                  "select group_concat(concat(column_name, ' ', column_type) order by ordinal_position) "
                  "from information_schema.columns where table_schema='codigos_fact' and table_name='explumotdoc'")),
              QStringLiteral("codigo int(11),cod_ext varchar(3)"));

    execOn(kMariaDbAlias, {QStringLiteral("insert into codigos_fact.explumotdoc values (2, 'RUT')")});
    EXPECT_EQ(contables().doy_tipo_documento_cliente(QStringLiteral("ACME SA")), QStringLiteral("RUT"));
}

TEST_F(Codigos, MissingSuiteTableReachesTheCaller)
{
    // A missing explumomon is not created again: the lookup's error reaches the caller as an
    // exception.
    execOn(kMariaDbAlias, {QStringLiteral("drop table codigos_fact.explumomon")});
    EXPECT_ANY_THROW(contables().doy_moneda_lumo(858));
}
