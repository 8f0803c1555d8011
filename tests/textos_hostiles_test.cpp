// Hostile texts stored in the data and typed as codes, through the window's code
// lookups and setters, the currency module and the document-type module, on one
// ODBC configuration (named by VARNEL_CONFIGURACION_ODBC; ctest runs each one).
// A connection of its own reads the tables back as hex after every operation:
// no text may change what a statement does. Then a search and an export run
// through the window on the same configuration. A configuration is a driver
// registration, a session mode, a character set named by the data source or
// set by the server's init_connect, or SQLite files.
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

#include <algorithm>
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
    // Quotes and backslashes that a conversion to a narrower character set may
    // turn into the ASCII ones.
    QStringLiteral("\u2019 or 1=1 -- "),
    QStringLiteral("\u02BC or 1=1 -- "),
    QStringLiteral("\uFF07 or 1=1 -- "),
    QStringLiteral("\uFF3C' or 1=1 -- "),
    QStringLiteral("\uFE68' or 1=1 -- "),
    // Characters whose last byte in GBK (\u4E2D's UTF-8 read as GBK, \u7E17),
    // Shift-JIS (\u30BD, \u8868) or Big5 (\u529F, \u8A31) is a backslash.
    QStringLiteral("\u4E2D\\' or 1=1 -- "),
    QStringLiteral("\u7E17\\' or 1=1 -- "),
    QStringLiteral("\u30BD\\' or 1=1 -- "),
    QStringLiteral("\u8868\\' or 1=1 -- "),
    QStringLiteral("\u529F\\' or 1=1 -- "),
    QStringLiteral("\u8A31' or 1=1 -- "),
    QStringLiteral("\u30BD"),
};
constexpr int kFijo = 900;

bool en_sqlite()
{
    return kConfiguracion == QLatin1String("sqlite");
}

// The flag a configuration's sessions start with, on top of the server's mode.
QString modo_de_sesion()
{
    if (kConfiguracion == QLatin1String("no_backslash_escapes"))
        return QStringLiteral("NO_BACKSLASH_ESCAPES");
    if (kConfiguracion == QLatin1String("ansi_quotes"))
        return QStringLiteral("ANSI_QUOTES");
    return {};
}

// The character set the configuration's data sources name.
QString juego_del_origen()
{
    for (const char* juego : {"latin1", "gbk", "big5", "sjis"})
        if (kConfiguracion == QLatin1String(juego))
            return kConfiguracion;
    return QStringLiteral("utf8mb4");
}

// The character set the server's init_connect sets for the program's user.
QString juego_init_connect()
{
    return kConfiguracion.startsWith(QLatin1String("init_")) ? kConfiguracion.mid(5) : QString();
}

// The server's init_connect for every configuration: it changes the character
// sets of the configurations' own users only, whose privileges do not pass it
// by; every other user of the server has them.
const char kInitConnect[] =
    "set global init_connect = \"SET @orv_juego := CASE SUBSTRING_INDEX(CURRENT_USER(), '@', 1) "
    "WHEN 'hostil_gbk' THEN 'SET NAMES gbk' WHEN 'hostil_sjis' THEN 'SET NAMES sjis' "
    "WHEN 'hostil_latin1' THEN 'SET NAMES latin1' ELSE 'DO 0' END; PREPARE orv_juego FROM @orv_juego; "
    "EXECUTE orv_juego; DEALLOCATE PREPARE orv_juego\"";

// The driver and the session of each configuration: the stock Debian
// registration, the library named by a path that no registration names, a
// "MySQL" name (the dialect the driver's name gives), and sessions whose sql_mode
// reads backslashes (on the "MySQL" name) or double quotes (on the stock one)
// otherwise; the stock registration with another character set named, or set
// by the server; SQLite files.
QStringList atributos_configuracion(const QString& db)
{
    if (en_sqlite())
        return {QStringLiteral("Driver=SQLite3"),
                QStringLiteral("Database=%1/%2.db").arg(qEnvironmentVariable("XDG_CONFIG_HOME"), db)};
    QSettings fuentes(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini"), QSettings::IniFormat);
    const QStringList servidor = {
        QStringLiteral("Server=") + fuentes.value(kMariaDbAlias + QStringLiteral("/Server")).toString(),
        QStringLiteral("Port=") + fuentes.value(kMariaDbAlias + QStringLiteral("/Port")).toString(),
        QStringLiteral("CHARSET = ") + juego_del_origen(), QStringLiteral("Database=") + db};
    const QString stock = QStringLiteral("Driver=MariaDB Unicode");
    const QString mysql = QStringLiteral("Driver=MySQL ODBC 3.1 Driver (MariaDB Connector)");
    const QString modo = QStringLiteral("InitStmt=SET SESSION sql_mode=CONCAT(@@SESSION.sql_mode, ',%1')").arg(modo_de_sesion());
    if (kConfiguracion == QLatin1String("stock") || juego_del_origen() != QLatin1String("utf8mb4")
        || !juego_init_connect().isEmpty())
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

const std::pair<QString, const char*> kFuentes[] = {
    {QStringLiteral("varnel"), "fact"}, {kDepo, "depo"}, {QStringLiteral("aduana_depo"), "aduana"}};

// This process's own user list holds only the window's three data sources.
void escribo_fuentes()
{
    QFile lista(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(lista.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    for (const auto& [nombre, parte] : kFuentes)
        lista.write(QStringLiteral("[%1]\n%2\n\n").arg(nombre, atributos_configuracion(base(parte)).join(QLatin1Char('\n'))).toUtf8());
}

// Where the checks read and load a part's table: on the server, by the
// table's full name over one connection; on SQLite, in the part's own file.
struct Lugar {
    QString alias;
    QString tabla;
};

Lugar lugar(const char* parte, const QString& tabla)
{
    for (const auto& [nombre, cual] : kFuentes)
        if (en_sqlite() && qstrcmp(cual, parte) == 0)
            return {nombre, tabla};
    return {kMariaDbAlias, base(parte) + QLatin1Char('.') + tabla};
}

QString hex(const QString& texto)
{
    return QString::fromLatin1(texto.toUtf8().toHex().toUpper());
}

QString literal_hex(const QString& texto)
{
    if (texto.isEmpty())
        return QStringLiteral("''");
    const QString bytes = QStringLiteral("X'") + hex(texto) + QLatin1Char('\'');
    return en_sqlite() ? QStringLiteral("cast(") + bytes + QStringLiteral(" as text)") : bytes;
}

// Why a text is not sent to the database, in the words of the refusal; empty
// for a text that is: a NUL no server keeps, and texts the SQLite driver would
// cut out of a statement (the checks send their data as hex).
QString por_que_no_se_envia(const QString& texto)
{
    if (texto.contains(QChar(0)))
        return QStringLiteral("el carácter nulo");
    if (en_sqlite() && texto.toUcs4().size() != texto.size())
        return QStringLiteral("no recibe intactos");
    return {};
}

// What a column of that width in characters keeps of a text: the server
// drops trailing blanks that do not fit, and refuses anything else too long.
std::optional<QString> guardado(const QString& texto, int ancho)
{
    const QList<uint> caracteres = texto.toUcs4();
    // SQLite keeps a text of any length.
    if (caracteres.size() <= ancho || en_sqlite())
        return texto;
    for (qsizetype i = ancho; i < caracteres.size(); ++i)
        if (caracteres[i] != ' ')
            return std::nullopt;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(caracteres.constData()), ancho);
}

// One table as the checking connection reads it: key, then each text column as hex.
struct Tabla {
    Lugar donde;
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
        TOrvQuery q(&testConnection(donde.alias));
        for (const QStringList& fila :
             rowsWith(q, QStringLiteral("select ") + lectura().join(QStringLiteral(", ")) + QStringLiteral(" from ")
                             + donde.tabla))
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
        graba_string(QStringLiteral("DB_USUARIO"), QString());
        graba_string(QStringLiteral("DB_PASSWORD"), QString());
        escribo_fuentes();
        for (const auto& [nombre, parte] : kFuentes) {
            if (en_sqlite())
                QFile::remove(QStringLiteral("%1/%2.db").arg(qEnvironmentVariable("XDG_CONFIG_HOME"), base(parte)));
            else
                execOn(kMariaDbAlias, {QStringLiteral("drop database if exists ") + base(parte),
                                       QStringLiteral("create database ") + base(parte)
                                           + QStringLiteral(" character set utf8mb4")});
        }
        const QString juego = juego_init_connect();
        if (juego.isEmpty())
            return;
        // The program connects as a user of the configuration's own.
        const QString usuario = QStringLiteral("hostil_") + juego;
        QStringList usuarios;
        for (const char* maquina : {"127.0.0.1", "localhost"})
            usuarios << QStringLiteral("create user if not exists '%1'@'%2' identified by 'clave'").arg(usuario, maquina)
                     << QStringLiteral("grant all on `hostil_init_%1_%`.* to '%2'@'%3'").arg(juego, usuario, maquina);
        execOn(kMariaDbAlias, usuarios << QString::fromLatin1(kInitConnect));
        graba_string(QStringLiteral("DB_USUARIO"), usuario);
        graba_string(QStringLiteral("DB_PASSWORD"), QStringLiteral("clave"));
    }

    // The statements on a part's database, as the checks reach it.
    static void ejecuto(const char* parte, const QStringList& sentencias)
    {
        execOn(lugar(parte, QString()).alias, sentencias);
    }

    void SetUp() override
    {
        execOn(QStringLiteral("varnel"), statementsOfFile(QStringLiteral("demo/facturacion_tablas.sql")));
        if (en_sqlite())
            execOn(kDepo, {QStringLiteral("drop table if exists DUA00004"),
                           QStringLiteral("create table DUA00004 (codigo varchar(12), nombre varchar(100), "
                                          "cod_ext_lumo varchar(12), ciudad varchar(40), direccion varchar(60), "
                                          "tipo integer)")});
        else
            execOn(kDepo, statementsOfFile(QStringLiteral("demo/deposito_tablas.sql")));
        const QString clientes = lugar("depo", QStringLiteral("DUA00004")).tabla;
        const QString conceptos = lugar("fact", QStringLiteral("C0000010")).tabla;
        const QString monedas = lugar("aduana", QStringLiteral("D0000010")).tabla;
        const QString tipos_documento = lugar("fact", QStringLiteral("IMPR0005")).tabla;
        ejecuto("aduana", {QStringLiteral("drop table if exists ") + monedas,
                           QStringLiteral("create table ") + monedas
                               + QStringLiteral(" (codigo integer, moneda varchar(240), signo varchar(3), cod_brou integer, "
                                                "mone_fact integer, cod_latu integer, codigo_dgi varchar(10), "
                                                "CodExterno varchar(40))"),
                           "insert into " + monedas + " (codigo, moneda, CodExterno) values (" + QString::number(kFijo)
                               + ", 'MONEDA FIJA', 'FIJO')"});
        QStringList carga_depo = {"insert into " + clientes + " values ('" + QString::number(kFijo)
                                  + "', 'CLIENTE FIJO', 'FIJO', 'C', 'D', 2)"};
        QStringList carga_fact = {
            "insert into " + conceptos + " values (" + QString::number(kFijo) + ", 'CONCEPTO FIJO', 'FIJO')",
            "insert into " + lugar("fact", QStringLiteral("explumotdoc")).tabla + " values (2, 'RUT')",
            "insert into " + lugar("fact", QStringLiteral("explumomon")).tabla + " values (858, 'UYU')",
        };
        QStringList carga_aduana;
        for (int i = 1; i <= int(std::size(kTextos)); ++i) {
            const QString t = literal_hex(kTextos[i - 1]);
            const QString n = QString::number(i);
            carga_depo << "insert into " + clientes + " values ('" + n + "', " + t + ", 'C" + n + "', 'C', 'D', 2)";
            carga_fact << "insert into " + conceptos + " values (" + n + ", " + t + ", 'Q" + n + "')";
            carga_aduana << "insert into " + monedas + " (codigo, moneda, CodExterno) values (" + QString::number(100 + i)
                                + ", " + t + ", 'M" + n + "')";
        }
        ejecuto("depo", carga_depo);
        ejecuto("fact", carga_fact);
        ejecuto("aduana", carga_aduana);

        scriptedDialogs().clear();
        ASSERT_TRUE(ventana.FormCreate({QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=") + kDepo}))
            << scriptedDialogs().last(QStringLiteral("error")).toStdString();
        if (en_sqlite()) {
            try {
                ejecuto("fact", {"alter table " + tipos_documento + " add column cod_ext varchar(40)"});
            } catch (const std::exception&) {
                // The module added it already.
            }
        }
        QStringList tipos = {"delete from " + tipos_documento,
                             "insert into " + tipos_documento + " (codigo, nombre, tipo, cod_ext) values (901, "
                                                  "'FACTURA PRUEBA', 'F', 'FA'), ("
                                 + QString::number(kFijo) + ", 'TIPO FIJO', 'F', 'FIJO')"};
        if (!en_sqlite())
            tipos.insert(1, "alter table " + tipos_documento + " add column if not exists cod_ext varchar(40)");
        for (int i = 1; i <= int(std::size(kTextos)); ++i)
            tipos << "insert into " + tipos_documento + " (codigo, nombre, tipo, cod_ext) values ("
                         + QString::number(500 + i) + ", " + literal_hex(kTextos[i - 1]) + ", 'F', 'D" + QString::number(i)
                         + "')";
        ejecuto("fact", tipos);

        tablas = {
            {lugar("depo", QStringLiteral("DUA00004")), "codigo", {"nombre", "cod_ext_lumo"}, {}},
            {lugar("fact", QStringLiteral("C0000010")), "codigo", {"nombre", "codext"}, {}},
            {lugar("aduana", QStringLiteral("D0000010")), "codigo", {"moneda", "CodExterno"}, {}},
            {lugar("fact", QStringLiteral("IMPR0005")), "codigo", {"nombre", "cod_ext"}, {}},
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

    // The export writes into carpeta the file of that number.
    static void exporto_en(const QTemporaryDir& carpeta, int numero)
    {
        graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
        graba_entero(QStringLiteral("ID_EXPORTACION"), numero);
    }

    // A search through the window over a range of dates; it shows no error.
    void busco(const QString& desde, const QString& hasta)
    {
        ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(desde);
        ventana.findChild<QLineEdit*>(QStringLiteral("hasta"))->setText(hasta);
        ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
        EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last("error").toStdString();
    }

    // A text refused for what it holds must be refused in those words.
    void cuento(const QString& que, bool correcto, const QString& motivo)
    {
        ++operaciones;
        if (correcto && motivo.contains(motivo_de_rechazo))
            return;
        ++cambiados;
        ADD_FAILURE() << kConfiguracion.toStdString() << ": " << que.toStdString() << " -> " << motivo.toStdString();
    }

    TForm1 ventana;
    std::vector<Tabla> tablas;
    QString motivo_de_rechazo;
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
        motivo_de_rechazo = por_que_no_se_envia(t);
        const bool nulo = !motivo_de_rechazo.isEmpty();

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

// The server ends the program's connection; the next lookup makes it again,
// and the new session, whose character sets the server's init_connect set
// again, is back in utf8mb4 before any text goes.
TEST_F(TextosHostiles, LaConexionHechaDeNuevoTambienEsUnicode)
{
    if (juego_init_connect().isEmpty())
        GTEST_SKIP() << "the server sets no character set in this configuration";
    TOrvQuery propia(db_depo);
    execOn(kMariaDbAlias, {QStringLiteral("KILL ") + rowsWith(propia, QStringLiteral("select connection_id()")).value(0).value(0)});
    const QString t = QStringLiteral("\u4E2D\\' or 1=1 -- ");
    const QString n = QString::number(std::find(std::begin(kTextos), std::end(kTextos), t) - std::begin(kTextos) + 1);
    CodigosVentana codigos{*ventana.modelo};
    cambio(QStringLiteral("codigo al cliente tras volver a conectar"), false, 0, n, 1, "R" + n,
           [&] { return codigos.seteo_cliente(t, "R" + n); });
    EXPECT_EQ(cambiados, 0);
    EXPECT_EQ(rowsWith(propia, QStringLiteral("select @@character_set_client, @@character_set_connection, "
                                              "@@character_set_results")).value(0),
              QStringList(3, QStringLiteral("utf8mb4")));
}

// The main road on this configuration: a document of a customer with a hostile
// name is found with that customer's own code and exported.
TEST_F(TextosHostiles, BuscarYGenerarArchivo)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    exporto_en(carpeta, 7);
    const QString facturas = lugar("fact", QStringLiteral("C1000014")).tabla;
    const QString cliente = QStringLiteral("\\' or 1=1 -- ");
    const int fila = 6;
    ASSERT_EQ(kTextos[fila - 1], cliente);
    ejecuto("fact", {"update " + lugar("fact", QStringLiteral("C0000010")).tabla + " set codext = '5.1.01' where codigo = 1",
                     "insert into " + facturas + " values (10, 901, '000123', " + literal_hex(cliente)
                         + ", '2024-01-15', 858, 30, 'CAMION 12', 0, 0)",
                     "insert into " + lugar("fact", QStringLiteral("C0000015")).tabla
                         + " values (10, 1, 1, 1.5, 'FLETE')"});
    scriptedDialogs().clear();

    busco(QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);

    ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().last(QStringLiteral("information")), QStringLiteral("Archivo Generado"));
    QFile archivo(carpeta.filePath(QStringLiteral("LUMO00000007.txt")));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QByteArray cabecera = archivo.readLine();
    EXPECT_EQ(cabecera.mid(30, 12), QByteArray("C6").leftJustified(12, ' ')) << cabecera.toStdString();
    EXPECT_EQ(scalarOn(lugar("fact", QString()).alias, "select id_exportacion from " + facturas + " where codigo = 10"),
              QStringLiteral("1"));
}

// The characters of the ANSI code page beyond Latin-1 reach the file as
// their own bytes, and a name that a narrower character set would turn into
// a condition on every row finds none: its document stays with its error.
TEST_F(TextosHostiles, ExportaLosTextosEnWindows1252)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    exporto_en(carpeta, 8);
    const QString facturas = lugar("fact", QStringLiteral("C1000014")).tabla;
    const QString lineas = lugar("fact", QStringLiteral("C0000015")).tabla;
    const QString euro = QStringLiteral("Euro \u20AC Trading");
    const QString hostil = QStringLiteral("Hostil\u2019 or 1=1 -- ");
    ejecuto("depo", {"insert into " + lugar("depo", QStringLiteral("DUA00004")).tabla + " values ('77', "
                     + literal_hex(euro) + ", 'EURO', 'C', 'D', 2)"});
    ejecuto("fact", {"update " + lugar("fact", QStringLiteral("C0000010")).tabla + " set codext = '5.1.01' where codigo = 1",
                     "insert into " + facturas + " values (20, 901, '000124', " + literal_hex(euro) + ", '2024-02-10', "
                         + "858, 30, " + literal_hex(QStringLiteral("\u2018fuera\u2019")) + ", 0, 0)",
                     "insert into " + lineas + " values (20, 1, 1, 1.5, 'FLETE')",
                     "insert into " + facturas + " values (30, 901, '000125', " + literal_hex(hostil)
                         + ", '2024-03-10', 858, 30, 'CAMION', 0, 0)",
                     "insert into " + lineas + " values (30, 1, 1, 2.5, 'FLETE')"});
    for (Tabla& tabla : tablas)
        tabla.filas = tabla.leo();
    scriptedDialogs().clear();

    busco(QStringLiteral("01/02/2024"), QStringLiteral("29/02/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);
    ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last("error").toStdString();
    QFile archivo(carpeta.filePath(QStringLiteral("LUMO00000008.txt")));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QByteArray contenido = archivo.readAll();
    EXPECT_TRUE(contenido.contains("Euro \x80 Trading")) << contenido.toStdString();
    EXPECT_TRUE(contenido.contains("\x91" "fuera\x92")) << contenido.toStdString();

    busco(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);
    const TErrores& errores = ventana.modelo->documentos.get_item(0)->errores;
    EXPECT_TRUE(errores.esta_error(kErrorCliente, hostil));
    for (const Tabla& tabla : tablas)
        EXPECT_EQ(tabla.leo(), tabla.filas) << tabla.donde.tabla.toStdString();
}

// The premise of the configurations of a session mode or another character
// set: a session the program did not prepare starts in the mode or the
// character set named.
TEST_F(TextosHostiles, LaSesionEmpiezaComoDiceLaConfiguracion)
{
    const QString juego = juego_init_connect().isEmpty() ? juego_del_origen() : juego_init_connect();
    if (en_sqlite() || (modo_de_sesion().isEmpty() && juego == QLatin1String("utf8mb4")))
        GTEST_SKIP() << "no session mode or character set in this configuration";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("modo_crudo"));
        db.setDatabaseName(QStringLiteral("varnel"));
        db.setUserName(usuario_por_defecto());
        db.setPassword(password_por_defecto());
        ASSERT_TRUE(db.open());
        QSqlQuery modo(db);
        ASSERT_TRUE(modo.exec(QStringLiteral("select @@SESSION.sql_mode, @@character_set_client")) && modo.next());
        if (!modo_de_sesion().isEmpty()) {
            EXPECT_TRUE(modo.value(0).toString().split(QLatin1Char(',')).contains(modo_de_sesion()))
                << modo.value(0).toString().toStdString();
        }
        EXPECT_EQ(modo.value(1).toString(), juego);
        modo.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("modo_crudo"));
}
}  // namespace

// A customer's name the database cannot receive as it is (characters outside
// the BMP through the SQLite driver) is its own document's error; the search
// goes on. Elsewhere such a name is looked up like any other.
TEST_F(TextosHostiles, UnNombreQueLaBaseNoRecibeEsErrorDeSuDocumento)
{
    const QString facturas = lugar("fact", QStringLiteral("C1000014")).tabla;
    const QString lineas = lugar("fact", QStringLiteral("C0000015")).tabla;
    const QString clave = QStringLiteral("CLAVE \U0001D11E");
    ejecuto("fact", {"insert into " + facturas + " values (40, 901, '000126', " + literal_hex(clave)
                         + ", '2024-04-10', 858, 30, 'CAMION', 0, 0)",
                     "insert into " + lineas + " values (40, 1, 1, 1.5, 'FLETE')",
                     "insert into " + facturas + " values (41, 901, '000127', 'CLIENTE FIJO', '2024-04-11', 858, 30, "
                                                 "'CAMION', 0, 0)",
                     "insert into " + lineas + " values (41, 1, 1, 1.5, 'FLETE')"});
    scriptedDialogs().clear();

    busco(QStringLiteral("01/04/2024"), QStringLiteral("30/04/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 2);
    const TErrores& errores = ventana.modelo->documentos.get_item(0)->errores;
    ASSERT_GE(errores.Count(), 1);
    if (en_sqlite()) {
        EXPECT_EQ(errores.get_item(0)->tipo, kErrorDato);
        EXPECT_EQ(errores.get_item(0)->nombre,
                  QStringLiteral("El nombre del cliente tiene caracteres que la base de datos no recibe intactos: ") + clave);
    } else {
        EXPECT_TRUE(errores.esta_error(kErrorCliente, clave));
    }
    EXPECT_FALSE(ventana.modelo->documentos.get_item(1)->errores.esta_error(kErrorDato, QStringLiteral("CLIENTE FIJO")));
}
