// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <chrono>

namespace ui {

void Desktop::quit(int code) {
    if (ending_)
        return;
    ending_ = true;
    exitCode_ = code;
    endProgram(code);
}

int Desktop::runModal(QDialog& dialog) {
    return dialog.exec();
}

namespace {

QString orAppTitle(const QString& title) {
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString shownText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool loneCr = text[i] == QLatin1Char('\r') &&
                            (i + 1 == text.size() || text[i + 1] != QLatin1Char('\n'));
        out += loneCr ? QChar(QLatin1Char('\n')) : text[i];
    }
    return out;
}

Answer QtDesktop::message(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                          const QString& title, Answer defaultAnswer) {
    QMessageBox box(
        boxIcon(icon), orAppTitle(title), shownText(text),
        buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    // Messages carry file names and texts from bases: shown as they stand,
    // never as markup.
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::YesNo)
        box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    // System-modal in spirit: nothing of the program can be used meanwhile,
    // and the box stays above the program's windows.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const int result = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<QString> QtDesktop::input(QWidget* parent, const QString& prompt,
                                        const QString& initial, const QString& title) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(orAppTitle(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // A fixed box, as an input box is: the window manager then offers no
    // maximise button for it.
    // (The dialog builds its layout when first asked for its size.)
    (void)dialog.sizeHint();
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDesktop::saveFileName(QWidget* parent, const QString& initialPath,
                                               const QString& filter) {
    const QString name = QFileDialog::getSaveFileName(parent, QString(), initialPath, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDesktop::openFileName(QWidget* parent, const QString& initialPath,
                                               const QString& filter) {
    const QString name = QFileDialog::getOpenFileName(parent, QString(), initialPath, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QDateTime QtDesktop::now() {
    return QDateTime::currentDateTime();
}

qint64 QtDesktop::steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QtDesktop::endProgram(int code) {
    // exit() only takes effect once control is back in the event loop; before
    // the loop runs (a failure during start-up) it would be lost, so the
    // request is queued as well.
    QCoreApplication::exit(code);
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

void installRussianTranslations() {
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace ui
