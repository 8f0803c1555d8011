/*
 * Keeps two files on disk, next to the settings registry, about an export in progress: a record
 * with its identity, destination, counters and the mark of each document, and a separate progress
 * note with a ".colocacion" suffix. The note carries the record's identity, so a note whose
 * identity differs is ignored and the record's own destination and number are used instead. Both
 * files are written through an AtomicFile that is synced before being moved into place. Deleting
 * them removes the record first, then the note. Reading the record checks every required field and
 * raises EDiarioDanado when anything is missing or of the wrong kind.
 */
#include "diario_exportacion.h"

#include "AtomicFile.h"
#include "Funciones.h"
#include "Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <charconv>

namespace {
// A folder that cannot be made shows up as the failure to lock or write there.
QString carpeta_ajustes()
{
    // The folder is the one that holds the registry file. ensureRegistryFolder runs first so that
    // the path exists when it can be made.
    ensureRegistryFolder();
    return QFileInfo(registryFilePath()).path();
}

// The documents are written as text straight away: one JSON object each, for
// tens of thousands of documents, cost more than reading their marks.
QByteArray texto_diario(const TDiarioExportacion& diario)
{
    // The scalar fields go through QJsonDocument so that their texts are escaped properly. Only
    // the document list, which holds nothing but numbers, is written by hand.
    QByteArray texto = QJsonDocument(QJsonObject{{QStringLiteral("identidad"), diario.identidad},
                                                 {QStringLiteral("destino"), diario.destino},
                                                 {QStringLiteral("pendiente"), diario.pendiente},
                                                 {QStringLiteral("numero"), diario.numero},
                                                 {QStringLiteral("marca"), diario.marca},
                                                 {QStringLiteral("sello"), diario.sello},
                                                 {QStringLiteral("fila_en_curso"), diario.fila_en_curso}})
                           .toJson(QJsonDocument::Compact);
    texto.chop(1);  // its closing brace: the documents go on in the same object
    // A rough 64 bytes per document, so that appending tens of thousands of documents does not
    // keep growing the buffer.
    texto.reserve(texto.size() + 64 * diario.documentos.size() + 16);
    texto += ",\"documentos\":[";
    // to_chars writes decimal digits with no terminator, and 16 bytes hold any int (11 at most,
    // with its sign). For example, -42 appends "-42".
    const auto numero = [&texto](int valor) {
        char cifras[16];
        texto.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, valor).ptr - cifras);
    };
    for (qsizetype i = 0; i < diario.documentos.size(); ++i) {
        const TMarcaDocumento& documento = diario.documentos[i];
        if (i > 0)
            texto += ',';
        texto += "{\"tipo_doc\":";
        numero(documento.tipo_doc);
        texto += ",\"codigo\":";
        numero(documento.codigo);
        texto += ",\"anterior\":";
        // A document without a previous value gets a JSON null, which diario_completo accepts. For
        // example, {"tipo_doc":1,"codigo":7,"anterior":null}.
        if (documento.anterior)
            numero(*documento.anterior);
        else
            texto += "null";
        texto += '}';
    }
    texto += "]}";
    return texto;
}

bool es_identidad(const QString& texto)
{
    // Exactly 32 lowercase hexadecimal digits. Uppercase letters or any other length are rejected.
    static const QRegularExpression kHexadecimal(QStringLiteral("^[0-9a-f]{32}$"));
    return kHexadecimal.match(texto).hasMatch();
}

bool es_numero(const QJsonValue& valor)
{
    // JSON numbers are doubles. Qt's toInt gives 0 for a value that is not an integer or does not
    // fit in an int, so 3.5 and 3e10 fail here, while 0 passes.
    return valor.isDouble() && valor.toDouble() == valor.toInt();
}

// Every field there, of its kind.
bool diario_completo(const QJsonObject& objeto)
{
    // fila_en_curso is not required here. When absent it is read as false.
    for (const char* campo : {"numero", "marca", "sello"})
        if (!es_numero(objeto.value(QLatin1String(campo))))
            return false;
    if (!es_identidad(objeto.value(QStringLiteral("identidad")).toString()) || !objeto.value(QStringLiteral("destino")).isString()
        || !objeto.value(QStringLiteral("pendiente")).isString())
        return false;
    const QJsonArray documentos = objeto.value(QStringLiteral("documentos")).toArray();
    // An empty or missing document list counts as damage, so a record with no documents is never
    // accepted.
    if (documentos.isEmpty())
        return false;
    for (const QJsonValue valor : documentos) {
        const QJsonObject documento = valor.toObject();
        const QJsonValue anterior = documento.value(QStringLiteral("anterior"));
        if (!es_numero(documento.value(QStringLiteral("tipo_doc"))) || !es_numero(documento.value(QStringLiteral("codigo")))
            || !(anterior.isNull() || es_numero(anterior)))
            return false;
    }
    return true;
}

QString ruta_avance_exportacion()
{
    return ruta_diario_exportacion() + QStringLiteral(".colocacion");
}

void grabo_sincronizado(const QString& ruta, const QByteArray& texto, const QString& que)
{
    // Readable by the owner only. The text goes to a temporary file that is synced and then moved
    // over the old one, so the path holds either the old content or the new content in full.
    AtomicFile archivo(ruta, 0600);
    if (!archivo.create() || !archivo.writeAndSync(texto) || !archivo.moveIntoPlace())
        throw EArchivoError(QStringLiteral("No se pudo grabar ") + que + QLatin1Char(' ') + ruta + QStringLiteral(": ")
                            + archivo.errorString());
}

void borro_sincronizado(const QString& ruta, const QString& que)
{
    QFile archivo(ruta);
    // A file that is already gone is not an error, so calling this twice does no harm.
    if (!archivo.exists())
        return;
    if (!archivo.remove())
        throw EArchivoError(QStringLiteral("No se pudo borrar ") + que + QLatin1Char(' ') + ruta + QStringLiteral(": ")
                            + archivo.errorString());
    // The folder is synced so that the removal itself reaches the disk.
    syncFolderOf(ruta);
}

const QString kDiario = QStringLiteral("el registro de la exportacion en curso");
const QString kAvance = QStringLiteral("el avance de la exportacion en curso");
}  // namespace

QString ruta_diario_exportacion()
{
    return carpeta_ajustes() + QLatin1Char('/') + doy_nombre_programa() + QStringLiteral(".exportacion");
}

QString ruta_cerrojo_exportacion()
{
    // Only the path is derived here; nothing in this file takes the lock.
    return ruta_diario_exportacion() + QStringLiteral(".lock");
}

std::optional<TDiarioExportacion> leo_diario_exportacion()
{
    const QString ruta = ruta_diario_exportacion();
    QFile archivo(ruta);
    if (!archivo.exists())
        return std::nullopt;
    if (!archivo.open(QIODevice::ReadOnly))
        throw EArchivoError(QStringLiteral("No se pudo leer el registro de la exportacion en curso ") + ruta
                            + QStringLiteral(": ") + archivo.errorString());
    // Text that does not parse gives an empty object. diario_completo then fails, so a cut-off
    // file raises EDiarioDanado and is never read as empty.
    const QJsonObject objeto = QJsonDocument::fromJson(archivo.readAll()).object();
    if (!diario_completo(objeto))
        throw EDiarioDanado(QStringLiteral("El registro de la exportacion en curso ") + ruta
                            + QStringLiteral(" esta incompleto o alterado"));
    TDiarioExportacion diario;
    diario.identidad = objeto.value(QStringLiteral("identidad")).toString();
    diario.destino = objeto.value(QStringLiteral("destino")).toString();
    diario.pendiente = objeto.value(QStringLiteral("pendiente")).toString();
    diario.numero = objeto.value(QStringLiteral("numero")).toInt();
    diario.marca = objeto.value(QStringLiteral("marca")).toInt();
    diario.sello = objeto.value(QStringLiteral("sello")).toInt();
    diario.fila_en_curso = objeto.value(QStringLiteral("fila_en_curso")).toBool(false);
    for (const QJsonValue valor : objeto.value(QStringLiteral("documentos")).toArray()) {
        const QJsonObject documento = valor.toObject();
        const QJsonValue anterior = documento.value(QStringLiteral("anterior"));
        diario.documentos.append({documento.value(QStringLiteral("tipo_doc")).toInt(),
                                  documento.value(QStringLiteral("codigo")).toInt(),
                                  anterior.isNull() ? std::nullopt : std::optional<int>(anterior.toInt())});
    }
    return diario;
}

void grabo_diario_exportacion(const TDiarioExportacion& diario)
{
    grabo_sincronizado(ruta_diario_exportacion(), texto_diario(diario), kDiario);
}

TAvanceExportacion leo_avance_exportacion(const TDiarioExportacion& diario)
{
    // These defaults, taken from the record, stand when there is no note or the note belongs to
    // another export. anotado then stays at whatever TAvanceExportacion starts with.
    TAvanceExportacion avance{diario.destino, diario.numero};
    QFile archivo(ruta_avance_exportacion());
    if (!archivo.exists())
        return avance;
    if (!archivo.open(QIODevice::ReadOnly))
        throw EArchivoError(QStringLiteral("No se pudo leer ") + kAvance + QLatin1Char(' ') + archivo.fileName()
                            + QStringLiteral(": ") + archivo.errorString());
    const QJsonObject objeto = QJsonDocument::fromJson(archivo.readAll()).object();
    // A note left by an earlier export, whose record went first.
    if (objeto.value(QStringLiteral("identidad")).toString() != diario.identidad)
        return avance;
    // The note's identity matched but its fields did not check out, so it is reported as damaged
    // rather than ignored.
    if (!objeto.value(QStringLiteral("final")).isString() || !es_numero(objeto.value(QStringLiteral("numero")))
        || !objeto.value(QStringLiteral("copia")).isBool() || !objeto.value(QStringLiteral("colocado")).isBool())
        throw EDiarioDanado(QStringLiteral("El avance de la exportacion en curso ") + archivo.fileName()
                            + QStringLiteral(" esta incompleto o alterado"));
    avance.final = objeto.value(QStringLiteral("final")).toString();
    avance.numero = objeto.value(QStringLiteral("numero")).toInt();
    avance.copia = objeto.value(QStringLiteral("copia")).toBool();
    avance.colocado = objeto.value(QStringLiteral("colocado")).toBool();
    // Marks that the values came from a note of this same export.
    avance.anotado = true;
    return avance;
}

void grabo_avance_exportacion(const TDiarioExportacion& diario, const TAvanceExportacion& avance)
{
    grabo_sincronizado(ruta_avance_exportacion(),
                       QJsonDocument(QJsonObject{{QStringLiteral("identidad"), diario.identidad},
                                                 {QStringLiteral("final"), avance.final},
                                                 {QStringLiteral("numero"), avance.numero},
                                                 {QStringLiteral("copia"), avance.copia},
                                                 {QStringLiteral("colocado"), avance.colocado}})
                           .toJson(QJsonDocument::Compact),
                       kAvance);
}

QString aparto_diario_exportacion()
{
    const QString ruta = ruta_diario_exportacion();
    const QString apartado =
        ruta + QStringLiteral(".apartado-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (!QFile::rename(ruta, apartado))
        throw EArchivoError(QStringLiteral("No se pudo apartar el registro de la exportacion en curso ") + ruta
                            + QStringLiteral(" como ") + apartado);
    syncFolderOf(ruta);
    // The note goes after the rename. A failure in between leaves a note with no record, which
    // leo_avance_exportacion never reaches because no record is read.
    borro_sincronizado(ruta_avance_exportacion(), kAvance);
    return apartado;
}

// The record first: a note without its record is taken for none.
void borro_diario_exportacion()
{
    // If removing the note fails after this, it is left with no record and is never read.
    borro_sincronizado(ruta_diario_exportacion(), kDiario);
    borro_sincronizado(ruta_avance_exportacion(), kAvance);
}

void borro_diarios_a_medias()
{
    // Removes files named after the record or the note plus a dot and exactly six more characters.
    // Set-aside copies have longer suffixes and stay. A failure to remove one of these files is
    // ignored.
    const QFileInfo diario(ruta_diario_exportacion());
    const QDir carpeta = diario.dir();
    for (const QString& nombre :
         carpeta.entryList({diario.fileName() + QStringLiteral(".??????"), diario.fileName() + QStringLiteral(".colocacion.??????")},
                           QDir::Files | QDir::Hidden))
        QFile::remove(carpeta.filePath(nombre));
}
