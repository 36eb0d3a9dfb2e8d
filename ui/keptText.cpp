// SPDX-License-Identifier: GPL-3.0-or-later
#include "keptText.h"

#include "text.h"

#include <QLineEdit>
#include <QToolTip>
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

namespace {

class Cp1251Validator : public QValidator {
public:
    explicit Cp1251Validator(QLineEdit& box) : QValidator(&box), box_(box) {}

    State validate(QString& input, int&) const override {
        const QString unkept = unkeptCharacters(input);
        if (unkept.isEmpty())
            return Acceptable;
        const QString reason = unkeptReason(unkept);
        box_.setProperty("refusal", reason);
        QToolTip::showText(box_.mapToGlobal(QPoint(0, box_.height())), reason, &box_);
        return Invalid;
    }

private:
    QLineEdit& box_;
};

} // namespace

void keepCp1251Only(QLineEdit& box) {
    box.setValidator(new Cp1251Validator(box));
}

} // namespace ui
