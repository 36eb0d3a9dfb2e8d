// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box of both programs: the program icon, the text of
// "AboutTest.txt" from the program's folder, and the brand label whose colour
// steps through five blues, one step every 200 ms; a click on the label halts
// or resumes the cycle. Opened modal with exec().
#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class AboutBox : public QDialog {
    Q_OBJECT

public:
    // Runner: borderless, rounded, draggable, Esc does nothing.
    // Editor: an ordinary fixed dialog, Enter and Esc both press OK.
    enum class Variant { Runner, Editor };

    AboutBox(Variant variant, const QString& programDir, const QIcon& icon,
             QWidget* parent = nullptr);

    // Runs from the moment the box loads; every tick is one colour step.
    QTimer Timer1;

    // One colour step (each tick of Timer1): nothing while paused, else the
    // next of the five colours, after the fifth the first again.
    void Timer1_Timer();
    // Halts or resumes the colour cycle.
    void Label1_Click();
    void cmdOK_Click();

    int colorStep() const { return ColorStep; }
    bool colorPaused() const { return ColorPaused; }
    Variant variant() const { return variant_; }

    // The label colour of step 1 to 5.
    static QColor stepColor(int step);
    // The label colour before the first step.
    static QColor initialColor() { return QColor(0, 0, 192); }
    // "AboutTest.txt" in the folder dir ("/" joins, the root already ends in one).
    static QString aboutPath(const QString& dir);
    // The family for the brand label among the installed families: the
    // designed one, else a free brush script, else empty (the default
    // family, bold).
    static QString brandFamily(const QStringList& installed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls(const QIcon& icon);
    void placeRunner();
    void placeEditor();
    void Form_Load(const QString& programDir);
    void setLabelColor(const QColor& color);

    Variant variant_;
    int ColorStep = 0;
    bool ColorPaused = false;
    bool labelPressed_ = false;
    QPoint labelPress_;

    QLabel* picIcon = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace ui
