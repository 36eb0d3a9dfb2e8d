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
    // The macro declares a function of the global namespace, so it cannot be used inside namespace
    // ui; hence this wrapper outside it.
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
    // A new pixmap holds undefined pixels, and the picture does not have to cover them all.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/about/accept.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// With neither script face installed, brandFamily returns an empty name and the default font is
// used, at the same size and weight.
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
    // Must come before placeRunner, which draws the button's picture from these resources.
    initAboutResources();
    // Creates the widgets that the placing functions and load() use, so it runs before them.
    createControls(icon);
    if (variant_ == Variant::Runner)
        placeRunner();
    else
        placeEditor();
    // After the drag sources, so that a press on the label is seen here
    // before it starts a drag.
    brandLabel_->installEventFilter(this);
    load(programDir);
    // One colour every 200 ms takes the label through its five colours in a second.
    colorTimer.setInterval(200);
    connect(&colorTimer, &QTimer::timeout, this, &AboutBox::onColorTick);
    colorTimer.start();
}

void AboutBox::createControls(const QIcon& icon) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(icon);
    setFixedSize(twipsSize(6075, 3660));

    iconLabel_ = new QLabel(this);
    iconLabel_->setObjectName(QStringLiteral("picIcon"));
    iconLabel_->setGeometry(twipsRect(120, 240, 510, 510));
    // pixmap() may return a picture smaller than asked for, which is why the label centres it.
    iconLabel_->setPixmap(icon.pixmap(iconLabel_->size()));
    iconLabel_->setAlignment(Qt::AlignCenter);
    iconLabel_->setAutoFillBackground(true);
    iconLabel_->setBackgroundRole(QPalette::Base);

    aboutText_ = new QPlainTextEdit(this);
    aboutText_->setObjectName(QStringLiteral("Text1"));
    aboutText_->setGeometry(twipsRect(840, 240, 5055, 2535));
    aboutText_->setReadOnly(true);
    aboutText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette textPalette = aboutText_->palette();
    // Gives the read-only text the button colour as its background in place of the usual one for
    // input fields.
    textPalette.setColor(QPalette::Base, textPalette.color(QPalette::Button));
    aboutText_->setPalette(textPalette);

    brandLabel_ = new QLabel(QStringLiteral("Tarvine"), this);
    brandLabel_->setObjectName(QStringLiteral("Label1"));
    brandLabel_->setGeometry(twipsRect(120, 3000, 4455, 615));
    brandLabel_->setAlignment(Qt::AlignCenter);
    brandLabel_->setFont(brandFont());
    setLabelColor(initialColor());

    okButton_ = new QPushButton(this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &AboutBox::onOkClicked);

    iconLabel_->setAccessibleName(QStringLiteral("Значок программы"));
    aboutText_->setAccessibleName(QStringLiteral("О программе"));
    // Tab then moves on to the button instead of being kept by the text field.
    aboutText_->setTabChangesFocus(true);
    okButton_->setAccessibleName(QStringLiteral("ОК"));
    okButton_->setAccessibleDescription(QStringLiteral("Закрыть окно"));
}

void AboutBox::placeRunner() {
    setWindowTitle(QStringLiteral("  About Varnekon Quizwright"));
    // Without a frame there is no title bar to move the window by; dragFrom below makes up for
    // that.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 192, 192));
    setPalette(p);

    okButton_->setGeometry(twipsRect(4560, 3000, 1335, 495));
    okButton_->setToolTip(QStringLiteral("Принять"));
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    okButton_->setFont(font);
    // Leaves 4 pixels free above and below the picture: a button 33 pixels high gets one of 25.
    const int side = okButton_->height() - 8;
    okButton_->setIcon(QIcon(acceptPicture(side)));
    okButton_->setIconSize(QSize(side, side));

    // The 3660 and 6075 are the height and width given to setFixedSize in createControls, here in
    // the other order; change them together.
    MakeWindowShape(0, 0, 3660, 6075, 50, 50, *this);
    dragFrom(*this, {this, brandLabel_});
    centreWindow(*this, parentWidget());
}

void AboutBox::placeEditor() {
    setWindowTitle(QStringLiteral("About Varnekon Quizwright"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    okButton_->setGeometry(twipsRect(4680, 3120, 1260, 375));
    okButton_->setText(QStringLiteral("OK"));
    centreWindow(*this);
}

// Shows the text only once the whole file has been read without error; each earlier return leaves
// the field as it was.
void AboutBox::load(const QString& programDir) {
    const QString path = aboutPath(programDir);
    if (!QFileInfo::exists(path))
        return;
    // An About text that cannot be read leaves the box as if there were none
    // rather than taking the program down with it.
    QFile file(path);
    // A directory of that name passes the exists() test above, so the kind is checked as well.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    file.close();
    QString text =
        fromCp1251(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    aboutText_->setPlainText(text);
    colorPaused_ = false;
    // Moves to the next colour at once instead of waiting for the timer.
    onColorTick();
}

// The timer runs on during a pause and its ticks end here, so the colours resume from the step
// where they stopped.
void AboutBox::onColorTick() {
    if (colorPaused_)
        return;
    ++colorStep_;
    // Steps run from 1 to 5: after 5 comes 6, which is turned back to 1.
    if (colorStep_ > 5)
        colorStep_ = 1;
    setLabelColor(stepColor(colorStep_));
}

void AboutBox::onBrandClicked() {
    colorPaused_ = !colorPaused_;
}

void AboutBox::onOkClicked() {
    colorTimer.stop();
    accept();
}

// Steps count from 1, so step 3 is the third colour, pure blue; a number outside 1 to 5 gives the
// initial colour.
QColor AboutBox::stepColor(int step) {
    static const QColor colors[] = {
        {192, 192, 255}, {128, 128, 255}, {0, 0, 255}, {0, 0, 192}, {0, 0, 128}};
    if (step < 1 || step > 5)
        return initialColor();
    return colors[step - 1];
}

QString AboutBox::aboutPath(const QString& dir) {
    const QString name = QStringLiteral("AboutTest.txt");
    // Adds a slash only where there is none, so "/opt/quiz" and "/opt/quiz/" give the same path.
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The order of the list is the order of preference. Case is ignored in the search, and the name
// returned is spelled as in the constants, not as installed.
QString AboutBox::brandFamily(const QStringList& installed) {
    for (const char* wanted : {kDesignedFamily, kScriptFamily}) {
        QString family = QString::fromLatin1(wanted);
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return {};
}

void AboutBox::setLabelColor(const QColor& color) {
    QPalette p = brandLabel_->palette();
    p.setColor(QPalette::WindowText, color);
    brandLabel_->setPalette(p);
}

// Plain Escape is stopped here for both variants, as QDialog would close the box on it. In the
// editor it goes through the button, so the timer is stopped as on a click.
void AboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The runner's box closes by its OK button only.
        if (variant_ == Variant::Editor)
            okButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != brandLabel_)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        labelPressed_ = true;
        // Kept in screen coordinates: when the box moves along with the pointer, the position
        // within the label hardly changes and a drag would look like a click.
        labelPress_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false; // the runner's box also starts a drag from it
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press that moved the box was a drag, not a click.
        const bool still = (mouse->globalPosition().toPoint() - labelPress_).manhattanLength() <
                           QApplication::startDragDistance();
        // Counts as a click only if the press was seen here, the pointer moved less than the drag
        // distance and it was let go over the label. With a distance of 10, a move of 3 across and
        // 4 down adds up to 7 and is still a click.
        if (labelPressed_ && still && brandLabel_->rect().contains(mouse->position().toPoint()))
            onBrandClicked();
        labelPressed_ = false;
        // Ends the release here, so neither the label nor a filter installed earlier gets it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::paintEvent(QPaintEvent* event) {
    // The base class paints first; called later, it could paint over the rule.
    QDialog::paintEvent(event);
    // Two lines, grey over white, draw an etched rule above the brand label.
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawLine(pixelsX(90), pixelsY(2925), pixelsX(5880), pixelsY(2925));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(pixelsX(105), pixelsY(2940), pixelsX(5880), pixelsY(2940));
}

} // namespace ui
