/*
 * Draws the meter's LCD picture with QPainter in panel coordinates. Digits are seven-segment
 * shapes built once from the cell constants, leaned right by a slant and shared by every digit
 * through a single path table. paint() fills the display rectangle first, then draws the digits,
 * the decimal point, the bar segments and the texts of a MeterDisplay in a fixed order, each text
 * group with its own font. paintNoConnection() paints over the same rectangle with a red two-line
 * message instead. Every drawing entry point wraps its work in save()/restore(), so the caller's
 * painter state comes back unchanged.
 */
#include "gui/meter/lcd_painter.h"

#include "core/panel/meter_display.h"
#include "core/panel/panel_geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>

namespace slm {

namespace {

// Segment outline of a digit cell, in cell coordinates before the slant. The digit body spans
// x 3.5..20.5, y 3.5..49.5; the slant leans it right by kSlant over its height.
constexpr qreal kLeft = 3.0;
constexpr qreal kRight = 20.0;
constexpr qreal kTop = 3.5;
constexpr qreal kBottom = 49.5;
constexpr qreal kThick = 4.2;
constexpr qreal kGap = 0.35;
constexpr qreal kSlant = 3.2;

enum Segment { A, B, C, D, E, F, G };

// Segments lit for each digit, bit i = segment i (a top, b upper right, c lower right,
// d bottom, e lower left, f upper left, g middle).
constexpr std::array<unsigned, 10> kDigitSegments{
    0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
    0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111,
};

QPointF slanted(qreal x, qreal y)
{
    // Shears x in proportion to height above the bottom edge: y = 49.5 keeps x, y = 3.5 adds the
    // full 3.2, and the middle row (26.5) adds 1.6.
    return {x + kSlant * (kBottom - y) / (kBottom - kTop), y};
}

QPolygonF horizontalSegment(qreal y)
{
    // Builds a hexagon with pointed ends; kGap pulls each tip back so neighbouring segments leave
    // a thin dark seam. Here h = 2.1, l = 5.45 and r = 17.55.
    const qreal h = kThick / 2;
    const qreal l = kLeft + h + kGap;
    const qreal r = kRight - h - kGap;
    return QPolygonF{{slanted(l, y), slanted(l + h, y - h), slanted(r - h, y - h), slanted(r, y), slanted(r - h, y + h),
                      slanted(l + h, y + h)}};
}

QPolygonF verticalSegment(qreal x, qreal y0, qreal y1)
{
    const qreal h = kThick / 2;
    // The pointed ends sit 0.35 inside y0 and y1, so a vertical segment never touches the
    // horizontal one it meets.
    const qreal t = y0 + kGap;
    const qreal b = y1 - kGap;
    return QPolygonF{{slanted(x, t), slanted(x + h, t + h), slanted(x + h, b - h), slanted(x, b), slanted(x - h, b - h),
                      slanted(x - h, t + h)}};
}

// The seven segment outlines, computed once; shared by every digit.
const std::array<QPainterPath, 7>& segmentPaths()
{
    // Static local, so the polygons are built and converted on the first call only. The array
    // order must match the Segment enum, because paintDigit indexes it by segment number.
    static const std::array<QPainterPath, 7> paths = [] {
        const qreal mid = (kTop + kBottom) / 2;
        const std::array<QPolygonF, 7> polys{
            horizontalSegment(kTop + kThick / 2),
            verticalSegment(kRight - kThick / 2, kTop + kThick / 2, mid),
            verticalSegment(kRight - kThick / 2, mid, kBottom - kThick / 2),
            horizontalSegment(kBottom - kThick / 2),
            verticalSegment(kLeft + kThick / 2, mid, kBottom - kThick / 2),
            verticalSegment(kLeft + kThick / 2, kTop + kThick / 2, mid),
            horizontalSegment(mid),
        };
        std::array<QPainterPath, 7> out;
        for (std::size_t i = 0; i < polys.size(); ++i)
            out[i].addPolygon(polys[i]);
        return out;
    }();
    return paths;
}

QFont lcdFont(int pixelSize, int stretch, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setStretch(stretch);
    f.setBold(bold);
    // Unhinted glyphs scale evenly with the painter's transform, so text keeps its shape at any
    // device pixel ratio. Stretch is a percentage, where 100 means normal width.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Draws `t` with its line box's top-left corner at t.at.
void drawTopLeft(QPainter& p, const DisplayText& t)
{
    if (t.text.empty())
        return;
    const QFontMetricsF fm(p.font());
    // drawText places text on its baseline, so adding the ascent turns the requested top edge into
    // a baseline.
    p.drawText(QPointF(t.at.x, t.at.y + fm.ascent()), QString::fromStdString(t.text));
}

}  // namespace

QColor LcdPainter::background()
{
    return QColor(kLcdRed, kLcdGreen, kLcdBlue);
}

QColor LcdPainter::ink()
{
    return QColor(Qt::black);
}

void LcdPainter::paintDigit(QPainter& p, int value, const QPointF& at)
{
    // Values outside 0..9 draw nothing instead of indexing past the table.
    if (value < 0 || value > 9)
        return;
    const auto& paths = segmentPaths();
    p.save();
    p.translate(at);
    p.setPen(Qt::NoPen);
    p.setBrush(ink());
    for (int s = A; s <= G; ++s) {
        // Segment s is filled only when bit s of the digit's mask is set.
        if (kDigitSegments[static_cast<std::size_t>(value)] & (1u << s))
            p.drawPath(paths[static_cast<std::size_t>(s)]);
    }
    // Undoes the translate and brush, so the next digit starts from the caller's origin.
    p.restore();
}

void LcdPainter::paint(QPainter& p, const MeterDisplay& d)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRect(kDisplayRect.x, kDisplayRect.y, kDisplayRect.width, kDisplayRect.height), background());

    for (const DisplayDigit& digit : d.digits)
        paintDigit(p, digit.value, QPointF(digit.at.x, digit.at.y));
    // The point is a 4.2-unit square, offset by (1, 2.2) from the position the display model
    // gives.
    if (d.point) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink());
        p.drawRect(QRectF(d.point->x + 1.0, d.point->y + 2.2, 4.2, 4.2));
    }

    for (const PanelPoint& s : d.barSegments)
        p.fillRect(QRect(s.x, s.y, kBarSegmentWidth, kBarSegmentHeight), ink());

    // The point branch leaves the pen at NoPen, so the ink pen must be set again here or the texts
    // would not show.
    p.setPen(ink());
    p.setFont(lcdFont(17, 62, true));
    drawTopLeft(p, d.clock);
    p.setFont(lcdFont(11, 80, false));
    drawTopLeft(p, d.timeCaption);
    p.setFont(lcdFont(10, 90, false));
    for (const DisplayText& label : d.barLabels)
        drawTopLeft(p, label);
    p.setFont(lcdFont(8, 100, true));
    for (const DisplayText& a : d.annunciators)
        drawTopLeft(p, a);
    p.restore();
}

void LcdPainter::paintNoConnection(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(kDisplayRect.x, kDisplayRect.y, kDisplayRect.width, kDisplayRect.height);
    p.fillRect(area, background());
    p.setPen(QColor(205, 20, 20));
    p.setFont(lcdFont(22, 100, true));
    // The two words sit in separate centred boxes, 40 and 68 units below the display's top edge,
    // each in its own font size.
    p.drawText(QRectF(area.x(), area.y() + 40, area.width(), 28), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("No"));
    p.setFont(lcdFont(16, 88, true));
    p.drawText(QRectF(area.x(), area.y() + 68, area.width(), 24), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Connection"));
    p.restore();
}

}  // namespace slm
