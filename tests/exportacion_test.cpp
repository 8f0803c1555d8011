/*
 * Runs the window's document export end to end against the suite's databases. SetUp seeds a
 * customer, a document type, a currency and three concepts, points the export folder at a fresh
 * temporary directory and sets the stored file number to 41, so each test starts out expecting
 * LUMO00000041.txt. Each test adds its own documents, searches a date range with busco, presses
 * the button through genero, and then checks the file bytes, the dialogs shown, the marks in the
 * document tables and the stored number. cabecera_esperada and linea_esperada rebuild the
 * fixed-width records, so any layout change in the exporter must be repeated there. Every test
 * runs once for each Textos value.
 */
#include "Funciones.h"
#include "OrvQuery.h"
#include "SuiteLumo.h"
#include "marcas_lumo.h"
#include "modelo_lumo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// Pads with spaces or cuts to exactly ancho bytes, because leftJustified is called with truncate
// set: fijo("FA", 6) gives "FA" plus four spaces, and a 50-byte text with ancho 40 keeps its first
// 40 bytes.
QByteArray fijo(const QByteArray& texto, int ancho)
{
    return texto.leftJustified(ancho, ' ', true);
}

QByteArray blancos(int ancho)
{
    return QByteArray(ancho, ' ');
}

// A header record written field by field from the record's table.
QByteArray cabecera_esperada(const QByteArray& fecha, const QByteArray& codigo_tipo, const QByteArray& numero,
                             const QByteArray& vencimiento, const QByteArray& transporte)
{
    // The fields sit back to back, so the offsets add up: "C" (1), the date (8), the type (6), the
    // number (6) and six blanks put "UYU" at 27 and the customer code at 30. The 31-wide name is
    // at 42, the city at 73, the address at 93, "RUT" at 123, the customer id at 126, and the
    // 104-wide transport at 229. These are the offsets that
    // EachCustomerIsFoundByItsNameAsTheDatabaseHoldsIt reads.
    return "C" + fecha + fijo(codigo_tipo, 6) + numero + blancos(6) + "UYU" + fijo("4.1.01", 12)
           + fijo("ACME SA", 31) + fijo("MONTEVIDEO", 20) + fijo("AV. 18 DE JULIO 1234", 30) + "RUT"
           + fijo("15", 12) + blancos(24) + "00000+00000+00000+00000+" + "02835800000" + blancos(3) + vencimiento
           + vencimiento + "0000000000000" + fijo(transporte, 104)
           + QByteArray("00000000000000      ").repeated(20) + "00"
           + QByteArray("000000000000000000000+").repeated(24);
}

QByteArray linea_esperada(const QByteArray& codigo_contable, const QByteArray& concepto, const QByteArray& importe,
                          const QByteArray& descripcion)
{
    // "LS" plus the 12-wide account puts the 6-digit concept at 14. After 4 blanks and 15 fixed
    // digits, the 18-byte amount (sign, then 17 digits with five implied decimals) is at 39, and
    // after 25 fixed bytes the 40-wide description is at 82.
    return "LS" + fijo(codigo_contable, 12) + concepto + blancos(4) + "200000000100000" + importe
           + "+00000+00000+00000+00000+" + fijo(descripcion, 40) + blancos(12) + "00";
}

// Reads the stored number that names the next export file; the tests compare it with 41 to tell
// whether a run advanced it.
int numero_archivo()
{
    int numero = 0;
    lee_entero(QStringLiteral("ID_EXPORTACION"), numero);
    return numero;
}

// The export through the window, on the suite's text columns as loaded and long.
class Exportacion : public VentanaSuite, public ::testing::WithParamInterface<Textos> {
protected:
    void SetUp() override
    {
        // Wrapped so that a fatal failure in the base setup stops this SetUp before it touches the
        // suite.
        ASSERT_NO_FATAL_FAILURE(VentanaSuite::SetUp());
        // The long variant widens the text columns, so every test also runs against long text
        // columns.
        if (GetParam() == Textos::Largos)
            suite->alargo_textos();
        const QString f = suite->fact + QLatin1Char('.');
        // ACME SA gets account 4.1.01 and id 15, which are the values cabecera_esperada writes.
        // Concept 300 has a NULL account, which is what makes a document that uses it an error
        // row.
        suite->ejecuto({
            QStringLiteral("insert into ") + suite->depo
                + QStringLiteral(".DUA00004 values ('15', 'ACME SA', '4.1.01', 'MONTEVIDEO', 'AV. 18 DE JULIO 1234', 2)"),
            "insert into " + f + "explumotdoc values (2, 'RUT')",
            "insert into " + f + "explumomon values (858, 'UYU')",
            "insert into " + f + "C0000010 values (100, 'FLETE', '5.1.01'), (200, 'DESCUENTO', '5.2.02'), "
                                 "(300, 'SIN CODIGO', NULL)",
        });
        ASSERT_TRUE(carpeta.isValid());
        // Stored with a trailing separator, since the folder is prefixed straight onto the file
        // name.
        graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
        graba_entero(QStringLiteral("ID_EXPORTACION"), 41);
        // Cleared so that the dialog counts and last() only see what the test itself triggers.
        scriptedDialogs().clear();
    }

    // Invoices 10 and 11 of ACME SA, two lines each, coded and unexported.
    void dos_facturas()
    {
        const QString f = suite->fact + QLatin1Char('.');
        // Invoice 10 has a 30-day term and transport text, and its lines are inserted in reverse
        // line order. Invoice 11 has no term and no transport. Both carry mark 0, as the marks
        // checks expect before any export.
        suite->ejecuto({
            "insert into " + f + "C1000014 values "
                                 "(10, 901, '000123', 'ACME SA', '2024-01-15', 858, 30, 'CAMION 12', 0, 0), "
                                 "(11, 901, '124', 'ACME SA', '2024-01-16', 858, 0, '', 0, 0)",
            "insert into " + f + "C0000015 values (10, 2, 200, -12.5, 'DESCUENTO AÑO € Ж'), "
                                 "(10, 1, 100, 1.234567, 'FLETE MARITIMO'), "
                                 "(11, 1, 100, 1, 'UNO'), (11, 2, 100, 2, 'DOS')",
        });
    }

    void genero()
    {
        ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    }

    // Hidden files are listed too, so a leftover temporary or dot file from the export would break
    // the exact-list checks.
    QStringList archivos() const { return QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden); }

    QString marcas() const
    {
        // Yields "codigo=mark" pairs in code order, with NULL spelled out, e.g. "10=1,11=0".
        return suite->valor("select group_concat(concat(codigo, '=', coalesce(id_exportacion, 'NULL')) order by codigo) from "
                            + suite->fact + ".C1000014");
    }

    // Each fixture gets its own directory, which is removed when the fixture is destroyed.
    QTemporaryDir carpeta;
};

// The empty prefix leaves nombreTextos alone to name each instance.
INSTANTIATE_TEST_SUITE_P(, Exportacion, ::testing::Values(Textos::Varchar, Textos::Largos), nombreTextos);
}  // namespace

TEST_P(Exportacion, WritesEveryRecordOfTheExportedDocumentsAndMarksThem)
{
    const QString f = suite->fact + QLatin1Char('.');
    // One invoice (C1000014/C0000015) and one credit note (C0000022/C0000023) fall in the searched
    // range.
    suite->ejecuto({
        "insert into " + f + "C1000014 values (10, 901, '000123', 'ACME SA', '2024-01-15', 858, 30, 'CAMION 12', 0, 0)",
        "insert into " + f + "C0000015 values (10, 2, 200, -12.5, 'DESCUENTO AÑO € Ж'), "
                             "(10, 1, 100, 1.234567, 'FLETE MARITIMO')",
        "insert into " + f + "C0000022 values (20, 902, '45', 'ACME SA', '2024-01-20', 858, NULL, NULL)",
        "insert into " + f + "C0000023 values (20, 1, 10, 1, 3.5, 'DEVOLUCION')",
    });
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 2);

    genero();

    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().last("information"), QStringLiteral("Archivo Generado"));
    ASSERT_EQ(archivos(), QStringList{QStringLiteral("LUMO00000041.txt")});
    QFile archivo(carpeta.filePath(QStringLiteral("LUMO00000041.txt")));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // Worked amounts: 1.234567 rounds to five decimals, 1.23457, giving "+00000000000123457";
    // -12.5 gives "-00000000001250000"; 3.5 gives "+00000000000350000". Lines follow line number,
    // not insertion order, so concept 100 comes before 200. Number '45' is zero-padded to
    // "000045". The due date is 30 days after the invoice date; with NULL days it equals the
    // credit note's own date. An empty transport becomes 104 blanks. Every record, including the
    // last, ends in CRLF.
    const QByteArray esperado =
        cabecera_esperada("20240115", "FA", "000123", "20240214", "CAMION 12") + "\r\n"
        + linea_esperada("5.1.01", "000100", "+00000000000123457", "FLETE MARITIMO") + "\r\n"
        + linea_esperada("5.2.02", "000200", "-00000000001250000", "DESCUENTO A\xD1O \x80 ?") + "\r\n"
        + cabecera_esperada("20240120", "NC", "000045", "20240120", "") + "\r\n"
        + linea_esperada("5.1.01", "000100", "+00000000000350000", "DEVOLUCION") + "\r\n";
    EXPECT_EQ(archivo.readAll(), esperado);

    // Both documents are marked 1, each in its own table.
    EXPECT_EQ(marcas(), QStringLiteral("10=1"));
    EXPECT_EQ(suite->valor("select id_exportacion from " + f + "C0000022 where codigo=20"), QStringLiteral("1"));
    // The marks' transaction wrote the export's row, under an identity of its own.
    EXPECT_EQ(suite->valor("select concat_ws(',', count(*), min(length(identidad)), min(numero), min(documentos)) from " + f
                           + "explumoexp where archivo='" + archivo.fileName() + "'"),
              QStringLiteral("1,32,41,2"));
    // One written file advances the number from 41 to 42.
    EXPECT_EQ(numero_archivo(), 42);
    // The exported documents leave the list; the next search no longer finds them.
    EXPECT_EQ(lista(ventana)->topLevelItemCount(), 0);
    EXPECT_EQ(ventana.modelo->documentos.Count(), 0);
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    EXPECT_EQ(ventana.modelo->documentos.Count(), 0);
}

// A row kept by a table that cannot roll back would outlive marks that were
// rolled back, and the export would be taken for done.
TEST_P(Exportacion, TheExportsRowRollsBackWithTheMarksWhateverEngineTheServerPrefers)
{
    const QString f = suite->fact + QLatin1Char('.');
    // Dropping explumoexp makes the export create the table itself.
    suite->ejecuto({"drop table if exists " + f + "explumoexp",
                    "insert into " + f + "C1000014 values (10, 901, '000123', 'ACME SA', '2024-01-15', 858, 30, '', 0, 0)",
                    "insert into " + f + "C0000015 values (10, 1, 100, 1.5, 'FLETE')"});
    // The default is changed on the window's own connection, so a create there without an explicit
    // engine would produce a MyISAM table.
    ventana.modelo->cons->preparo({QStringLiteral("set session default_storage_engine=MyISAM")});
    ventana.modelo->cons->ExecSQL();
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    genero();

    EXPECT_EQ(scriptedDialogs().last("information"), QStringLiteral("Archivo Generado"));
    EXPECT_EQ(suite->valor("select engine from information_schema.tables where table_schema='" + suite->fact
                           + "' and table_name='explumoexp'"),
              QStringLiteral("InnoDB"));
}

// The marks are read by the range of the codes, or by the codes themselves
// when they lie far apart; the rows in between are no document's.
TEST_P(Exportacion, ReadsEachDocumentsMarkWhereverItsCodeLies)
{
    const QString f = suite->fact + QLatin1Char('.');
    // Marks 0, 5, NULL and -1. Code 900000 lies far from the others, which switches the read from
    // a code range to the listed codes.
    suite->ejecuto({"insert into " + f + "C1000014 (codigo, id_exportacion) values "
                                         "(10, 0), (11, 5), (12, NULL), (900000, -1)",
                    "insert into " + f + "C0000022 (codigo, id_exportacion) values (10, 3)"});
    const struct {
        QVector<TMarcaDocumento> documentos;
        QVector<std::optional<int>> marcas;
    } casos[] = {
        {{{1, 12, {}}, {1, 10, {}}, {2, 10, {}}, {1, 13, {}}}, {std::nullopt, 0, 3, std::nullopt}},
        {{{1, 900000, {}}, {1, 12, {}}, {2, 10, {}}, {1, 10, {}}}, {-1, std::nullopt, 3, 0}},
    };
    // Results come back in the order of the documents passed. A NULL mark (12) or a missing row
    // (13) gives nullopt. Type 2 with code 10 reads the credit note table and gets 3, even though
    // invoice 10 holds 0. Invoice 11's mark 5 is never returned because no document asks for it.
    for (const auto& caso : casos)
        EXPECT_EQ(leo_marcas(*ventana.modelo->cons, caso.documentos), caso.marcas);
}

TEST_P(Exportacion, FileIsNamedAfterTheFileNumberWhichThenAdvances)
{
    struct Caso {
        int numero;
        QString nombre;
        int siguiente;
    };
    // Number 0 gives file 1 and leaves 2 stored. 41 is padded to eight digits. 123456789 already
    // has nine digits and is written whole, not cut.
    const Caso casos[] = {
        {0, QStringLiteral("LUMO00000001.txt"), 2},
        {41, QStringLiteral("LUMO00000041.txt"), 42},
        {123456789, QStringLiteral("LUMO123456789.txt"), 123456790},
    };
    dos_facturas();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.numero);
        // Resets the marks so that the search finds both invoices again on every round.
        suite->ejecuto({"update " + suite->fact + ".C1000014 set id_exportacion=0 where codigo>0"});
        graba_entero(QStringLiteral("ID_EXPORTACION"), caso.numero);
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
        genero();
        EXPECT_TRUE(QFile::exists(carpeta.filePath(caso.nombre)));
        EXPECT_EQ(numero_archivo(), caso.siguiente);
    }
    // One distinct file per round, and none was overwritten.
    EXPECT_EQ(archivos().size(), 3);
    EXPECT_EQ(scriptedDialogs().count("error"), 0);
}

TEST_P(Exportacion, WithoutAFolderTheFileGoesToTheCurrentOne)
{
    dos_facturas();
    // An empty folder setting makes the name relative, so the file lands in the process's working
    // directory.
    graba_string(QStringLiteral("DIRECTORIO"), QString());
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    const QString anterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(carpeta.path()));

    genero();

    // Restored before the expectations, so later tests do not run inside the temporary folder.
    QDir::setCurrent(anterior);
    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("LUMO00000041.txt")});
    EXPECT_EQ(numero_archivo(), 42);
}

TEST_P(Exportacion, TheFileIsReadableLikeAnyNewFileOfTheFolder)
{
    dos_facturas();
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    // A file requested with mode 0666 under umask 027 gets 0666 & ~027 = 0640, which is what the
    // stat check expects.
    const mode_t anterior = ::umask(027);

    genero();

    ::umask(anterior);
    struct stat datos {};
    ASSERT_EQ(::stat(QFile::encodeName(carpeta.filePath(QStringLiteral("LUMO00000041.txt"))).constData(), &datos), 0);
    EXPECT_EQ(datos.st_mode & 0777, 0640u);
}

TEST_P(Exportacion, NothingHappensWithoutATickedErrorFreeRow)
{
    dos_facturas();
    // Invoice 12 lacks a concept code: it is listed with an error.
    suite->ejecuto({"insert into " + suite->fact + ".C1000014 values (12, 901, '9', 'ACME SA', '2024-01-17', 858, 0, '', 0, 0)",
                    "insert into " + suite->fact + ".C0000015 values (12, 1, 300, 1, 'X')"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    QTreeWidget* docs = lista(ventana);
    // Invoice 12 is listed too, with its error, giving three rows.
    ASSERT_EQ(docs->topLevelItemCount(), 3);
    docs->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    docs->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // Only the error row is ticked, so no exportable document is selected.
    docs->topLevelItem(2)->setCheckState(0, Qt::Checked);
    // Cleared after the search, so the check on shown sees only what genero produced.
    scriptedDialogs().clear();

    genero();

    EXPECT_TRUE(archivos().isEmpty());
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0,12=0"));
    EXPECT_EQ(numero_archivo(), 41);
    // Not even an informational dialog is shown.
    EXPECT_TRUE(scriptedDialogs().shown.isEmpty());
}

TEST_P(Exportacion, AMarkThatFailsLeavesNoMarkNoFileAndTheSameNumber)
{
    dos_facturas();
    // The trigger fails the update of invoice 11 only. Invoice 10's mark must also end up at 0,
    // which shows that all marks are written in one transaction.
    suite->ejecuto({"create trigger " + suite->fact + ".rechazo_marca before update on " + suite->fact
                    + ".C1000014 for each row begin if NEW.codigo = 11 then "
                      "signal sqlstate '45000' set message_text = 'marca rechazada'; end if; end"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 2);

    genero();

    // The server's message text reaches the error dialog.
    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("marca rechazada")))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().count("information"), 0);
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0"));
    EXPECT_TRUE(archivos().isEmpty()) << archivos().join(' ').toStdString();
    // The failure happens before the number advances, or undoes it.
    EXPECT_EQ(numero_archivo(), 41);
}

TEST_P(Exportacion, AnUnwritableFolderLeavesNoMark)
{
    dos_facturas();
    QFile regular(carpeta.filePath(QStringLiteral("no_es_carpeta")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    // The folder is a regular file followed by '/', so no file can be created under it.
    graba_string(QStringLiteral("DIRECTORIO"), regular.fileName() + QLatin1Char('/'));
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    genero();

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("LUMO00000041.txt")))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0"));
    EXPECT_EQ(numero_archivo(), 41);
    // Only the blocking file remains; no partial export is left behind.
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("no_es_carpeta")});
}

TEST_P(Exportacion, AnEarlierFileOfTheSameNameIsNeverReplaced)
{
    dos_facturas();
    // A file already holding the final name, with content of its own.
    QFile anterior(carpeta.filePath(QStringLiteral("LUMO00000041.txt")));
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("exportacion anterior\r\n");
    anterior.close();
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    genero();

    // The error names the file it refused to replace.
    EXPECT_TRUE(scriptedDialogs().last("error").contains(anterior.fileName()))
        << scriptedDialogs().last("error").toStdString();
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    // The earlier content is byte-for-byte intact.
    EXPECT_EQ(anterior.readAll(), QByteArray("exportacion anterior\r\n"));
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("LUMO00000041.txt")});
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0"));
    EXPECT_EQ(numero_archivo(), 41);
}

// Each document gets its own customer's code and data, whatever characters
// the name holds: read short, a name here would be another customer's, whose
// code is another. The texts reach the file in the code page's bytes.
TEST_P(Exportacion, EachCustomerIsFoundByItsNameAsTheDatabaseHoldsIt)
{
    const QString f = suite->fact + QLatin1Char('.');
    const struct {
        QString nombre;
        QByteArray codigo;
        QByteArray en_archivo;
    } clientes[] = {
        {QStringLiteral("RAÚL ØSTERGAARD"), "4.2", "RA\xDAL \xD8STERGAARD"},
        {QStringLiteral("JØRGENSEN"), "4.3", "J\xD8RGENSEN"},
        {QStringLiteral("\uFEFFDELTA"), "4.4", "?DELTA"},
        {QStringLiteral("ÙÛ\U0001F600 NORTE"), "4.5", "\xD9\xDB? NORTE"},
    };
    // Decoy customers whose names are prefixes of the real ones, with accounts 9.x. A lookup that
    // compared a shortened name would pick one of these instead of the 4.x account.
    QStringList filas{"('C', 'RAÚL ØSTERGAA', '9.1', '', '', 2)", "('C', 'JØRGENSE', '9.2', '', '', 2)",
                      "('C', 'DELTA', '9.3', '', '', 2)", "('C', 'ÙÛ', '9.4', '', '', 2)"};
    for (int i = 0; i < 4; ++i) {
        // The real customers, with ids 0 to 3, which the header carries at offset 126.
        filas << "('" + QString::number(i) + "', '" + clientes[i].nombre + "', '" + clientes[i].codigo
                     + "', 'CIUDAD', 'CALLE', 2)";
        // Documents 20 to 23, one per customer. Their transport and line texts include characters
        // beyond the code page.
        suite->ejecuto({"insert into " + f + "C1000014 values (" + QString::number(20 + i) + ", 901, '7', '"
                            + clientes[i].nombre + "', '2024-01-15', 858, 0, 'Envío ÚNICO Ø\U0001F69A', 0, 0)",
                        "insert into " + f + "C0000015 values (" + QString::number(20 + i) + ", 1, 100, 1, 'ÛÙ\U0001D11E')"});
    }
    suite->ejecuto({"insert into " + suite->depo + ".DUA00004 values " + filas.join(',')});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 4);

    genero();

    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    QFile archivo(carpeta.filePath(QStringLiteral("LUMO00000041.txt")));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QList<QByteArray> registros = archivo.readAll().split('\n');
    // Four documents give eight CRLF-ended records; splitting on '\n' yields those eight plus one
    // empty tail.
    ASSERT_EQ(registros.size(), 9);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Headers sit at even indexes and each document's single line follows at the next odd
        // index.
        const QByteArray& cabecera = registros[2 * i];
        EXPECT_EQ(cabecera.mid(30, 12), fijo(clientes[i].codigo, 12));
        EXPECT_EQ(cabecera.mid(42, 31), fijo(clientes[i].en_archivo, 31));
        EXPECT_EQ(cabecera.mid(126, 12), fijo(QByteArray::number(i), 12));
        EXPECT_EQ(cabecera.mid(229, 104), fijo("Env\xEDo \xDANICO \xD8?", 104));
        EXPECT_EQ(registros[2 * i + 1].mid(82, 40), fijo("\xDB\xD9?", 40));
    }
    EXPECT_EQ(marcas(), QStringLiteral("20=1,21=1,22=1,23=1"));
}

// A NUL in a customer's name is its document's error: that document is listed
// with it and left out, the others are exported as always.
TEST_P(Exportacion, ADocumentWhoseCustomerHasANulIsListedWithItsErrorAndLeftOut)
{
    dos_facturas();
    // Appends a NUL character to invoice 11's customer name.
    suite->ejecuto({"update " + suite->fact + ".C1000014 set cliente=concat('ACME SA', char(0 using utf8mb4)) where codigo=11"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    QTreeWidget* docs = lista(ventana);
    ASSERT_EQ(docs->topLevelItemCount(), 2);
    EXPECT_EQ(docs->topLevelItem(0)->checkState(0), Qt::Checked);
    // The document with the error is listed but left unticked.
    EXPECT_EQ(docs->topLevelItem(1)->checkState(0), Qt::Unchecked);
    const TErrores& errores = ventana.modelo->documentos.get_item(1)->errores;
    ASSERT_EQ(errores.Count(), 1);
    EXPECT_EQ(errores.get_item(0)->tipo, kErrorDato);
    // The NUL is shown escaped as \0 in the message.
    EXPECT_EQ(errores.get_item(0)->nombre, QStringLiteral("El nombre del cliente tiene un caracter nulo: ACME SA\\0"));

    genero();

    EXPECT_EQ(scriptedDialogs().last("information"), QStringLiteral("Archivo Generado"));
    // Only invoice 10 is exported and marked.
    EXPECT_EQ(marcas(), QStringLiteral("10=1,11=0"));
}
