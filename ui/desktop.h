// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seam to the desktop: everything a window does that blocks or leaves the
// window goes through one Desktop, so that tests can script it.
#include <QDateTime>
#include <QString>
#include <optional>

class QUrl;

class QDialog;
class QWidget;

namespace ui {

enum class Icon { None, Information, Warning, Critical };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box over every window of the program. An empty title
    // shows the program's own title (the application name). Enter on a
    // Yes/No box gives defaultAnswer.
    virtual Answer message(QWidget* parent, const QString& text, Icon icon,
                           Buttons buttons = Buttons::Ok, const QString& title = {},
                           Answer defaultAnswer = Answer::Yes) = 0;
    // A line of text; nothing when the user cancels.
    virtual std::optional<QString> input(QWidget* parent, const QString& prompt,
                                         const QString& initial = {},
                                         const QString& title = {}) = 0;
    // The save-file dialog; nothing when cancelled.
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& initialPath,
                                                const QString& filter) = 0;
    // The open-file dialog; nothing when cancelled.
    virtual std::optional<QString> openFileName(QWidget* parent, const QString& initialPath,
                                                const QString& filter) = 0;
    // Opens url in the program the desktop has for it (a page in the
    // browser); false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;
    // The wall clock, local time.
    virtual QDateTime now() = 0;
    // Milliseconds on a clock that only moves forward, untouched when the
    // wall clock is set: what elapsed times are measured on.
    virtual qint64 steadyMs() = 0;
    // Runs a window's modal dialog (the About box) to its end; its result.
    virtual int runModal(QDialog& dialog);

    // Ends the program with code. From then on ending() is true and every
    // handler of the program returns at once.
    void quit(int code = 0);
    bool ending() const { return ending_; }
    int exitCode() const { return exitCode_; }

protected:
    // What ending the program means on this desktop, once.
    virtual void endProgram(int code) = 0;

private:
    bool ending_ = false;
    int exitCode_ = 0;
};

// The real desktop: Qt's dialogs and clock, and the end of the event loop.
class QtDesktop : public Desktop {
public:
    Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                   const QString& title, Answer defaultAnswer) override;
    std::optional<QString> input(QWidget* parent, const QString& prompt, const QString& initial,
                                 const QString& title) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& initialPath,
                                        const QString& filter) override;
    std::optional<QString> openFileName(QWidget* parent, const QString& initialPath,
                                        const QString& filter) override;
    bool openUrl(const QUrl& url) override;
    QDateTime now() override;
    qint64 steadyMs() override;

protected:
    void endProgram(int code) override;
};

// A message text as a box shows it: a lone CR, the line break the programs'
// messages use, becomes a line feed, which Qt's labels break on.
QString shownText(const QString& text);

// Loads Qt's own Russian translations, so that standard buttons read "Да" and "Нет".
void installRussianTranslations();

} // namespace ui
