// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results window: the totals of the ended run in the runner state.
#include "runnerState.h"

#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace ui {
class Desktop;
}

namespace runner {

class ResultsWindow : public QWidget {
public:
    ResultsWindow(RunnerState& state, ui::Desktop& desktop);

    // Loads the window and shows it; a window that finds the program ending
    // is let go.
    void showLoaded();

    bool load(); // true when the window is to be shown
    void onAboutClicked();
    void onExitClicked();
    // Opens the review of the answers (only offered when Test.conf allows it).
    void onReviewClicked();

    QLabel* learnerCaption_;
    QLabel* learnerLabel_;
    QGroupBox* resultsFrame_;
    QLabel *questionsCaption_, *questionsLabel_, *rightCaption_, *rightLabel_, *wrongCaption_,
        *wrongLabel_, *timeCaption_, *timeLabel_;
    QPushButton* aboutButton_;
    QPushButton* exitButton_;
    QPushButton* reviewButton_ = nullptr; // only when the review is allowed

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void nameForScreenReaders();
    QLabel* createValue(const char* name, int left, int top, int width);

    RunnerState& state_;
    ui::Desktop& desktop_;
};

} // namespace runner
