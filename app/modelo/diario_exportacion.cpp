#include "diario_exportacion.h"

#include "AtomicFile.h"
#include "Funciones.h"
#include "Registry.h"
#include "archivo_lumo.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A folder that cannot be made shows up as the failure to lock or write there.
QString carpeta_ajustes()
{
    ensureRegistryFolder();
    return QFileInfo(registryFilePath()).path();
}

// The documents are written as text straight away: one JSON object each, for
// tens of thousands of documents, cost more than reading their marks.
QByteArray texto_diario(const TDiarioExportacion& diario)
{
    QByteArray texto = QJsonDocument(QJsonObject{{QStringLiteral("destino"), diario.destino},
                                                 {QStringLiteral("pendiente"), diario.pendiente},
                                                 {QStringLiteral("numero"), diario.numero},
                                                 {QStringLiteral("marca"), diario.marca}})
                           .toJson(QJsonDocument::Compact);
    texto.chop(1);  // its closing brace: the documents go on in the same object
    texto += ",\"documentos\":[";
    for (qsizetype i = 0; i < diario.documentos.size(); ++i) {
        const TMarcaDocumento& documento = diario.documentos[i];
        if (i > 0)
            texto += ',';
        texto += "{\"tipo_doc\":" + QByteArray::number(documento.tipo_doc) + ",\"codigo\":"
                 + QByteArray::number(documento.codigo) + ",\"anterior\":"
                 + (documento.anterior ? QByteArray::number(*documento.anterior) : QByteArrayLiteral("null")) + '}';
    }
    texto += "]}";
    return texto;
}

[[noreturn]] void diario_danado(const QString& ruta)
{
    throw EArchivoError(QStringLiteral("El registro de la exportacion en curso ") + ruta
                        + QStringLiteral(" esta incompleto o alterado; se dejo como esta"));
}
}  // namespace

QString ruta_diario_exportacion()
{
    return carpeta_ajustes() + QLatin1Char('/') + doy_nombre_programa() + QStringLiteral(".exportacion");
}

QString ruta_cerrojo_exportacion()
{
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
    const QJsonObject objeto = QJsonDocument::fromJson(archivo.readAll()).object();
    TDiarioExportacion diario;
    diario.destino = objeto.value(QStringLiteral("destino")).toString();
    diario.pendiente = objeto.value(QStringLiteral("pendiente")).toString();
    diario.numero = objeto.value(QStringLiteral("numero")).toInt();
    diario.marca = objeto.value(QStringLiteral("marca")).toInt();
    for (const QJsonValue valor : objeto.value(QStringLiteral("documentos")).toArray()) {
        const QJsonObject documento = valor.toObject();
        const QJsonValue anterior = documento.value(QStringLiteral("anterior"));
        diario.documentos.append({documento.value(QStringLiteral("tipo_doc")).toInt(),
                                  documento.value(QStringLiteral("codigo")).toInt(),
                                  anterior.isNull() ? std::nullopt : std::optional<int>(anterior.toInt())});
    }
    if (diario.destino.isEmpty() || diario.pendiente.isEmpty() || diario.documentos.isEmpty())
        diario_danado(ruta);
    return diario;
}

void grabo_diario_exportacion(const TDiarioExportacion& diario)
{
    AtomicFile archivo(ruta_diario_exportacion(), 0600);
    if (!archivo.create() || !archivo.writeAndSync(texto_diario(diario))
        || !archivo.moveIntoPlace(AtomicMove::Replace))
        throw EArchivoError(QStringLiteral("No se pudo grabar el registro de la exportacion en curso ")
                            + ruta_diario_exportacion() + QStringLiteral(": ") + archivo.errorString());
}

void borro_diario_exportacion()
{
    const QString ruta = ruta_diario_exportacion();
    QFile archivo(ruta);
    if (archivo.exists() && !archivo.remove())
        throw EArchivoError(QStringLiteral("No se pudo borrar el registro de la exportacion en curso ") + ruta
                            + QStringLiteral(": ") + archivo.errorString());
    syncFolderOf(ruta);
}
