#pragma once
// The reference sides' PDF: A4 portrait without margins at 1200 dpi, as the
// report engine writes its own.

#include <QPageLayout>
#include <QPdfWriter>

namespace ref {

inline void setUpPdf(QPdfWriter& pdf, const char* title) {
    pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    pdf.setResolution(1200);
    pdf.setTitle(title);
    pdf.setCreator("Taliora Brenvo Vesprel");
    pdf.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

}  // namespace ref
