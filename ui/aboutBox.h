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
    QTimer colorTimer;

    // One colour step (each tick of colorTimer): nothing while paused, else the
    // next of the five colours, after the fifth the first again.
    void onColorTick();
    // Halts or resumes the colour cycle.
    void onBrandClicked();
    void onOkClicked();

    int colorStep() const { return colorStep_; }
    bool colorPaused() const { return colorPaused_; }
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
    void load(const QString& programDir);
    void setLabelColor(const QColor& color);

    Variant variant_;
    int colorStep_ = 0;
    bool colorPaused_ = false;
    bool labelPressed_ = false;
    QPoint labelPress_;

    QLabel* iconLabel_ = nullptr;
    QPlainTextEdit* aboutText_ = nullptr;
    QLabel* brandLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace ui
