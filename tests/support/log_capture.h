// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects what the programs log while it lives, instead of printing it.
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace testui {

class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle)) { current_ = this; }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries;

    // The warnings of category whose text holds every one of parts.
    int warnings(const char* category, std::initializer_list<QString> parts) const {
        int n = 0;
        for (const Entry& e : entries) {
            if (e.type != QtWarningMsg || e.category != QLatin1String(category))
                continue;
            bool all = true;
            for (const QString& p : parts)
                all = all && e.text.contains(p);
            n += all ? 1 : 0;
        }
        return n;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (current_)
            current_->entries.push_back(
                {type, QString::fromLatin1(context.category ? context.category : ""), text});
    }

    inline static LogCapture* current_ = nullptr;
    QtMessageHandler previous_;
};

// A category of ours: named name, it writes warnings and worse by default
// and keeps its debug and info lines quiet until the logging rules
// "quiz.*.debug=true" turn its debug lines on.
inline void expectCategoryOfOurs(const QLoggingCategory& category, const char* name) {
    EXPECT_STREQ(category.categoryName(), name);
    EXPECT_TRUE(category.isWarningEnabled()) << name;
    EXPECT_TRUE(category.isCriticalEnabled()) << name;
    EXPECT_FALSE(category.isDebugEnabled()) << name;
    EXPECT_FALSE(category.isInfoEnabled()) << name;
    QLoggingCategory::setFilterRules(QStringLiteral("quiz.*.debug=true"));
    const bool on = category.isDebugEnabled();
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(on) << name;
    EXPECT_FALSE(category.isDebugEnabled()) << name;
}

} // namespace testui
