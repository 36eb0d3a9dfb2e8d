// SPDX-License-Identifier: GPL-3.0-or-later
// How a message box shows the line breaks of a message.
#include "desktop.h"

#include <gtest/gtest.h>

namespace {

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
