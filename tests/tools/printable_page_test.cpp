// SPDX-License-Identifier: GPL-3.0-or-later
// The printable test as a browser prints it: headless Chromium makes the PDF
// and the screenshot, poppler counts and reads the pages.
#include "base.h"
#include "cp1251.h"
#include "testfs.h"
#include "tool_run.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Takes the printable test from a generated base to the pages a reader would hold. A test writes a
// base into the temporary directory, exportHtml runs bsetool on it, and chromium turns the HTML
// into a PDF or a PNG, which poppler or convert then measures. Each step reads the file the step
// before it wrote, so the order is fixed. The helpers hand on bare names for HTML and PDF files
// and resolve them through path.
class Page : public testing::Test {
protected:
    std::string path(const std::string& name) { return (dir / name).string(); }

    // base goes to the tool as it is, so callers pass a full path, while out is a bare name inside
    // dir. extra comes last on the command line. ASSERT_EQ needs a void function and leaves only
    // this helper: after a failure the test itself runs on.
    void exportHtml(const std::string& base, std::vector<std::string> extra,
                    const std::string& out) {
        std::vector<std::string> args = {"export", "html", base, "-o", path(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = toolrun::run(BSETOOL_PATH, args, true);
        ASSERT_EQ(r.status, 0) << r.out;
    }

    // what is the output switch, either --print-to-pdf or --screenshot. The profile lies in the
    // test's own directory, apart from the user's browser profile. Without --no-pdf-header-footer
    // Chromium would print its own title, address and date into the text searched later.
    void chromium(const std::string& html, const std::string& what) {
        const auto r =
            toolrun::run("chromium",
                         {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--user-data-dir=" + path("profile"), "--no-pdf-header-footer",
                          "--window-size=1000,1400", what, "file://" + path(html)},
                         true);
        ASSERT_EQ(r.status, 0) << r.out;
    }

    std::string pdf(const std::string& html) {
        std::string out = html + ".pdf";
        chromium(html, "--print-to-pdf=" + path(out));
        return out;
    }

    // Also holds every PDF counted here to A4. The number starts after the six characters of
    // "Pages:", and stoi skips the blanks before it; output with no such label gives -1, which
    // matches no expected count.
    int pages(const std::string& pdfName) {
        const auto r = toolrun::run("pdfinfo", {path(pdfName)});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("(A4)"), std::string::npos) << r.out;
        const std::size_t at = r.out.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
    }

    // Pages count from 1 and last is included, so first equal to last reads a single page. The
    // closing "-" sends the text to standard output instead of a file.
    std::string pageText(const std::string& pdfName, int first, int last) {
        const auto r = toolrun::run("pdftotext", {"-f", std::to_string(first), "-l",
                                                  std::to_string(last), path(pdfName), "-"});
        EXPECT_EQ(r.status, 0);
        return r.out;
    }

    void writeBase(const std::string& name, int questions, std::string_view title = "Проба") {
        bse::BaseData d;
        d.title = bse::cp1251FromUtf8(title);
        d.testLimit = {"00", "20", "00"};
        for (int i = 1; i <= questions; ++i) {
            const std::string n = std::to_string(i);
            bse::BaseData::Record r;
            // The tags and the ampersand are there on purpose: they must reach the paper as plain
            // characters, neither applied as markup nor shown as entities.
            r.question = bse::cp1251FromUtf8("Вопрос " + n + ": <b>жирный</b> & <i>");
            for (int k = 0; k < 4; ++k)
                r.answers[static_cast<std::size_t>(k)] =
                    bse::cp1251FromUtf8("вариант " + n + "." + std::to_string(k + 1));
            // In questions 5, 10, 15 and so on the second variant is "none", which marks an empty
            // place: the sheet must not offer it.
            if (i % 5 == 0)
                r.answers[1] = "none";
            r.rightAnswer = 1 + i % 3;
            r.hint = bse::cp1251FromUtf8("подсказка " + n);
            d.questions.push_back(r);
        }
        testfs::writeBytes(dir / name, bse::formatBase(d));
    }

    testfs::TempDir dir;
};

TEST_F(Page, PageCountsOfTheSheetTheKeyAndTheVersions) {
    writeBase("small.bse", 3);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int pages;
    } cases[] = {
        {"sheet", {}, 1},
        {"sheet and hints", {"--hints"}, 1},
        {"sheet and key", {"--key"}, 2},
        {"two versions and their keys", {"--versions", "2", "--seed", "1", "--key"}, 3},
        {"three versions", {"--versions", "3"}, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, small0.html, small1.html and on, keeps a failed export from
        // being judged by the PDF of the case before.
        const std::string html = "small" + std::to_string(n++) + ".html";
        exportHtml(path("small.bse"), c.options, html);
        EXPECT_EQ(pages(pdf(html)), c.pages) << c.name;
    }
}

TEST_F(Page, NoQuestionIsSplitAcrossPagesAndNoMarkupShows) {
    writeBase("long.bse", 45);
    exportHtml(path("long.bse"), {"--hints", "--key"}, "long.html");
    const std::string p = pdf("long.html");
    const int count = pages(p);
    // Enough pages for several breaks between questions, with the key's page at the end; it also
    // makes the look at the last page but one valid.
    ASSERT_GE(count, 4);
    std::vector<std::string> text;
    for (int k = 1; k <= count; ++k)
        text.push_back(pageText(p, k, k));
    for (int i = 1; i <= 45; ++i) {
        // The colon after the number keeps question 1 from being found in "Вопрос 10:". A question
        // split by a page break would leave some of its variants or its hint on another page, and
        // the searches in this one page's text would miss them.
        const std::string n = std::to_string(i);
        int page = -1;
        for (int k = 0; k < count; ++k)
            if (text[static_cast<std::size_t>(k)].find("Вопрос " + n + ":") != std::string::npos)
                page = k;
        ASSERT_GE(page, 0) << "question " << n;
        const std::string& t = text[static_cast<std::size_t>(page)];
        EXPECT_NE(t.find(std::string(n) + ". Вопрос " + n + ": <b>жирный</b> & <i>"),
                  std::string::npos)
            << "question " << n;
        for (int k = 1; k <= 4; ++k) {
            const bool offered = !(i % 5 == 0 && k == 2);
            EXPECT_EQ(t.find("вариант " + n + "." + std::to_string(k)) != std::string::npos,
                      offered)
                << "question " << n << " variant " << k << " on page " << page + 1;
        }
        EXPECT_NE(t.find("Подсказка: подсказка " + n), std::string::npos) << n;
    }
    const std::string all = pageText(p, 1, count);
    // Only entities and tags of the sheet's own HTML are listed; "<b>" is not, because the
    // questions carry it as text.
    for (const char* markup : {"&lt;", "&amp;", "&#", "<div", "<span", "class=", "<li"})
        EXPECT_EQ(all.find(markup), std::string::npos) << markup;
    // The key stands alone on the last page.
    const std::string& last = text.back();
    EXPECT_NE(last.find("Ответы: Проба"), std::string::npos);
    EXPECT_EQ(last.find("Вопрос "), std::string::npos);
    EXPECT_EQ(text[text.size() - 2].find("Ответы"), std::string::npos);
    EXPECT_NE(pageText(p, 1, 1).find("Время на тест: 20 минут. Время на вопрос: без ограничения."),
              std::string::npos);
}

TEST_F(Page, ScreenshotShowsTheQuestions) {
    writeBase("shot.bse", 4);
    exportHtml(path("shot.bse"), {}, "shot.html");
    chromium("shot.html", "--screenshot=" + path("shot.png"));
    ASSERT_TRUE(fs::exists(dir / "shot.png"));
    // Ink on the page: the mean grey of a blank white page is 1.
    const auto mean = toolrun::run(
        "convert", {path("shot.png"), "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
    ASSERT_EQ(mean.status, 0);
    const double grey = std::stod(mean.out);
    // Below 0.99 something is drawn; above 0.5 the page is still mostly light, so a black picture
    // fails as well.
    EXPECT_LT(grey, 0.99);
    EXPECT_GT(grey, 0.5);
    // The variable names the file to copy the picture to. Without overwrite_existing a second run
    // would throw on the file left by the first.
    if (const char* keep = std::getenv("QUIZ_KEEP_SCREENSHOT"))
        fs::copy_file(dir / "shot.png", keep, fs::copy_options::overwrite_existing);
}

} // namespace
