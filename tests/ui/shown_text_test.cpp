// SPDX-License-Identifier: GPL-3.0-or-later
// How a message box shows the line breaks of a message.
#include "desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks how texts reach the screen in message and input boxes. shownText turns a carriage return
// with no newline after it into a newline and leaves "\r\n" and "\n" alone. The second test opens
// real modal boxes through QtDesktop, has a queued callback record their labels and close them,
// and then compares what was recorded.
TEST(ShownText, ALoneCarriageReturnBreaksTheLine) {
    struct Case {
        QString text, shown;
    } cases[] = {
        {QStringLiteral("Файл a.bse не сохранён!\rВы желаете сохранить изменения?"),
         QStringLiteral("Файл a.bse не сохранён!\nВы желаете сохранить изменения?")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("end\r"), QStringLiteral("end\n")},
        {QStringLiteral("\r\r"), QStringLiteral("\n\n")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::shownText(c.text), c.shown) << c.text.toStdString();
}

} // namespace

namespace {

// The boxes of the real desktop, answered as soon as their loop runs.
TEST(QtDesktopBoxes, ShowFileNamesAndBaseTextsAsPlainText) {
    // Read as rich text, the first would lose its tags on screen and the second would be an image
    // instead of words.
    const QString texts[] = {QStringLiteral("Файл /home/<b>x</b>/a.bse не найден"),
                             QStringLiteral("<img src=\"/dev/zero\">")};
    for (const QString& text : texts) {
        ui::QtDesktop desktop;
        QStringList shown;
        QList<Qt::TextFormat> formats;
        // Runs inside the open box's own event loop, where the active modal widget is that box.
        // The labels are read before the box is closed, and a message box is closed by its OK
        // button, another dialog by reject().
        const auto answer = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (!label->text().isEmpty()) {
                    // Labels without text are passed over, because a message box also shows its
                    // icon in a QLabel.
                    shown << label->text();
                    formats << label->textFormat();
                }
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Ok)->click();
            else
                qobject_cast<QDialog*>(modal)->reject();
        };
        // Queued before the box opens: message() holds the test until the box is closed, so a
        // timer started after it would come too late.
        QTimer::singleShot(0, qApp, answer);
        static_cast<ui::Desktop&>(desktop).message(nullptr, text, ui::Icon::Critical);
        QTimer::singleShot(0, qApp, answer);
        static_cast<ui::Desktop&>(desktop).input(nullptr, text);
        // One copy comes from the message box and one from the input box, so a label with other
        // text in either would fail here.
        ASSERT_EQ(shown, (QStringList{text, text}));
        for (Qt::TextFormat f : formats)
            EXPECT_EQ(f, Qt::PlainText);
    }
}

} // namespace
