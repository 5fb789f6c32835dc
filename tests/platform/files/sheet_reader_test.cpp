// Spreadsheets written by independent writers (xlwt for .xls, openpyxl for
// .xlsx) and CSV files in both encodings, read back cell by cell as text.

#include "platform/files/sheet_reader.h"
#include "platform/files/support/sheet_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using files::HojaCalculo;

class LectorHojas : public ::testing::Test {
protected:
    QString ruta(const QString& nombre) const { return dir_.filePath(nombre); }
    void fichero(const QString& nombre, const QByteArray& bytes) {
        QFile f(ruta(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir_;
};

// Every format gives the same cells as text; every sheet of a workbook
// comes with its name; a file that is not what it says is refused.
TEST_F(LectorHojas, ReadsEveryFormatAsText) {
    test::EscribeLibro(ruta("t.xlsx"), {{"Precios", test::HojaTarifaEjemplo()}, {"Otra", QJsonArray{QJsonArray{"x"}}}});
    test::EscribeLibro(ruta("t.xls"), {{"Precios", test::HojaTarifaEjemplo()}, {"Otra", QJsonArray{QJsonArray{"x"}}}});
    fichero("t.CSV",
            "C\xc3\xb3"
            "digo;Descripci\xc3\xb3n;Coste;PVP;Ref\r\nA-1;\"Bombilla \xc3\xb1\";1.25;2.5;R1\r\n"
            "A-2;Cable;3,40;6,80;R2\r\nA-3;Mando;abc;9;R3\r\nA-4;\"Altavoz\";12.345;20;R4\r\n");
    fichero("t.csv",
            "C\xf3"
            "digo,Descripci\xf3n,Coste,PVP,Ref\nA-1,\"Bombilla \xf1\",1.25,2.5,R1\nA-2,Cable,\"3,40\",\"6,80\",R2\n"
            "A-3,Mando,abc,9,R3\nA-4,Altavoz,12.345,20,R4\n");
    for (const char* f : {"t.xlsx", "t.xls", "t.CSV", "t.csv"}) {
        SCOPED_TRACE(f);
        std::vector<HojaCalculo> libro;
        ASSERT_NO_THROW(libro = files::LeeLibro(ruta(f)));
        ASSERT_FALSE(libro.empty());
        const HojaCalculo& h = libro[0];
        EXPECT_EQ(h.filas.size(), 5u);
        EXPECT_EQ(h.columnas, 5);
        EXPECT_EQ(h.celda(0, 0), QString::fromUtf8("Código"));
        EXPECT_EQ(h.celda(1, 1), QString::fromUtf8("Bombilla ñ"));
        EXPECT_EQ(h.celda(1, 2), "1.25");
        EXPECT_EQ(h.celda(2, 2), "3,40");
        EXPECT_EQ(h.celda(4, 2), "12.345");
        EXPECT_EQ(h.celda(4, 4), "R4");
        EXPECT_EQ(h.celda(9, 9), QString()) << "outside the sheet";
        if (QString(f).startsWith("t.xls")) {
            ASSERT_EQ(libro.size(), 2u);
            EXPECT_EQ(h.nombre, "Precios");
            EXPECT_EQ(libro[1].nombre, "Otra");
            EXPECT_EQ(libro[1].celda(0, 0), "x");
        }
    }
    fichero("roto.xlsx", "PK no es un zip");
    fichero("roto.xls", "tampoco");
    for (const char* f : {"roto.xlsx", "roto.xls", "no-existe.csv"}) {
        SCOPED_TRACE(f);
        try {
            files::LeeLibro(ruta(f));
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8("No se puede leer el fichero «")))
                << e.what();
        }
    }
}

TEST(LetraColumna, NamesColumnsAsTheSheetDoes) {
    const std::pair<int, const char*> casos[] = {{0, "A"},   {25, "Z"},   {26, "AA"},
                                                 {51, "AZ"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [columna, letra] : casos) EXPECT_EQ(files::LetraColumna(columna), letra) << columna;
}

}  // namespace
