#include "Funciones.h"
#include "OrvQuery.h"
#include "registros_lumo.h"
#include "SuiteLumo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

namespace {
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
    return "LS" + fijo(codigo_contable, 12) + concepto + blancos(4) + "200000000100000" + importe
           + "+00000+00000+00000+00000+" + fijo(descripcion, 40) + blancos(12) + "00";
}

int numero_archivo()
{
    int numero = 0;
    lee_entero(QStringLiteral("ID_EXPORTACION"), numero);
    return numero;
}

class Exportacion : public VentanaSuite {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VentanaSuite::SetUp());
        const QString f = suite->fact + QLatin1Char('.');
        suite->ejecuto({
            QStringLiteral("insert into ") + suite->depo
                + QStringLiteral(".DUA00004 values ('15', 'ACME SA', '4.1.01', 'MONTEVIDEO', 'AV. 18 DE JULIO 1234', 2)"),
            "insert into " + f + "explumotdoc values (2, 'RUT')",
            "insert into " + f + "explumomon values (858, 'UYU')",
            "insert into " + f + "C0000010 values (100, 'FLETE', '5.1.01'), (200, 'DESCUENTO', '5.2.02'), "
                                 "(300, 'SIN CODIGO', NULL)",
        });
        ASSERT_TRUE(carpeta.isValid());
        graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
        graba_entero(QStringLiteral("ID_EXPORTACION"), 41);
        scriptedDialogs().clear();
    }

    // Invoices 10 and 11 of ACME SA, two lines each, coded and unexported.
    void dos_facturas()
    {
        const QString f = suite->fact + QLatin1Char('.');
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

    QStringList archivos() const { return QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden); }

    QString marcas() const
    {
        return suite->valor("select group_concat(concat(codigo, '=', coalesce(id_exportacion, 'NULL')) order by codigo) from "
                            + suite->fact + ".C1000014");
    }

    QTemporaryDir carpeta;
};

}  // namespace

TEST_F(Exportacion, WritesEveryRecordOfTheExportedDocumentsAndMarksThem)
{
    const QString f = suite->fact + QLatin1Char('.');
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
    const QByteArray esperado =
        cabecera_esperada("20240115", "FA", "000123", "20240214", "CAMION 12") + "\r\n"
        + linea_esperada("5.1.01", "000100", "+00000000000123457", "FLETE MARITIMO") + "\r\n"
        + linea_esperada("5.2.02", "000200", "-00000000001250000", "DESCUENTO A\xD1O \x80 ?") + "\r\n"
        + cabecera_esperada("20240120", "NC", "000045", "20240120", "") + "\r\n"
        + linea_esperada("5.1.01", "000100", "+00000000000350000", "DEVOLUCION") + "\r\n";
    EXPECT_EQ(archivo.readAll(), esperado);

    EXPECT_EQ(marcas(), QStringLiteral("10=1"));
    EXPECT_EQ(suite->valor("select id_exportacion from " + f + "C0000022 where codigo=20"), QStringLiteral("1"));
    // The marks' transaction wrote the export's row, under an identity of its own.
    EXPECT_EQ(suite->valor("select concat_ws(',', count(*), min(length(identidad)), min(numero), min(documentos)) from " + f
                           + "explumoexp where archivo='" + archivo.fileName() + "'"),
              QStringLiteral("1,32,41,2"));
    EXPECT_EQ(numero_archivo(), 42);
    // The exported documents leave the list; the next search no longer finds them.
    EXPECT_EQ(lista(ventana)->topLevelItemCount(), 0);
    EXPECT_EQ(ventana.modelo->documentos.Count(), 0);
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    EXPECT_EQ(ventana.modelo->documentos.Count(), 0);
}

// A row kept by a table that cannot roll back would outlive marks that were
// rolled back, and the export would be taken for done.
TEST_F(Exportacion, TheExportsRowRollsBackWithTheMarksWhateverEngineTheServerPrefers)
{
    const QString f = suite->fact + QLatin1Char('.');
    suite->ejecuto({"drop table if exists " + f + "explumoexp",
                    "insert into " + f + "C1000014 values (10, 901, '000123', 'ACME SA', '2024-01-15', 858, 30, '', 0, 0)",
                    "insert into " + f + "C0000015 values (10, 1, 100, 1.5, 'FLETE')"});
    ventana.modelo->cons->preparo({QStringLiteral("set session default_storage_engine=MyISAM")});
    ventana.modelo->cons->ExecSQL();
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    genero();

    EXPECT_EQ(scriptedDialogs().last("information"), QStringLiteral("Archivo Generado"));
    EXPECT_EQ(suite->valor("select engine from information_schema.tables where table_schema='" + suite->fact
                           + "' and table_name='explumoexp'"),
              QStringLiteral("InnoDB"));
}

TEST_F(Exportacion, FileIsNamedAfterTheFileNumberWhichThenAdvances)
{
    struct Caso {
        int numero;
        QString nombre;
        int siguiente;
    };
    const Caso casos[] = {
        {0, QStringLiteral("LUMO00000001.txt"), 2},
        {41, QStringLiteral("LUMO00000041.txt"), 42},
        {123456789, QStringLiteral("LUMO123456789.txt"), 123456790},
    };
    dos_facturas();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.numero);
        suite->ejecuto({"update " + suite->fact + ".C1000014 set id_exportacion=0 where codigo>0"});
        graba_entero(QStringLiteral("ID_EXPORTACION"), caso.numero);
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
        genero();
        EXPECT_TRUE(QFile::exists(carpeta.filePath(caso.nombre)));
        EXPECT_EQ(numero_archivo(), caso.siguiente);
    }
    EXPECT_EQ(archivos().size(), 3);
    EXPECT_EQ(scriptedDialogs().count("error"), 0);
}

TEST_F(Exportacion, WithoutAFolderTheFileGoesToTheCurrentOne)
{
    dos_facturas();
    graba_string(QStringLiteral("DIRECTORIO"), QString());
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    const QString anterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(carpeta.path()));

    genero();

    QDir::setCurrent(anterior);
    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("LUMO00000041.txt")});
    EXPECT_EQ(numero_archivo(), 42);
}

TEST_F(Exportacion, TheFileIsReadableLikeAnyNewFileOfTheFolder)
{
    dos_facturas();
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    const mode_t anterior = ::umask(027);

    genero();

    ::umask(anterior);
    struct stat datos {};
    ASSERT_EQ(::stat(QFile::encodeName(carpeta.filePath(QStringLiteral("LUMO00000041.txt"))).constData(), &datos), 0);
    EXPECT_EQ(datos.st_mode & 0777, 0640u);
}

TEST_F(Exportacion, NothingHappensWithoutATickedErrorFreeRow)
{
    dos_facturas();
    // Invoice 12 lacks a concept code: it is listed with an error.
    suite->ejecuto({"insert into " + suite->fact + ".C1000014 values (12, 901, '9', 'ACME SA', '2024-01-17', 858, 0, '', 0, 0)",
                    "insert into " + suite->fact + ".C0000015 values (12, 1, 300, 1, 'X')"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    QTreeWidget* docs = lista(ventana);
    ASSERT_EQ(docs->topLevelItemCount(), 3);
    docs->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    docs->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    docs->topLevelItem(2)->setCheckState(0, Qt::Checked);
    scriptedDialogs().clear();

    genero();

    EXPECT_TRUE(archivos().isEmpty());
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0,12=0"));
    EXPECT_EQ(numero_archivo(), 41);
    EXPECT_TRUE(scriptedDialogs().shown.isEmpty());
}

TEST_F(Exportacion, AMarkThatFailsLeavesNoMarkNoFileAndTheSameNumber)
{
    dos_facturas();
    suite->ejecuto({"create trigger " + suite->fact + ".rechazo_marca before update on " + suite->fact
                    + ".C1000014 for each row begin if NEW.codigo = 11 then "
                      "signal sqlstate '45000' set message_text = 'marca rechazada'; end if; end"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 2);

    genero();

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("marca rechazada")))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().count("information"), 0);
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0"));
    EXPECT_TRUE(archivos().isEmpty()) << archivos().join(' ').toStdString();
    EXPECT_EQ(numero_archivo(), 41);
}

TEST_F(Exportacion, AnUnwritableFolderLeavesNoMark)
{
    dos_facturas();
    QFile regular(carpeta.filePath(QStringLiteral("no_es_carpeta")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    graba_string(QStringLiteral("DIRECTORIO"), regular.fileName() + QLatin1Char('/'));
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    genero();

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("LUMO00000041.txt")))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0"));
    EXPECT_EQ(numero_archivo(), 41);
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("no_es_carpeta")});
}

TEST_F(Exportacion, AnEarlierFileOfTheSameNameIsNeverReplaced)
{
    dos_facturas();
    QFile anterior(carpeta.filePath(QStringLiteral("LUMO00000041.txt")));
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("exportacion anterior\r\n");
    anterior.close();
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

    genero();

    EXPECT_TRUE(scriptedDialogs().last("error").contains(anterior.fileName()))
        << scriptedDialogs().last("error").toStdString();
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("exportacion anterior\r\n"));
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("LUMO00000041.txt")});
    EXPECT_EQ(marcas(), QStringLiteral("10=0,11=0"));
    EXPECT_EQ(numero_archivo(), 41);
}

TEST(RegistrosLumo, AmountsAreSignedHundredThousandths)
{
    const std::pair<double, QString> casos[] = {
        {-12.5, QStringLiteral("-00000000001250000")},
        {1.234567, QStringLiteral("+00000000000123457")},
        {0, QStringLiteral("+00000000000000000")},
        {-0.000001, QStringLiteral("-00000000000000000")},
        {0.000005, QStringLiteral("+00000000000000001")},
        {123456789012.5, QStringLiteral("+12345678901250000")},
    };
    for (const auto& [importe, esperado] : casos)
        EXPECT_EQ(importe_lumo(importe), esperado) << importe;
}

// importe_lumo works the digits out in integers; they must be what the rule's
// own text steps give, on ties and near ties above all.
TEST(RegistrosLumo, AmountsAgreeWithTheRulesTextSteps)
{
    QList<double> valores = {-12.5, 1.234567, 0, -0.000001, 0.000005, 0.000015, 0.000025, 2.5e-6, 123456789012.5,
                             999999999999.99999, 1e12, 1e13, 5e-6, 4.9999999999999996e-6, 1.005, 2.675, 1e-300,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 20000; ++k)
        valores << (k + 0.5) / 100000.0 << k / 100000.0 << k * 0.01 + 0.005 << (k + 0.5) * 1000.0 + 0.000005
                << (k + 0.5) * 1e7 / 100000.0;
    std::mt19937_64 azar(13);
    std::uniform_real_distribution<double> mantisa(1.0, 10.0);
    std::uniform_int_distribution<int> exponente(-9, 12);
    for (int i = 0; i < 30000; ++i)
        valores << mantisa(azar) * std::pow(10.0, exponente(azar));
    const qsizetype base = valores.size();
    for (qsizetype i = 0; i < base; ++i) {
        double abajo = valores[i];
        double arriba = valores[i];
        for (int paso = 0; paso < 3; ++paso) {
            abajo = std::nextafter(abajo, -HUGE_VAL);
            arriba = std::nextafter(arriba, HUGE_VAL);
            valores << abajo << arriba;
        }
    }
    int distintos = 0;
    for (const double valor : valores)
        for (const double importe : {valor, -valor})
            if (importe_lumo(importe) != importe_lumo_por_texto(importe) && ++distintos <= 10)
                ADD_FAILURE() << std::setprecision(17) << importe << ": " << importe_lumo(importe).toStdString()
                              << " != " << importe_lumo_por_texto(importe).toStdString();
    EXPECT_EQ(distintos, 0);
}

TEST(RegistrosLumo, DocumentNumberIsTheTextsLeadingInteger)
{
    const std::pair<QString, qint64> casos[] = {
        {QStringLiteral("000123"), 123}, {QStringLiteral("123/A"), 123}, {QStringLiteral("12AB"), 12},
        {QStringLiteral("A-15"), 0},     {QString(), 0},                 {QStringLiteral("  -15"), -15},
        {QStringLiteral("-15/2"), 15},   {QStringLiteral("$1F"), 31},    {QStringLiteral("0x10"), 16},
        {QStringLiteral("99999999999"), 999999999},
        // Digits of other scripts are not decimal digits here.
        {QStringLiteral("\u0661\u0662"), 0},   {QStringLiteral("12\uFF13"), 12},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(valor_numerico_inicial(texto), esperado) << texto.toStdString();
}

TEST(RegistrosLumo, WideFieldsMoveTheLaterOnesAndLongTextsAreCut)
{
    TDocumento documento;
    documento.numero = QStringLiteral("1234567");
    documento.cliente = QStringLiteral("UN CLIENTE CON UN NOMBRE DE MAS DE TREINTA Y UN CARACTERES");
    documento.transporte = QString(110, QLatin1Char('T'));
    documento.fecha = EncodeDate(2024, 1, 15);
    TDatosCabecera datos;
    datos.codigo_tipo = QStringLiteral("FA");
    datos.moneda = QStringLiteral("UYU");
    const QString cabecera = registro_cabecera(documento, datos);
    EXPECT_EQ(cabecera.size(), 1263 + 1 + 6);
    EXPECT_EQ(cabecera.mid(15, 7), QStringLiteral("1234567"));
    EXPECT_EQ(cabecera.mid(28, 3), QStringLiteral("UYU"));
    EXPECT_EQ(cabecera.mid(43, 31), documento.cliente.left(31));
    EXPECT_EQ(cabecera.mid(230, 110), documento.transporte);
    EXPECT_TRUE(cabecera.endsWith(QStringLiteral("00") + QStringLiteral("000000000000000000000+").repeated(24)));

    TLineaDocumento linea;
    linea.concepto = 1234567;
    linea.descripcion = QString(50, QLatin1Char('D'));
    const QString registro = registro_linea(linea, QStringLiteral("1.2"));
    EXPECT_EQ(registro.size(), 137);
    EXPECT_EQ(registro.mid(14, 7), QStringLiteral("1234567"));
    EXPECT_EQ(registro.mid(83, 40), QString(40, QLatin1Char('D')));
    EXPECT_EQ(registro.mid(123), QString(12, QLatin1Char(' ')) + QStringLiteral("00"));

    linea.concepto = -4;
    EXPECT_EQ(registro_linea(linea, QString()).mid(14, 6), QStringLiteral("000000"));
}

TEST(RegistrosLumo, FileIsWindows1252WithCrLfAfterEveryRecord)
{
    QByteArray archivo;
    for (const QString& registro : {QStringLiteral("Año 1€"), QStringLiteral("Жő"), QString()})
        agrego_registro(archivo, registro);
    EXPECT_EQ(archivo, QByteArray("A\xF1o 1\x80\r\n??\r\n\r\n"));
}

// Whatever a text field holds, every character takes one byte and the record
// stays one line: a character outside the Basic Multilingual Plane is one "?",
// a line break or another control character a blank.
TEST(RegistrosLumo, EveryTextFieldKeepsTheRecordsWidthAndLine)
{
    const QString texto = QStringLiteral("A\U0001F600B\r\nC\tD\u0085E");
    const QByteArray escrito = "A?B  C D E";
    struct Caso {
        const char* campo;
        std::function<void(TDocumento&, TDatosCabecera&, TLineaDocumento&, QString&)> pongo;
        bool en_cabecera;
        int inicio;
        int ancho;
    };
    const Caso casos[] = {
        {"codigo_tipo", [&](auto&, auto& d, auto&, auto&) { d.codigo_tipo = texto; }, true, 9, 6},
        {"moneda", [&](auto&, auto& d, auto&, auto&) { d.moneda = texto; }, true, 27, 3},
        {"codigo_contable_cliente", [&](auto&, auto& d, auto&, auto&) { d.codigo_contable_cliente = texto; }, true, 30, 12},
        {"cliente", [&](auto& doc, auto&, auto&, auto&) { doc.cliente = texto; }, true, 42, 31},
        {"ciudad", [&](auto&, auto& d, auto&, auto&) { d.ciudad = texto; }, true, 73, 20},
        {"direccion", [&](auto&, auto& d, auto&, auto&) { d.direccion = texto; }, true, 93, 30},
        {"tipo_documento_cliente", [&](auto&, auto& d, auto&, auto&) { d.tipo_documento_cliente = texto; }, true, 123, 3},
        {"codigo_cliente", [&](auto&, auto& d, auto&, auto&) { d.codigo_cliente = texto; }, true, 126, 12},
        {"transporte", [&](auto& doc, auto&, auto&, auto&) { doc.transporte = texto; }, true, 229, 104},
        {"codigo_contable", [&](auto&, auto&, auto&, auto& codigo) { codigo = texto; }, false, 2, 12},
        {"descripcion", [&](auto&, auto&, auto& linea, auto&) { linea.descripcion = texto; }, false, 82, 40},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.campo);
        TDocumento documento;
        documento.fecha = EncodeDate(2024, 1, 15);
        TDatosCabecera datos;
        TLineaDocumento linea;
        QString codigo_contable;
        caso.pongo(documento, datos, linea, codigo_contable);

        QByteArray archivo;
        agrego_registro(archivo, registro_cabecera(documento, datos));
        agrego_registro(archivo, registro_linea(linea, codigo_contable));

        ASSERT_EQ(archivo.size(), 1263 + 2 + 136 + 2);
        EXPECT_EQ(archivo.count("\r\n"), 2);
        EXPECT_EQ(archivo.mid(1263, 2), QByteArray("\r\n"));
        const QByteArray registro = caso.en_cabecera ? archivo.left(1263) : archivo.mid(1265, 136);
        EXPECT_EQ(registro.mid(caso.inicio, caso.ancho), fijo(escrito, caso.ancho));
    }
}

TEST(RegistrosLumo, ACharacterOutsideTheBasicPlaneIsNeverCutInHalf)
{
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("AB\U0001F600"), QStringLiteral("AB\U0001F600")},
        {QStringLiteral("ABC\U0001F600"), QStringLiteral("ABC")},
        {QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600"), QStringLiteral("\U0001F600\U0001F600\U0001F600")},
        {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600  ")},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(texto_fijo(texto, 3), esperado) << texto.toStdString();
}
