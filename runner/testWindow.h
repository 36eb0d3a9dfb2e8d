// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test window: loads the chosen base and takes the learner through its
// questions one by one.
#include "StopResize.h"
#include "runnerState.h"
#include "testRun.h"

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

namespace ui {
class Desktop;
}

namespace runner {

struct MainLayout;
struct TwipsRect;

class TestWindow : public QWidget {
    Q_OBJECT
public:
    TestWindow(RunnerState& state, ui::Desktop& desktop);

    // Loads the base at state.BasePath and shows the window, centred, when the
    // load succeeds.
    void showLoaded();

    // The run this window shows, from a successful load on; null before.
    TestRun* run() const { return run_; }

    // Handlers: each forwards to the run.
    bool load();                      // true when the base was loaded and the window is to be shown
    void onMarkClicked(int k);        // a click on the mark of variant k (1 to 4)
    void onVariantTextClicked(int k); // a click on the text of variant k
    void onNextClicked();
    void onCancelClicked();
    // The clocks: elapsed times (clockTimer_), the test countdown that may end
    // the run (testCountdownTimer_) and the question countdown that may leave
    // the question (questionCountdownTimer_).
    void onClockTick();
    void onTestCountdownTick();
    void onQuestionCountdownTick();
    // Lays the controls out for the client size; a minimised window keeps its layout.
    void layOut();

    // True from a successful load until the run ends or the window starts
    // to close, while the program is not ending; handlers do nothing otherwise.
    bool running() const;

    // Controls.
    QGroupBox* questionFrame_;
    QTextEdit* questionText_;
    QGroupBox* variantsFrame_;
    QGroupBox *variantFrameA_, *variantFrameB_, *variantFrameC_, *variantFrameD_;
    QLabel *markA_, *markB_, *markC_, *markD_;
    QTextEdit *variantTextA_, *variantTextB_, *variantTextC_, *variantTextD_;
    QGroupBox *numberFrame_, *elapsedFrame_, *testTimeFrame_, *questionTimeFrame_, *rightFrame_,
        *wrongFrame_;
    QLabel *numberLabel_, *elapsedLabel_, *testTimeLabel_, *questionTimeLabel_, *rightLabel_,
        *wrongLabel_;
    std::array<QLabel*, 7> covers_{}; // cover labels covers_(1) to covers_(6); [0] unused
    QPushButton* nextButton_;
    QPushButton* cancelButton_;
    QLabel* hintIcon_;
    QLabel* emptyMark_;
    QLabel* tickMark_;
    QLabel* questionElapsedLabel_;
    QTimer *clockTimer_, *testCountdownTimer_, *questionCountdownTimer_;

    QGroupBox* variantFrame(int k) const;
    QLabel* mark(int k) const;
    QTextEdit* variantText(int k) const;

    // The variant a key chooses: 1 to 4 for the keys 1-4, а-г and a-d, in
    // either case; 0 for any other key or one held with Ctrl, Alt or Meta.
    static int variantForKey(int key, const QString& text, Qt::KeyboardModifiers modifiers);

signals:
    // The run in the state has begun: whoever records it may connect to it now.
    void runBegun();
    // The base was refused for its header and this window has closed: a
    // fresh start window is wanted, modal, so that another topic can be chosen.
    void startAgainWanted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameForScreenReaders();
    void setTabChain();
    void layOutCounterValues(const MainLayout& l);
    // Chooses variant k from the keyboard as a click on its mark does, and
    // puts the keyboard focus on the mark.
    void chooseFromKeyboard(int k);
    int markNumber(const QObject* widget) const; // 1 to 4 for a mark, else 0
    int nextOffered(int step) const;
    bool onFocusedKey(QObject* watched, const QKeyEvent& e);
    // Shows the question's hint where its picture is, as its tooltip does.
    void showHint();
    void showCounter(QLabel& counter, const QString& text);
    void describeMarks();
    enum class Leaving { No, Ended, ToStart, Closed };

    void createControls();
    QGroupBox* createCounterFrame(const char* name, const QString& caption, const TwipsRect& where);
    QLabel* createCounterLabel(QGroupBox* frame, const char* name, const QString& text,
                               const TwipsRect& where, const QString& tip);
    void createVariant(int k, const char* frameName, const QString& caption, const char* optName,
                       const char* textName, const QString& tip);
    std::optional<bse::Base> readBase();
    void failLoad(const bse::Error& error);
    void connectRun();
    void connectClocks();
    void stopClocks();
    SteadyTime now() const;
    // What the window shows of the run.
    void showChosenMark();
    void showQuestion(int q);
    void showClocks();
    void onQuestionChanged(int q);
    void onRunEnded();

    RunnerState& state_;
    ui::Desktop& desktop_;
    TestRun* run_ = nullptr;
    MinSizeHook minSize_;
    bool loaded_ = false;
    Leaving leaving_ = Leaving::No;
};

} // namespace runner
