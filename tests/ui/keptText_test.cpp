// SPDX-License-Identifier: GPL-3.0-or-later
// A text box for a base refuses what Windows-1251 cannot keep and the
// question marker, typed or pasted, and says why once per refused edit;
// nothing turns into "?" or into a question of its own unannounced.
#include "keptText.h"
#include "windowText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <utility>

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

// A box that refuses as the editor's do, recording each reason it was handed.
struct RefusingBox {
    QLineEdit box;
    QStringList shown;
    RefusingBox() {
        ui::keepBaseTextOnly(box, [this](const QString& reason) { shown << reason; });
        box.show();
    }
    // The reasons handed over once the refused edits are done.
    QStringList reasons() {
        QCoreApplication::processEvents();
        return std::exchange(shown, {});
    }
};

TEST(KeptText, TypedOrPastedUnkeptCharactersAreRefusedWithTheReason) {
    RefusingBox r;
    QLineEdit& box = r.box;
    type(box, QStringLiteral("Привет"));
    EXPECT_EQ(box.text(), QStringLiteral("Привет"));
    EXPECT_FALSE(box.property("refusal").isValid());
    EXPECT_TRUE(r.reasons().isEmpty());

    type(box, QStringLiteral("ł"));
    EXPECT_EQ(box.text(), QStringLiteral("Привет"));
    EXPECT_EQ(box.property("refusal").toString(), ui::unkeptReason(QStringLiteral("ł")));
    EXPECT_TRUE(
        box.property("refusal").toString().contains(QStringLiteral("не могут быть сохранены")));
    EXPECT_EQ(r.reasons(), QStringList{ui::unkeptReason(QStringLiteral("ł"))});

    QApplication::clipboard()->setText(QStringLiteral(" Grüße ß €"));
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("Привет"));
    EXPECT_EQ(r.reasons(), QStringList{ui::unkeptReason(QStringLiteral("üß"))});

    QApplication::clipboard()->setText(QStringLiteral(" € №"));
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("Привет € №"));
    EXPECT_EQ(ui::toCp1251(box.text()).find('?'), std::string::npos);
    EXPECT_TRUE(r.reasons().isEmpty());
}

// The readers start a question at any line holding "[QUESTION]" in exact
// case: typed to its last letter or pasted inside other text, it is refused
// and the box keeps what it had; other letter cases are plain text.
TEST(KeptText, TheQuestionMarkerIsRefusedTypedOrPasted) {
    RefusingBox r;
    QLineEdit& box = r.box;
    type(box, QStringLiteral("см. [QUESTION]="));
    EXPECT_EQ(box.text(), QStringLiteral("см. [QUESTION="));
    EXPECT_EQ(r.reasons(), QStringList{ui::markerReason()});

    box.clear();
    QApplication::clipboard()->setText(QStringLiteral("а [QUESTION]=б"));
    box.paste();
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(box.property("refusal").toString(), ui::markerReason());
    EXPECT_EQ(r.reasons(), QStringList{ui::markerReason()});

    type(box, QStringLiteral("[question] [QUESTION ]"));
    EXPECT_EQ(box.text(), QStringLiteral("[question] [QUESTION ]"));
    EXPECT_TRUE(r.reasons().isEmpty());
}

TEST(KeptText, RefusalReasonTable) {
    const struct {
        const char* name;
        const char* text;
        QString reason;
    } cases[] = {
        {"plain text", "Столица [Франции]?", {}},
        {"the marker", "[QUESTION]", ui::markerReason()},
        {"the marker inside a text", "x[QUESTION]=y", ui::markerReason()},
        {"the marker in lower case", "[question]", {}},
        {"a character outside the code page goes first", "ł [QUESTION]",
         ui::unkeptReason(QStringLiteral("ł"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::refusalReason(QString::fromUtf8(c.text)), c.reason);
    }
}

} // namespace
