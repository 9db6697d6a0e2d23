/*
 * Checks that ColorSettingsStore reads and writes the three graph colours as INI sections of
 * RVALUE/GVALUE/BVALUE keys, and that ColorSettingsDialog turns colour picks into a GraphColors
 * result. The store tests cover several cases: a missing file gives the defaults, a save
 * round-trips, out-of-range values wrap, and foreign sections survive a save. They also check that
 * failed saves report an error and leave the target untouched, and that anything other than a
 * small regular file loads as defaults. The dialog tests replace the modal colour picker with a
 * fixture chooser that pops prepared answers from a queue, one per button click.
 */
#include "gui/graph/color_settings_dialog.h"
#include "gui/graph/color_settings_store.h"
#include "gui/settings_file.h"

#include "core/settings/graph_colors.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

#include <sys/stat.h>

namespace slm {
namespace {

const GraphColors kCustom{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unopenable file yields an empty array, so comparing it with expected text fails instead
    // of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // ASSERT in a void helper only returns from the helper; the calling test goes on running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(ColorSettingsStore, DefaultsWithoutAFileAndRoundTrip)
{
    QTemporaryDir dir;
    // None of these folders exist yet, so the save must create the whole chain before it can
    // write.
    const ColorSettingsStore store(dir.filePath("not/yet/there/ColorConfig.ini"));
    EXPECT_EQ(store.load(), GraphColors{});

    ASSERT_TRUE(store.save(kCustom));
    EXPECT_EQ(store.load(), kCustom);
    // The exact bytes pin the section order (background, grid, line) and LF line endings.
    EXPECT_EQ(readAll(store.path()),
              "[6471_BKCOLOR]\nRVALUE=1\nGVALUE=2\nBVALUE=3\n"
              "[6471_GRIDCOLOR]\nRVALUE=4\nGVALUE=5\nBVALUE=6\n"
              "[6471_LINECOLOR]\nRVALUE=7\nGVALUE=8\nBVALUE=9\n");
}

TEST(ColorSettingsStore, ReadsWrappedValuesAndKeepsForeignContent)
{
    QTemporaryDir dir;
    const ColorSettingsStore store(dir.filePath("ColorConfig.ini"));
    // CRLF endings, a foreign [Window] section, and a GVALUE of 356 that is above 255; the
    // expected green of 100 is 356 minus 256, and every other value keeps its default.
    writeAll(store.path(), "[Window]\r\nwidth=800\r\n[6471_LINECOLOR]\r\nGVALUE=356\r\n");
    GraphColors expected;
    expected.lineColor.green = 100;
    EXPECT_EQ(store.load(), expected);

    ASSERT_TRUE(store.save(kCustom));
    EXPECT_EQ(store.load(), kCustom);
    // After the save, the foreign section is still first but is rewritten with LF endings.
    EXPECT_TRUE(readAll(store.path()).startsWith("[Window]\nwidth=800\n"));
}

TEST(ColorSettingsStore, FailureIsReportedAndLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("plain-file"), "x");
    QString error;
    // A plain file stands where a parent folder is needed, so the save must fail and fill in the
    // error text.
    EXPECT_FALSE(ColorSettingsStore(dir.filePath("plain-file/ColorConfig.ini")).save(kCustom, &error));
    EXPECT_FALSE(error.isEmpty());

    // The target is a folder: nothing may replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ColorConfig.ini"));
    const ColorSettingsStore store(dir.filePath("ColorConfig.ini"));
    EXPECT_FALSE(store.save(kCustom, &error));
    // The folder must still be there after the refused save, and loading a folder gives the
    // defaults.
    EXPECT_TRUE(QFileInfo(store.path()).isDir());
    EXPECT_EQ(store.load(), GraphColors{});
}

// What stands at the settings path may be anything: a pipe must not block the start (nor a
// save), a link to /dev/zero must not fill memory, an oversized file is not settings. Each
// gives the defaults at once, and saving over anything but a regular file is refused.
TEST(ColorSettingsStore, ReadsOnlyARegularFileOfSettingsSize)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    // Opening a fifo that has no writer would block a plain read, so load must not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString large = dir.filePath("large.ini");
    // The header line plus kMaxSettingsFileBytes newlines exceeds the limit, so the valid GVALUE
    // line must be ignored.
    writeAll(large, "[6471_LINECOLOR]\nGVALUE=7\n" + QByteArray(kMaxSettingsFileBytes, '\n'));

    for (const QString& path : {fifo, zero, large}) {
        const ColorSettingsStore store(path);
        EXPECT_EQ(store.load(), GraphColors{}) << path.toStdString();
    }
    for (const QString& path : {fifo, zero}) {
        QString error;
        EXPECT_FALSE(ColorSettingsStore(path).save(kCustom, &error)) << path.toStdString();
        // The error text must name the path that was refused.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    // The refused save leaves the link itself in place instead of replacing it with a file.
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
}

TEST(ColorSettingsStore, DefaultPathIsInTheApplicationConfigFolder)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(ColorSettingsStore::defaultPath(), folder + "/ColorConfig.ini");
}

// The chooser hands out prepared answers instead of opening a modal colour dialog.
class ColorSettingsDialogTest : public ::testing::Test {
protected:
    ColorSettingsDialog::ColorChooser chooser()
    {
        // Each chooser call takes the front answer, so a test queues exactly one answer per click,
        // in click order; nullopt stands for a cancelled picker.
        return [this](QWidget*) {
            std::optional<QColor> c = answers.front();
            answers.pop_front();
            return c;
        };
    }
    QPushButton* button(ColorSettingsDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }
    QColor swatch(ColorSettingsDialog& d, const char* name)
    {
        // A swatch shows its colour as the Window role of the label's palette.
        return d.findChild<QLabel*>(name)->palette().color(QPalette::Window);
    }

    std::deque<std::optional<QColor>> answers;
};

TEST_F(ColorSettingsDialogTest, OkAppliesTheChosenColours)
{
    ColorSettingsDialog dialog(GraphColors{}, nullptr, chooser());
    EXPECT_EQ(dialog.windowTitle(), "ColorSetting");
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    for (const char* text : {"Grid Color", "Line Color", "Background Color"})
        EXPECT_TRUE(labels.contains(text)) << text;
    // With default colours, the line swatch starts blue.
    EXPECT_EQ(swatch(dialog, "lineSwatch"), QColor(0, 0, 255));

    // Four answers for four clicks: grid, line, a cancelled background, then background again.
    answers = {QColor(10, 20, 30), QColor(40, 50, 60), std::nullopt, QColor(70, 80, 90)};
    QTest::mouseClick(button(dialog, "gridButton"), Qt::LeftButton);
    QTest::mouseClick(button(dialog, "lineButton"), Qt::LeftButton);
    QTest::mouseClick(button(dialog, "backgroundButton"), Qt::LeftButton);  // chooser cancelled
    EXPECT_EQ(swatch(dialog, "lineSwatch"), QColor(40, 50, 60));
    // The cancelled pick left the background at its default of (0,100,100).
    EXPECT_EQ(swatch(dialog, "backgroundSwatch"), QColor(0, 100, 100));
    QTest::mouseClick(button(dialog, "backgroundButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.result().has_value());  // not before OK

    QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
    // GraphColors is ordered background, grid, line, so the third answer (70,80,90) comes first.
    EXPECT_EQ(dialog.result(), (GraphColors{{70, 80, 90}, {10, 20, 30}, {40, 50, 60}}));
}

TEST_F(ColorSettingsDialogTest, CancelDiscardsEveryChoice)
{
    ColorSettingsDialog dialog(kCustom, nullptr, chooser());
    answers = {QColor(200, 0, 0)};
    QTest::mouseClick(button(dialog, "gridButton"), Qt::LeftButton);
    QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton);
    // Cancel leaves no result, even though a grid colour was picked.
    EXPECT_FALSE(dialog.result().has_value());
}

}  // namespace
}  // namespace slm
