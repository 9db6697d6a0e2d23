/*
 * Opens each of the program's windows and dialogs at its minimum size and checks three things:
 * that size fits 1024 x 768, no two visible labels overlap, and each label's text fits its width
 * and height. fitProblems gathers the findings as readable lines, so one failure reports every
 * problem of a window; it takes labels from visibleLabels and their text from shownLines. A second
 * test checks that the data-logger list keeps all its columns when the window has room. With
 * SLM_FIT_SHOTS naming a folder, a picture of each window is saved there as tested.
 */
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "core/samples/sample_table.h"
#include "gui/about_dialog.h"
#include "gui/acoustics/interval_levels_dialog.h"
#include "gui/acoustics/threshold_dialog.h"
#include "gui/files/file_commands.h"
#include "gui/graph/color_settings_dialog.h"
#include "gui/gui_test_support.h"
#include "gui/logger/data_logger_window.h"
#include "gui/logger/download_progress_dialog.h"
#include "gui/ports/port_dialog.h"
#include "gui/run/run_setup_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace slm {
namespace {

struct WindowCase {
    const char* name;
    // A factory, so each window is built only when its case runs.
    std::function<std::unique_ptr<QWidget>()> make;
};

// The text a label shows, line by line, without markup or mnemonic marks.
QStringList shownLines(const QLabel* label)
{
    QString text = label->text();
    // Rich text is reduced to plain text; otherwise each & not followed by another is removed, so
    // "a&b" becomes "ab" and "a&&b" becomes "a&b".
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    else
        text.remove(QRegularExpression("&(?!&)"));
    return text.split('\n');
}

// Every visible label with text, in the window's coordinates.
QList<std::pair<const QLabel*, QRect>> visibleLabels(QWidget* window)
{
    QList<std::pair<const QLabel*, QRect>> out;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Hidden, empty and zero-width labels are skipped, so they are neither measured nor
        // reported as overlapping.
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->width() <= 0)
            continue;
        // Positions are mapped into the window, so labels under different parent widgets can be
        // compared.
        out.append({label, QRect(label->mapTo(window, QPoint(0, 0)), label->size())});
    }
    return out;
}

// What is wrong with the window at its minimum size: too big for 1024 x 768, labels that
// overlap, labels whose text does not fit. Empty when nothing is.
QStringList fitProblems(QWidget* window)
{
    QStringList problems;
    // Takes the larger of the size hint and any set minimum in each dimension.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (minimum.width() > 1024 || minimum.height() > 768)
        problems << QString("minimum size %1 x %2").arg(minimum.width()).arg(minimum.height());
    window->resize(minimum);
    window->show();
    // Events are processed so the layouts apply the new size before labels are measured.
    QApplication::processEvents();
    if (const char* folder = std::getenv("SLM_FIT_SHOTS"))
        window->grab().save(QString("%1/%2.png").arg(folder, window->objectName().isEmpty() ? window->metaObject()->className()
                                                                                           : window->objectName()));
    const auto labels = visibleLabels(window);
    for (const auto& [label, rect] : labels) {
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        // Wrapped labels are not checked for width, since their lines break to fit; every label is
        // checked for height.
        if (!label->wordWrap()) {
            for (const QString& line : shownLines(label))
                if (metrics.horizontalAdvance(line) > room.width())
                    problems << QString("\"%1\" cut: %2 px of text in %3 px").arg(line).arg(metrics.horizontalAdvance(line)).arg(room.width());
        }
        if (label->height() < label->minimumSizeHint().height())
            problems << QString("\"%1\" cut: %2 px high, needs %3").arg(label->text()).arg(label->height()).arg(label->minimumSizeHint().height());
    }
    // Each pair is compared once, j starting after i; rectangles that only touch do not intersect.
    for (qsizetype i = 0; i < labels.size(); ++i)
        for (qsizetype j = i + 1; j < labels.size(); ++j)
            if (labels[i].second.intersects(labels[j].second))
                problems << QString("\"%1\" overlaps \"%2\"").arg(labels[i].first->text(), labels[j].first->text());
    return problems;
}

SampleTable loggerSamples()
{
    SampleTable t;
    // 30 rows with levels cycling from 55 to 61 (i % 7 is 0 to 6), giving the logger and
    // interval-level windows data to lay out.
    for (int i = 0; i < 30; ++i)
        t.append(Sample{55.0 + i % 7, "12-12-2026,10:00:00", "dBA", 1, 1.0});
    return t;
}

TEST(WindowFit, EveryWindowFitsAtItsMinimumSizeWithNoLabelOverlappingOrCut)
{
    FileCommands files;
    SampleTable logger = loggerSamples();
    const WindowCase cases[] = {
        {"main window", [] { return std::make_unique<MainWindow>(test::quietOptions()); }},
        {"data-logger window",
         [&] {
             auto w = std::make_unique<DataLoggerWindow>(logger, files);
             w->showTable();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"setup", [] { return std::make_unique<RunSetupDialog>(40000); }},
        {"port", [] { return std::make_unique<PortDialog>(); }},
        {"colours", [] { return std::make_unique<ColorSettingsDialog>(GraphColors{}); }},
        {"threshold", [] { return std::make_unique<ThresholdDialog>(ThresholdSetting{}); }},
        {"about", [] { return std::make_unique<AboutDialog>(); }},
        {"download", [] { return std::make_unique<DownloadProgressDialog>(); }},
        {"interval levels", [&] { return std::make_unique<IntervalLevelsDialog>(logger, files); }},
    };
    for (const WindowCase& c : cases) {
        // Each window is built, measured and destroyed within its own iteration.
        std::unique_ptr<QWidget> window = c.make();
        const QStringList problems = fitProblems(window.get());
        EXPECT_TRUE(problems.isEmpty()) << c.name << ":\n  " << problems.join("\n  ").toStdString();
    }
}

// Narrowed for small screens only: with room for it the group list shows all its columns.
TEST(WindowFit, TheDataLoggerListIsAsWideAsItsColumnsWhenThereIsRoom)
{
    FileCommands files;
    SampleTable logger = loggerSamples();
    DataLoggerWindow window(logger, files);
    window.showTable();
    window.resize(1280, 720);
    QApplication::processEvents();
    QTableWidget* list = window.groupList();
    // A viewport at least as wide as all header sections, and no horizontal scroll range, mean
    // every column is fully shown.
    EXPECT_GE(list->viewport()->width(), list->horizontalHeader()->length());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace slm
