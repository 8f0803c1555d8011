// XML value readers, text cleaning, dates and character references.
#include "Funciones.h"
#include "Funciones_Xml.h"

#include <gtest/gtest.h>

namespace {
// Parsing happens in the constructor, and xml_cargo_documento throws EXmlError on bad text, so any
// constructed Doc holds a parsed document. root() returns its document element.
struct Doc {
    explicit Doc(const QString& text) { xml_cargo_documento(xml, text); }
    pugi::xml_node root() const { return xml.document_element(); }
    pugi::xml_document xml;
};

// Binds prefix a when spliced into the root tag, so that prefixed child names are well-formed.
const QString kNs = QStringLiteral(" xmlns:a=\"urn:a\"");
}  // namespace

struct TextCase {
    const char* name;
    QString document;
    QString wanted;
    QString text;
};

class ChildTextTest : public ::testing::TestWithParam<TextCase> {};

// The cases below show the rules. An exact name wins over any case variant, and otherwise the last
// case-insensitive match is taken. Prefixes are ignored. Text is returned trimmed and decoded only
// when the child holds a single plain text node; elements, CDATA, a comment or no content give "".
TEST_P(ChildTextTest, ReadsTheChildAsTheLookupRulesSay)
{
    const TextCase& c = GetParam();
    Doc doc(c.document);
    EXPECT_EQ(xml_doy_texto(doc.root(), c.wanted), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lookup, ChildTextTest,
    ::testing::Values(
        TextCase{"LowerCaseFoundIgnoringCase", "<r><error>5</error></r>", "Error", "5"},
        TextCase{"LastOfSeveralCaseVariants", "<r><error>1</error><ERROR>2</ERROR></r>", "Error", "2"},
        TextCase{"ExactMatchBeatsLaterVariant", "<r><Error>1</Error><ERROR>2</ERROR></r>", "Error", "1"},
        TextCase{"PrefixedNameExact", "<r" + kNs + "><a:Error>7</a:Error></r>", "Error", "7"},
        TextCase{"PrefixedNameIgnoringCase", "<r" + kNs + "><a:ERROR>8</a:ERROR></r>", "Error", "8"},
        TextCase{"ExactMatchWithElementsIsEmpty", "<r><Error><x>1</x></Error><ERROR>2</ERROR></r>", "Error", ""},
        TextCase{"EmptyExactMatchIsEmpty", "<r><Error/><ERROR>2</ERROR></r>", "Error", ""},
        TextCase{"CdataIsNoText", "<r><Error><![CDATA[9]]></Error></r>", "Error", ""},
        TextCase{"TextBesideCommentIsNoSingleText", "<r><Error>9<!-- c --></Error></r>", "Error", ""},
        TextCase{"Trimmed", "<r><v>  hola \t</v></r>", "v", "hola"},
        TextCase{"CharacterReferencesDecoded", "<r><v>a&amp;b &#241;</v></r>", "v", QStringLiteral("a&b ñ")},
        TextCase{"Missing", "<r><w>1</w></r>", "v", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDocumentTest, IndentationIsNotAChild)
{
    Doc doc("<r>\n  <Fields>\n    <f/>\n  </Fields>\n</r>");
    // The lookup ignores case, so "FIELDS" finds Fields. Indentation whitespace is not kept as
    // nodes, so f is the only child.
    const pugi::xml_node fields = xml_busco_nodo(doc.root(), "FIELDS");
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields.first_child().type(), pugi::node_element);
    EXPECT_FALSE(fields.first_child().next_sibling());
}

TEST(XmlDocumentTest, TextThatIsNoDocumentRaises)
{
    pugi::xml_document xml;
    EXPECT_THROW(xml_cargo_documento(xml, ""), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "<r><a></r>"), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "Service Unavailable"), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "  \n "), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "<r/><s/>"), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "OK <r><Error>0</Error></r>"), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "<r/>fin"), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "<r/><![CDATA[x]]>"), EXmlError);
    EXPECT_THROW(xml_cargo_documento(xml, "<r><v>1</v><a></r>"), EXmlError);
    // A failed load leaves the document without an element, even after earlier failed calls on the
    // same object.
    EXPECT_FALSE(xml.document_element());
}

// What XML 1.0 with namespaces refuses, and a declared entity, which the reader would keep as literal text.
TEST(XmlDocumentTest, AnswerThatIsNotWellFormedRaises)
{
    // In order: a bare ampersand, an undeclared entity, a duplicate attribute, a < in an attribute
    // value, an undeclared prefix, a control character, a double hyphen inside a comment, and an
    // entity declared in a DTD.
    const char* cases[] = {
        "<r><v>a & b</v></r>",
        "<r><v>&nbsp;</v></r>",
        "<r><v a=\"1\" a=\"2\"/></r>",
        "<r><v a=\"<\"/></r>",
        "<r><p:v>1</p:v></r>",
        "<r><v>\x01</v></r>",
        "<r><!-- a -- b --><v>1</v></r>",
        "<!DOCTYPE r [<!ENTITY e \"1\">]><r><v>&e;</v></r>",
    };
    for (const char* text : cases) {
        pugi::xml_document xml;
        EXPECT_THROW(xml_cargo_documento(xml, QString::fromUtf8(text)), EXmlError) << text;
        EXPECT_FALSE(xml.document_element()) << text;
    }
}

TEST(XmlDocumentTest, CommentsAndInstructionsBesideTheRootAreAccepted)
{
    // A declaration, comments and processing instructions outside the root do not count as a
    // second root.
    Doc doc("<?xml version=\"1.0\"?>\n<!-- respuesta -->\n<r><v>1</v></r>\n<?fin x?>\n");
    EXPECT_EQ(xml_doy_entero(doc.root(), "v"), 1);
}

TEST(XmlDocumentTest, BuscoNodoTakesTheLastMatchAndToleratesAbsentElements)
{
    Doc doc("<r" + kNs + "><Data><x/></Data><a:data><y/><z/></a:data></r>");
    // Both children match "Data" once case and prefix are ignored, and the last one, a:data, is
    // returned. A null parent or a missing name gives a null node.
    const pugi::xml_node data = xml_busco_nodo(doc.root(), "Data");
    EXPECT_STREQ(data.name(), "a:data");
    EXPECT_FALSE(xml_busco_nodo(pugi::xml_node(), "Data"));
    EXPECT_FALSE(xml_busco_nodo(doc.root(), "Fields"));
}

struct NumberCase {
    const char* value;
    int whole;
    double real;
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

// Text is cleaned first, so whitespace and line breaks vanish and "12\n34" reads as 1234. The
// integer read accepts "$1F" and "0x1f" as 31, where the real read gives 0. The integer read stops
// at a fraction: "-1.5e2" gives -1. Out-of-range integers keep their sign and first nine digits,
// so "2147483648" gives 214748364.
TEST_P(NumberTest, ReadsCleanedText)
{
    const NumberCase& c = GetParam();
    Doc doc(QStringLiteral("<r><v>%1</v></r>").arg(QString::fromUtf8(c.value)));
    EXPECT_EQ(xml_doy_entero(doc.root(), "v"), c.whole) << c.value;
    EXPECT_DOUBLE_EQ(xml_doy_real(doc.root(), "v"), c.real) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Values, NumberTest,
                         ::testing::Values(NumberCase{"", 0, 0}, NumberCase{"42", 42, 42},
                                           NumberCase{" \t17\r\n ", 17, 17}, NumberCase{"-8", -8, -8},
                                           NumberCase{"+3", 3, 3}, NumberCase{"$1F", 31, 0},
                                           NumberCase{"0x1f", 31, 0}, NumberCase{"2.5", 2, 2.5},
                                           NumberCase{"-1.5e2", -1, -150}, NumberCase{"abc", 0, 0},
                                           NumberCase{"12\n34", 1234, 1234},
                                           NumberCase{"2147483647", 2147483647, 2147483647},
                                           NumberCase{"-2147483648", -2147483647 - 1, -2147483648.0},
                                           NumberCase{"2147483648", 214748364, 2147483648.0},
                                           NumberCase{"-2147483649", -214748364, -2147483649.0}));

// An absent child reads as 0 in both forms.
TEST(NumberTest, AbsentChildReadsZero)
{
    Doc doc("<r/>");
    EXPECT_EQ(xml_doy_entero(doc.root(), "v"), 0);
    EXPECT_EQ(xml_doy_real(doc.root(), "v"), 0);
}

struct DateCase {
    const char* value;
    const char* pattern;
    TDateTime date;
};

class DateTest : public ::testing::TestWithParam<DateCase> {};

// Digits are taken from the positions of yyyy, MM and dd in the pattern, and anything after them
// is ignored. With "yyyyMMdd", "2024-03-15" puts "-0" where the month goes, so the result is 0. A
// leading space or month 13 also gives 0.
TEST_P(DateTest, ReadsTheDateByPosition)
{
    const DateCase& c = GetParam();
    Doc doc(QStringLiteral("<r><v>%1</v></r>").arg(QString::fromUtf8(c.value)));
    EXPECT_EQ(xml_doy_fecha(doc.root(), "v", c.pattern), c.date) << c.value << " " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DateTest,
    ::testing::Values(DateCase{"20240315", "yyyyMMdd", EncodeDate(2024, 3, 15)},
                      DateCase{"2024031512:30", "yyyyMMdd", EncodeDate(2024, 3, 15)},
                      DateCase{"2024-03-15", "yyyyMMdd", 0}, DateCase{"2024-03-15", "yyyy-MM-dd", EncodeDate(2024, 3, 15)},
                      DateCase{"2024/03/15 10:00", "yyyy/MM/dd", EncodeDate(2024, 3, 15)},
                      DateCase{" 20240315", "yyyyMMdd", 0}, DateCase{"", "yyyyMMdd", 0},
                      DateCase{"20241315", "yyyyMMdd", 0}));

// Dates are looked up by exact name only, so "Fecha" does not find fecha.
TEST(DateTest, ExactLookupOnly)
{
    Doc doc("<r><fecha>20240315</fecha></r>");
    EXPECT_EQ(xml_doy_fecha(doc.root(), "Fecha", "yyyyMMdd"), 0);
    EXPECT_EQ(xml_doy_fecha(doc.root(), "fecha", "yyyyMMdd"), EncodeDate(2024, 3, 15));
}

// The date is checked against the calendar: 20230229 is refused and 20240229 is accepted as a leap
// day.
TEST(DateTest, YyyymmddAFecha)
{
    EXPECT_EQ(yyyymmdd_a_fecha(""), 0);
    EXPECT_EQ(yyyymmdd_a_fecha("20241301"), 0);
    EXPECT_EQ(yyyymmdd_a_fecha("20230229"), 0);
    EXPECT_EQ(yyyymmdd_a_fecha("20240229"), EncodeDate(2024, 2, 29));
}

TEST(LimpioTextoTest, CleansFoldsCutsAndTrims)
{
    // & becomes &amp;, < and > are dropped, CR and LF are removed, and accented letters fold to
    // plain ones. The second case shows UTF-8 pairs read as Latin-1 also folding, with a stray
    // control character dropped.
    EXPECT_EQ(limpio_texto(QStringLiteral("Niño & <b>\r\nÁÉÍÓÚáéíóúÑ"), 0), QStringLiteral("Nino &amp; bAEIOUaeiouN"));
    EXPECT_EQ(limpio_texto(QStringLiteral("Ã± Ã³ Ã\u00AD Ã\u2018 Ã x\u0081"), 0), QStringLiteral("n o i N A x"));
    // The text is cut to 3 characters before it is trimmed: "  abc" becomes "  a", then "a".
    EXPECT_EQ(limpio_texto(QStringLiteral("  abc"), 3), QStringLiteral("a"));
    EXPECT_EQ(limpio_texto(QStringLiteral("abcdef"), 0), QStringLiteral("abcdef"));
}

TEST(SinPrefijoTest, TakesThePieceAfterTheFirstColon)
{
    // Returns only the piece between the first and second colon: "a:b:c" gives "b". Text with no
    // colon is returned whole.
    EXPECT_EQ(sin_prefijo("a:Data"), "Data");
    EXPECT_EQ(sin_prefijo("a:b:c"), "b");
    EXPECT_EQ(sin_prefijo("Data"), "Data");
}

TEST(CodificoHtmlTest, ReplacesDollarAndLatin1)
{
    // Only $ and the tested Latin-1 characters become three-digit decimal references. &, <, ', C1
    // controls, U+00AD, the euro sign, U+0100 and CRLF pass through unchanged.
    EXPECT_EQ(codifico_html("a & <b> 'c'"), "a & <b> 'c'");
    EXPECT_EQ(codifico_html("$$"), "&#036;&#036;");
    EXPECT_EQ(codifico_html(QStringLiteral("¡ñÿ")), "&#161;&#241;&#255;");
    EXPECT_EQ(codifico_html(QStringLiteral("\u00A0")), "&#160;");
    const QString untouched = QStringLiteral("\u0080\u009F\u00AD\u20AC\u0100\r\n");
    EXPECT_EQ(codifico_html(untouched), untouched);
}

TEST(ReemplazoTest, Flags)
{
    // Flag 0 replaces only the first match. rfReplaceAll scans left to right without overlap, so
    // "aaa" gives "ba". Without rfIgnoreCase, "ab" does not match "Ab" or "aB". Case is ignored
    // only for ASCII letters, so É does not match é.
    EXPECT_EQ(reemplazo("a-b-c", "-", "+", 0), "a+b-c");
    EXPECT_EQ(reemplazo("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    EXPECT_EQ(reemplazo("aaaa", "aa", "b", rfReplaceAll), "bb");
    EXPECT_EQ(reemplazo("aaa", "aa", "b", rfReplaceAll), "ba");
    EXPECT_EQ(reemplazo("xAbxaB", "ab", "-", rfReplaceAll | rfIgnoreCase), "x-x-");
    EXPECT_EQ(reemplazo("xAbxaB", "ab", "-", rfIgnoreCase), "x-xaB");
    EXPECT_EQ(reemplazo("xAbxaB", "ab", "-", rfReplaceAll), "xAbxaB");
    EXPECT_EQ(reemplazo(QStringLiteral("é"), QStringLiteral("É"), "e", rfReplaceAll | rfIgnoreCase), QStringLiteral("é"));
}
