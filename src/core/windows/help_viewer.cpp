/*
 * Shows pages of the manual in a dialog, or passes their address to the desktop's browser.
 * MuestraTema gets the address from DireccionTema and either calls the replaceable opener or lets
 * Navega load the page, running the dialog only once that has worked. Lee fetches for both Navega
 * and Visor and returns a failure as text: Navega shows it, Visor just leaves the resource out.
 * direccion_ is the last page loaded, and clicked links are resolved against it.
 */
#include "core/windows/help_viewer.h"

#include "common/parameters.h"
#include "core/utils/folders.h"
#include "platform/net/http.h"
#include "platform/os/paths.h"
#include "platform/os/settings_store.h"
#include "platform/os/shell.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>

TFHelp* FHelp = nullptr;

namespace {

// The one opener of the process, returned by reference so that setAbridorExterno can replace it in
// place. As a local static it exists from its first use.
TFHelp::Abridor& abridor() {
    static TFHelp::Abridor a = [](const QUrl& u) { return os::openWithDefault(u.toString()); };
    return a;
}

struct Pagina {
    bool hay = false;
    QByteArray bytes;
    QString falta;  // why there is none, for the user
};

// Reads a local file or an http(s) address whole. A missing file, another scheme or a net::Error
// comes back as hay false with the message in falta, so callers test hay first.
Pagina Lee(const QUrl& u) {
    Pagina p;
    const QString nombre = u.fileName().isEmpty() ? u.toString() : u.fileName();
    if (u.isLocalFile()) {
        QFile f(u.toLocalFile());
        if (!f.open(QIODevice::ReadOnly)) {
            p.falta = QString("No se encuentra la página de ayuda «%1».").arg(nombre);
            return p;
        }
        p.bytes = f.readAll();
        p.hay = true;
        return p;
    }
    if (u.scheme() != "http" && u.scheme() != "https") {
        p.falta = QString("La dirección de la ayuda «%1» no es válida.").arg(u.toString());
        return p;
    }
    try {
        net::HttpRequest r;
        r.url = u.toString(QUrl::FullyEncoded);
        r.timeoutMs = 20000;
        p.bytes = net::send(r).body;
        p.hay = true;
    } catch (const net::Error& e) {
        // 404 and 410 mean the server has no such page, so they give the same message as a missing
        // local file. Other failures carry the error's own text.
        p.falta = e.httpStatus() == 404 || e.httpStatus() == 410
                      ? QString("No se encuentra la página de ayuda «%1».").arg(nombre)
                      : QString("No se puede obtener la página de ayuda «%1»: %2").arg(nombre, e.message());
    }
    return p;
}

}  // namespace

// Pictures and style sheets of a page come from where the page came.
class TFHelp::Visor : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Relative names are resolved against the base address that Navega sets. Local files and HTML
    // stay with QTextBrowser, which gets the name as it came and resolves it itself.
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl u = document()->baseUrl().resolved(name);
        if (type == QTextDocument::HtmlResource || u.isLocalFile()) return QTextBrowser::loadResource(type, name);
        const Pagina p = Lee(u);
        // An empty result leaves a gap in the page; a message for each missing picture would
        // interrupt the reading.
        if (!p.hay) return {};
        if (type == QTextDocument::ImageResource) {
            QImage img;
            img.loadFromData(p.bytes);
            return img;
        }
        return p.bytes;
    }
};

// Returns the former opener so the caller can put it back.
TFHelp::Abridor TFHelp::setAbridorExterno(Abridor a) {
    Abridor old = abridor();
    abridor() = std::move(a);
    return old;
}

TFHelp::TFHelp(QWidget* parent) : QDialog(parent) {
    setObjectName("FHelp");
    // Clears the global pointer when this window is the one it names, so the next MuestraTema
    // makes a new window instead of using a freed one. The captured pointer is only compared.
    connect(this, &QObject::destroyed, [p = this] {
        if (FHelp == p) FHelp = nullptr;
    });
    setWindowTitle("Ayuda Taliora");
    resize(900, 650);
    navegador_ = new Visor(this);
    navegador_->setObjectName("Navegador");
    // Left on, QTextBrowser would follow links by itself and go past the handler below.
    navegador_->setOpenLinks(false);
    connect(navegador_, &QTextBrowser::anchorClicked, this, [this](const QUrl& enlace) {
        const QUrl u = direccion_.resolved(enlace);
        // A link within the current page only scrolls: on "a.html", "#x" resolves to "a.html#x",
        // which equals the current address once the fragment is removed, so nothing is loaded
        // again.
        if (enlace.hasFragment() && u.adjusted(QUrl::RemoveFragment) == direccion_.adjusted(QUrl::RemoveFragment)) {
            navegador_->scrollToAnchor(enlace.fragment());
            return;
        }
        // Pages of the manual stay here; other sites go to the desktop's browser.
        if (u.scheme() == direccion_.scheme() && u.host() == direccion_.host()) Navega(u);
        else abridor()(u);
    });
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botones->button(QDialogButtonBox::Close)->setText("&Cerrar");
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(navegador_);
    lay->addWidget(botones);
}

QString TFHelp::BaseAyuda() {
    QString base = os::readSetting("ServidorAyuda").trimmed();
    if (base.isEmpty()) base = utils::GetDirectorioAplicacion("Ayuda");
    while (base.endsWith('/')) base.chop(1);
    return base;
}

// A remote topic is percent-encoded, so a page name "a b.html" becomes "a%20b.html". A local path
// must stay as it is, since fromLocalFile takes plain file names.
QUrl TFHelp::DireccionTema(const QString& Tema) {
    const QString tema = Tema.trimmed().isEmpty() ? kPaginaInicioAyuda : Tema.trimmed();
    const QString base = BaseAyuda();
    const QUrl b(base);
    const bool remota = b.scheme() == "http" || b.scheme() == "https";
    if (!remota) return QUrl::fromLocalFile(base + "/TalioraCS/Manual/" + tema);
    return QUrl(base + "/TalioraCS/Manual/" + QString::fromUtf8(QUrl::toPercentEncoding(tema)), QUrl::StrictMode);
}

// The page is read before anything changes, so after a failure the window still holds the former
// page and direccion_ still matches it.
bool TFHelp::Navega(const QUrl& direccion) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Pagina p = Lee(direccion);
    QApplication::restoreOverrideCursor();
    if (!p.hay) {
        ui::Messages::error(p.falta);
        return false;
    }
    direccion_ = direccion;
    // Set before the text goes in, because laying out the text can already ask loadResource for
    // pictures.
    navegador_->document()->setBaseUrl(direccion);
    // Local pages load as files so relative pictures resolve by themselves.
    if (direccion.isLocalFile()) navegador_->setSource(direccion, QTextDocument::HtmlResource);
    else navegador_->setHtml(QString::fromUtf8(p.bytes));
    return true;
}

void TFHelp::MuestraTema(const QString& Tema) {
    // The manual that ships with the program, into a program folder that has none.
    if (os::readSetting("ServidorAyuda").trimmed().isEmpty())
        ui::guard([] { os::completeFromShipped(QStringLiteral("Ayuda/")); });
    const QUrl u = DireccionTema(Tema);
    if (Parametros.AyudaWeb) {
        if (!abridor()(u))
            ui::Messages::error(
                QString("No se puede abrir la página de ayuda «%1» en el navegador.").arg(u.toString()));
        return;
    }
    if (!FHelp) {
        // Made here only when the start-up did not make it; it ends with the program.
        FHelp = new TFHelp();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, FHelp, &QObject::deleteLater);
    }
    // Navega has already told the user about a failure, so no window opens for a page that could
    // not be loaded.
    if (FHelp->Navega(u)) FHelp->exec();
}
