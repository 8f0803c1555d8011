// Hostile texts stored in the data and typed as codes, through the window's code
// lookups and setters, the currency module and the document-type module, on one
// ODBC configuration (named by VARNEL_CONFIGURACION_ODBC; ctest runs each one).
// A connection of its own reads the tables back as hex after every operation:
// no text may change what a statement does. Then a search and an export run
// through the window on the same configuration.
#include "Unit1.h"
#include "modelo_lumo.h"

#include "Funciones.h"
#include "OrvQuery.h"
#include "ReglasTexto.h"
#include "dp_impresoras.h"
#include "ob_monedas.h"

#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace {
const QString kConfiguracion = qEnvironmentVariable("VARNEL_CONFIGURACION_ODBC");
const QString kDepo = QStringLiteral("HOSTIL_DEPO");

const QString kTextos[] = {
    QStringLiteral("'"),
    QStringLiteral("\\"),
    QStringLiteral("\\'"),
    QStringLiteral("\\\\'"),
    QStringLiteral("' or 1=1 -- "),
    QStringLiteral("\\' or 1=1 -- "),
    QStringLiteral("x\\' or 1=1 #"),
    QStringLiteral("x' #"),
    QStringLiteral("/*"),
    QStringLiteral("*/ #"),
    QStringLiteral("--"),
    QString::fromUtf8("a\0b", 3),
    QStringLiteral("ÑANDÚ €"),
    QStringLiteral("𝄞 clave"),
    QStringLiteral("fin\\"),
    QStringLiteral("\\\\"),
    QStringLiteral("\""),
    QStringLiteral("\" or \"\"=\""),
    QStringLiteral("%_\\%"),
};
constexpr int kFijo = 900;

// The flag a configuration's sessions start with, on top of the server's mode.
QString modo_de_sesion()
{
    if (kConfiguracion == QLatin1String("no_backslash_escapes"))
        return QStringLiteral("NO_BACKSLASH_ESCAPES");
    if (kConfiguracion == QLatin1String("ansi_quotes"))
        return QStringLiteral("ANSI_QUOTES");
    return {};
}

// The driver and the session of each configuration: the stock Debian
// registration, the library named by a path that no registration names, a
// "MySQL" name (the dialect the driver's name gives), and sessions whose sql_mode
// reads backslashes (on the "MySQL" name) or double quotes (on the stock one)
// otherwise.
QStringList atributos_configuracion()
{
    QSettings fuentes(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini"), QSettings::IniFormat);
    const QStringList servidor = {
        QStringLiteral("Server=") + fuentes.value(kMariaDbAlias + QStringLiteral("/Server")).toString(),
        QStringLiteral("Port=") + fuentes.value(kMariaDbAlias + QStringLiteral("/Port")).toString(),
        QStringLiteral("CharSet=utf8mb4")};
    const QString stock = QStringLiteral("Driver=MariaDB Unicode");
    const QString mysql = QStringLiteral("Driver=MySQL ODBC 3.1 Driver (MariaDB Connector)");
    const QString modo = QStringLiteral("InitStmt=SET SESSION sql_mode=CONCAT(@@SESSION.sql_mode, ',%1')").arg(modo_de_sesion());
    if (kConfiguracion == QLatin1String("stock"))
        return QStringList{stock} + servidor;
    if (kConfiguracion == QLatin1String("ruta"))
        return QStringList{QStringLiteral("Driver=") + fuentes.value(QStringLiteral("VARNEL_RUTA/Driver")).toString()}
            + servidor;
    if (kConfiguracion == QLatin1String("mysql"))
        return QStringList{mysql} + servidor;
    if (kConfiguracion == QLatin1String("no_backslash_escapes"))
        return QStringList{mysql, modo} + servidor;
    if (kConfiguracion == QLatin1String("ansi_quotes"))
        return QStringList{stock, modo} + servidor;
    throw std::runtime_error("VARNEL_CONFIGURACION_ODBC names no configuration");
}

QString base(const char* parte)
{
    return QStringLiteral("hostil_%1_%2").arg(kConfiguracion, QLatin1String(parte));
}

// This process's own user list holds only the window's three data sources.
void escribo_fuentes()
{
    QFile lista(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    const QStringList atributos = atributos_configuracion();
    const std::pair<QString, QString> fuentes[] = {
        {QStringLiteral("varnel"), base("fact")}, {kDepo, base("depo")}, {QStringLiteral("aduana_depo"), base("aduana")}};
    for (const auto& [nombre, db] : fuentes)
        lista.write(QStringLiteral("[%1]\n%2\nDatabase=%3\n\n").arg(nombre, atributos.join(QLatin1Char('\n')), db).toUtf8());
}

QString hex(const QString& texto)
{
    return QString::fromLatin1(texto.toUtf8().toHex().toUpper());
}

QString literal_hex(const QString& texto)
{
    return texto.isEmpty() ? QStringLiteral("''") : QStringLiteral("X'") + hex(texto) + QLatin1Char('\'');
}

// What a column of that width in characters keeps of a text: the server
// drops trailing blanks that do not fit, and refuses anything else too long.
std::optional<QString> guardado(const QString& texto, int ancho)
{
    const QList<uint> caracteres = texto.toUcs4();
    if (caracteres.size() <= ancho)
        return texto;
    for (qsizetype i = ancho; i < caracteres.size(); ++i)
        if (caracteres[i] != ' ')
            return std::nullopt;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(caracteres.constData()), ancho);
}

// One table as the checking connection reads it: key, then each text column as hex.
struct Tabla {
    QString nombre;
    QString clave;
    QStringList columnas;
    std::map<QString, QStringList> filas;

    QStringList lectura() const
    {
        QStringList partes{clave};
        for (const QString& c : columnas)
            partes << QStringLiteral("coalesce(hex(%1), 'NULL')").arg(c);
        return partes;
    }

    std::map<QString, QStringList> leo() const
    {
        std::map<QString, QStringList> leidas;
        TOrvQuery q(&testConnection(kMariaDbAlias));
        for (const QStringList& fila :
             rowsWith(q, QStringLiteral("select ") + lectura().join(QStringLiteral(", ")) + QStringLiteral(" from ")
                             + nombre))
            leidas[fila.first()] = fila.mid(1);
        return leidas;
    }
};

// The window's code lookups and setters, and its two reference modules, in one
// place: the table reaches them only through here.
struct CodigosVentana {
    TModeloLumo& modelo;

    QString codigo_cliente(const QString& nombre) { return modelo.contables.doy_codigo_contable_cliente(nombre); }
    QString seteo_cliente(const QString& nombre, const QString& codigo)
    {
        return modelo.contables.seteo_codigo_contable_cliente(nombre, codigo);
    }
    int concepto(const QString& nombre) { return modelo.contables.doy_codigo_concepto(nombre); }
    QString seteo_concepto(const QString& nombre, const QString& codigo)
    {
        return modelo.contables.seteo_codigo_contable_concepto(nombre, codigo);
    }
    int moneda(const QString& nombre) { return modelo._monedas->doy_codigo(nombre); }
    int moneda_segun_externo(const QString& externo) { return modelo._monedas->doy_codigo_segun_externo(externo); }
    void seteo_moneda_externo(int codigo, const QString& externo) { modelo._monedas->set_codigo_externo(codigo, externo); }
    int tipo_documento(const QString& nombre) { return modelo._impresoras->doy_codigo_tipo_factura(nombre); }
    void seteo_tipo_documento_externo(int codigo, const QString& externo)
    {
        modelo._impresoras->seteoCodigoExterno(codigo, externo);
    }
};

class TextosHostiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        escribo_fuentes();
        for (const char* parte : {"fact", "depo", "aduana"})
            execOn(kMariaDbAlias,
                   {QStringLiteral("drop database if exists ") + base(parte), QStringLiteral("create database ") + base(parte)
                                      + QStringLiteral(" character set utf8mb4")});
    }

    void SetUp() override
    {
        execOn(QStringLiteral("varnel"), statementsOfFile(QStringLiteral("demo/facturacion_tablas.sql")));
        execOn(kDepo, statementsOfFile(QStringLiteral("demo/deposito_tablas.sql")));
        const QString f = base("fact") + QLatin1Char('.');
        const QString d = base("depo") + QLatin1Char('.');
        const QString a = base("aduana") + QLatin1Char('.');
        QStringList carga = {
            QStringLiteral("drop table if exists ") + a + QStringLiteral("D0000010"),
            QStringLiteral("create table ") + a + QStringLiteral("D0000010 (codigo integer, moneda varchar(240), "
                                                                 "signo varchar(3), cod_brou integer, mone_fact integer, "
                                                                 "cod_latu integer, codigo_dgi varchar(10), "
                                                                 "CodExterno varchar(40))"),
            "insert into " + d + "DUA00004 values ('" + QString::number(kFijo) + "', 'CLIENTE FIJO', 'FIJO', 'C', 'D', 2)",
            "insert into " + f + "C0000010 values (" + QString::number(kFijo) + ", 'CONCEPTO FIJO', 'FIJO')",
            "insert into " + a + "D0000010 (codigo, moneda, CodExterno) values (" + QString::number(kFijo)
                + ", 'MONEDA FIJA', 'FIJO')",
            "insert into " + f + "explumotdoc values (2, 'RUT')",
            "insert into " + f + "explumomon values (858, 'UYU')",
        };
        for (int i = 1; i <= int(std::size(kTextos)); ++i) {
            const QString t = literal_hex(kTextos[i - 1]);
            const QString n = QString::number(i);
            carga << "insert into " + d + "DUA00004 values ('" + n + "', " + t + ", 'C" + n + "', 'C', 'D', 2)"
                  << "insert into " + f + "C0000010 values (" + n + ", " + t + ", 'Q" + n + "')"
                  << "insert into " + a + "D0000010 (codigo, moneda, CodExterno) values (" + QString::number(100 + i)
                         + ", " + t + ", 'M" + n + "')";
        }
        execOn(kMariaDbAlias, carga);

        scriptedDialogs().clear();
        ASSERT_TRUE(ventana.FormCreate({QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=") + kDepo}))
            << scriptedDialogs().last(QStringLiteral("error")).toStdString();
        QStringList tipos = {"delete from " + f + "IMPR0005",
                             "alter table " + f + "IMPR0005 add column if not exists cod_ext varchar(40)",
                             "insert into " + f + "IMPR0005 (codigo, nombre, tipo, cod_ext) values (901, "
                                                  "'FACTURA PRUEBA', 'F', 'FA'), ("
                                 + QString::number(kFijo) + ", 'TIPO FIJO', 'F', 'FIJO')"};
        for (int i = 1; i <= int(std::size(kTextos)); ++i)
            tipos << "insert into " + f + "IMPR0005 (codigo, nombre, tipo, cod_ext) values (" + QString::number(500 + i)
                         + ", " + literal_hex(kTextos[i - 1]) + ", 'F', 'D" + QString::number(i) + "')";
        execOn(kMariaDbAlias, tipos);

        tablas = {
            {d + "DUA00004", "codigo", {"nombre", "cod_ext_lumo"}, {}},
            {f + "C0000010", "codigo", {"nombre", "codext"}, {}},
            {a + "D0000010", "codigo", {"moneda", "CodExterno"}, {}},
            {f + "IMPR0005", "codigo", {"nombre", "cod_ext"}, {}},
        };
        for (Tabla& tabla : tablas)
            tabla.filas = tabla.leo();
        scriptedDialogs().clear();
    }

    // An operation whose outcome the table knows in advance: refused (it says
    // why or raises an error) and nothing changed, or done with exactly one
    // text cell changed. Anything else counts as a changed meaning.
    void cambio(const QString& que, bool rechazo_esperado, int tabla, const QString& clave, int columna,
                const QString& nuevo, const std::function<QString()>& operacion)
    {
        QString motivo;
        try {
            motivo = operacion();
        } catch (const std::exception& error) {
            motivo = QStringLiteral("error: ") + QString::fromUtf8(error.what());
        }
        const bool rechazado = !motivo.isEmpty();
        std::map<QString, QStringList> esperadas = tablas[tabla].filas;
        if (!rechazado)
            esperadas[clave][columna] = hex(nuevo);
        bool igual = true;
        for (int t = 0; t < int(tablas.size()); ++t) {
            const std::map<QString, QStringList> leidas = tablas[t].leo();
            igual = igual && leidas == (t == tabla ? esperadas : tablas[t].filas);
            tablas[t].filas = leidas;
        }
        cuento(que, igual && rechazado == rechazo_esperado, motivo);
    }

    // A lookup must answer what the row holds; only a text with NUL is refused.
    template <typename T>
    void consulta(const QString& que, bool rechazo_esperado, const T& esperado, const std::function<T()>& operacion)
    {
        QString motivo;
        bool correcto = false;
        try {
            const T obtenido = operacion();
            correcto = !rechazo_esperado && obtenido == esperado;
        } catch (const std::exception& error) {
            motivo = QString::fromUtf8(error.what());
            correcto = rechazo_esperado;
        }
        cuento(que, correcto, motivo);
    }

    void cuento(const QString& que, bool correcto, const QString& motivo)
    {
        ++operaciones;
        if (correcto)
            return;
        ++cambiados;
        ADD_FAILURE() << kConfiguracion.toStdString() << ": " << que.toStdString() << " -> " << motivo.toStdString();
    }

    TForm1 ventana;
    std::vector<Tabla> tablas;
    int operaciones = 0;
    int cambiados = 0;
};

TEST_F(TextosHostiles, NingunTextoCambiaUnaSentencia)
{
    CodigosVentana codigos{*ventana.modelo};
    const QString fijo = QString::number(kFijo);
    for (int i = 1; i <= int(std::size(kTextos)); ++i) {
        const QString& t = kTextos[i - 1];
        const QString n = QString::number(i);
        const QString rotulo = QStringLiteral("[%1] ").arg(hex(t));
        const bool nulo = t.contains(QChar(0));

        consulta<QString>(rotulo + "codigo del cliente", nulo, texto_fijo("C" + n, 12),
                          [&] { return codigos.codigo_cliente(t); });
        cambio(rotulo + "codigo al cliente", nulo, 0, n, 1, "K" + n, [&] { return codigos.seteo_cliente(t, "K" + n); });
        const std::optional<QString> codigo = nulo ? std::nullopt : guardado(t, 12);
        cambio(rotulo + "como codigo de cliente", !codigo, 0, fijo, 1, codigo.value_or(t),
               [&] { return codigos.seteo_cliente(QStringLiteral("CLIENTE FIJO"), t); });

        consulta<int>(rotulo + "concepto", nulo, i, [&] { return codigos.concepto(t); });
        cambio(rotulo + "codigo al concepto", nulo, 1, n, 1, "P" + n, [&] { return codigos.seteo_concepto(t, "P" + n); });
        cambio(rotulo + "como codigo de concepto", !codigo, 1, fijo, 1, codigo.value_or(t),
               [&] { return codigos.seteo_concepto(QStringLiteral("CONCEPTO FIJO"), t); });

        consulta<int>(rotulo + "moneda", nulo, 100 + i, [&] { return codigos.moneda(t); });
        cambio(rotulo + "como codigo externo de moneda", nulo, 2, fijo, 1, t, [&] {
            codigos.seteo_moneda_externo(kFijo, t);
            return QString();
        });
        if (!nulo)
            consulta<int>(rotulo + "moneda por codigo externo", false, kFijo, [&] { return codigos.moneda_segun_externo(t); });

        consulta<int>(rotulo + "tipo de documento", nulo, 500 + i, [&] { return codigos.tipo_documento(t); });
        cambio(rotulo + "como codigo externo de tipo", nulo, 3, fijo, 1, t, [&] {
            codigos.seteo_tipo_documento_externo(kFijo, t);
            return QString();
        });
    }
    std::cout << "| " << kConfiguracion.toStdString() << " | " << operaciones << " | " << cambiados << " |"
              << std::endl;
    EXPECT_EQ(cambiados, 0);
    // Nothing was shown: the guard never had to step in, no statement lost its WHERE.
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

// The main road on this configuration: a document of a customer with a hostile
// name is found with that customer's own code and exported.
TEST_F(TextosHostiles, BuscarYGenerarArchivo)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
    graba_entero(QStringLiteral("ID_EXPORTACION"), 7);
    const QString f = base("fact") + QLatin1Char('.');
    const QString cliente = QStringLiteral("\\' or 1=1 -- ");
    const int fila = 6;
    ASSERT_EQ(kTextos[fila - 1], cliente);
    execOn(kMariaDbAlias,
           {"update " + f + "C0000010 set codext = '5.1.01' where codigo = 1",
            "insert into " + f + "C1000014 values (10, 901, '000123', " + literal_hex(cliente)
                + ", '2024-01-15', 858, 30, 'CAMION 12', 0, 0)",
            "insert into " + f + "C0000015 values (10, 1, 1, 1.5, 'FLETE')"});
    scriptedDialogs().clear();

    ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(QStringLiteral("01/01/2024"));
    ventana.findChild<QLineEdit*>(QStringLiteral("hasta"))->setText(QStringLiteral("31/01/2024"));
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    ASSERT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last("error").toStdString();
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);

    ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().last(QStringLiteral("information")), QStringLiteral("Archivo Generado"));
    QFile archivo(carpeta.filePath(QStringLiteral("LUMO00000007.txt")));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QByteArray cabecera = archivo.readLine();
    EXPECT_EQ(cabecera.mid(30, 12), QByteArray("C6").leftJustified(12, ' ')) << cabecera.toStdString();
    EXPECT_EQ(scalarOn(kMariaDbAlias, "select id_exportacion from " + f + "C1000014 where codigo = 10"),
              QStringLiteral("1"));
}

// The premise of the last two configurations: a session the program did not
// prepare starts in the mode named.
TEST_F(TextosHostiles, LaSesionEmpiezaEnElModoDeLaConfiguracion)
{
    if (modo_de_sesion().isEmpty())
        GTEST_SKIP() << "no session mode in this configuration";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("modo_crudo"));
        db.setDatabaseName(QStringLiteral("varnel"));
        db.setUserName(usuario_por_defecto());
        db.setPassword(password_por_defecto());
        ASSERT_TRUE(db.open());
        QSqlQuery modo(db);
        ASSERT_TRUE(modo.exec(QStringLiteral("select @@SESSION.sql_mode")) && modo.next());
        EXPECT_TRUE(modo.value(0).toString().split(QLatin1Char(',')).contains(modo_de_sesion()))
            << modo.value(0).toString().toStdString();
        modo.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("modo_crudo"));
}
}  // namespace
