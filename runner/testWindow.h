// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test window: loads the chosen base and takes the learner through its
// questions one by one.
#include "runnerState.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;

namespace ui {
class Desktop;
}

namespace runner {

struct TwipsRect;

class TestWindow : public QWidget {
    Q_OBJECT
public:
    TestWindow(RunnerState& state, ui::Desktop& desktop);

    // Loads the base at state.BasePath and shows the window, centred, when the
    // load succeeds.
    void showLoaded();

    // Handlers.
    bool Form_Load();          // true when the base was loaded and the window is to be shown
    void Opt_Click(int Index); // a click on the mark of variant Index (1 to 4)
    void txt_Click(int Index); // a click on the text of variant Index
    void cmdNext_Click();
    void cmdCancel_Click();
    // The clocks: elapsed times (Timer1), the test countdown that ends the run
    // (Timer2) and the question countdown that leaves the question (Timer3).
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    // Lays the controls out for the client size; a minimised window keeps its layout.
    void Form_Resize();

    // Procedures of the window.
    void OptionsCls();
    void SetPicture();
    void ShowQuestion(int q);
    // Leaves the current question: scores it, then shows the next one or ends
    // the run with the results. The next-question button and the question
    // time-out both come here.
    void LeaveQuestion();
    // Ends the run with the results: ResultTime from Label6, this window
    // closes, the results window follows. how says why, for the journal.
    void EndWithResults(results::Ended how);
    // True from a successful load until the window starts to close and while
    // the program is not ending; handlers do nothing otherwise.
    bool running() const;

    // Fields of the window.
    QString TestLimitText;
    QString QuestionLimitText;
    QString TestStartTime;
    QString QuestionStartTime;
    // The same moments with their dates: elapsed times are measured on these,
    // so a run that crosses midnight counts on.
    QDateTime TestStartMoment;
    QDateTime QuestionStartMoment;
    // The same moments on the desktop's steady clock, which elapsed times
    // are measured on: setting the wall clock moves no elapsed time.
    qint64 TestStartSteady = 0;
    qint64 QuestionStartSteady = 0;
    std::size_t LineCount = 0;

    // Controls.
    QGroupBox* Frame1;
    QTextEdit* Text1;
    QGroupBox* Frame2;
    QGroupBox *Frame3, *Frame4, *Frame5, *Frame6;
    QLabel *Opt1, *Opt2, *Opt3, *Opt4;
    QTextEdit *txtA, *txtB, *txtC, *txtD;
    QGroupBox *FramePos, *FrameTime, *FrameTestTime, *FrameQuestTime, *FrameTrue, *FrameFalse;
    QLabel *Label5, *Label6, *Label10, *Label11, *lblTrue, *lblFalse;
    std::array<QLabel*, 7> Label1{}; // cover labels Label1(1) to Label1(6); [0] unused
    QPushButton* cmdNext;
    QPushButton* cmdCancel;
    QLabel* Image3;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* LabelD;
    QTimer *Timer1, *Timer2, *Timer3;

    QGroupBox* variantFrame(int k) const;
    QLabel* optImage(int k) const;
    QTextEdit* variantText(int k) const;

    // The variant a key chooses: 1 to 4 for the keys 1-4, а-г and a-d, in
    // either case; 0 for any other key or one held with Ctrl, Alt or Meta.
    static int variantForKey(int key, const QString& text, Qt::KeyboardModifiers modifiers);

signals:
    // The run is over and this window has closed: the results window is wanted.
    void resultsWanted();
    // The base was refused for its header and this window has closed: a
    // fresh start window is wanted, modal, so that another topic can be chosen.
    void startAgainWanted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameForScreenReaders();
    void setTabChain();
    // Chooses variant k from the keyboard as a click on its mark does, and
    // puts the keyboard focus on the mark.
    void chooseFromKeyboard(int k);
    void describeMarks();
    enum class Leaving { No, ToResults, ToStart, Closed };

    void createControls();
    QGroupBox* createCounterFrame(const char* name, const QString& caption, const TwipsRect& where);
    QLabel* createCounterLabel(QGroupBox* frame, const char* name, const QString& text,
                               const TwipsRect& where, const QString& tip);
    void createVariant(int k, const char* frameName, const QString& caption, const char* optName,
                       const char* textName, const QString& tip);
    bool readBase();
    void failLoad(const bse::Error& error);
    void connectClocks();
    void restartQuestionClock();

    RunnerState& state_;
    ui::Desktop& desktop_;
    bool loaded_ = false;
    Leaving leaving_ = Leaving::No;
};

} // namespace runner
