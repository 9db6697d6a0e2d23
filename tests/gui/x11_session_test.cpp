// What only a real window system shows: the captions it puts on the windows and the keyboard's
// lock states. These tests run under Xvfb (the gui_tests_xvfb test) and skip elsewhere.
#include "gui/application.h"
#include "gui/lock_key_panes.h"
#include "gui/main_window.h"

#include "gui/gui_test_support.h"

#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace slm {
namespace {

class NoPorts : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// The title the X server holds for a window (_NET_WM_NAME, as a window manager reads it).
QString serverTitle(const QWidget* widget)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(widget->winId()), "_NET_WM_NAME"});
    if (!xprop.waitForFinished(5000))
        return "(xprop did not answer)";
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype eq = out.indexOf(" = ");
    if (eq < 0)
        return out;
    QString value = out.mid(eq + 3);
    if (value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

class X11Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (run by gui_tests_xvfb under xvfb-run)";
        // As the program sets itself up: its names are what a window system could add to captions.
        setUpApplication();
        MonitorWindow::Options o;
        o.portLister = std::make_unique<NoPorts>();
        o.watchDevices = false;
        window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(X11Session, CaptionsAreExactlyTheProgramsOwn)
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "xprop is not installed";
    EXPECT_EQ(serverTitle(window.get()), "Sound Level Meter");

    QString caption;
    test::onNextDialog<QMessageBox>([&](QMessageBox* box) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        caption = serverTitle(box);
        box->button(QMessageBox::Cancel)->click();
    });
    window->monitor()->clearData();
    EXPECT_EQ(caption, "Tips");

    test::onNextDialog<QDialog>([&](QDialog* about) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
        caption = serverTitle(about);
        about->reject();
    });
    window->action("about")->trigger();
    EXPECT_EQ(caption, "About");
}

// xdotool presses the keys through XTEST, as a keyboard would. Scroll Lock is left out: X.org's
// default keymap does not make it a locking key, so its indicator never lights there.
TEST_F(X11Session, LockPanesFollowTheKeyboard)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const auto press = [](const char* key) { return QProcess::execute("xdotool", {"key", key}) == 0; };
    LockKeyPanes* locks = window->lockKeys();
    locks->refresh();
    const struct {
        const char* key;
        std::function<QString()> pane;
        const char* text;
    } cases[] = {
        {"Caps_Lock", [&] { return locks->capsText(); }, "CAP"},
        {"Num_Lock", [&] { return locks->numText(); }, "NUM"},
    };
    EXPECT_EQ(locks->scrollText(), "");
    for (const auto& c : cases) {
        const QString before = c.pane();
        ASSERT_TRUE(press(c.key)) << c.key;
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.pane() != before; }, 3000)) << c.key << " stayed '" << before.toStdString() << "'";
        EXPECT_EQ(c.pane(), before.isEmpty() ? QString(c.text) : QString()) << c.key;
        ASSERT_TRUE(press(c.key)) << c.key;  // as it was
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.pane() == before; }, 3000)) << c.key;
    }
}

}  // namespace
}  // namespace slm
