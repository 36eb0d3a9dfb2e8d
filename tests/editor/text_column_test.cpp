// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's text columns: untouched texts stay views into the bytes read,
// changed ones are held on their own, and every edit keeps the order.
#include "textColumn.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editortest {
namespace {

using editor::TextColumn;

// A column over "alpha beta gamma" holding its three words as views.
struct Fixture {
    // Ownership is shared with the column, which lets a test drop this pointer and see who still
    // holds the bytes.
    std::shared_ptr<const std::string> bytes =
        std::make_shared<const std::string>("alpha beta gamma");
    TextColumn c;
    Fixture() {
        // The backing has to be set before the words are added, since only texts lying inside it
        // can stay views.
        c.reset(bytes, *bytes);
        const std::string_view all = *bytes;
        // Pairs of offset and length: "beta" starts at 6 and is 4 long, "gamma" starts at 11 and
        // is 5 long.
        for (const auto& [at, n] : {std::pair{0, 5}, {6, 4}, {11, 5}})
            c.push_back(all.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n)));
    }
    // std::less_equal gives a defined order even for pointers into unrelated buffers, which the
    // plain operator does not. An empty text counts as no view. The bytes pointer must still be
    // set when this is called.
    bool isView(std::size_t i) const {
        const std::less_equal<const char*> le;
        return !c[i].empty() && le(bytes->data(), c[i].data()) &&
               le(c[i].data() + c[i].size(), bytes->data() + bytes->size());
    }
};

TEST(TextColumnTest, EditsKeepOrderAndHoldOnlyWhatChanged) {
    struct Case {
        const char* name;
        std::function<void(TextColumn&)> edit;
        std::vector<std::string> texts;
        std::vector<bool> views;
    };
    const std::vector<Case> cases = {
        {"untouched", [](TextColumn&) {}, {"alpha", "beta", "gamma"}, {true, true, true}},
        {"set to the same text",
         [](TextColumn& c) { c.set(1, std::string("beta")); },
         {"alpha", "beta", "gamma"},
         {true, true, true}},
        {"set to another",
         [](TextColumn& c) { c.set(1, "BETA"); },
         {"alpha", "BETA", "gamma"},
         {true, false, true}},
        {"set to empty",
         [](TextColumn& c) { c.set(0, {}); },
         {"", "beta", "gamma"},
         {false, true, true}},
        {"set from a text of its own",
         [](TextColumn& c) {
             // Traced: row 0 becomes "x", row 2 copies it, then row 0 takes "beta" from row 1.
             // That last source is a view into the backing, so the copy is a view too. The sources
             // lie in the column being changed.
             c.set(0, "x");
             c.set(2, c[0]);
             c.set(0, c[1]);
         },
         {"beta", "beta", "x"},
         {true, true, false}},
        {"insert and erase",
         [](TextColumn& c) {
             // Inserting at 4, the size after the first insert, appends. Erasing row 0 then drops
             // "alpha".
             c.insert(1, "new");
             c.insert(4, {});
             c.erase(0);
         },
         {"new", "beta", "gamma", ""},
         {false, true, true, false}},
        {"a freed slot taken again",
         [](TextColumn& c) {
             // "one" gives up its storage on erase, and "two" and "three" must not disturb each
             // other when it is reused.
             c.set(0, "one");
             c.erase(0);
             c.insert(0, "two");
             c.set(2, "three");
         },
         {"two", "beta", "three"},
         {false, true, false}},
        {"many short texts of its own, each copied from the last",
         [](TextColumn& c) {
             // The column grows from 3 to 103 rows, each insert reading its text from the column
             // as it grows. Erasing row 1 a hundred times leaves the newest "a" before "beta" and
             // "gamma".
             c.set(0, "a");
             for (int k = 0; k < 100; ++k)
                 c.insert(0, c[0]);
             for (int k = 0; k < 100; ++k)
                 c.erase(1);
         },
         {"a", "beta", "gamma"},
         {false, true, true}},
    };
    for (const Case& t : cases) {
        Fixture f;
        t.edit(f.c);
        EXPECT_EQ(f.c, t.texts) << t.name;
        // Stops here on a wrong size, as the loop below would index past the end.
        ASSERT_EQ(f.c.size(), t.views.size()) << t.name;
        for (std::size_t i = 0; i < t.views.size(); ++i)
            EXPECT_EQ(f.isView(i), t.views[i]) << t.name << ", text " << i;
    }
}

TEST(TextColumnTest, ViewsKeepTheirBytesAliveAndAssignDropsThem) {
    Fixture f;
    // A weak pointer watches the bytes without keeping them alive. After the reset below, the
    // column is their only owner.
    const std::weak_ptr<const std::string> bytes = f.bytes;
    f.bytes.reset();
    EXPECT_FALSE(bytes.expired());
    EXPECT_EQ(f.c[2], "gamma");
    // A text assigned from the column itself, while its backing goes.
    f.c.assign(2, f.c[0]);
    // Replacing the contents releases the backing, although the source text was a view into it.
    // The text must therefore be copied out before the bytes go, giving two texts "alpha".
    EXPECT_TRUE(bytes.expired());
    EXPECT_EQ(f.c, (std::vector<std::string>{"alpha", "alpha"}));
    f.c.clear();
    EXPECT_TRUE(f.c.empty());
}

TEST(TextColumnTest, TextsOutsideTheBackingAreCopied) {
    TextColumn c;
    std::string outside = "outside";
    // With no backing nothing can be a view, so the later change to the source string must not
    // reach the column.
    c.reset(nullptr, {});
    c.push_back(outside);
    outside = "changed";
    EXPECT_EQ(c[0], "outside");
}

} // namespace
} // namespace editortest
