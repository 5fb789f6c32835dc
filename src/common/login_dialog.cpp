/*
 * Asks for user and password, with the connection settings on a second panel hidden beneath the
 * first. The constructor builds both panels and loads the last settings into them; Entra runs the
 * dialog, and showEvent refreshes the fields as it appears. Accepting stores the settings before
 * the dialog closes, while cancelling stores nothing. No login is attempted here: the typed values
 * are read through usuario() and contrasenya(). Rueda slides the user panel up or down to uncover
 * or cover the server settings.
 */
#include "common/login_dialog.h"

#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

// showEvent may prefill the user from vUsuario, and cancelar empties vContrasenya. Accepting the
// dialog writes to neither.
QString vUsuario;
QString vContrasenya;
QString vTerminal;

namespace {

// The position of "Local" in the items of cbProtocolo, counted from 0. The index itself is stored
// in the settings, so reordering the items would change the meaning of saved files.
constexpr int kProtocoloLocal = 3;

// The 3 pixels let a 20-high label sit level with a 24-high edit given the same y.
QLabel* etiqueta(QWidget* padre, const QString& texto, int x, int y) {
    auto* l = new QLabel(texto, padre);
    l->setGeometry(x, y + 3, 90, 20);
    return l;
}

QLineEdit* edicion(QWidget* padre, const QString& nombre, int x, int y, int ancho) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setGeometry(x, y, ancho, 24);
    return e;
}

QToolButton* boton(QWidget* padre, const QString& nombre, const QString& texto, int x, int y) {
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setGeometry(x, y, 24, 24);
    return b;
}

}  // namespace

// Draws the picture in code, with every measure taken from the size asked for, so it scales to
// other dimensions.
QPixmap ImagenBrenvo(int ancho, int alto) {
    QPixmap p(ancho, alto);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fondo(0, 0, ancho, alto);
    fondo.setColorAt(0, QColor(0x4b, 0x3f, 0x8c));
    fondo.setColorAt(1, QColor(0xb9, 0xa9, 0xe6));
    g.fillRect(p.rect(), fondo);
    // A wrench over a circle: the workshop.
    const qreal r = qMin(ancho, alto) * 0.32;
    // A wide picture has the emblem at its left, others in the middle. For 128 x 128, r is 40.96
    // and the centre is (64, 57.6).
    const QPointF c(ancho * (ancho > alto ? 0.24 : 0.5), alto * 0.45);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 60));
    g.drawEllipse(c, r, r);
    // Moving the origin before rotating makes the wrench turn about the circle's centre; the
    // coordinates below are relative to it.
    g.translate(c);
    g.rotate(-45);
    g.setBrush(QColor(0xf5, 0xf2, 0xff));
    QPainterPath llave;
    llave.addRoundedRect(QRectF(-r * 0.12, -r * 0.55, r * 0.24, r * 1.35), r * 0.08, r * 0.08);
    QPainterPath cabeza;
    cabeza.addEllipse(QPointF(0, -r * 0.62), r * 0.30, r * 0.30);
    QPainterPath boca;
    boca.addRect(QRectF(-r * 0.09, -r * 0.98, r * 0.18, r * 0.36));
    // The notch runs from -0.98r to -0.62r, that is from just beyond the top of the head (-0.92r)
    // to its centre, which leaves the jaw open at the end.
    g.drawPath(llave.united(cabeza).subtracted(boca));
    return p;
}

// Places everything at fixed positions in a window of fixed size. The order of creation matters:
// the user panel comes after the server panel so that it lies on top, and the settings are loaded
// only when all the controls exist.
TLoginFrm::TLoginFrm(QWidget* parent, OpcionesLogin opciones) : QDialog(parent), opciones_(std::move(opciones)) {
    setObjectName("LoginFrm");
    setWindowTitle("Entrada");
    setFixedSize(432, 190);

    auto* imagen = new QLabel(this);
    imagen->setObjectName("Image1");
    imagen->setGeometry(10, 30, 128, 128);
    imagen->setPixmap(ImagenBrenvo(128, 128));

    PanelServidor = new QFrame(this);
    PanelServidor->setObjectName("PanelServidor");
    PanelServidor->setGeometry(150, 8, 267, 166);
    etiqueta(PanelServidor, "Protocolo:", 4, 10);
    cbProtocolo = new QComboBox(PanelServidor);
    cbProtocolo->setObjectName("cbProtocolo");
    cbProtocolo->addItems({"TCP", "NetBEUI", "IPX", "Local"});
    cbProtocolo->setGeometry(96, 10, 140, 24);
    etiqueta(PanelServidor, "Servidor:", 4, 42);
    eServidor = edicion(PanelServidor, "eServidor", 96, 42, 140);
    AdvGlassButton2 = boton(PanelServidor, "AdvGlassButton2", "IP", 239, 42);
    AdvGlassButton2->setToolTip("Pulse para obtener la IP local");
    etiqueta(PanelServidor, "Base de Datos:", 4, 74);
    edATABASE = edicion(PanelServidor, "edATABASE", 96, 74, 140);
    AdvGlassButton1 = boton(PanelServidor, "AdvGlassButton1", "…", 239, 74);
    auto* linea = new QFrame(PanelServidor);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    linea->setGeometry(4, 134, 259, 2);
    LabelTitulo = new QLabel("Configuración del Servidor", PanelServidor);
    LabelTitulo->setObjectName("LabelTitulo");
    LabelTitulo->setGeometry(4, 140, 200, 22);
    QFont negrita = LabelTitulo->font();
    negrita.setBold(true);
    LabelTitulo->setFont(negrita);
    // Both arrows occupy the same spot and only the upper one can be clicked. UpBtn starts on top
    // because the user panel starts unrolled.
    DownBtn = boton(PanelServidor, "DownBtn", "▼", 239, 139);
    DownBtn->setProperty("tag", 2);
    UpBtn = boton(PanelServidor, "UpBtn", "▲", 239, 139);
    UpBtn->setProperty("tag", 1);
    UpBtn->raise();

    PanelUsuario = new QFrame(this);
    PanelUsuario->setObjectName("PanelUsuario");
    // Same corner as PanelServidor but 136 high instead of 166, so the strip with the title and
    // the arrows stays visible below it.
    PanelUsuario->setGeometry(150, 8, 267, 136);
    // Without its own background the server controls would show through.
    PanelUsuario->setAutoFillBackground(true);
    etiqueta(PanelUsuario, "Usuario:", 4, 18);
    eUsuario = edicion(PanelUsuario, "eUsuario", 96, 18, 160);
    etiqueta(PanelUsuario, "Contraseña:", 4, 52);
    eContrasenya = edicion(PanelUsuario, "eContraseña", 96, 52, 160);
    eContrasenya->setEchoMode(QLineEdit::Password);
    EntrarBtn = new QPushButton("Entrar", PanelUsuario);
    EntrarBtn->setObjectName("EntrarBtn");
    EntrarBtn->setGeometry(96, 96, 76, 28);
    CancelarBtn = new QPushButton("Cancelar", PanelUsuario);
    CancelarBtn->setObjectName("CancelarBtn");
    CancelarBtn->setGeometry(180, 96, 76, 28);
    // Keeps Enter from pressing whichever of these buttons has the focus; the key filter below
    // handles that key instead.
    for (QPushButton* b : {EntrarBtn, CancelarBtn}) b->setAutoDefault(false);
    PanelUsuario->raise();

    // Rueda needs the full height to know where to stop when unrolling, since the panel's own
    // height shrinks to 0.
    alturaCompleta_ = PanelUsuario->height();

    connect(EntrarBtn, &QPushButton::clicked, this, [this] { entrar(); });
    connect(CancelarBtn, &QPushButton::clicked, this, [this] { cancelar(); });
    connect(AdvGlassButton1, &QToolButton::clicked, this, [this] { eligeFichero(); });
    connect(AdvGlassButton2, &QToolButton::clicked, this, [this] { eServidor->setText(IPLocal()); });
    for (QToolButton* b : {UpBtn, DownBtn})
        connect(b, &QToolButton::clicked, this, [this, b] { Rueda(b->property("tag").toInt()); });

    // Enter accepts whichever control has the focus.
    auto* teclas = new ui::KeyFilter(this);
    // Enter must not go on to the next field here, because it accepts the dialog.
    teclas->setEnterMovesFocus(false);
    teclas->onKey(Qt::Key_Return, [this] { entrar(); });
    teclas->onKey(Qt::Key_Enter, [this] { entrar(); });

    LeeUltimaConfiguracion();
}

// Runs the dialog modally and returns 1 when aceptado() holds, 2 otherwise. The state is reset
// first so that an earlier run does not decide this one.
int TLoginFrm::Entra() {
    estado_ = Estado::Abierto;
    exec();
    return aceptado() ? 1 : 2;
}

QString TLoginFrm::usuario() const { return eUsuario->text(); }
QString TLoginFrm::contrasenya() const { return eContrasenya->text(); }
int TLoginFrm::alturaPanelUsuario() const { return PanelUsuario->height(); }

void TLoginFrm::LeeUltimaConfiguracion() {
    Parametros.CargaDatosDatabase(opciones_.conexion);
    // The last user comes from a different file than the connection. When it is not offered, that
    // file is not read and showEvent fills in vUsuario instead.
    if (opciones_.ofreceUltimoUsuario) ParametrosUsuario.CargaDatosDatabase(opciones_.ficheroPuesto);
    eUsuario->setText(ParametrosUsuario.Usuario);
    cbProtocolo->setCurrentIndex(Parametros.Protocolo);
    eServidor->setText(Parametros.Servidor);
    edATABASE->setText(Parametros.Database);
}

void TLoginFrm::GuardaUltimaConfiguracion() {
    Parametros.Protocolo = cbProtocolo->currentIndex();
    // A local database has no server, so whatever remains in the edit is not saved.
    Parametros.Servidor = Parametros.Protocolo == kProtocoloLocal ? QString() : eServidor->text();
    Parametros.Database = edATABASE->text();
    ParametrosUsuario.Usuario = eUsuario->text();
    Parametros.GuardaDatosDatabase(opciones_.conexion);
    ParametrosUsuario.GuardaDatosDatabase(opciones_.ficheroPuesto);
}

void TLoginFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    cbProtocolo->setCurrentIndex(Parametros.Protocolo);
    // Empty stored values leave the edits as they are instead of blanking them.
    if (!Parametros.Database.isEmpty()) edATABASE->setText(Parametros.Database);
    if (!Parametros.Servidor.isEmpty()) eServidor->setText(Parametros.Servidor);
    if (!opciones_.ofreceUltimoUsuario) eUsuario->setText(vUsuario);
    eUsuario->setFocus();
}

void TLoginFrm::entrar() {
    // If saving throws, the dialog stays open with its state unchanged, so the user can correct
    // the data or cancel.
    if (!ui::guard([this] { GuardaUltimaConfiguracion(); })) return;
    estado_ = Estado::Aceptado;
    accept();
}

void TLoginFrm::cancelar() {
    vContrasenya.clear();
    estado_ = Estado::Cancelado;
    reject();
}

void TLoginFrm::eligeFichero() {
    const QString f =
        QFileDialog::getOpenFileName(this, QString(), GetDirectorioPrograma(), "Firebird Database (*.FDB *.fdb)");
    // An empty name means the file dialog was cancelled, and the previous path is kept.
    if (!f.isEmpty()) edATABASE->setText(f);
}

// Rolls the user panel up for tag 1 and down for any other, one pixel per step. A full run takes
// 136 steps of at least 1 ms each, with processEvents between them so that the movement is
// painted.
void TLoginFrm::Rueda(int tag) {
    QToolButton* pulsado = tag == 1 ? UpBtn : DownBtn;
    if (tag == 1) {
        while (PanelUsuario->height() > 0) {
            PanelUsuario->resize(PanelUsuario->width(), PanelUsuario->height() - 1);
            QApplication::processEvents();
            QThread::msleep(1);
        }
        LabelTitulo->setText("Entrada de usuario");
    } else {
        while (PanelUsuario->height() < alturaCompleta_) {
            PanelUsuario->resize(PanelUsuario->width(), PanelUsuario->height() + 1);
            QApplication::processEvents();
            QThread::msleep(1);
        }
        LabelTitulo->setText("Configuración del Servidor");
    }
    // Sending the pressed arrow to the bottom uncovers the opposite one at the same spot, ready
    // for the way back.
    pulsado->lower();
}

// Returns the first IPv4 address that is not loopback, in the order the system lists the
// interfaces, or an empty text when there is none.
QString TLoginFrm::IPLocal() {
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0) return {};
    QString ip;
    for (ifaddrs* i = lista; i && ip.isEmpty(); i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before
        // reading the family.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        // The address is in network order; after ntohl its first byte is the top one, so
        // 0x7F000001 >> 24 gives 127, the loopback range.
        if (ntohl(a->sin_addr.s_addr) >> 24 == 127) continue;
        char texto[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &a->sin_addr, texto, sizeof texto)) ip = QString::fromLatin1(texto);
    }
    // The loop ends through its condition instead of returning, so the list is released on this
    // single path; ip already holds its own copy.
    freeifaddrs(lista);
    return ip;
}
