// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results window: the totals of the finished run, and its line appended
// to the result log before the window shows.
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

    // Loads the window and shows it once the log line is written; a window
    // whose load ended the program is let go.
    void showLoaded();

    bool load(); // true when the window is to be shown
    void onAboutClicked();
    void onExitClicked();

    // Appends the run's line to the log; the reason when it could not.
    std::optional<QString> saveResult();

    QLabel* learnerCaption_;
    QLabel* learnerLabel_;
    QGroupBox* resultsFrame_;
    QLabel *questionsCaption_, *questionsLabel_, *rightCaption_, *rightLabel_, *wrongCaption_,
        *wrongLabel_, *timeCaption_, *timeLabel_;
    QPushButton* aboutButton_;
    QPushButton* exitButton_;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void nameForScreenReaders();
    QLabel* createValue(const char* name, int left, int top, int width);

    RunnerState& state_;
    ui::Desktop& desktop_;
};

// The log line of a finished run (without its line end), in UTF-8 text.
QString resultLine(const QString& learnerName, const std::vector<std::int16_t>& givenAnswers,
                   int questionCount, int rightCount);

// Where the log lies in a program folder.
QString resultLogPath(const QString& programDir);

// Appends line to the log at path as Windows-1251 with CR LF, first deleting
// a log of 100 lines or more; the reason on failure, the log as it was.
std::optional<QString> appendResult(const QString& path, const QString& line);

} // namespace runner
