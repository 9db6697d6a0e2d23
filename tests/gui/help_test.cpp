/*
 * Tests the Help menu's contents command and the guide viewer. With a stubbed URL opener,
 * triggering "contents" must pass the guide's local-file URL to the opener. The window opens its
 * own UserGuideViewer on the guide only when the opener returns false. A viewer given an empty
 * path must say where the guide was looked for.
 */
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "gui/gui_test_support.h"

#include "gui/user_guide_viewer.h"

#include <QAction>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace slm {
namespace {

std::unique_ptr<MainWindow> helpWindow()
{
    return std::make_unique<MainWindow>(test::quietOptions());
}

// The build puts the guide beside the test programs, as the package puts it in /usr/share/doc.
TEST(Help, ContentsHandsTheGuideToTheBrowserOrElseShowsItItself)
{
    const QString guide = MainWindow::userGuidePath();
    ASSERT_FALSE(guide.isEmpty());
    // Each pass builds a new window, so a viewer made in the false pass cannot show up in the true
    // pass; the opener's return value alone picks the path the window takes.
    for (const bool browserOpens : {true, false}) {
        auto window = helpWindow();
        QList<QUrl> asked;
        window->setUrlOpener([&](const QUrl& url) {
            asked << url;
            return browserOpens;
        });
        window->action("contents")->trigger();
        ASSERT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(guide)});
        auto* viewer = window->findChild<UserGuideViewer*>();
        if (browserOpens) {
            EXPECT_EQ(viewer, nullptr);
        } else {
            ASSERT_NE(viewer, nullptr);
            EXPECT_TRUE(viewer->isVisible());
            EXPECT_EQ(viewer->browser()->source(), QUrl::fromLocalFile(guide));
            EXPECT_TRUE(viewer->browser()->toPlainText().contains("Sound Level Meter")) << viewer->browser()->toPlainText().left(200).toStdString();
        }
    }
}

TEST(Help, AMissingGuideSaysWhereItWasLookedFor)
{
    // The empty path gives the not-found page; the second argument supplies the places that page
    // must list.
    UserGuideViewer viewer(QString(), MainWindow::userGuidePlaces());
    const QString text = viewer.browser()->toPlainText();
    EXPECT_TRUE(text.contains("was not found"));
    EXPECT_TRUE(text.contains("/usr/share/doc/slmeter/user-guide.html"));
}

}  // namespace
}  // namespace slm
