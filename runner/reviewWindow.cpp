// SPDX-License-Identifier: GPL-3.0-or-later
#include "reviewWindow.h"

#include "placement.h"
#include "windowText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace runner {

namespace {

// Turns an ended run into a read-only table, one row for each question. reviewRows() first makes
// plain rows of display text from the run, with variantText() wording both the given and the right
// answer; the dialog's constructor then copies them into table items. hasHints() decides whether
// the table gets a sixth column. The run is read during construction and not kept.
const QString kLetters[] = {QStringLiteral("а)"), QStringLiteral("б)"), QStringLiteral("в)"),
                            QStringLiteral("г)")};

// Variant k of question q as the test window letters it; "нет ответа" for
// none, and for a number that names no variant.
QString variantText(const bse::QuestionView& q, int k) {
    // Variants count from 1 and the arrays from 0, so k = 2 gives "б)" and the second answer. The
    // check guards both lookups, and 0, an unanswered question, ends here.
    if (k < 1 || k > 4)
        return QStringLiteral("нет ответа");
    return kLetters[k - 1] + QLatin1Char(' ') +
           ui::singleLine(ui::fromCp1251(q.answers[static_cast<std::size_t>(k - 1)]));
}

} // namespace

std::vector<ReviewRow> reviewRows(const TestRun& run) {
    std::vector<ReviewRow> rows;
    for (int q = 1; q <= run.questionCount(); ++q) {
        const bse::QuestionView question = run.question(q);
        ReviewRow r;
        r.number = q;
        r.question = ui::fromCp1251(question.text);
        r.given = variantText(question, run.answer(q));
        r.right = variantText(question, question.rightAnswer);
        // The test against 0 keeps an unanswered question wrong even if the base gives 0 as its
        // right answer. Answer 3 with right answer 3 is correct; answer 0 never is.
        r.correct = run.answer(q) != 0 && run.answer(q) == question.rightAnswer;
        r.hint = ui::fromCp1251(question.hint);
        rows.push_back(std::move(r));
    }
    return rows;
}

bool hasHints(const TestRun& run) {
    for (int q = 1; q <= run.questionCount(); ++q)
        if (!run.question(q).hint.empty())
            return true;
    return false;
}

ReviewWindow::ReviewWindow(const TestRun& run, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmReview"));
    setWindowTitle(QStringLiteral("Разбор ответов"));
    setAccessibleName(windowTitle());

    // Asked once and used for both headers and cells: the two lists must stay equally long, five
    // or six entries, because the cell loop indexes the headers by cell.
    const bool hints = hasHints(run);
    QStringList headers = {QStringLiteral("№"), QStringLiteral("Вопрос"),
                           QStringLiteral("Ваш ответ"), QStringLiteral("Правильный ответ"),
                           QStringLiteral("Результат")};
    if (hints)
        headers << QStringLiteral("Подсказка");
    const std::vector<ReviewRow> rows = reviewRows(run);

    table_ =
        new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headers.size()), this);
    table_->setObjectName(QStringLiteral("tblReview"));
    table_->setAccessibleName(QStringLiteral("Разбор ответов"));
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    // Table items can be edited by default; the review is for reading.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setWordWrap(true);
    // Tab then leaves the table for the Close button instead of stepping through every cell; the
    // arrow keys still move between cells.
    table_->setTabKeyNavigation(false);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ReviewRow& r = rows[static_cast<std::size_t>(i)];
        QStringList cells = {QString::number(r.number), r.question, r.given, r.right,
                             r.correct ? QStringLiteral("верно") : QStringLiteral("неверно")};
        if (hints)
            cells << r.hint;
        for (int c = 0; c < cells.size(); ++c) {
            // Items show their text as it stands: never markup.
            auto* item = new QTableWidgetItem(cells[c]);
            // A screen reader hears the column with the cell.
            item->setData(Qt::AccessibleTextRole, headers[c] + QStringLiteral(": ") + cells[c]);
            item->setToolTip(ui::plainToolTip(cells[c]));
            // The table takes ownership of the item.
            table_->setItem(i, c, item);
        }
    }
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->resizeColumnsToContents();
    // Long texts wrap instead of stretching the table: a column of 700 pixels is cut to 320, one
    // of 90 stays. Column 0, the number, is left as measured.
    for (int c = 1; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, std::min(table_->columnWidth(c), 320));
    // Must follow the capping of the columns, since the height of wrapped text depends on the
    // final width.
    table_->resizeRowsToContents();
    table_->setCurrentCell(0, 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdCloseReview"));
    // The Close button has the reject role, so it ends the dialog through the same reject() as
    // Esc.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(900, 500);
    ui::fitToScreen(*this, parentWidget()); // a small screen gets it no larger than itself
    table_->setFocus();
}

} // namespace runner
