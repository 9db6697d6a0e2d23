/*
 * Tests the run-setup dialog with TZ set to UTC and a fixed clock, so its start and end times read
 * the same on every machine. It checks the cycle text, shown in words at opening and as a clock
 * after a refresh, and the group-number validation messages. It also checks whether accept closes
 * the dialog, and the choice it returns when it does.
 */
#include "gui/run/run_setup_dialog.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace slm {
namespace {

class RunSetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    static WallSeconds now() { return 1796702709; }  // 2026-12-08 04:05:09 UTC

    QLineEdit* groupEdit(RunSetupDialog& d) { return d.findChildren<QLineEdit*>().front(); }
    QComboBox* rateCombo(RunSetupDialog& d) { return d.findChild<QComboBox*>(); }
};

TEST_F(RunSetupDialogTest, CycleInWordsAtOpeningThenAsClockForTheChosenRate)
{
    RunSetupDialog d(40000, &RunSetupDialogTest::now);
    // 5 h 33 min 20 s is 20000 s, 0.5 s for each of the 40000 samples; 4:5:9 plus that gives the
    // end time 9:38:29.
    EXPECT_EQ(d.cycleText(), "5 hour 33 minute 20 second");
    EXPECT_EQ(d.startTimeText(), "2026-12-8,4:5:9");
    EXPECT_EQ(d.endTimeText(), "2026-12-8,9:38:29");
    d.refresh();  // the one-second timer
    EXPECT_EQ(d.cycleText(), "5:33:20");

    groupEdit(d)->setText("3600");
    rateCombo(d)->setCurrentIndex(9);  // "10.0"
    EXPECT_EQ(rateCombo(d)->currentText(), "10.0");
    // 3600 samples at 10 s each are 36000 s, shown as 10:0:0.
    EXPECT_EQ(d.cycleText(), "10:0:0");
}

TEST_F(RunSetupDialogTest, GroupNumberValidation)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"0", "Enter an integer between 1 and 40000."},
        {"40001", "Enter an integer between 1 and 40000."},
        {"abc", "Enter an integer."},
        {"", "Enter an integer."},
        {"1", ""},
        {"40000", ""},
    };
    for (const Case& c : cases) {
        RunSetupDialog d(100, &RunSetupDialogTest::now);
        groupEdit(d)->setText(c.typed);
        EXPECT_EQ(d.validationMessage().toStdString(), c.message) << c.typed;
        d.accept();
        // accept closes the dialog only when there is no validation message.
        EXPECT_EQ(d.result() == QDialog::Accepted, std::string(c.message).empty()) << c.typed;
    }
}

TEST_F(RunSetupDialogTest, StartReturnsTheChoice)
{
    RunSetupDialog d(100, &RunSetupDialogTest::now);
    groupEdit(d)->setText("250");
    rateCombo(d)->setCurrentIndex(0);
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.choice().groupNumber, 250);
    EXPECT_EQ(d.choice().rateIndex, 0);
}

}  // namespace
}  // namespace slm
