// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start window: the learner's name and the choice of a topic from Tests/,
// or straight on to the test window with a base path from the command line.
#include "runnerState.h"

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class Desktop;
}

namespace runner {

class TitleList;
class TopicFeed;

class StartWindow : public QWidget {
    Q_OBJECT
public:
    StartWindow(RunnerState& state, ui::Desktop& desktop);

    // Loads the window and shows it unless its Load handed over or ended the
    // program; a window that ends the program is let go.
    void showLoaded();

    // Handlers.
    bool load(); // true when the window is to be shown
    void onAcceptClicked();
    void onCloseClicked();
    void onNameKeyPress(int KeyAscii);
    void onNameChanged(const QString& text);

    // The lock file that tells a second copy that this program folder's runner runs.
    static QString instanceLockPath(const QString& programDir);

    // Built only when the window is to show: not for a base from the command
    // line that goes straight on to the test window.
    QGroupBox* frame_ = nullptr;
    QLabel* nameCaption_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QLabel* topicCaption_ = nullptr;
    QComboBox* topicBox_ = nullptr;
    QPushButton* acceptButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    // True while the topic list is still being read.
    bool listing() const { return feed_ != nullptr; }

    QString TestsFolder;
    std::vector<QString> TopicFiles; // file name of each entry of topicBox_

signals:
    // BasePath, TopicTitle and LearnerName are set and this window has
    // closed: the test window is wanted.
    void topicChosen();
    // This copy holds the program folder's runner lock now: no other copy
    // runs a test from it.
    void instanceTaken();
    // The window closes without a topic: the program ends.
    void leftWithoutTopic();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(); // once
    void createControls();
    void nameForScreenReaders();
    bool acquireInstance();
    void takeCommandLine();
    void listTopics();
    // Adds the topics the listing has read since; at its end, reports its
    // failure or leaves only Exit when there is no topic.
    void takeTopics();
    void fail(const QString& description);
    void handOver();

    RunnerState& state_;
    ui::Desktop& desktop_;
    bool handingOver_ = false;
    TitleList* topicList_ = nullptr; // the titles of topicBox_
    TopicFeed* feed_ = nullptr;      // the listing under way, a child of this window
};

} // namespace runner
