// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutBox.h"

#include "forms.h"
#include "placement.h"
#include "twips.h"
#include "windowText.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>

// The resources live in a static library, so they are registered by hand.
static void initAboutResources() {
    Q_INIT_RESOURCE(about);
}

namespace ui {

namespace {

const char* const kDesignedFamily = "Staccato222 BT";
// A free brush script from Debian (fonts-kaushanscript) with the same
// quickly-inked look.
const char* const kScriptFamily = "Kaushan Script";

QPixmap acceptPicture(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/about/accept.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QFont brandFont() {
    const QString family = AboutBox::brandFamily(QFontDatabase::families());
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSizeF(24);
    font.setBold(true);
    return font;
}

} // namespace

AboutBox::AboutBox(Variant variant, const QString& programDir, const QIcon& icon, QWidget* parent)
    : QDialog(parent), variant_(variant) {
    initAboutResources();
    createControls(icon);
    if (variant_ == Variant::Runner)
        placeRunner();
    else
        placeEditor();
    // After the drag sources, so that a press on the label is seen here
    // before it starts a drag.
    Label1->installEventFilter(this);
    Form_Load(programDir);
    Timer1.setInterval(200);
    connect(&Timer1, &QTimer::timeout, this, &AboutBox::Timer1_Timer);
    Timer1.start();
}

void AboutBox::createControls(const QIcon& icon) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(icon);
    setFixedSize(twipsSize(6075, 3660));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(twipsRect(120, 240, 510, 510));
    picIcon->setPixmap(icon.pixmap(picIcon->size()));
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setAutoFillBackground(true);
    picIcon->setBackgroundRole(QPalette::Base);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(840, 240, 5055, 2535));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette textPalette = Text1->palette();
    textPalette.setColor(QPalette::Base, textPalette.color(QPalette::Button));
    Text1->setPalette(textPalette);

    Label1 = new QLabel(QStringLiteral("Tarvine"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 3000, 4455, 615));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(brandFont());
    setLabelColor(initialColor());

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &AboutBox::cmdOK_Click);

    picIcon->setAccessibleName(QStringLiteral("Значок программы"));
    Text1->setAccessibleName(QStringLiteral("О программе"));
    Text1->setTabChangesFocus(true);
    cmdOK->setAccessibleName(QStringLiteral("ОК"));
    cmdOK->setAccessibleDescription(QStringLiteral("Закрыть окно"));
}

void AboutBox::placeRunner() {
    setWindowTitle(QStringLiteral("  About Varnekon Quizwright"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 192, 192));
    setPalette(p);

    cmdOK->setGeometry(twipsRect(4560, 3000, 1335, 495));
    cmdOK->setToolTip(QStringLiteral("Принять"));
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    cmdOK->setFont(font);
    const int side = cmdOK->height() - 8;
    cmdOK->setIcon(QIcon(acceptPicture(side)));
    cmdOK->setIconSize(QSize(side, side));

    MakeWindowShape(0, 0, 3660, 6075, 50, 50, *this);
    dragFrom(*this, {this, Label1});
    centreWindow(*this, parentWidget());
}

void AboutBox::placeEditor() {
    setWindowTitle(QStringLiteral("About Varnekon Quizwright"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    cmdOK->setGeometry(twipsRect(4680, 3120, 1260, 375));
    cmdOK->setText(QStringLiteral("OK"));
    centreWindow(*this);
}

void AboutBox::Form_Load(const QString& programDir) {
    const QString path = aboutPath(programDir);
    if (!QFileInfo::exists(path))
        return;
    // An About text that cannot be read leaves the box as if there were none
    // rather than taking the program down with it.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    file.close();
    QString text =
        fromCp1251(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(text);
    ColorPaused = false;
    Timer1_Timer();
}

void AboutBox::Timer1_Timer() {
    if (ColorPaused)
        return;
    ++ColorStep;
    if (ColorStep > 5)
        ColorStep = 1;
    setLabelColor(stepColor(ColorStep));
}

void AboutBox::Label1_Click() {
    ColorPaused = !ColorPaused;
}

void AboutBox::cmdOK_Click() {
    Timer1.stop();
    accept();
}

QColor AboutBox::stepColor(int step) {
    static const QColor colors[] = {
        {192, 192, 255}, {128, 128, 255}, {0, 0, 255}, {0, 0, 192}, {0, 0, 128}};
    if (step < 1 || step > 5)
        return initialColor();
    return colors[step - 1];
}

QString AboutBox::aboutPath(const QString& dir) {
    const QString name = QStringLiteral("AboutTest.txt");
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

QString AboutBox::brandFamily(const QStringList& installed) {
    for (const char* wanted : {kDesignedFamily, kScriptFamily}) {
        QString family = QString::fromLatin1(wanted);
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return {};
}

void AboutBox::setLabelColor(const QColor& color) {
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, color);
    Label1->setPalette(p);
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The runner's box closes by its OK button only.
        if (variant_ == Variant::Editor)
            cmdOK->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Label1)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        labelPressed_ = true;
        labelPress_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false; // the runner's box also starts a drag from it
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press that moved the box was a drag, not a click.
        const bool still = (mouse->globalPosition().toPoint() - labelPress_).manhattanLength() <
                           QApplication::startDragDistance();
        if (labelPressed_ && still && Label1->rect().contains(mouse->position().toPoint()))
            Label1_Click();
        labelPressed_ = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Two lines, grey over white, draw an etched rule above the brand label.
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawLine(pixelsX(90), pixelsY(2925), pixelsX(5880), pixelsY(2925));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(pixelsX(105), pixelsY(2940), pixelsX(5880), pixelsY(2940));
}

} // namespace ui
