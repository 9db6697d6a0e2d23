/*
 * Runs the main window twice against one temporary configuration folder and checks that what the
 * first session changed is written to the settings file and comes back in the second. The changes
 * covered are the rate, group number, port mode, file-dialog folders, and window and logger sizes.
 * File dialogs are replaced by hooks that record the suggested name or folder and always answer
 * run.txt in a second temporary folder, so the test can see where each dialog would have opened.
 * The first window lives in its own block, so it is closed and destroyed before the file is read
 * and the second window is built.
 */
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "core/settings/ini_document.h"
#include "gui/gui_test_support.h"
#include "gui/logger/data_logger_window.h"
#include "gui/ports/port_dialog.h"
#include "gui/remembered_settings_store.h"
#include "gui/run/readouts.h"
#include "gui/run/run_setup_dialog.h"
#include "gui/settings_file.h"
#include "link/meter_driver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace slm {
namespace {

// Two sessions of the program one after the other, sharing one configuration folder.
class RememberedSettingsGuiTest : public ::testing::Test {
protected:
    MonitorWindow::Options options()
    {
        // Both hooks append to suggestions, so that list holds one entry per dialog in the order
        // they were opened.
        MonitorWindow::Options o = test::quietOptions(50.0, config.path());
        o.fileDialogs.saveFileName = [this](QWidget*, const QString& suggested, const QString&, const QString&) {
            suggestions << suggested;
            return QDir(data.path()).filePath("run.txt");
        };
        o.fileDialogs.openFileName = [this](QWidget*, const QString&, const QString& folder) {
            suggestions << folder;
            return QDir(data.path()).filePath("run.txt");
        };
        return o;
    }

    // Reads the file at the path the store uses inside config, so the checks see what is on disk.
    std::string settingsText() const { return readSettingsFile(RememberedSettingsStore::pathIn(config.path())); }

    QTemporaryDir config;
    QTemporaryDir data;
    QStringList suggestions;
};

TEST_F(RememberedSettingsGuiTest, ASecondSessionStartsAsTheFirstOneLeftOff)
{
    {
        MainWindow window(options());
        MonitorWindow* monitor = window.monitor();
        // A first start: the program's fixed start-up values.
        EXPECT_FALSE(window.restoreRememberedGeometry());
        EXPECT_EQ(monitor->statistics()->rateCombo()->currentText(), "0.5");
        EXPECT_EQ(monitor->session().runControl().groupNumber(), 40000);
        EXPECT_TRUE(monitor->autoPort());

        window.resize(1010, 700);
        window.show();
        ASSERT_TRUE(monitor->startDemo());
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().linkAlive(); }, 5000));

        // Setup: 3 samples at 0.1 s, which starts a run.
        test::onNextDialog<RunSetupDialog>([](RunSetupDialog* d) {
            // The first line edit is taken as the group-number field, and combo index 0 is the 0.1
            // s rate.
            d->findChildren<QLineEdit*>().front()->setText("3");
            d->findChild<QComboBox*>()->setCurrentIndex(0);
            d->accept();
        });
        window.action("setup")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running() && monitor->session().realTimeTable().size() == 3; }, 5000));
        EXPECT_EQ(monitor->statistics()->rateCombo()->currentText(), "0.1");

        // The file dialogs start in the folder they were last accepted in.
        window.action("saveAs")->trigger();
        window.action("saveAs")->trigger();
        window.action("open")->trigger();
        ASSERT_EQ(suggestions.size(), 3);
        // The first save-as has no remembered folder, so it suggests a bare name; the second
        // starts in the data folder accepted the first time; open is given an empty folder in this
        // session.
        EXPECT_FALSE(suggestions[0].contains('/')) << suggestions[0].toStdString();
        EXPECT_EQ(QFileInfo(suggestions[1]).absolutePath(), QDir(data.path()).absolutePath());
        EXPECT_EQ(suggestions[2], "");
        ASSERT_NE(monitor->loggerWindow(), nullptr);  // opening the file showed it
        monitor->loggerWindow()->resize(1000, 600);
        test::answerMessageBox(QMessageBox::Ok);  // closing with data asks first

        // Manual port: a device that does not exist is reported, and still remembered as typed.
        test::onNextDialog<PortDialog>([](PortDialog* d) {
            d->setText("/dev/ttyNOSUCH9");
            // The Ok is queued before accept so it is ready for the box reporting that the typed
            // device does not exist.
            test::answerMessageBox(QMessageBox::Ok);
            d->accept();
        });
        window.action("manual")->trigger();
        EXPECT_FALSE(monitor->autoPort());
        window.close();
    }
    // Parsed after the first window is gone, so this is what the first session left on disk.
    const IniDocument ini = IniDocument::parse(settingsText());
    EXPECT_EQ(ini.value("Run", "SampleRate"), "0.1");
    EXPECT_EQ(ini.value("Run", "NumberOfSamples"), "3");
    EXPECT_EQ(ini.value("Port", "Mode"), "Manual");
    EXPECT_EQ(ini.value("Port", "Manual"), "/dev/ttyNOSUCH9");
    EXPECT_EQ(ini.value("Folders", "txt"), QDir(data.path()).absolutePath().toStdString());
    EXPECT_TRUE(ini.value("Window", "Geometry").has_value());

    suggestions.clear();
    MainWindow window(options());
    MonitorWindow* monitor = window.monitor();
    ASSERT_TRUE(window.restoreRememberedGeometry());
    EXPECT_EQ(window.size(), QSize(1010, 700));
    EXPECT_EQ(monitor->statistics()->rateCombo()->currentText(), "0.1");
    // 3 comes from the setup dialog of the first session, replacing the start-up value 40000.
    EXPECT_EQ(monitor->session().runControl().groupNumber(), 3);
    window.action("open")->trigger();
    ASSERT_FALSE(suggestions.isEmpty());
    // Unlike the first session, open now starts in the data folder where the earlier dialogs were
    // accepted.
    EXPECT_EQ(suggestions[0], QDir(data.path()).absolutePath());
    ASSERT_NE(monitor->loggerWindow(), nullptr);
    EXPECT_EQ(monitor->loggerWindow()->size(), QSize(1000, 600));

    // The manual port is tried at start, and the dialog shows it again.
    test::answerMessageBox(QMessageBox::Ok);
    // The queued Ok answers the report that the remembered manual device is missing when it is
    // tried at start.
    monitor->startRemembered();
    EXPECT_FALSE(monitor->autoPort());
    EXPECT_TRUE(window.action("manual")->isChecked());
    QString shown;
    test::onNextDialog<PortDialog>([&](PortDialog* d) {
        shown = d->enteredText();
        d->reject();
    });
    window.action("manual")->trigger();
    EXPECT_EQ(shown, "/dev/ttyNOSUCH9");

    window.action("auto")->trigger();
    EXPECT_TRUE(monitor->autoPort());
    // Switching back to automatic is written to the file at once, while the window is still open.
    EXPECT_EQ(IniDocument::parse(settingsText()).value("Port", "Mode"), "Auto");
}

}  // namespace
}  // namespace slm
