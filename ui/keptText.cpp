// SPDX-License-Identifier: GPL-3.0-or-later
#include "keptText.h"

#include "base.h"
#include "windowText.h"

#include <QLineEdit>
#include <QTimer>
#include <QValidator>

namespace ui {

QString unkeptCharacters(const QString& text) {
    QString out;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (c == U'?' || fromCp1251(toCp1251(one)) == one || out.contains(one))
            continue;
        out += one;
    }
    return out;
}

QString unkeptReason(const QString& characters) {
    return QStringLiteral("Знаки «%1» не входят в кодировку базы (Windows-1251) и не могут быть "
                          "сохранены")
        .arg(characters);
}

QString markerReason() {
    return QStringLiteral("Текст не может содержать «%1»: с этой метки в базе начинается "
                          "новый вопрос")
        .arg(QLatin1String(bse::kQuestionMarker.data(),
                           static_cast<qsizetype>(bse::kQuestionMarker.size())));
}

QString refusalReason(const QString& text) {
    const QString unkept = unkeptCharacters(text);
    if (!unkept.isEmpty())
        return unkeptReason(unkept);
    // The readers find the marker with exact letter case, so only that form is refused.
    if (text.contains(QLatin1String(bse::kQuestionMarker.data(),
                                    static_cast<qsizetype>(bse::kQuestionMarker.size()))))
        return markerReason();
    return {};
}

namespace {

class BaseTextValidator : public QValidator {
public:
    BaseTextValidator(QLineEdit& box, RefusalShown shown)
        : QValidator(&box), box_(box), shown_(std::move(shown)) {}

    State validate(QString& input, int&) const override {
        const QString reason = refusalReason(input);
        if (reason.isEmpty())
            return Acceptable;
        box_.setProperty("refusal", reason);
        announce(reason);
        return Invalid;
    }

private:
    // The box is in the middle of its edit here; a modal message from inside it
    // would run events under a half-done edit, so it comes right after. One
    // edit asks validate more than once: the reason is said once.
    void announce(const QString& reason) const {
        if (pending_ || !shown_)
            return;
        pending_ = true;
        QTimer::singleShot(0, &box_, [this, reason] {
            pending_ = false;
            shown_(reason);
        });
    }

    QLineEdit& box_;
    RefusalShown shown_;
    mutable bool pending_ = false;
};

} // namespace

void keepBaseTextOnly(QLineEdit& box, RefusalShown shown) {
    box.setValidator(new BaseTextValidator(box, std::move(shown)));
}

} // namespace ui
