// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts cross between the windows (QString) and the bases and logs
// (Windows-1251 bytes) only here.
#include "cp1251.h"

#include <QEvent>
#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>
#include <string>
#include <string_view>

namespace ui {

// One byte is one UTF-16 unit, so the text is written straight into its QString.
inline QString fromCp1251(std::string_view bytes) {
    QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    bse::utf16FromCp1251(bytes, reinterpret_cast<char16_t*>(s.data()));
    return s;
}

inline std::string toCp1251(const QString& text) {
    return bse::cp1251FromUtf8(text.toStdString());
}

// One line of text: each run of control characters and line or paragraph
// separators (a pasted CR LF, a tab) becomes one space.
inline QString singleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const auto cat = c.category();
        const bool breaks = cat == QChar::Other_Control || cat == QChar::Separator_Line ||
                            cat == QChar::Separator_Paragraph;
        if (breaks && !inRun)
            out += QLatin1Char(' ');
        else if (!breaks)
            out += c;
        inRun = breaks;
    }
    return out;
}

// A tooltip that shows text as it stands: Qt takes a tooltip that looks like
// markup as rich text (and loads its images), so the text goes in escaped,
// inside markup of our own. An empty text gives no tooltip.
inline QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// Shows widget's tooltip through plainToolTip, so that its text (a hint
// from a base, say) is never taken for markup; toolTip() stays the text.
inline void showToolTipAsPlainText(QWidget& widget) {
    class PlainTip : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::ToolTip)
                return false;
            auto* w = static_cast<QWidget*>(watched);
            const auto* help = static_cast<QHelpEvent*>(event);
            if (w->toolTip().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), plainToolTip(w->toolTip()), w);
            return true;
        }
    };
    widget.installEventFilter(new PlainTip(&widget));
}

} // namespace ui
