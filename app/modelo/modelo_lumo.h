#pragma once
// The main window's work without the window: the documents of the last search
// and the search that finds them, the codes each command looks up, and the
// codes the error review stores. It takes its connections, and a long command
// takes the pulse that keeps a window answering; it never knows the window.
#include "DateTime.h"
#include "codigos_comando.h"
#include "codigos_contables.h"
#include "objetos.h"

#include <QByteArray>
#include <QVector>

#include <functional>
#include <memory>
#include <span>

class DBConn;
class TExportacion;
struct TResultadoExportacion;
class TOrvQuery;
class __impresoras;
class __monedas;

// What a long command tells whoever waits for it: pulso, often; avance, how far
// it has gone, from 0 to 100. Either may be left empty.
struct TRitmo {
    std::function<void()> pulso;
    std::function<void(int)> avance;

    void pulsa() const
    {
        if (pulso)
            pulso();
    }
    void avanza(int porcentaje) const
    {
        if (avance)
            avance(porcentaje);
    }
};

class TModeloLumo {
public:
    // The invoicing, warehouse and customs databases, which outlive the model.
    // Raises when the document-type or the currency module cannot start.
    TModeloLumo(DBConn* fact, DBConn* depo, DBConn* aduana);
    ~TModeloLumo();
    TModeloLumo(const TModeloLumo&) = delete;
    TModeloLumo& operator=(const TModeloLumo&) = delete;

    // The codes and names one command looks up once.
    TCodigosComando codigos_comando(TCodigosComando::Clientes clientes);

    // The search: every document of the range not exported yet, invoices then
    // notes as asked, with their lines and the accounting codes found missing,
    // replaces documentos. What was loaded before a failure stays.
    void busco(TDateTime desde, TDateTime hasta, bool facturas, bool notas, TCodigosComando& codigos,
               const TRitmo& ritmo);
    void cargo_facturas(TDateTime desde, TDateTime hasta, TCodigosComando& codigos, const TRitmo& ritmo);
    void cargo_notas(TDateTime desde, TDateTime hasta, TCodigosComando& codigos, const TRitmo& ritmo);

    // The error review: empty when the code the export reads for the error is
    // now stored, else why not, in words.
    QString guardo_codigo(int tipo, const QString& nombre, const QString& codigo);
    // Drops every error of that kind and exactly that name from every document.
    void borro_errores(int tipo, const QString& nombre);

    // The export of documents of this search, marked on cons in the invoicing
    // database; pulso as TExportacion takes it.
    TExportacion exportacion(std::function<void()> pulso = {});
    // "Generar archivo" for these documents of the search, in collection order:
    // every code is read again, and a blank one stops the export before anything
    // is written; the records pass through archivo, a piece at a time, into
    // the next file of directorio, and the documents are marked with marca.
    TResultadoExportacion exporto(const QVector<TDocumento*>& exportados, const QString& directorio,
                                  QByteArray& archivo, int marca, const TRitmo& ritmo);

    std::unique_ptr<TOrvQuery> cons;   // invoicing: the documents, and the export's marks
    std::unique_ptr<TOrvQuery> cons1;  // invoicing: the documents' lines
    TCodigosContables contables;      // cons2, consDatos, consGene, cons3
    std::unique_ptr<__impresoras> _impresoras;
    std::unique_ptr<__monedas> _monedas;
    TDocumentos documentos;
    // The errors of the last search, numbered from 1.
    int nro_id = 0;

private:
    void recorro_documentos(int tipo_doc, TDateTime desde, TDateTime hasta, TCodigosComando& codigos,
                            const TRitmo& ritmo);
    // codigo_cliente: the accounting code of the document's customer;
    // conceptos: its lines' concepts, in their order.
    void verifico_documento(TDocumento& documento, const QString& codigo_cliente, std::span<const int> conceptos,
                            TCodigosComando& codigos);
    void agrego_error(TDocumento& documento, int tipo, const QString& nombre);

    // What the export checks of each document, taken in one walk over the
    // documents and their lines, so that the check walks none of them again.
    struct TExportados {
        QVector<int> clientes;             // each document's customer position
        QList<int> conceptos;              // the lines' concepts, document after document
        QVector<qsizetype> fin_conceptos;  // where each document's concepts end
        std::span<const int> conceptos_de(qsizetype documento) const;
    };
    // Reads the customers and concepts of the export.
    TExportados leo_codigos_exportacion(const QVector<TDocumento*>& exportados, TCodigosComando& codigos);
    // What of a document of type tipo, whose customer is cliente and whose lines
    // have these concepts, has a blank accounting code ("cliente", "tipo de
    // documento", "concepto N").
    QStringList codigos_que_faltan(int tipo, const TDatosCliente& cliente, std::span<const int> conceptos,
                                   TCodigosComando& codigos);
    // Appends the document's header and line records to archivo; cliente is its customer.
    void exporto_documento(QByteArray& archivo, TDocumento* documento, const TDatosCliente& cliente,
                           TCodigosComando& codigos);

    DBConn* fact_;
};
