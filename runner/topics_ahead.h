// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The topic listing of the start window, begun on a thread of its own when the
// program starts: on a folder of thousands of topics it takes about as long
// as the window system's start and the window's construction, which it then
// runs beside instead of after.
#include "base.h"

#include <filesystem>
#include <future>
#include <optional>

namespace runner {

class TopicsAhead {
public:
    // Starts listing folder (as bse::listTopics does) when it is a folder now.
    explicit TopicsAhead(std::filesystem::path folder);

    // Until the listing is done.
    void wait() const;

    // The listing, once it is done, when it was made of folder and met no
    // failure; otherwise nothing, and the caller lists the folder itself (a
    // folder made or filled after the start, a failure reported as the
    // listing of that moment finds it).
    std::optional<bse::TopicListing> take(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    // From std::async: a listing never taken (the program ends before its
    // start window lists) is waited for when this ends.
    std::future<bse::TopicListing> listing_;
};

} // namespace runner
