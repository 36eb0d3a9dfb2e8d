// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The review of an ended run's answers, offered by the results window when
// the teacher allows it (Test.conf): every question in the order asked, its
// text, the learner's answer, the right answer, whether it was right, and
// the hint where the base has hints. Plain text only; Esc closes it.
#include "testRun.h"

#include <QDialog>
#include <QString>
#include <vector>

class QTableWidget;

namespace runner {

// One row of the review.
struct ReviewRow {
    int number = 0;
    QString question;
    QString given; // "б) Париж", or "нет ответа"
    QString right; // the right variant as given is written
    bool correct = false;
    QString hint;
};

// The rows of an ended run, question by question in the order asked.
std::vector<ReviewRow> reviewRows(const TestRun& run);
// Whether any question of the run's base has a hint.
bool hasHints(const TestRun& run);

class ReviewWindow : public QDialog {
public:
    ReviewWindow(const TestRun& run, QWidget* parent);

    QTableWidget* table_;
};

} // namespace runner
