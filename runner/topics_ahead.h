// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The topic listing of the start window, begun on a thread of its own as soon
// as the application exists: on a folder of thousands of topics it takes about
// as long as the building of the window, which it then runs beside instead of
// after. The thread also turns the listing into the
// texts the window shows, so the window only hands them to its list.
#include "base.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <future>
#include <optional>
#include <vector>

namespace runner {

// A topic listing as the start window holds it: the titles it shows and the
// file name of each, in the same order; the failure that stopped the listing.
struct TopicEntries {
    QStringList titles;
    std::vector<QString> files;
    std::optional<bse::Error> failure;
};

// Lists folder (bse::listTopics) and converts the result.
TopicEntries listTopicEntries(const std::filesystem::path& folder);

class TopicsAhead {
public:
    // Starts listing folder when it is a folder now.
    explicit TopicsAhead(std::filesystem::path folder);

    // Until the listing is done.
    void wait() const;

    // The listing, once it is done, when it was made of folder and met no
    // failure; otherwise nothing, and the caller lists the folder itself (a
    // folder made or filled after the start, a failure reported as the
    // listing of that moment finds it).
    std::optional<TopicEntries> take(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    // From std::async: a listing never taken (the program ends before its
    // start window lists) is waited for when this ends.
    std::future<TopicEntries> listing_;
};

} // namespace runner
