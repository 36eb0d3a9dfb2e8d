// SPDX-License-Identifier: GPL-3.0-or-later
// A text box for a base refuses what Windows-1251 cannot keep, typed or
// pasted, and says why; nothing turns into "?" unannounced.
#include "keptText.h"
#include "text.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Types text as a keyboard layout would: one key event per character.
void type(QWidget& box, const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                        QString::fromUcs4(&c, 1));
        QApplication::sendEvent(&box, &press);
    }
}

struct Case {
    const char* name;
    const char* text;
    const char* unkept;
};

const Case kCases[] = {
    {"Cyrillic and Latin", "Съешь же ещё этих булок, quick fox", ""},
    {"the euro sign and typographic quotes", "€ «»„“ — №", ""},
    {"a question mark of its own", "Why?", ""},
    {"Polish ł, ó and ź", "łódź", "łóź"},
    {"German ß, once", "Straße, Fuß", "ß"},
    {"an emoji (two UTF-16 units)", "ok \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"CJK and Greek", "漢 α", "漢α"},
};

TEST(KeptText, UnkeptCharactersTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ui::unkeptCharacters(text), QString::fromUtf8(c.unkept));
        // What is kept goes through the code page unchanged.
        if (!*c.unkept) {
            EXPECT_EQ(ui::fromCp1251(ui::toCp1251(text)), text);
        }
    }
}

TEST(KeptText, TypedOrPastedUnkeptCharactersAreRefusedWithTheReason) {
    QLineEdit box;
    ui::keepCp1251Only(box);
    box.show();
    type(box, QStringLiteral("Привет"));
    EXPECT_EQ(box.text(), QStringLiteral("Привет"));
    EXPECT_FALSE(box.property("refusal").isValid());

    type(box, QStringLiteral("ł"));
    EXPECT_EQ(box.text(), QStringLiteral("Привет"));
    EXPECT_EQ(box.property("refusal").toString(), ui::unkeptReason(QStringLiteral("ł")));
    EXPECT_TRUE(
        box.property("refusal").toString().contains(QStringLiteral("не могут быть сохранены")));

    QApplication::clipboard()->setText(QStringLiteral(" Grüße ß €"));
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("Привет"));
    EXPECT_EQ(box.property("refusal").toString(), ui::unkeptReason(QStringLiteral("üß")));

    QApplication::clipboard()->setText(QStringLiteral(" € №"));
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("Привет € №"));
    EXPECT_EQ(ui::toCp1251(box.text()).find('?'), std::string::npos);
}

} // namespace
