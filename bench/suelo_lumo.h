#pragma once
// The floor the program is measured against: the same selection, the same
// export file and the same marks, written apart from the program from the
// file's record layout alone. One statement for the small code tables, one
// for the customers the documents name, one per document kind for the headers
// and one per kind for the lines, read in blocks through the ODBC API with texts as the
// connection's UTF-8 bytes, and records written from those bytes straight
// into Windows-1252.
#include <QString>

#include <sql.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SueloLumo {
public:
    // dsn names the invoicing database; its server also holds the warehouse's.
    SueloLumo(const QString& dsn, const QString& usuario, const QString& password, const QString& base_deposito);
    ~SueloLumo();
    SueloLumo(const SueloLumo&) = delete;
    SueloLumo& operator=(const SueloLumo&) = delete;

    // The documents not yet exported from the first SQL date literal on and
    // before the second (the first instant after the range), with their lines
    // and their records.
    void busco(const QString& desde_sql, const QString& fin_sql);

    // Writes the error-free documents to the export file in directorio and
    // marks them with id_exportacion, in sets of one kind that are marked only
    // while none of theirs is, all in one transaction.
    void exporto(const QString& directorio, int numero_archivo, int id_exportacion);

    // Drops what the last search read, so that it weighs nothing on the program's next run.
    void olvido();

    int documentos() const { return int(documentos_.size()); }
    int exportados() const;
    quint64 sentencias() const { return sentencias_; }

private:
    class Cursor;

    // One document: its header record up to its transport text in cabeceras_,
    // and whether a code is missing.
    struct Documento {
        int tipo_doc;
        int codigo;
        std::uint32_t inicio;
        std::uint32_t largo;
        bool falta_codigo;
    };
    // One line record in lineas_, of the document at position documento.
    struct Linea {
        int documento;
        int orden;
        std::uint32_t inicio;
        std::uint32_t largo;
    };

    // A customer's fields of the header: its code (12), city (20), address (30),
    // identity-document type (3) and customer code (12), already written.
    static constexpr std::size_t kCamposCliente = 77;
    struct Cliente {
        std::string campos;
        bool falta_codigo;
    };
    struct HashTexto {
        using is_transparent = void;
        std::size_t operator()(std::string_view texto) const { return std::hash<std::string_view>()(texto); }
    };

    // A code as its field writes it, and whether it counts as missing.
    struct Codigo {
        std::string campo;
        bool falta_codigo;
    };

    void leo_codigos();
    void leo_clientes(const std::string& desde_sql, const std::string& fin_sql);
    void leo_cabeceras(int tipo_doc, const std::string& desde_sql, const std::string& fin_sql);
    void leo_lineas(int tipo_doc, const std::string& desde_sql, const std::string& fin_sql);
    std::size_t posicion(int tipo_doc, int codigo) const;
    void marco(int tipo_doc, const std::vector<int>& codigos, int id_exportacion);
    long ejecuto(const std::string& sentencia);

    SQLHENV entorno_ = SQL_NULL_HENV;
    SQLHDBC conexion_ = SQL_NULL_HDBC;
    std::string base_deposito_;
    quint64 sentencias_ = 0;
    std::vector<Documento> documentos_;
    std::vector<Linea> lineas_;
    std::string cabeceras_;
    std::string registros_lineas_;
    // By the name exactly as the documents hold it.
    std::unordered_map<std::string, Cliente, HashTexto, std::equal_to<>> clientes_;
    std::unordered_map<int, Codigo> tipos_;
    std::unordered_map<int, Codigo> monedas_;
    std::unordered_map<int, Codigo> conceptos_;
};
