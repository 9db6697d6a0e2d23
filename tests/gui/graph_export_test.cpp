/*
 * Tests exporting the graph image through the file commands: a PNG at the shown size must equal a
 * grab of the screen pixel for pixel, a chosen size scales the same picture, an SVG must parse and
 * render the curve, a cancelled size question or an unsupported extension writes no file, and
 * Ctrl+C puts the picture on the clipboard. The fixture shows a zoomed graph with two cursors,
 * custom colours and a threshold line. exportAs() stubs the name and size dialogs and passes
 * FileCommands a function that has the widget encode the image in the requested format and size.
 */
#include "gui/files/file_commands.h"
#include "gui/graph/graph_widget.h"

#include "core/common/local_time.h"
#include "core/samples/sample_table.h"
#include "gui/gui_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

namespace slm {
namespace {

constexpr int kWidth = 346;  // plot 256 x 260 pixels inside 45/45/10/20 margins
constexpr int kHeight = 290;
const QColor kCurve(255, 128, 0);
const QColor kPlot(20, 20, 60);

SampleTable rampTable(std::size_t n)
{
    // The first sample is at a fixed local time and each later one a second after it.
    const WallSeconds t0 = *fromLocalTime({2026, 12, 8, 4, 5, 0});
    SampleTable t;
    for (std::size_t i = 0; i < n; ++i)
        t.append(Sample{40.0 + static_cast<double>(i % 30), formatSampleTime(toLocalTime(t0 + static_cast<WallSeconds>(i))),
                        "dBA", 0, 1.0});
    return t;
}

// Pixels of colour inside the plot of an image of the graph at size (the margins scaled).
int pixelsInPlot(const QImage& image, const QColor& color)
{
    // The window stays two pixels clear of each edge of the plot at 45..301 by 10..270, scaled: at
    // 1200 x 800 it covers columns 163 to 1035 and rows 33 to 738.
    const double sx = image.width() / double(kWidth);
    const double sy = image.height() / double(kHeight);
    int count = 0;
    for (int y = int(12 * sy); y < int((kHeight - 22) * sy); ++y)
        for (int x = int(47 * sx); x < int((kWidth - 47) * sx); ++x)
            count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

// A graph zoomed in, with both cursors, custom colours and a threshold line: the state an
// exported image must show as it is on screen.
class GraphExportTest : public ::testing::Test {
protected:
    GraphExportTest()
    {
        widget = std::make_unique<GraphWidget>();
        widget->resize(kWidth, kHeight);
        widget->show();
        // The widget must be shown and exposed before the mouse events and grabs below.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        GraphColors colors;
        colors.lineColor = {kCurve.red(), kCurve.green(), kCurve.blue()};
        colors.backColor = {kPlot.red(), kPlot.green(), kPlot.blue()};
        widget->setColors(colors);
        widget->fitToCanvas(table);
        widget->redraw(table);
        widget->setThreshold(55.0);
        // Dragging from (100, 40) to (220, 220) zooms into that rectangle.
        QTest::mousePress(widget.get(), Qt::LeftButton, {}, QPoint(100, 40));
        QTest::mouseMove(widget.get(), QPoint(220, 220));
        QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(220, 220));
        EXPECT_TRUE(widget->view().zoomed());
        // A double click starts cursor placement; the next two clicks set cursor A and then cursor
        // B.
        QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, QPoint(120, 100));
        QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(120, 100));
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(150, 100));
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(250, 100));
        EXPECT_GE(widget->view().cursorB(), 0);
    }

    // Export through the file commands with the given answers to the name and size questions.
    bool exportAs(const QString& name, std::optional<QSize> size)
    {
        FileDialogs dialogs;
        // The dialog must be offered the graph image filter; it answers with a file in the
        // temporary directory.
        dialogs.saveFileName = [&](QWidget*, const QString&, const QString& filter, const QString&) {
            EXPECT_EQ(filter, FileCommands::kGraphImageFilter);
            return dir.filePath(name);
        };
        // The size question must be offered the on-screen size; nullopt stands for cancelling it.
        dialogs.imageSize = [&](QWidget*, QSize shown) {
            EXPECT_EQ(shown, QSize(kWidth, kHeight));
            return size;
        };
        const FileCommands files(dialogs);
        GraphWidget* graph = widget.get();
        // The encoder captures the raw widget pointer; the fixture owns the widget for longer than
        // this call.
        return files.exportGraphImage(nullptr, graph->canvasSize(), [graph](GraphImageFormat f, QSize s) {
            return graph->encodeGraphImage(f, s);
        });
    }

    SampleTable table = rampTable(120);
    std::unique_ptr<GraphWidget> widget;
    QTemporaryDir dir;
};

TEST_F(GraphExportTest, PngAsShownIsTheScreenPixelForPixel)
{
    ASSERT_TRUE(exportAs("graph.png", QSize(kWidth, kHeight)));
    QImage png;
    ASSERT_TRUE(png.load(dir.filePath("graph.png"), "PNG"));
    ASSERT_EQ(png.size(), QSize(kWidth, kHeight));
    // Both sides are converted to RGB32, so only colour counts, not the format or alpha.
    const QImage screen = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage file = png.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += screen.pixel(x, y) != file.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(pixelsInPlot(png, kCurve), 0);
}

TEST_F(GraphExportTest, ChosenSizeScalesTheGraphAsShown)
{
    ASSERT_TRUE(exportAs("big.PNG", QSize(1200, 800)));
    QImage png;
    ASSERT_TRUE(png.load(dir.filePath("big.PNG"), "PNG"));
    EXPECT_EQ(png.size(), QSize(1200, 800));
    EXPECT_GT(pixelsInPlot(png, kCurve), 0);
    // At 1200 x 800, more than 320000 pixels of the window must be the plot colour.
    EXPECT_GT(pixelsInPlot(png, kPlot), 1200 * 800 / 3);  // the plot's own colour fills it
}

TEST_F(GraphExportTest, SvgParsesAndDrawsTheCurve)
{
    ASSERT_TRUE(exportAs("graph.svg", QSize(800, 600)));
    QFile file(dir.filePath("graph.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QXmlStreamReader xml(bytes);
    // Reading to the end first checks that the file is well-formed XML.
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    QSvgRenderer svg(bytes);
    ASSERT_TRUE(svg.isValid());
    // The view box carries the chosen size, not the size on screen.
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 800, 600));
    QImage drawn(800, 600, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    EXPECT_GT(pixelsInPlot(drawn, kCurve), 0);
}

TEST_F(GraphExportTest, CancelOrAnotherExtensionWritesNothing)
{
    EXPECT_FALSE(exportAs("graph.png", std::nullopt));  // size question cancelled
    QString text;
    // This is set up before the export whose message box it is to answer with Ok and whose text it
    // keeps.
    test::answerMessageBox(QMessageBox::Ok, &text);
    EXPECT_FALSE(exportAs("graph.jpg", QSize(kWidth, kHeight)));
    EXPECT_TRUE(text.contains("PNG (.png) or SVG (.svg)")) << text.toStdString();
    // Neither attempt may leave a file, hidden ones included.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(GraphExportTest, CopyKeyPutsTheGraphOnTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(10, 10));  // focus, outside the plot
    ASSERT_TRUE(widget->hasFocus());
    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // The clipboard image has the widget's size.
    EXPECT_EQ(copied.size(), QSize(kWidth, kHeight));
    EXPECT_GT(pixelsInPlot(copied, kCurve), 0);
}

}  // namespace
}  // namespace slm
