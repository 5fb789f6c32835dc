// Spreadsheets written by independent writers (xlwt for .xls, openpyxl for
// .xlsx) and CSV files in both encodings, read back cell by cell as text.

#include "platform/files/file_error.h"
#include "platform/files/sheet_reader.h"
#include "platform/files/support/sheet_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
        EXPECT_EQ(h.celda(0, 0), QStringLiteral("Código"));
        EXPECT_EQ(h.celda(1, 1), QStringLiteral("Bombilla ñ"));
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
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("No se puede leer el fichero «")))
                << e.what();
        }
    }
}

// Bytes as written, NULs included.
template <size_t N>
QByteArray crudo(const char (&s)[N]) {
    return QByteArray(s, qsizetype(N - 1));
}

// Runs a Python program that writes `fichero` (Debian's python, an
// independent writer of zips and workbooks).
void python(const QString& programa, const QString& fichero) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", programa, fichero});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Resident memory at its peak since the last reset, in MB; the reset
// itself where the kernel allows it.
qint64 picoMemoria(bool reinicia) {
    if (reinicia) {
        QFile c("/proc/self/clear_refs");
        if (c.open(QIODevice::WriteOnly)) c.write("5");
    }
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return 0;
}

void esperaRechazo(const QString& fichero, const QString& motivo) {
    try {
        files::LeeLibro(fichero);
        ADD_FAILURE() << "read";
    } catch (const files::FileError& e) {
        EXPECT_TRUE(e.message().contains(motivo)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("Premature") || e.message().contains("document"))
            << e.message().toStdString();
    }
}

// A 5 KB workbook with one cell in the last column and one in the last
// row is read as those two cells (rows as long as their last cell, not
// padded to the widest), in little memory.
TEST_F(LectorHojas, TheCornerFileHoldsTwoCells) {
    python(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Esquinas'
ws['XFD1'] = 'fin'
ws['A1048576'] = 'abajo'
wb.save(sys.argv[1])
)",
           ruta("esquinas.xlsx"));
    EXPECT_LT(QFileInfo(ruta("esquinas.xlsx")).size(), 10000);
    const qint64 antes = picoMemoria(true);
    std::vector<HojaCalculo> libro;
    ASSERT_NO_THROW(libro = files::LeeLibro(ruta("esquinas.xlsx")));
    EXPECT_LT(picoMemoria(false) - antes, 200) << "MB at the peak";
    ASSERT_EQ(libro.size(), 1u);
    const HojaCalculo& h = libro[0];
    EXPECT_EQ(h.filas.size(), 1048576u);
    EXPECT_EQ(h.columnas, 16384);
    EXPECT_EQ(h.celda(0, 16383), "fin");
    EXPECT_EQ(h.celda(1048575, 0), "abajo");
    EXPECT_EQ(h.filas[1].size(), 0);
    EXPECT_EQ(h.filas[1048575].size(), 1);
}

// Workbooks that would take more than the reader allows are refused while
// they are read, in Spanish: too many cells, a zip bomb (quickly, in
// little memory), a cell beyond the sheet, a sheet cut short.
TEST_F(LectorHojas, HostileWorkbooksAreRefusedEarly) {
    // The parts of a workbook around a sheet whose XML `hoja` writes to `w`.
    auto libro = [&](const QString& nombre, const QString& hoja) {
        python(QString(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="H" r:id="rId1"/></sheets></workbook>')
z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as w:
%1
z.close()
)")
                   .arg(hoja),
               ruta(nombre));
    };
    libro("celdas.xlsx", R"(
    w.write(b'<worksheet><sheetData>')
    for r in range(1, 401):
        w.write(b'<row r="%d"><c r="A%d" t="inlineStr"><is><t>a</t></is></c><c r="XFD%d"><v>1</v></c></row>' % (r, r, r))
    w.write(b'</sheetData></worksheet>'))");
    libro("bomba.xlsx", R"(
    w.write(b'<worksheet><sheetData><row r="1">')
    trozo = b'<c r="A1" t="inlineStr"><is><t>bomba</t></is></c>' * 20000
    for _ in range(400): w.write(trozo)
    w.write(b'</row></sheetData></worksheet>'))");
    libro("fuera.xlsx", R"(
    w.write(b'<worksheet><sheetData><row r="2000000"><c r="A2000000"><v>1</v></c></row></sheetData></worksheet>'))");
    libro("columna.xlsx", R"(
    w.write(b'<worksheet><sheetData><row r="1"><c r="ZZZZZZZZ1"><v>1</v></c></row></sheetData></worksheet>'))");
    libro("cortada.xlsx", R"(
    w.write(b'<worksheet><sheetData><row r="1"><c r="A1"><v>1</v>'))");
    EXPECT_LT(QFileInfo(ruta("bomba.xlsx")).size(), 5 * 1024 * 1024);

    esperaRechazo(ruta("celdas.xlsx"), QStringLiteral("tiene más de 5000000 celdas"));
    const qint64 antes = picoMemoria(true);
    esperaRechazo(ruta("bomba.xlsx"), QStringLiteral("descomprimido ocupa más de 256 MB"));
    EXPECT_LT(picoMemoria(false) - antes, 100) << "MB at the peak";
    esperaRechazo(ruta("fuera.xlsx"), QStringLiteral("nombra una celda fuera de la hoja (fila 2000000, columna 1)"));
    esperaRechazo(ruta("columna.xlsx"), QStringLiteral("nombra una celda fuera de la hoja (fila 1, columna 16385)"));
    esperaRechazo(ruta("cortada.xlsx"),
                  QStringLiteral("la parte «xl/worksheets/sheet1.xml» termina antes de tiempo (línea 1"));
}

// CSV price lists as suppliers' programs get them wrong: every line that
// is not well formed is told by its number, and what was read is kept so
// the user can judge; a clean file tells nothing.
TEST_F(LectorHojas, CsvLinesThatAreNotWellFormedAreToldByNumber) {
    struct Caso {
        const char* que;
        QByteArray bytes;
        QStringList avisos;
        int filas;
        QString celda;  // row 1, column 1
    };
    const Caso casos[] = {
        {"clean, CR LF, no line end at the end", "C;D;P\r\nA-1;Bombilla;1\r\nA-2;Cable;2", {}, 3, "Bombilla"},
        {"an unclosed quote swallows the rest",
         "C;D;P\nA-1;\"Bombilla;1\nA-2;Cable;2\nA-3;Mando;3\n",
         {QStringLiteral("Línea 2: unas comillas abren un texto que no se cierra hasta el final del fichero")},
         2,
         "Bombilla;1\nA-2;Cable;2\nA-3;Mando;3\n"},
        {"a quote that closes lines later",
         "C;D;P\n\nA-1;\"Bombilla;1\nA-2;Cable\";2\nA-3;Mando;3\n",
         {QStringLiteral("Líneas 3 a 4: un texto entre comillas sigue en las líneas siguientes (¿unas comillas sin "
                         "cerrar?)")},
         3,
         "Bombilla;1\nA-2;Cable"},
        {"a NUL inside a description",
         crudo("C;D;P\nA-1;Bomb\0illa;1\nA-2;Ca\x01"
               "ble;2\n"),
         {QStringLiteral("Línea 2: tiene caracteres de control (un carácter nulo, por ejemplo)"),
          QStringLiteral("Línea 3: tiene caracteres de control (un carácter nulo, por ejemplo)")},
         3,
         "Bombilla"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        fichero("caso.csv", c.bytes);
        std::vector<HojaCalculo> libro;
        ASSERT_NO_THROW(libro = files::LeeLibro(ruta("caso.csv")));
        EXPECT_EQ(libro[0].avisos, c.avisos);
        EXPECT_EQ(int(libro[0].filas.size()), c.filas);
        EXPECT_EQ(libro[0].celda(1, 1), c.celda);
    }
}

TEST(LetraColumna, NamesColumnsAsTheSheetDoes) {
    const std::pair<int, const char*> casos[] = {{0, "A"},   {25, "Z"},   {26, "AA"},
                                                 {51, "AZ"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [columna, letra] : casos) EXPECT_EQ(files::LetraColumna(columna), letra) << columna;
}

}  // namespace
