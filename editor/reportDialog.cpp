// SPDX-License-Identifier: GPL-3.0-or-later
#include "reportDialog.h"

#include "editorLog.h"
#include "editorWindow.h"
#include "folder.h"
#include "path.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace editor {

// Asks for a journal and filters, then has the report page written on a pool thread. Pressing OK
// checks the input, turns the dialog's choice into a request and starts writeReport with copies;
// the watcher brings the result back to the dialog's own thread, where it is stored and the dialog
// closes. While writing_ is set the controls are disabled and closing is refused. The free
// functions use only their arguments, which lets the request and the writing work without the
// dialog.
QString journalFileFilter() {
    return qtFileFilter(QStringLiteral("Журналы результатов (*.csv) | *.csv | "
                                       "Протоколы (*.res) | *.res | Все файлы (*) | *"));
}

// Spaces around the learner and topic are trimmed, so a field holding only blanks counts as empty.
// The bases are looked for in Tests under programDir.
results::JournalReportRequest reportRequest(const ReportChoice& choice, const QString& programDir) {
    results::JournalReportRequest request;
    request.journals.push_back(ui::toFsPath(choice.journal));
    const auto day = [](const std::optional<QDate>& d) {
        // ISO form puts the year first: 5 March 2024 becomes "2024-03-05". An open side of the
        // range is passed as an empty string.
        return d ? d->toString(Qt::ISODate).toStdString() : std::string();
    };
    request.filter.since = day(choice.since);
    request.filter.until = day(choice.until);
    request.filter.learner = choice.learner.trimmed().toStdString();
    request.filter.topic = choice.topic.trimmed().toStdString();
    request.bases = ui::toFsPath(QDir(programDir).filePath(QStringLiteral("Tests")));
    return request;
}

// Runs on a pool thread, so it must not touch widgets or other dialog state. A failure fills
// outcome.failure and leaves problems empty; a page that was written may still come with problems.
ReportOutcome writeReport(const results::JournalReportRequest& request, const QString& page) {
    ReportOutcome outcome;
    outcome.page = page;
    bse::Result<std::vector<std::string>> written =
        results::writeJournalReport(request, ui::toFsPath(page));
    if (!written) {
        outcome.failure = written.error();
        return outcome;
    }
    for (const std::string& problem : *written)
        outcome.problems << QString::fromStdString(problem);
    return outcome;
}

ReportDialog::ReportDialog(ui::Desktop& desktop, const QString& programDir, const QString& page,
                           QWidget* parent)
    : QDialog(parent), desktop_(desktop), programDir_(programDir), page_(page) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Отчёт по результатам"));
    buildControls();
    // The runner's journal in the program folder is the one a teacher means
    // first.
    const QString journal = ui::journalPath(programDir);
    // The field is filled only if the journal exists, so the user does not start with a path that
    // OK would refuse.
    if (QFileInfo(journal).isFile())
        journalBox_->setText(journal);
    const QDate today = desktop.now().date();
    // Both dates start at today but do not filter until their marks are set.
    sinceBox_->setDate(today);
    untilBox_->setDate(today);
    // Connected before a future is ever set, so the end of even a very quick report is not missed.
    connect(&watcher_, &QFutureWatcher<ReportOutcome>::finished, this, &ReportDialog::onWritten);
}

// A page still being written is left to its thread, which touches nothing
// of the dialog.
ReportDialog::~ReportDialog() = default;

void ReportDialog::buildControls() {
    // Sets both names and returns the control with its own type, so a control can be created,
    // named and assigned in one expression.
    auto named = []<class Control>(Control* c, const char* objectName, const QString& reading) {
        c->setObjectName(QString::fromLatin1(objectName));
        c->setAccessibleName(reading);
        return c;
    };
    auto* form = new QFormLayout;

    journalBox_ = named(new QLineEdit(this), "txtJournal", QStringLiteral("Журнал"));
    browseButton_ = named(new QPushButton(QStringLiteral("&Обзор..."), this), "cmdBrowse",
                          QStringLiteral("Выбрать журнал"));
    // Dialog buttons are auto-default unless told otherwise; this keeps Browse from taking over
    // OK's role as the default button when it gets the focus.
    browseButton_->setAutoDefault(false);
    connect(browseButton_, &QPushButton::clicked, this, &ReportDialog::onBrowse);
    auto* journalRow = new QHBoxLayout;
    journalRow->addWidget(journalBox_, 1);
    journalRow->addWidget(browseButton_);
    auto* journalLabel = new QLabel(QStringLiteral("&Журнал:"), this);
    journalLabel->setObjectName(QStringLiteral("lblJournal"));
    journalLabel->setBuddy(journalBox_);
    form->addRow(journalLabel, journalRow);

    // A date applies only while its mark is set: either side may be open.
    auto dateRow = [&](QCheckBox*& mark, QDateEdit*& box, const char* markName,
                       const QString& caption, const QString& markReading, const char* boxName,
                       const QString& reading) {
        mark = named(new QCheckBox(caption, this), markName, markReading);
        box = named(new QDateEdit(this), boxName, reading);
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // The line inside takes the focus for the box: it is read by the same name.
        if (auto* line = box->findChild<QLineEdit*>())
            line->setAccessibleName(reading);
        // Matches the mark, which starts unchecked; toggled fires only on a change, so the first
        // state has to be set by hand.
        box->setEnabled(false);
        connect(mark, &QCheckBox::toggled, box, &QWidget::setEnabled);
        form->addRow(mark, box);
    };
    dateRow(sinceMark_, sinceBox_, "chkSince", QStringLiteral("&С даты:"), QStringLiteral("С даты"),
            "dtSince", QStringLiteral("Начальная дата"));
    dateRow(untilMark_, untilBox_, "chkUntil", QStringLiteral("&По дату:"),
            QStringLiteral("По дату"), "dtUntil", QStringLiteral("Конечная дата"));

    auto textRow = [&](QLineEdit*& box, const char* boxName, const QString& caption,
                       const QString& reading) {
        box = named(new QLineEdit(this), boxName, reading);
        box->setPlaceholderText(QStringLiteral("все"));
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        form->addRow(label, box);
    };
    textRow(learnerBox_, "txtLearner", QStringLiteral("&Ученик:"), QStringLiteral("Ученик"));
    textRow(topicBox_, "txtTopic", QStringLiteral("&Тема:"), QStringLiteral("Тема"));

    statusLabel_ = new QLabel(QStringLiteral("Отчёт пишется..."), this);
    statusLabel_->setObjectName(QStringLiteral("lblStatus"));
    statusLabel_->hide();

    okButton_ = named(new QPushButton(QStringLiteral("ОК"), this), "cmdOK", QStringLiteral("ОК"));
    cancelButton_ = named(new QPushButton(QStringLiteral("Отмена"), this), "cmdCancel",
                          QStringLiteral("Отмена"));
    okButton_->setDefault(true);
    cancelButton_->setAutoDefault(false);
    connect(okButton_, &QPushButton::clicked, this, &ReportDialog::onOk);
    connect(cancelButton_, &QPushButton::clicked, this, &ReportDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(statusLabel_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // Reading order: the journal, the dates, the names, the buttons.
    controls_ = {journalBox_, browseButton_, sinceMark_, sinceBox_, untilMark_,
                 untilBox_,   learnerBox_,   topicBox_,  okButton_, cancelButton_};
    // Links neighbours in pairs, 0 with 1, then 1 with 2; the ten controls take nine calls.
    // Comparing k + 1 avoids subtracting from an unsigned size.
    for (std::size_t k = 0; k + 1 < controls_.size(); ++k)
        setTabOrder(controls_[k], controls_[k + 1]);
    journalBox_->setFocus();
}

// A date whose mark is clear stays nullopt, although its box still holds a day.
ReportChoice ReportDialog::choice() const {
    ReportChoice c;
    c.journal = journalBox_->text().trimmed();
    if (sinceMark_->isChecked())
        c.since = sinceBox_->date();
    if (untilMark_->isChecked())
        c.until = untilBox_->date();
    c.learner = learnerBox_->text();
    c.topic = topicBox_->text();
    return c;
}

void ReportDialog::onBrowse() {
    const QString current = journalBox_->text().trimmed();
    const std::optional<QString> chosen =
        desktop_.openFileName(this, current.isEmpty() ? programDir_ : current, journalFileFilter());
    if (chosen && !chosen->isEmpty())
        journalBox_->setText(*chosen);
}

void ReportDialog::refuse(const QString& text) {
    qCWarning(lcEditor).noquote() << "report refused:" << text;
    desktop_.message(this, text, ui::Icon::Critical);
}

// Checks run from the missing journal to the date order; each refusal keeps the dialog open and
// puts the focus on the field to correct.
void ReportDialog::onOk() {
    if (writing() || desktop_.ending())
        return;
    const ReportChoice c = choice();
    if (c.journal.isEmpty()) {
        refuse(QStringLiteral("Выберите файл журнала"));
        journalBox_->setFocus();
        return;
    }
    if (!QFileInfo(c.journal).isFile()) {
        refuse(QStringLiteral("Файл журнала не найден: %1").arg(c.journal));
        journalBox_->setFocus();
        return;
    }
    // Compared only when both sides are set. Equal dates pass and mean a single day; since 10
    // March with until 9 March is refused.
    if (c.since && c.until && *c.since > *c.until) {
        refuse(QStringLiteral("Начальная дата позже конечной"));
        sinceBox_->setFocus();
        return;
    }
    qCDebug(lcEditor).noquote() << "writing the report of" << c.journal << "to" << page_;
    // Locks the dialog before the work starts, so a second OK cannot start another report.
    setWriting(true);
    // The page is written on a pool thread, with copies of everything it
    // needs; the dialog hears of the end through the watcher.
    auto promise = std::make_shared<QPromise<ReportOutcome>>();
    watcher_.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, request = reportRequest(c, programDir_), page = page_] {
            promise->addResult(writeReport(request, page));
            promise->finish();
        });
}

// The watcher has signalled the end, so result() does not wait. The outcome is stored before
// accept, ready for whoever reacts to the closing. A failed report also ends in accept;
// outcome_.failure tells the difference.
void ReportDialog::onWritten() {
    outcome_ = watcher_.result();
    setWriting(false);
    accept();
}

void ReportDialog::setWriting(bool writing) {
    writing_ = writing;
    for (QWidget* control : controls_)
        control->setEnabled(!writing);
    // The loop has just enabled both date boxes, so they are set back to follow their marks: with
    // only the until mark checked, sinceBox_ is disabled again.
    if (!writing) {
        sinceBox_->setEnabled(sinceMark_->isChecked());
        untilBox_->setEnabled(untilMark_->isChecked());
    }
    statusLabel_->setVisible(writing);
    // The busy pointer lasts as long as the object in busy_, so resetting it ends the busy state.
    if (writing)
        busy_ = std::make_unique<ui::BusyPointer>();
    else
        busy_.reset();
}

// Escape and the close box arrive here as well as Cancel, so disabling the button alone would not
// keep the dialog open during writing.
void ReportDialog::reject() {
    if (writing())
        return;
    QDialog::reject();
}

} // namespace editor
