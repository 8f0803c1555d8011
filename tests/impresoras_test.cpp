// The document-type module on real SQLite files and on the private MariaDB server.
#include "dp_impresoras.h"
#include "ADOConnectionEx.h"
#include "DBobj.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "Registry.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>

namespace {
using Filas = QList<QStringList>;

// The alias goes into the failure message so a failed connection names its data source.
void conecto(DBConn& db, const QString& alias)
{
    TDBParameters parametros;
    parametros.Alias = alias;
    ASSERT_TRUE(db.Connect(parametros)) << alias.toStdString();
}

// The INI cache of the program's own configuration; an empty value sends lee_ini to the file.
void cacheo_debito(const QString& valor)
{
    // OpenKey's true creates the key when missing; the path is built from the program's name, the
    // same cache whose values DebitInvoiceTypeOnlyWhenTheSettingIsExactlySI shows the module
    // reading.
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvandel\\") + doy_nombre_programa()
                                     + QStringLiteral("\\Ini\\FACTURACION"),
                                 true));
    registro.WriteString(QStringLiteral("DEBITO"), valor);
    registro.CloseKey();
}

// Seed types as code, name and class: F for the two invoices, C and D for the credit and debit
// notes.
const Filas kTiposIniciales = {
    {"1", "FACTURA CREDITO", "F"},
    {"2", "FACTURA CONTADO", "F"},
    {"3", "NOTA DE CREDITO", "C"},
    {"4", "NOTA DE DEBITO", "D"},
};

class ImpresorasTest : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override
    {
        // The program's INI file is looked for in the current folder: none unless a test writes it.
        ASSERT_TRUE(QDir::setCurrent(carpeta.path()));
        // Clears any value a previous test cached, so the INI file, or its absence, decides.
        cacheo_debito(QString());
        // The alias is kept for the ADO test, which opens the same data source another way.
        alias = newDataSource(GetParam(), QStringLiteral("varnel_impr"));
        conecto(db, alias);
        consulta = std::make_unique<TOrvQuery>(&db);
    }

    // Restores the starting folder before the temporary folder is removed with the fixture.
    void TearDown() override { QDir::setCurrent(carpetaInicial); }

    Filas filas(const QString& sql) { return rowsWith(*consulta, sql); }
    void ejecuto(const QStringList& sentencias) { execWith(*consulta, sentencias); }
    // Any database error on the select counts as a missing table.
    bool existe(const QString& tabla)
    {
        try {
            filas(QStringLiteral("select * from ") + tabla);
            return true;
        } catch (const EDatabaseError&) {
            return false;
        }
    }

    // Initialised when the fixture is built, before SetUp changes the current folder.
    QString carpetaInicial = QDir::currentPath();
    QTemporaryDir carpeta;
    QString alias;
    DBConn db;
    std::unique_ptr<TOrvQuery> consulta;
};

TEST_P(ImpresorasTest, EmptyDatabaseGetsEveryTableWithItsSeedRowsAndThisComputer)
{
    // Construction alone creates all five tables, seeds printer 1, this computer's row and the
    // four types, and leaves the numbering and document tables empty.
    __impresoras modulo(&db);

    EXPECT_EQ(filas("select codigo, nombre from IMPR0001"), (Filas{{"1", "IMPRESORA PREDETERMINADA"}}));
    EXPECT_EQ(filas("select impresora, tipo, numero, defecto, hojas_num from IMPR0002"), Filas{});
    EXPECT_EQ(filas("select tipo, documento, preimpreso from IMPR0003"), Filas{});
    EXPECT_EQ(filas("select impresora, pc from IMPR0004"), (Filas{{"1", doy_nombre_pc()}}));
    EXPECT_EQ(filas("select codigo, nombre, tipo from IMPR0005 order by codigo"), kTiposIniciales);
}

TEST_P(ImpresorasTest, LaterConstructionProbesAndFindsThisComputerWithoutWriting)
{
    { __impresoras primero(&db); }
    // A computer registered with another printer keeps it.
    ejecuto({"update IMPR0004 set impresora=2 where pc=" + consulta->StrQuoted(doy_nombre_pc())});

    // A global count of statements sent: the second construction sends only two, so with the
    // tables present it creates and seeds nothing.
    const quint64 antes = TOrvQuery::sentencias_enviadas();
    __impresoras segundo(&db);

    EXPECT_EQ(TOrvQuery::sentencias_enviadas() - antes, 2u) << "the probe and the computer lookup only";
    EXPECT_EQ(filas("select impresora, pc from IMPR0004"), (Filas{{"2", doy_nombre_pc()}}));
    EXPECT_EQ(filas("select codigo, nombre from IMPR0001"), (Filas{{"1", "IMPRESORA PREDETERMINADA"}}));
    EXPECT_EQ(filas("select codigo, nombre, tipo from IMPR0005 order by codigo"), kTiposIniciales);
}

TEST_P(ImpresorasTest, DebitInvoiceTypeOnlyWhenTheSettingIsExactlySI)
{
    struct Caso {
        const char* nombre;
        QString cache;
        QString archivoIni;  // empty: no INI file
        bool conDebito;
    };
    const Caso casos[] = {
        {"cached SI", "SI", "", true},
        {"cached si", "si", "", false},
        {"cached blank SI", " SI", "", false},
        {"INI file SI", "", "[facturacion]\r\nOTRA=1\r\nDEBITO=SI\r\n", true},
        {"INI file si", "", "[FACTURACION]\nDEBITO=si\n", false},
        {"INI file without a value", "", "[FACTURACION]\r\nDEBITO=\r\n", false},
        {"no value anywhere", "", "", false},
    };
    const QString ini = carpeta.filePath(doy_nombre_programa() + QStringLiteral(".ini"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Only the exact text SI adds type 5: lower case and a leading blank do not, while the INI
        // section name matches in any case and both CRLF and LF line endings work.
        cacheo_debito(caso.cache);
        // Removes the previous case's file so each case sees only its own.
        QFile::remove(ini);
        if (!caso.archivoIni.isEmpty()) {
            QFile archivo(ini);
            ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
            archivo.write(caso.archivoIni.toLatin1());
        }
        // A new database per case: types are seeded only when the module creates their table, so
        // reusing one would keep the first case's types.
        DBConn base;
        conecto(base, newDataSource(GetParam(), QStringLiteral("varnel_impr")));
        __impresoras modulo(&base);

        // The debit invoice takes code 5 and class F after the four seeds.
        Filas esperadas = kTiposIniciales;
        if (caso.conDebito)
            esperadas << QStringList{"5", "FACTURA DEBITO", "F"};
        TOrvQuery propia(&base);
        EXPECT_EQ(rowsWith(propia, "select codigo, nombre, tipo from IMPR0005 order by codigo"), esperadas);
    }
}

TEST_P(ImpresorasTest, MissingPrinterTableWithExistingTypesCreatesTheRestButSeedsNoType)
{
    // An existing table in the middle fails only its own block.
    ejecuto({"create table IMPR0003 (tipo integer, documento integer, preimpreso integer)",
             "create table IMPR0005 (codigo integer, nombre varchar(100), tipo varchar(1))",
             "insert into IMPR0005 (codigo,nombre,tipo) values (9,'PROPIO','F')"});

    // With IMPR0003 and IMPR0005 already there, construction still makes the printer, numbering
    // and computer tables and their seed rows, but adds no type to the existing types table.
    __impresoras modulo(&db);

    EXPECT_EQ(filas("select codigo, nombre from IMPR0001"), (Filas{{"1", "IMPRESORA PREDETERMINADA"}}));
    EXPECT_TRUE(existe("IMPR0002"));
    EXPECT_EQ(filas("select impresora, pc from IMPR0004"), (Filas{{"1", doy_nombre_pc()}}));
    EXPECT_EQ(filas("select codigo, nombre, tipo from IMPR0005"), (Filas{{"9", "PROPIO", "F"}}));
}

TEST_P(ImpresorasTest, ExistingPrinterTableCreatesNothingAndTheMissingComputerTableFailsConstruction)
{
    ejecuto({"create table IMPR0001 (codigo integer, nombre varchar(100))"});

    // With the printer table present, construction treats every table as built: it creates and
    // seeds nothing, then its lookup of this computer fails on the missing IMPR0004.
    EXPECT_THROW(__impresoras modulo(&db), EDatabaseError);

    for (const char* tabla : {"IMPR0002", "IMPR0003", "IMPR0004", "IMPR0005"})
        EXPECT_FALSE(existe(tabla)) << tabla;
    EXPECT_EQ(filas("select codigo from IMPR0001"), Filas{});
}

TEST_P(ImpresorasTest, TypeNamesAndExternalCodesAddingTheColumnOnFirstRead)
{
    __impresoras modulo(&db);
    EXPECT_EQ(modulo.doy_nombre_por_tipo(3), "NOTA DE CREDITO");
    // An unknown type code gives an empty name.
    EXPECT_EQ(modulo.doy_nombre_por_tipo(99), "");

    // A code with no row answers before the column is looked at.
    EXPECT_EQ(modulo.doy_codigo_externo_por_tipo(99), "");
    EXPECT_THROW(filas("select cod_ext from IMPR0005"), EDatabaseError);

    // The first read for an existing code sends the lookup, then adds cod_ext with an ALTER; the
    // four rows start with it null, which reads as empty.
    quint64 antes = TOrvQuery::sentencias_enviadas();
    EXPECT_EQ(modulo.doy_codigo_externo_por_tipo(1), "");
    EXPECT_EQ(TOrvQuery::sentencias_enviadas() - antes, 2u) << "the lookup and the ALTER";
    EXPECT_EQ(filas("select count(*) from IMPR0005 where cod_ext is null"), (Filas{{"4"}}));

    // Once the column exists, a read costs one statement.
    antes = TOrvQuery::sentencias_enviadas();
    EXPECT_EQ(modulo.doy_codigo_externo_por_tipo(1), "");
    EXPECT_EQ(TOrvQuery::sentencias_enviadas() - antes, 1u);

    modulo.seteoCodigoExterno(1, "F01");
    EXPECT_EQ(modulo.doy_codigo_externo_por_tipo(1), "F01");
    EXPECT_EQ(modulo.doy_codigo_externo_por_tipo(2), "");

    // An empty code is stored as an empty string, not null.
    modulo.seteoCodigoExterno(1, "");
    EXPECT_EQ(filas("select count(*) from IMPR0005 where cod_ext = ''"), (Filas{{"1"}}));
}

TEST_P(ImpresorasTest, TypeCodeByNameSendsAQuoteDoubled)
{
    __impresoras modulo(&db);
    ejecuto({"insert into IMPR0005 (codigo,nombre,tipo) values (7,'FACTURA D''ORO','F')"});

    // The quote in a name is doubled, so a name matches only itself: the text built to change the
    // condition finds no row and, like an unknown name, gives 0.
    EXPECT_EQ(modulo.doy_codigo_tipo_factura("FACTURA D'ORO"), 7);
    EXPECT_EQ(modulo.doy_codigo_tipo_factura("FACTURA CONTADO"), 2);
    EXPECT_EQ(modulo.doy_codigo_tipo_factura("' or '1'='1"), 0);
    EXPECT_EQ(modulo.doy_codigo_tipo_factura("NO EXISTE"), 0);
}

TEST(ImpresorasTipos, InvoiceTypeOfANoteType)
{
    // Credit note 3 maps to invoice 1, debit note 4 to invoice 2; every other code, the debit
    // invoice 5 and negatives included, gives 0.
    const std::pair<int, int> casos[] = {{3, 1}, {4, 2}, {1, 0}, {2, 0}, {5, 0}, {-1, 0}};
    for (const auto& [nota, factura] : casos)
        EXPECT_EQ(__impresoras::doy_tipo_fact_segun_tipo_nota(nota), factura) << nota;
}

// The item texts; the combos carry the type names alone.
QStringList textosDe(const QComboBox& combo)
{
    QStringList textos;
    for (int i = 0; i < combo.count(); ++i) {
        // The combos carry no item data, so callers work from the type names.
        EXPECT_FALSE(combo.itemData(i).isValid()) << i;
        textos << combo.itemText(i);
    }
    return textos;
}

TEST_P(ImpresorasTest, InvoiceComboListsTheInvoiceKindsInCodeOrderWithTheFirstSelected)
{
    __impresoras modulo(&db);
    // Code 0 checks that the lowest code comes first and is not skipped; the old items are cleared
    // and only class F types appear, with no type 5 since no DEBITO setting is SI here.
    ejecuto({"insert into IMPR0005 (codigo,nombre,tipo) values (0,'FACTURA CERO','F')"});
    QComboBox combo;
    combo.addItems({"viejo", "otro"});

    modulo.cargo_combo_facturas(combo);

    EXPECT_EQ(textosDe(combo), (QStringList{"FACTURA CERO", "FACTURA CREDITO", "FACTURA CONTADO"}));
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_P(ImpresorasTest, NoteComboListsCreditAndDebitNotesOrLeavesTheComboEmpty)
{
    __impresoras modulo(&db);
    ejecuto({"insert into IMPR0005 (codigo,nombre,tipo) values (0,'NOTA CERO','D')"});
    QComboBox combo;

    modulo.cargo_combo_notas(combo);
    EXPECT_EQ(textosDe(combo), (QStringList{"NOTA CERO", "NOTA DE CREDITO", "NOTA DE DEBITO"}));
    EXPECT_EQ(combo.currentIndex(), 0);

    // With no C or D types left the combo ends empty with no selection.
    ejecuto({"delete from IMPR0005 where tipo <> 'F'"});
    modulo.cargo_combo_notas(combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_P(ImpresorasTest, DocumentListShowsNameAndExternalCodeAndCarriesTheTypeCode)
{
    __impresoras modulo(&db);
    // This first read adds the cod_ext column, so the next line can store FCO.
    modulo.doy_codigo_externo_por_tipo(1);
    modulo.seteoCodigoExterno(2, "FCO");
    QTreeWidget lista;
    lista.setColumnCount(2);
    // The stale row must be cleared: exactly the four types follow, in code order, with their
    // external codes.
    new QTreeWidgetItem(&lista, {"viejo"});

    modulo.cargoListaDocumentos(lista);

    ASSERT_EQ(lista.topLevelItemCount(), 4);
    const QStringList codigosExternos = {"", "FCO", "", ""};
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* fila = lista.topLevelItem(i);
        EXPECT_EQ(fila->text(0), kTiposIniciales[i][1]);
        EXPECT_EQ(fila->text(1), codigosExternos[i]);
        const QVariant codigo = fila->data(0, Qt::UserRole);
        EXPECT_EQ(codigo.typeId(), QMetaType::Int);
        EXPECT_EQ(codigo.toInt(), i + 1);
    }
}

TEST_P(ImpresorasTest, DocumentListAddsTheExternalCodeColumnWhenMissing)
{
    __impresoras modulo(&db);
    QTreeWidget lista;

    // Filling the list on a table without cod_ext adds the column, so the code set afterwards
    // reads back.
    modulo.cargoListaDocumentos(lista);

    ASSERT_EQ(lista.topLevelItemCount(), 4);
    EXPECT_EQ(lista.topLevelItem(0)->text(1), QString());
    modulo.seteoCodigoExterno(1, "FCO");
    EXPECT_EQ(modulo.doy_codigo_externo_por_tipo(1), "FCO");
}

TEST_P(ImpresorasTest, AdoConnectionBuildsTheSameTables)
{
    TADOConnectionEx ado;
    ado.LoginPrompt = false;
    // An ODBC connection string to the same alias, with the default user and password.
    ado.ConnectionString = QStringLiteral("Provider=MSDASQL.1;Password=") + password_por_defecto()
                           + QStringLiteral(";Persist Security Info=True;User ID=") + usuario_por_defecto()
                           + QStringLiteral(";Data Source=") + alias;
    ado.setName(QStringLiteral("ado_impresoras"));
    ado.Open();

    // The module builds the same seeded tables through the ADO connection.
    __impresoras modulo(&ado);

    EXPECT_EQ(modulo.doy_nombre_por_tipo(4), "NOTA DE DEBITO");
    TOrvQuery propia(&ado, true);
    EXPECT_EQ(rowsWith(propia, "select impresora, pc from IMPR0004"), (Filas{{"1", doy_nombre_pc()}}));
    EXPECT_EQ(rowsWith(propia, "select codigo, nombre from IMPR0001"), (Filas{{"1", "IMPRESORA PREDETERMINADA"}}));
}

INSTANTIATE_TEST_SUITE_P(Motores, ImpresorasTest, ::testing::Values(Motor::SQLite, Motor::MariaDB),
                         motorName);

// Starts this test program again as another copy that runs one test on the
// data source alias, from the test build's lists and settings, as ctest starts a test.
void arranco_copia(QProcess& copia, const char* variable, const QString& alias, const QString& prueba)
{
    // The child gets this environment plus the variable that keeps its test from skipping and the
    // ODBC and config folders of the test build.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QString::fromLatin1(variable), alias);
    entorno.insert(QStringLiteral("ODBCINI"), QStringLiteral(VARNEL_TEST_ENV_DIR "/user/odbc.ini"));
    entorno.insert(QStringLiteral("ODBCSYSINI"), QStringLiteral(VARNEL_TEST_ENV_DIR "/sys"));
    entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(VARNEL_TEST_ENV_DIR "/xdg"));
    copia.setProcessEnvironment(entorno);
    // The filter runs just the named test of this same program.
    copia.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ImpresorasDosCopias.") + prueba});
}

const char* const kAliasDeLaCopia = "VARNEL_IMPRESORAS_COPIA";

// One copy of the program starting on the MariaDB database that the test below names.
TEST(ImpresorasDosCopias, Copia)
{
    const QString alias = qEnvironmentVariable(kAliasDeLaCopia);
    // Skipped unless a parent test set the alias, so a normal run does nothing here.
    if (alias.isEmpty())
        GTEST_SKIP() << "started by ImpresorasDosCopias.AlMismoTiempoSobreUnaBaseSinTablas";
    addMariaDbDataSource(alias, alias);
    DBConn db;
    conecto(db, alias);
    // Constructing on a database the other copy may be building at the same moment must succeed
    // and see the seeded types.
    __impresoras modulo(&db);
    EXPECT_EQ(modulo.doy_nombre_por_tipo(1), "FACTURA CREDITO");
}

const char* const kAliasDeLaSembradora = "VARNEL_IMPRESORAS_SEMBRADORA";

// A copy that has made the tables and takes its time to seed the document types.
TEST(ImpresorasDosCopias, Sembradora)
{
    const QString alias = qEnvironmentVariable(kAliasDeLaSembradora);
    if (alias.isEmpty())
        GTEST_SKIP() << "started by ImpresorasDosCopias.EsperaLosTiposQueOtraCopiaEstaSembrando";
    addMariaDbDataSource(alias, alias);
    DBConn db;
    conecto(db, alias);
    TOrvQuery consulta(&db);
    // Creates every table but IMPR0001, so a construction in the parent finds no printer table
    // while the types table is still empty.
    for (const char* tabla : {"IMPR0002 (impresora integer, tipo integer, numero integer, defecto integer, hojas_num integer)",
                              "IMPR0003 (tipo integer, documento integer, preimpreso integer)",
                              "IMPR0004 (impresora integer, pc varchar(100))",
                              "IMPR0005 (codigo integer, nombre varchar(100), tipo varchar(1))"}) {
        consulta.preparo({QStringLiteral("create table ") + QString::fromLatin1(tabla)});
        consulta.ExecSQL();
    }
    // Flushed because stdout to a pipe is buffered; the parent waits for this line before building
    // the module.
    std::puts("creadas");
    std::fflush(stdout);
    // The pause keeps IMPR0005 empty while the parent constructs; the types arrive only
    // afterwards.
    QThread::msleep(700);
    for (const QStringList& tipo : kTiposIniciales) {
        consulta.preparo({QStringLiteral("insert into IMPR0005 (codigo,nombre,tipo) values (%1,'%2','%3')")
                              .arg(tipo[0], tipo[1], tipo[2])});
        consulta.ExecSQL();
    }
}

// The copy that lost the race for the types' table answers from the other's seeds.
TEST(ImpresorasDosCopias, EsperaLosTiposQueOtraCopiaEstaSembrando)
{
    const QString alias = newDataSource(Motor::MariaDB, QStringLiteral("varnel_siembra"));
    QProcess otra;
    arranco_copia(otra, kAliasDeLaSembradora, alias, QStringLiteral("Sembradora"));
    ASSERT_TRUE(otra.waitForStarted(10000));
    // Each read drains what the child has printed; a 60-second wait with no output fails with the
    // child's error output.
    while (!otra.readAllStandardOutput().contains("creadas"))
        ASSERT_TRUE(otra.waitForReadyRead(60000)) << otra.readAllStandardError().toStdString();

    DBConn db;
    conecto(db, alias);
    __impresoras modulo(&db);

    // The name is found although the seeds were inserted after the construction began.
    EXPECT_EQ(modulo.doy_nombre_por_tipo(1), "FACTURA CREDITO");
    ASSERT_TRUE(otra.waitForFinished(60000));
    // Exit code 0 means the child's own seeding inserts succeeded.
    EXPECT_EQ(otra.exitCode(), 0);
}

TEST(ImpresorasDosCopias, AlMismoTiempoSobreUnaBaseSinTablas)
{
    // Four rounds, each on a fresh database, give the two copies more chances to overlap.
    for (int intento = 0; intento < 4; ++intento) {
        const QString alias = newDataSource(Motor::MariaDB, QStringLiteral("varnel_dos"));
        QProcess copias[2];
        for (QProcess& copia : copias) {
            // Merged channels so the failure message also carries the child's error output.
            copia.setProcessChannelMode(QProcess::MergedChannels);
            arranco_copia(copia, kAliasDeLaCopia, alias, QStringLiteral("Copia"));
        }
        for (QProcess& copia : copias) {
            ASSERT_TRUE(copia.waitForFinished(120000));
            EXPECT_EQ(copia.exitCode(), 0) << copia.readAll().toStdString();
        }
        DBConn db;
        conecto(db, alias);
        TOrvQuery consulta(&db);
        // Despite the race there is one printer row and one set of types.
        EXPECT_EQ(rowsWith(consulta, "select codigo, nombre from IMPR0001"), (Filas{{"1", "IMPRESORA PREDETERMINADA"}}));
        QList<QStringList> tipos;
        for (const QStringList& tipo : kTiposIniciales)
            tipos << tipo;
        EXPECT_EQ(rowsWith(consulta, "select codigo, nombre, tipo from IMPR0005 order by codigo"), tipos);
        // Both copies may register this computer; each row names the default printer.
        const Filas pcs = rowsWith(consulta, "select impresora, pc from IMPR0004");
        EXPECT_FALSE(pcs.isEmpty());
        for (const QStringList& pc : pcs)
            EXPECT_EQ(pc, (QStringList{"1", doy_nombre_pc()}));
    }
}
}  // namespace
