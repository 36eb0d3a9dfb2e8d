// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowText.h"

#include <QTextDocument>
#include <gtest/gtest.h>

// Checks what happens to text between the windows and a base: crossing to Windows-1251 and back,
// folding breaks into a space, and tool tips that show markup as typed.
TEST(WindowText, CrossesToBaseBytesAndBack) {
    const QString s = QStringLiteral("Вопрос №1: ёж?");
    // The literal is split after \xB9 because a hex escape takes in every hex digit that follows,
    // and the "1" would become part of it.
    EXPECT_EQ(ui::toCp1251(s), "\xC2\xEE\xEF\xF0\xEE\xF1 \xB9"
                               "1: \xB8\xE6?");
    EXPECT_EQ(ui::fromCp1251(ui::toCp1251(s)), s);
    EXPECT_EQ(ui::toCp1251(QStringLiteral("日")), "?");
}

// Control characters and Unicode line separators count as breaks. A run at either end also leaves
// its space, so "\r\nx\r\n" becomes " x "; ordinary spaces are not folded.
TEST(WindowText, SingleLineTurnsEachRunOfBreaksIntoOneSpace) {
    struct Case {
        QString typed, kept;
    } cases[] = {
        {QStringLiteral("Иванов\r\n= 1  1  True= 2"), QStringLiteral("Иванов = 1  1  True= 2")},
        {QStringLiteral("a\tb"), QStringLiteral("a b")},
        {QStringLiteral("\r\nx\r\n"), QStringLiteral(" x ")},
        {QStringLiteral("a\x01\x02\x7f"
                        "b"),
         QStringLiteral("a b")},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x85) +
             QStringLiteral("c"),
         QStringLiteral("a b c")},
        {QStringLiteral("two  spaces stay"), QStringLiteral("two  spaces stay")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::singleLine(c.typed), c.kept) << c.typed.toStdString();
}

TEST(WindowText, APlainToolTipShowsMarkupAsText) {
    struct Case {
        QString text;
    } cases[] = {
        {QStringLiteral("<b>x</b>")},
        {QStringLiteral("<img src=\"/dev/zero\">")},
        {QStringLiteral("a & b < c")},
        {QStringLiteral("Город на Сене")},
    };
    for (const Case& c : cases) {
        const QString tip = ui::plainToolTip(c.text);
        // The tip is rich text on purpose: with its markup escaped, Qt renders it back to the very
        // characters of the text.
        ASSERT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), c.text);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
    }
    // An empty text must stay empty, as Qt shows no tool tip for it.
    EXPECT_TRUE(ui::plainToolTip(QString()).isEmpty());
}
