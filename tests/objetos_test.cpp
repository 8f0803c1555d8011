/*
 * Checks the item lists of documents, lines and errors. New items start zeroed and empty, and
 * `add` appends at the end. `Delete` and `quito_si` close the gap by moving later items up, and
 * any position outside the list raises `std::out_of_range`. It also checks the error lookups
 * `get_id` and `esta_error`, and that each document owns its own line and error lists, which
 * clearing the documents leaves empty for the next document added.
 */
#include "objetos.h"

#include <gtest/gtest.h>

namespace {
// Appends an error with `add` and sets its three fields in one call. The pointer is returned so a
// test can compare it by identity with what `get_id` returns.
TError* agrego_error(TErrores& errores, int id, int tipo, const QString& nombre)
{
    TError* error = errores.add();
    error->id = id;
    error->tipo = tipo;
    error->nombre = nombre;
    return error;
}
}  // namespace

TEST(Objetos, NewItemsStartEmpty)
{
    TDocumentos documentos;
    TDocumento* documento = documentos.add();
    EXPECT_EQ(documento->tipo_doc, 0);
    EXPECT_EQ(documento->tipo, 0);
    EXPECT_EQ(documento->codigo, 0);
    EXPECT_TRUE(documento->numero.isEmpty());
    EXPECT_TRUE(documento->cliente.isEmpty());
    EXPECT_EQ(documento->fecha, 0.0);
    EXPECT_EQ(documento->moneda, 0);
    EXPECT_EQ(documento->plazo, 0);
    EXPECT_TRUE(documento->transporte.isEmpty());
    EXPECT_EQ(documento->lineas.Count(), 0);
    EXPECT_EQ(documento->errores.Count(), 0);

    // The nested lists are reached through the document and, like the outer list, grow from zero.
    TLineaDocumento* linea = documento->lineas.add();
    EXPECT_EQ(linea->concepto, 0);
    EXPECT_EQ(linea->importe, 0.0);
    EXPECT_TRUE(linea->descripcion.isEmpty());

    TError* error = documento->errores.add();
    EXPECT_EQ(error->id, 0);
    EXPECT_EQ(error->tipo, 0);
    EXPECT_TRUE(error->nombre.isEmpty());
}

TEST(Objetos, ItemsKeepTheirOrderAndDeleteMovesLaterOnesUp)
{
    TDocumentos documentos;
    // The codes 1, 2 and 3 sit at positions 0, 1 and 2, so an item that has moved up shows by its
    // code.
    for (int codigo = 1; codigo <= 3; ++codigo)
        documentos.add()->codigo = codigo;
    ASSERT_EQ(documentos.Count(), 3);
    EXPECT_EQ(documentos.get_item(2)->codigo, 3);

    // Removing position 0 moves code 2 to position 0 and code 3 to position 1.
    documentos.Delete(0);
    ASSERT_EQ(documentos.Count(), 2);
    EXPECT_EQ(documentos.get_item(0)->codigo, 2);
    EXPECT_EQ(documentos.get_item(1)->codigo, 3);
}

// Lines are kept side by side, documents each on its own: both behave alike.
TEST(Objetos, LinesKeptSideBySideKeepTheirOrderAndLeaveAsDocumentsDo)
{
    TLineasDocumento lineas;
    for (int concepto = 1; concepto <= 4; ++concepto) {
        TLineaDocumento* linea = lineas.add();
        linea->concepto = concepto;
        linea->descripcion = QStringLiteral("RENGLON %1").arg(concepto);
    }
    // Delete(0) drops concept 1, and `quito_si` then drops concept 3, leaving concepts 2 and 4.
    // Position 2 must then raise, since only two remain.
    lineas.Delete(0);
    lineas.quito_si([](const TLineaDocumento& linea) { return linea.concepto == 3; });
    ASSERT_EQ(lineas.Count(), 2);
    EXPECT_EQ(lineas.get_item(0)->concepto, 2);
    EXPECT_EQ(lineas.get_item(1)->descripcion, QStringLiteral("RENGLON 4"));
    EXPECT_THROW(lineas.get_item(2), std::out_of_range);
    lineas.Clear();
    EXPECT_EQ(lineas.Count(), 0);
}

TEST(Objetos, PositionOutsideTheListRaises)
{
    TErrores errores;
    // On an empty list even position 0 is out of range. With one item, both -1 and 1 are out of
    // range, for `Delete` as well as for `get_item`.
    EXPECT_THROW(errores.get_item(0), std::out_of_range);
    errores.add();
    EXPECT_THROW(errores.get_item(-1), std::out_of_range);
    EXPECT_THROW(errores.get_item(1), std::out_of_range);
    EXPECT_THROW(errores.Delete(1), std::out_of_range);
}

TEST(Objetos, GetIdFindsTheLastErrorWithThatId)
{
    TErrores errores;
    EXPECT_EQ(errores.get_id(1), nullptr);

    agrego_error(errores, 1, 1, QStringLiteral("ACME"));
    // Two errors share id 7. `get_id` must return the one added later, checked by pointer and not
    // by content.
    TError* posterior = agrego_error(errores, 7, 2, QStringLiteral("FLETE"));
    TError* ultimo = agrego_error(errores, 7, 0, QStringLiteral("TIPO"));
    EXPECT_EQ(errores.get_id(7), ultimo);
    EXPECT_NE(errores.get_id(7), posterior);
    EXPECT_EQ(errores.get_id(1)->nombre, QStringLiteral("ACME"));
    // An id that was never added gives `nullptr`, as it does on the empty list above.
    EXPECT_EQ(errores.get_id(3), nullptr);
}

TEST(Objetos, EstaErrorComparesKindAndWholeNameExactly)
{
    TErrores errores;
    agrego_error(errores, 1, 1, QStringLiteral("ACME SA"));

    struct Caso {
        int tipo;
        QString nombre;
        bool esperado;
    };
    // Only the row with the same kind and the exact same name matches. A change of letter case, a
    // trailing blank, a shorter prefix or another kind each fail.
    const Caso casos[] = {
        {1, QStringLiteral("ACME SA"), true},
        {1, QStringLiteral("Acme SA"), false},
        {1, QStringLiteral("ACME SA "), false},
        {1, QStringLiteral("ACME"), false},
        {2, QStringLiteral("ACME SA"), false},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(errores.esta_error(caso.tipo, caso.nombre), caso.esperado) << caso.tipo << " " << caso.nombre.toStdString();
}

TEST(Objetos, ClearingDocumentsReleasesTheirLinesAndErrors)
{
    TDocumentos documentos;
    TDocumento* documento = documentos.add();
    documento->lineas.add();
    agrego_error(documento->errores, 1, 1, QStringLiteral("ACME"));
    // The second document has no lines or errors, so `Clear` meets both a filled document and an
    // empty one.
    documentos.add();
    ASSERT_EQ(documentos.Count(), 2);

    documentos.Clear();
    EXPECT_EQ(documentos.Count(), 0);
    // The document added after `Clear` must start with empty nested lists, with nothing carried
    // over from the removed ones.
    TDocumento* nuevo = documentos.add();
    EXPECT_EQ(nuevo->lineas.Count(), 0);
    EXPECT_EQ(nuevo->errores.Count(), 0);
}

TEST(Objetos, DeletingAnErrorLeavesItsDocument)
{
    TDocumentos documentos;
    // A reference into a document held by the list: deleting through it changes that document's
    // own errors.
    TErrores& errores = documentos.add()->errores;
    agrego_error(errores, 1, 1, QStringLiteral("A"));
    agrego_error(errores, 2, 2, QStringLiteral("B"));
    errores.Delete(0);
    ASSERT_EQ(errores.Count(), 1);
    EXPECT_EQ(errores.get_item(0)->id, 2);
    // Once the error with id 1 is deleted, `get_id` no longer finds it.
    EXPECT_EQ(errores.get_id(1), nullptr);
}
