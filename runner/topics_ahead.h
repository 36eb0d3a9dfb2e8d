// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The topic listing of the start window, read on threads of its own and
// handed to the window's thread in batches, in name order: the window shows
// at once, whatever the number of topics, and its list fills as the files
// are read. A listing may be begun as soon as the application exists, before
// the window is built, and handed to the window once it lists.
#include "base.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace runner {

// Topics as the start window holds them: the titles it shows and the file
// name of each, in the same order; the failure that stopped the listing.
struct TopicEntries {
    QStringList titles;
    std::vector<QString> files;
    std::optional<bse::Error> failure;
};

// Lists folder (bse::listTopics) in one go and converts the result.
TopicEntries listTopicEntries(const std::filesystem::path& folder);

// One listing of a folder, begun as it is made. Its batches are taken on
// the thread the feed lives on, each time it emits more().
class TopicFeed : public QObject {
    Q_OBJECT
public:
    explicit TopicFeed(std::filesystem::path folder);
    // Stops the reading where it is and waits for its threads.
    ~TopicFeed() override;
    TopicFeed(const TopicFeed&) = delete;
    TopicFeed& operator=(const TopicFeed&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // The topics read since the last take, in name order after those taken
    // before; with the failure once one has stopped the listing.
    TopicEntries take();
    // True once everything the listing will give has been taken.
    bool finished() const;
    // Until the reading threads are done (everything waits to be taken).
    void wait() const;
    // True when the reading is done and met a failure (taken or not).
    bool failed() const;

signals:
    // Topics, or the end of the listing, wait to be taken.
    void more();

private:
    struct Shared;
    void read();
    void deliver(TopicEntries entries, bool last);

    std::filesystem::path folder_;
    std::shared_ptr<Shared> shared_;
    std::thread reader_;
};

// The listing begun at the start of the program.
class TopicsAhead {
public:
    // Starts listing folder when it is a folder now.
    explicit TopicsAhead(std::filesystem::path folder);

    // Until the listing has read everything.
    void wait() const;

    // The listing, read so far or whole, when it is of folder and has met no
    // failure yet; otherwise nothing, and the caller lists the folder itself
    // (a folder made or filled after the start, a failure reported as the
    // listing of that moment finds it).
    std::unique_ptr<TopicFeed> take(const std::filesystem::path& folder);

private:
    std::unique_ptr<TopicFeed> feed_;
};

} // namespace runner
