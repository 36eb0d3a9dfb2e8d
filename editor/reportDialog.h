// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The teacher's report from the editor: which journal, which runs (dates,
// learner, topic), and the page written off the user-interface thread while
// the dialog stays painted.
#include "busy.h"
#include "desktop.h"
#include "report.h"

#include <QDate>
#include <QDialog>
#include <QFutureWatcher>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace editor {

// The file dialog's filter for journals (and the old result logs).
QString journalFileFilter();

// What the teacher asked the report over, as the dialog holds it.
struct ReportChoice {
    QString journal;
    std::optional<QDate> since, until; // nothing: no limit on that side
    QString learner, topic;            // parts of the names, any letter case; empty: all
};

// The request for the library: the bases' texts are looked for in the
// program folder's Tests/ first.
results::JournalReportRequest reportRequest(const ReportChoice& choice, const QString& programDir);

// What became of a report: the page written, with the problems the journal
// had, or why it was not written.
struct ReportOutcome {
    QString page;
    QStringList problems;
    std::optional<bse::Error> failure;
};

// Writes the page of request to page; runs on any thread.
ReportOutcome writeReport(const results::JournalReportRequest& request, const QString& page);

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    // The page goes to page; the bases are looked for in programDir's Tests/.
    ReportDialog(ui::Desktop& desktop, const QString& programDir, const QString& page,
                 QWidget* parent = nullptr);
    ~ReportDialog() override;

    ReportChoice choice() const;
    // Set once the page has been written or has failed; the dialog then
    // closes as accepted.
    const std::optional<ReportOutcome>& outcome() const { return outcome_; }
    bool writing() const { return writing_; }

    // OK: checks the choice and starts writing the page.
    void onOk();
    void onBrowse();

    QLineEdit* journalBox_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QCheckBox* sinceMark_ = nullptr;
    QDateEdit* sinceBox_ = nullptr;
    QCheckBox* untilMark_ = nullptr;
    QDateEdit* untilBox_ = nullptr;
    QLineEdit* learnerBox_ = nullptr;
    QLineEdit* topicBox_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

public slots:
    // Refused while the page is being written: the work would go on unseen.
    void reject() override;

private:
    void buildControls();
    void setWriting(bool writing);
    void onWritten();
    void refuse(const QString& text);

    ui::Desktop& desktop_;
    QString programDir_;
    QString page_;
    std::vector<QWidget*> controls_; // in reading order
    QFutureWatcher<ReportOutcome> watcher_;
    std::optional<ReportOutcome> outcome_;
    bool writing_ = false; // from OK until the dialog has heard of the end
    std::unique_ptr<ui::BusyPointer> busy_;
};

} // namespace editor
