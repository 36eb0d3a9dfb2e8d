// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's Import, Export and Print: the interchange library's
// readers and writers behind the File menu.
#include "interchangeFiles.h"

#include "baseModel.h"
#include "busy.h"
#include "editorLog.h"
#include "editorWindow.h"
#include "path.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

namespace editor {

// Moves bases between the editor and other formats: the file's name, and for an import its content
// too, picks the format, and the interchange library converts. Export and print both start from
// shownTest, which takes the model through the base format and back. Import runs the other way and
// replaces the shown base only as its last step, after the file has been read, converted and
// checked and askToSave has agreed. Messages from a conversion are shown before its success is
// judged, so they appear for a failed one too.
interchange::Format importFormat(const QString& path, std::string_view bytes) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xml"))
        return interchange::Format::MoodleXml;
    if (suffix == QLatin1String("gift") || bytes.find('{') != std::string_view::npos)
        return interchange::Format::Gift;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.starts_with("ANSWER:"))
            return interchange::Format::Aiken;
        at = end + 1;
    }
    return interchange::Format::Gift;
}

// The suffix is what follows the last dot, in lower case: "a.b.GIFT" gives "gift" and so Gift.
// Nothing is assumed for other names; the caller gets nullopt and has to refuse.
std::optional<ExportKind> exportKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("gift"))
        return ExportKind::Gift;
    if (suffix == QLatin1String("txt"))
        return ExportKind::Aiken;
    if (suffix == QLatin1String("xml"))
        return ExportKind::MoodleXml;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return ExportKind::Page;
    return std::nullopt;
}

namespace {

QStringList lines(const std::vector<interchange::Message>& messages) {
    QStringList out;
    for (const interchange::Message& m : messages)
        out << QString::fromStdString(interchange::messageLine(m));
    return out;
}

// Import messages arrive with their file, export notes without one, so the file name is added here
// and both end up in the same line format.
QStringList lines(const QString& file, const std::vector<interchange::Note>& notes) {
    std::vector<interchange::Message> messages;
    messages.reserve(notes.size());
    for (const interchange::Note& n : notes)
        messages.push_back({file.toStdString(), n});
    return lines(messages);
}

} // namespace

// An empty list opens no dialog, so callers may pass their messages unconditionally. The dialog
// lives on the stack and owns its child widgets, so runModal must not return before the user is
// done with it.
void EditorWindow::showMessageList(const QString& heading, const QStringList& messages) {
    if (messages.isEmpty())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmMessages"));
    dialog.setWindowTitle(QString::fromLatin1(kProgramTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(heading, &dialog);
    // Plain text keeps a heading from being interpreted as markup.
    label->setTextFormat(Qt::PlainText);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstMessages"));
    list->setAccessibleName(heading);
    list->addItems(messages); // items are plain text, read out one by one
    // Row 0 exists because an empty list has already returned; selecting it gives the keyboard and
    // a screen reader a starting point.
    list->setCurrentRow(0);
    label->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(600, 300);
    desktop_.runModal(dialog);
}

// The base shown, as the library reads it: what Save would write, read back.
std::optional<interchange::Test> EditorWindow::shownTest() {
    // Edits still in the window's controls have to reach m_ first, or the result would lack the
    // latest changes to the current question.
    storeQuestion();
    // The round trip applies the reader's checks to the model; a base it rejects is reported here,
    // and callers just stop on nullopt.
    const bse::Result<bse::Base> base = bse::readBase(bse::formatBase(toBaseData(m_)));
    if (!base) {
        qCWarning(lcEditor).noquote()
            << "the base does not read back:" << ui::logText(base.error());
        showError(QString::fromUtf8(bse::message(base.error().failure)));
        return std::nullopt;
    }
    return interchange::testFromBase(*base);
}

// Each failure returns before openUntitled, so the base on screen stays as it was. A cancelled
// file dialog ends the command silently.
void EditorWindow::importCommand() {
    if (desktop_.ending())
        return;
    const std::optional<QString> chosen = desktop_.openFileName(
        this, QFileInfo(m_.BasePath).absolutePath(),
        qtFileFilter(QStringLiteral("GIFT, Aiken, Moodle XML (*.gift *.txt *.xml) | "
                                    "*.gift;*.txt;*.xml | Все файлы (*) | *")));
    if (!chosen || chosen->isEmpty())
        return;
    const bse::Result<std::string> bytes = bse::readFile(ui::toFsPath(*chosen));
    if (!bytes) {
        qCWarning(lcEditor).noquote() << "cannot read the import:" << ui::logText(bytes.error());
        showError(QStringLiteral("Не удаётся прочитать файл %1\n%2")
                      .arg(*chosen, QString::fromLocal8Bit(bytes.error().detail.c_str())));
        return;
    }
    const interchange::Format format = importFormat(*chosen, *bytes);
    // The lambda limits the busy pointer to the conversion, so it is gone before the message list
    // opens.
    interchange::ImportResult r = [&] {
        ui::BusyPointer busy;
        return interchange::importBase(format,
                                       {{QFileInfo(*chosen).fileName().toStdString(), *bytes}}, {});
    }();
    showMessageList(QStringLiteral("Сообщения импорта:"), lines(r.messages));
    if (!r.base) {
        qCWarning(lcEditor).noquote() << "import made no base:" << r.noBase.c_str();
        showError(QStringLiteral("Из файла %1 не получилось базы: %2")
                      .arg(*chosen, QString::fromStdString(r.noBase)));
        return;
    }
    // The imported base passes through the same writer and reader as a saved one, so what is shown
    // is a base that can be read back.
    const bse::Result<bse::Base> base = bse::readBase(bse::formatBase(*r.base));
    if (!base) {
        showError(QString::fromUtf8(bse::message(base.error().failure)));
        return;
    }
    // Asked last, so the user is not troubled about saving when the import has failed. A No lets
    // the old base go; a save that is cancelled or fails keeps it and drops the import.
    if (askToSave())
        openUntitled(*base);
}

void EditorWindow::exportCommand() {
    if (desktop_.ending())
        return;
    storeQuestion();
    // The suggested name keeps the base's folder and drops only the last extension: "a.b.bse"
    // becomes "a.b.gift".
    const std::optional<QString> chosen = desktop_.saveFileName(
        this,
        QFileInfo(m_.BasePath)
            .dir()
            .filePath(QFileInfo(m_.BasePath).completeBaseName() + QStringLiteral(".gift")),
        qtFileFilter(QStringLiteral("GIFT (*.gift) | *.gift | Aiken (*.txt) | *.txt | "
                                    "Moodle XML (*.xml) | *.xml | "
                                    "Страница для печати (*.html) | *.html")));
    if (!chosen || chosen->isEmpty())
        return;
    // The extension of the chosen name decides the format, not the filter picked in the dialog, so
    // a name without a known extension is refused.
    const std::optional<ExportKind> kind = exportKind(*chosen);
    if (!kind) {
        showError(QStringLiteral("Пожалуйста выберите файл с расширением *.gift, *.txt, *.xml "
                                 "или *.html"));
        return;
    }
    const std::optional<interchange::Test> test = shownTest();
    if (!test)
        return;
    interchange::Output o;
    // A new ExportKind needs a case here; without one, o would stay as it was default-constructed.
    switch (*kind) {
    case ExportKind::Gift:
        o = interchange::writeGift(*test);
        break;
    case ExportKind::Aiken:
        o = interchange::writeAiken(*test);
        break;
    case ExportKind::MoodleXml:
        o = interchange::writeMoodleXml(*test);
        break;
    case ExportKind::Page:
        o = interchange::writeHtml(*test, {});
        break;
    }
    showMessageList(QStringLiteral("Сообщения экспорта:"), lines(m_.BasePath, o.notes));
    // Checked before the write, so an export with no questions leaves a file already under the
    // chosen name untouched.
    if (o.written == 0) {
        showError(QStringLiteral("Ни один вопрос не удалось записать; файл не записан."));
        return;
    }
    if (const auto written = bse::writeFileAtomically(ui::toFsPath(*chosen), o.text); !written) {
        qCWarning(lcEditor).noquote() << "cannot write the export:" << ui::logText(written.error());
        showError(QStringLiteral("Не удаётся сохранить файл %1\n%2")
                      .arg(*chosen, QString::fromLocal8Bit(written.error().detail.c_str())));
        return;
    }
    qCDebug(lcEditor).noquote() << "exported" << m_.BasePath << "to" << *chosen;
}

void EditorWindow::printCommand() {
    if (desktop_.ending())
        return;
    const std::optional<interchange::Test> test = shownTest();
    if (!test)
        return;
    const interchange::Output page = interchange::writeHtml(*test, {});
    // The browser reads the page after this returns, so the file stays.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Quizwright-XXXXXX.html"));
    file.setAutoRemove(false);
    // The three steps run in order and stop at the first failure. A short write or the -1 of an
    // error both differ from the page's size, and flush brings out errors that buffering would
    // have hidden.
    if (!file.open() ||
        file.write(page.text.data(), static_cast<qint64>(page.text.size())) !=
            static_cast<qint64>(page.text.size()) ||
        !file.flush()) {
        qCWarning(lcEditor).noquote() << "cannot write the page to print:" << file.errorString();
        showError(
            QStringLiteral("Не удаётся записать страницу для печати\n%1").arg(file.errorString()));
        return;
    }
    // Closed before the address is handed over, so the browser opens a finished file.
    file.close();
    const QUrl url = QUrl::fromLocalFile(file.fileName());
    if (!desktop_.openUrl(url))
        showError(
            QStringLiteral("Не удаётся открыть страницу для печати %1").arg(url.toLocalFile()));
}

} // namespace editor
