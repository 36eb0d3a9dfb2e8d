// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the window system, and captions that no decoration takes
// for rich text.
#include "platform.h"

#include <QApplication>
#include <QStaticText>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Checks the choice of window system and the captions that must not be read as rich text.
// platformToChoose answers xcb when an X display is set and no platform was asked for; an empty
// answer means no choice is made. plainCaption breaks up what looks like markup with invisible
// U+2060 joiners, and makeCaptionsPlain brings that text to the native windows while the widgets
// keep their titles.
TEST(Platform, XcbIsChosenWhereAnXDisplayIsThereAndNoPluginIsAsked) {
    const struct {
        const char* name;
        QByteArray qpaPlatform, display, chosen;
    } cases[] = {
        {"XWayland in a Wayland session", "", ":0", "xcb"},
        {"the user's own choice of wayland", "wayland", ":0", ""},
        {"the user's own choice of offscreen", "offscreen", ":1", ""},
        {"no X display: Wayland natively", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::platformToChoose(c.qpaPlatform, c.display), c.chosen) << c.name;
}

namespace {

// Takes the joiners out again, so that a caption can be compared with the title it was made from.
QString withoutJoiners(QString s) {
    return s.remove(QChar(0x2060));
}

} // namespace

TEST(Platform, PlainCaptionsAreNeverTakenForRichText) {
    const QString titles[] = {
        QStringLiteral("<b>Физика</b> (3)"),
        QStringLiteral("  <i>x</i>"),
        QStringLiteral("&lt;b&gt; не тег"),
        QStringLiteral("<!DOCTYPE html><p>a"),
        QStringLiteral("<img src=x> 12"),
        QStringLiteral("a & b < c"),
        QStringLiteral("Физика (3)"),
        QStringLiteral("<"),
        QStringLiteral("&"),
        QString(),
    };
    for (const QString& t : titles) {
        const QString plain = ui::plainCaption(t);
        EXPECT_FALSE(Qt::mightBeRichText(plain)) << t.toStdString();
        EXPECT_EQ(withoutJoiners(plain), t) << t.toStdString();
        // A second pass must add no further joiner, so a caption that is already plain can go
        // through again.
        EXPECT_EQ(ui::plainCaption(plain), plain) << "made plain twice";
    }
    // Guards the loop above: if Qt saw no rich text in the table, the checks would pass without
    // proving anything.
    EXPECT_TRUE(Qt::mightBeRichText(titles[0])) << "the table holds rich text";
    // A title without markup comes back as it was, with no joiner in it.
    EXPECT_EQ(ui::plainCaption(QStringLiteral("Физика (3)")), QStringLiteral("Физика (3)"));
}

TEST(Platform, ADecorationDrawsAPlainCaptionWithItsTags) {
    // Qt's Wayland decorations draw the title as a QStaticText in its
    // automatic format: the tags are drawn only when it is plain.
    const QString title = QStringLiteral("<b>Физика</b>");
    QStaticText rich(title), plain(ui::plainCaption(title)), text(QStringLiteral("Физика"));
    // The plain caption draws the seven characters of the two tags besides the six letters, the
    // rich one only the letters in bold. The factor 1.5 leaves room for bold letters being wider
    // than regular ones.
    EXPECT_GT(plain.size().width(), rich.size().width() * 1.5);
    EXPECT_LT(rich.size().width(), text.size().width() * 1.5);
}

TEST(Platform, AWindowsNativeCaptionIsMadePlainAndItsTitleKept) {
    auto* const app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Called before either widget is shown. One window then gets its title before it is shown and
    // the other after, so both orders are covered.
    ui::makeCaptionsPlain(*app);
    QWidget before;
    before.setWindowTitle(QStringLiteral("<b>до показа</b>"));
    before.show();
    QWidget after;
    after.show();
    after.setWindowTitle(QStringLiteral("<i>после</i>"));
    for (QWidget* w : {&before, &after}) {
        // A top-level widget has a native window only once that has been created, here by show(),
        // so the handle is checked before its title is read.
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->title(), ui::plainCaption(w->windowTitle()));
        EXPECT_TRUE(w->windowTitle().startsWith(QLatin1Char('<')));
    }
}
