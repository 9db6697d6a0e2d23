/*
 * Renders a MeterPanel offscreen into a white image and checks the resulting pixels. Seven-segment
 * digits are checked by probing four segment points per digit cell. The tests also check the exact
 * LCD background colour and single bar columns, and they count dark or red pixels inside
 * rectangles for the indicators, the clock and the no-connection overlay. Each test sets the
 * reading and the link state, then renders; several tests render twice so a cached display from
 * the first render must be replaced. All coordinates are panel pixels, and renderPanel and isInk
 * scale them for high-density images.
 */
#include "gui/meter/meter_panel.h"

#include "core/panel/panel_geometry.h"

#include <QImage>

#include <gtest/gtest.h>

namespace slm {
namespace {

// isLcd compares for exact equality, so a probe that lands on antialiasing or a tint fails.
const QColor kLcd(128, 140, 128);

QImage renderPanel(MeterPanel& panel, qreal ratio = 1.0)
{
    // The image size in device pixels is the panel size times ratio, while painting stays in panel
    // coordinates; at ratio 2 a 195 by 533 panel gives 390 by 1066.
    QImage image(QSize(kPanelWidth, kPanelHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // White fill, so pixels the panel leaves untouched count neither as ink nor as red.
    image.fill(Qt::white);
    // DrawChildren includes child widgets such as the keys, and an empty QRegion renders the whole
    // widget.
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isInk(const QImage& image, int x, int y, qreal ratio = 1.0)
{
    // Maps a panel point to its device pixel, e.g. 82,121 at ratio 2 reads pixel 164,242.
    const QColor c = image.pixelColor(QPoint(x, y) * ratio);
    // Ink here means every channel below 50; inkIn counts with a looser limit of 70 so antialiased
    // text edges are included.
    return c.red() < 50 && c.green() < 50 && c.blue() < 50;
}

bool isLcd(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == kLcd;
}

// Dark (text) pixels inside a rectangle.
int inkIn(const QImage& image, const QRect& r)
{
    int n = 0;
    // QRect's right() and bottom() are the last column and row, so QRect(43, 116, 25, 53) scans x
    // 43 to 67 and y 116 to 168.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() < 70 && c.green() < 70 && c.blue() < 70;
        }
    }
    return n;
}

int redIn(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strong red with little green or blue, used both to find the no-connection overlay
            // and to prove it is absent.
            n += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    }
    return n;
}

// Probe points inside four segments of a digit cell: top, upper right, lower left, middle.
struct Probe {
    // Segment letter and its offset from the digit cell's top-left.
    char segment;
    QPoint offset;
};
const Probe kProbes[] = {{'a', {14, 5}}, {'b', {20, 16}}, {'e', {5, 37}}, {'g', {13, 26}}};

// Which of a, b, e, g each digit lights.
std::string litProbes(int digit)
{
    // Indexed by a digit from 0 to 9 with no range check; e.g. 7 lights only a and b, so its e and
    // g probes must be blank.
    static const char* const lit[] = {"abe", "b", "abeg", "abg", "bg", "ag", "aeg", "ab", "abeg", "abg"};
    return lit[digit];
}

void expectDigit(const QImage& image, QPoint cell, int digit, qreal ratio = 1.0)
{
    for (const Probe& p : kProbes) {
        const QPoint at = cell + p.offset;
        // A probe must be ink exactly when its segment is listed for the digit, so both a missing
        // segment and a stray one fail.
        const bool lit = litProbes(digit).find(p.segment) != std::string::npos;
        EXPECT_EQ(isInk(image, at.x(), at.y(), ratio), lit)
            << "digit " << digit << " at x " << cell.x() << ", segment " << p.segment;
    }
}

// 45.3 with range code 1, A weighting and fast response; the later tests change single fields of
// this reading.
LiveReading typicalReading()
{
    LiveReading r;
    r.level = 45.3;
    r.rangeCode = 1;
    r.weightingA = true;
    r.fast = true;
    r.stamp = "08-12-2026,14:05:09";
    return r;
}

class MeterPanelTest : public ::testing::Test {
protected:
    MeterPanel panel;
};

TEST_F(MeterPanelTest, DrawsTheReadingAtItsPlaces)
{
    panel.setReading(typicalReading());
    panel.setLinkAlive(true);
    const QImage image = renderPanel(panel);

    // 45.3 puts 4, 5 and 3 in the cells at x 68, 93 and 125; the cell at x 43 is only used for
    // levels of 100 or more.
    EXPECT_EQ(panel.size(), QSize(195, 533));
    expectDigit(image, {68, 116}, 4);
    expectDigit(image, {93, 116}, 5);
    expectDigit(image, {125, 116}, 3);
    // The decimal point sits at 123,163, between the units and tenths cells.
    EXPECT_TRUE(isInk(image, 123, 163)) << "decimal point";
    EXPECT_EQ(inkIn(image, QRect(43, 116, 25, 53)), 0) << "no hundreds digit";

    EXPECT_TRUE(isLcd(image, 48, 140));
    EXPECT_TRUE(isLcd(image, 100, 60));
    EXPECT_TRUE(isLcd(image, 149, 180));

    // Bar: 15 columns in the lower row, every fifth in the upper one.
    EXPECT_TRUE(isInk(image, 50, 75));
    EXPECT_TRUE(isInk(image, 80, 84));
    EXPECT_TRUE(isInk(image, 60, 75));
    // Points just beside the lit columns must stay blank, so a bar drawn as one solid strip fails.
    EXPECT_FALSE(isInk(image, 81, 84));
    EXPECT_FALSE(isInk(image, 82, 84));
    EXPECT_FALSE(isInk(image, 62, 75));

    // Each lit indicator or label must put more than a few dark pixels in its rectangle; unlit
    // ones must put none.
    EXPECT_GT(inkIn(image, QRect(95, 50, 18, 9)), 10) << "FAST";
    EXPECT_GT(inkIn(image, QRect(95, 168, 18, 9)), 10) << "dBA";
    EXPECT_GT(inkIn(image, QRect(47, 61, 10, 10)), 5) << "low label";
    EXPECT_GT(inkIn(image, QRect(132, 61, 10, 10)), 5) << "high label";
    EXPECT_GT(inkIn(image, QRect(66, 90, 50, 18)), 60) << "clock";
    EXPECT_EQ(inkIn(image, QRect(45, 50, 20, 9)), 0) << "MAX is off";
    EXPECT_EQ(inkIn(image, QRect(65, 168, 20, 9)), 0) << "REC is off";
    // While the link is alive there is no red anywhere in the LCD area.
    EXPECT_EQ(redIn(image, QRect(45, 42, 106, 140)), 0);
}

TEST_F(MeterPanelTest, NewReadingReplacesTheCachedDisplay)
{
    panel.setLinkAlive(true);
    panel.setReading(typicalReading());
    // This first render builds the cached display that the next reading must replace.
    renderPanel(panel);

    LiveReading r = typicalReading();
    r.level = 107.8;
    r.maxHold = true;
    r.recording = true;
    // Range code 0 shows no bar and no range labels, and 107.8 uses the hundreds cell at x 43.
    r.rangeCode = 0;
    panel.setReading(r);
    const QImage image = renderPanel(panel);

    expectDigit(image, {43, 116}, 1);
    expectDigit(image, {68, 116}, 0);
    expectDigit(image, {93, 116}, 7);
    expectDigit(image, {125, 116}, 8);
    EXPECT_GT(inkIn(image, QRect(45, 50, 20, 9)), 10) << "MAX";
    EXPECT_GT(inkIn(image, QRect(65, 168, 20, 9)), 10) << "REC";
    EXPECT_FALSE(isInk(image, 50, 75)) << "no bar without a range";
    EXPECT_EQ(inkIn(image, QRect(47, 61, 10, 10)), 0) << "no range labels";
}

TEST_F(MeterPanelTest, HeldDigitsStayWhileTheBarMoves)
{
    panel.setLinkAlive(true);
    panel.setReading(typicalReading());
    LiveReading r = typicalReading();
    r.level = 75.0;
    // With tag0C set, the digits keep the previous 45 while the bar follows 75, so the column at x
    // 140 (50 + 2*45) on y 84 is lit.
    r.tag0C = true;
    panel.setReading(r);
    const QImage image = renderPanel(panel);

    expectDigit(image, {68, 116}, 4);
    expectDigit(image, {93, 116}, 5);
    EXPECT_TRUE(isInk(image, 50 + 2 * 45, 84));
}

TEST_F(MeterPanelTest, WithoutLinkShowsNoConnection)
{
    panel.setReading(typicalReading());
    panel.setLinkAlive(true);
    // Turning the link on and then off checks that the off state is drawn again, not just the
    // initial one.
    panel.setLinkAlive(false);
    QImage image = renderPanel(panel);
    EXPECT_GT(redIn(image, QRect(45, 42, 106, 140)), 100);
    // 81,142 is segment g of the tens cell, which is lit for the 4 while the link is alive.
    EXPECT_FALSE(isInk(image, 68 + 13, 116 + 26)) << "digits hidden";

    panel.setLinkAlive(true);
    image = renderPanel(panel);
    EXPECT_EQ(redIn(image, QRect(45, 42, 106, 140)), 0);
    expectDigit(image, {68, 116}, 4);
}

TEST_F(MeterPanelTest, StartsWithoutLink)
{
    EXPECT_FALSE(panel.linkAlive());
    // A fresh panel starts with the link down, so the red overlay shows before any reading
    // arrives.
    EXPECT_GT(redIn(renderPanel(panel), QRect(45, 42, 106, 140)), 100);
}

TEST_F(MeterPanelTest, RendersAtTwiceTheDensity)
{
    panel.setReading(typicalReading());
    panel.setLinkAlive(true);
    // Renders at ratio 1 first, so the ratio-2 image is drawn after a display cached at another
    // density.
    renderPanel(panel, 1.0);
    const QImage image = renderPanel(panel, 2.0);

    ASSERT_EQ(image.size(), QSize(390, 1066));
    expectDigit(image, {68, 116}, 4, 2.0);
    expectDigit(image, {125, 116}, 3, 2.0);
    EXPECT_EQ(image.pixelColor(48 * 2, 140 * 2), kLcd);
}

}  // namespace
}  // namespace slm
