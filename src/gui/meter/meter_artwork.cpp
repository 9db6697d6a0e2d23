/*
 * Paints the meter's front panel as vector art in panel coordinates: the microphone, the amber
 * boot, the display window, the keypad and the lower panel. MeterArtwork::paint runs these parts
 * back to front in a fixed order, and later parts overlap earlier ones. The Display value chooses
 * two things: whether "No Connection" is drawn on the glass, and whether the link lamp is lit.
 * render() sizes a transparent pixmap for a device pixel ratio and paints into it. Colours come
 * from the shared palette constants and the key helpers, so keys look alike everywhere.
 */
#include "gui/meter/meter_artwork.h"

#include "core/panel/panel_geometry.h"
#include "gui/meter/lcd_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace slm {

namespace {

// Palette: an amber rubber boot around a graphite face plate, grey rubber keys.
const QColor kBootLight(246, 196, 58);
const QColor kBootMid(226, 168, 28);
const QColor kBootDark(160, 112, 8);
const QColor kPlateTop(58, 62, 68);
const QColor kPlateBottom(36, 39, 44);
const QColor kPrint(236, 238, 240);
const QColor kKeyTop(112, 118, 126);
const QColor kKeyBottom(68, 73, 80);

// Outline of the body; `inset` shrinks it evenly (0 is the boot's outer edge).
QPainterPath bodyPath(qreal inset)
{
    // Every edge moves inward by `inset`, but the waist rows (352, 385, 380, 418) stay fixed. With
    // inset 7, for example, left is 16, right is 179, r is 15 and rb is 21.
    const qreal left = 9 + inset;
    const qreal right = 186 - inset;
    const qreal gripLeft = 27 + inset;
    const qreal gripRight = 168 - inset;
    const qreal top = 17 + inset;
    const qreal bottom = 531 - inset;
    // Both radii are clamped at 4, so a deep inset keeps rounded corners instead of getting zero
    // or negative radii.
    const qreal r = std::max<qreal>(22 - inset, 4);
    const qreal rb = std::max<qreal>(28 - inset, 4);

    QPainterPath path;
    path.moveTo(left + r, top);
    path.lineTo(right - r, top);
    path.quadTo(right, top, right, top + r);
    path.lineTo(right, 352);
    // The cubic curves narrow the body from the full width to the grip between y 352 and 418, and
    // the mirrored curve on the left closes the shape symmetrically.
    path.cubicTo(right, 385, gripRight, 380, gripRight, 418);
    path.lineTo(gripRight, bottom - rb);
    path.quadTo(gripRight, bottom, gripRight - rb, bottom);
    path.lineTo(gripLeft + rb, bottom);
    path.quadTo(gripLeft, bottom, gripLeft, bottom - rb);
    path.lineTo(gripLeft, 418);
    path.cubicTo(gripLeft, 380, left, 385, left, 352);
    path.lineTo(left, top + r);
    path.quadTo(left, top, left + r, top);
    path.closeSubpath();
    return path;
}

QFont printFont(qreal pixelSize, bool bold = true, int stretch = 100)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    f.setBold(bold);
    f.setStretch(stretch);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void printText(QPainter& p, const QRectF& box, const QString& text, qreal pixelSize, const QColor& colour = kPrint,
               bool bold = true, int stretch = 100, qreal spacing = 0)
{
    QFont f = printFont(pixelSize, bold, stretch);
    // A spacing of 0 leaves the font's own letter spacing; any other value sets an absolute
    // spacing in pixels.
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

void paintMicrophone(QPainter& p)
{
    // Foam windscreen over the microphone capsule: a dome whose base sinks into the body.
    const QPointF centre(97.5, 21);
    const qreal rx = 29;
    const qreal ry = 21;
    QPainterPath dome;
    dome.addEllipse(centre, rx, ry);
    // The gradient's centre sits up and to the left of the dome, so the foam looks lit from the
    // upper left.
    QRadialGradient foam(centre + QPointF(-8, -12), 34);
    foam.setColorAt(0.0, QColor(104, 108, 114));
    foam.setColorAt(0.55, QColor(58, 61, 66));
    foam.setColorAt(1.0, QColor(24, 26, 29));
    p.setPen(QPen(QColor(16, 17, 19), 0.8));
    p.setBrush(foam);
    // The ellipse spans y 0..42, but paintBody runs next and covers everything below y 17. Only
    // the cap therefore stays visible, and that ordering is what makes the dome sit in the body.
    p.drawPath(dome);

    // Open-cell texture: a fixed scatter of light and dark pores.
    p.save();
    p.setClipPath(dome);
    p.setPen(Qt::NoPen);
    // A fixed seed means the same pore pattern on every paint, so repeated renders are identical.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int i = 0; i < 260; ++i) {
        const qreal x = centre.x() - rx + (next() % 1000) * (2 * rx) / 1000.0;
        // Pores are scattered over the full width but only over the upper half of the ellipse (y
        // 0..21), which is the part left showing after the body is drawn.
        const qreal y = centre.y() - ry + (next() % 1000) * ry / 1000.0;
        const bool light = next() % 3 == 0;
        p.setBrush(light ? QColor(150, 154, 160, 70) : QColor(0, 0, 0, 80));
        p.drawEllipse(QPointF(x, y), 0.6, 0.6);
    }
    // Drops the clip to the dome so later parts can draw anywhere.
    p.restore();
}

void paintBody(QPainter& p)
{
    // Rubber boot, shaded so it reads as rounded.
    const QPainterPath outer = bodyPath(0);
    QLinearGradient boot(9, 0, 186, 0);
    boot.setColorAt(0.0, kBootDark);
    boot.setColorAt(0.06, kBootLight);
    boot.setColorAt(0.5, kBootMid);
    boot.setColorAt(0.94, kBootDark);
    boot.setColorAt(1.0, QColor(120, 82, 4));
    p.setPen(QPen(QColor(96, 66, 4), 1.0));
    p.setBrush(boot);
    p.drawPath(outer);

    // Light falling from above on the boot's top.
    QLinearGradient sheen(0, 17, 0, 60);
    // The sheen fades from a translucent white at y 17 to nothing at y 60. It is painted as a
    // second pass over the same outline, so only the top of the boot brightens.
    sheen.setColorAt(0.0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawPath(outer);

    // Grip ribs on the lower boot.
    p.setPen(QPen(QColor(150, 104, 6, 160), 1.0));
    for (int i = 0; i < 6; ++i) {
        const qreal y = 440 + i * 12;
        p.drawLine(QPointF(29, y), QPointF(33, y));
        p.drawLine(QPointF(162, y), QPointF(166, y));
    }

    // Face plate: a moulded step inside the boot.
    const QPainterPath face = bodyPath(7);
    p.setPen(QPen(QColor(20, 22, 25), 1.2));
    QLinearGradient plate(0, 24, 0, 524);
    plate.setColorAt(0.0, kPlateTop);
    plate.setColorAt(1.0, kPlateBottom);
    p.setBrush(plate);
    p.drawPath(face);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bodyPath(8.2));
}

void paintDisplayWindow(QPainter& p, MeterArtwork::Display display)
{
    // Bezel.
    const QRectF bezel(29.5, 26.5, 137, 170);
    QLinearGradient bezelShade(0, bezel.top(), 0, bezel.bottom());
    bezelShade.setColorAt(0.0, QColor(30, 32, 36));
    bezelShade.setColorAt(1.0, QColor(14, 15, 17));
    p.setPen(QPen(QColor(110, 115, 122), 1.0));
    p.setBrush(bezelShade);
    p.drawRoundedRect(bezel, 9, 9);

    // LCD glass: uniform background, with a soft shadow under the bezel's top and left lips that
    // stays outside the area the live display redraws.
    const QRectF glass(38, 35, 120, 153);
    p.setPen(Qt::NoPen);
    p.setBrush(LcdPainter::background());
    p.drawRect(glass);
    QLinearGradient topShadow(0, glass.top(), 0, glass.top() + 4);
    topShadow.setColorAt(0.0, QColor(0, 0, 0, 90));
    topShadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    // Both shadows are 4 units deep and fade from dark to clear, along the top edge and the left
    // edge of the glass.
    p.fillRect(QRectF(glass.left(), glass.top(), glass.width(), 4), topShadow);
    QLinearGradient leftShadow(glass.left(), 0, glass.left() + 4, 0);
    leftShadow.setColorAt(0.0, QColor(0, 0, 0, 70));
    leftShadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(glass.left(), glass.top(), 4, glass.height()), leftShadow);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
    p.setBrush(Qt::NoBrush);
    // Growing the rectangle by half a unit puts the 1-unit stroke just outside the glass.
    p.drawRect(glass.adjusted(-0.5, -0.5, 0.5, 0.5));

    // Only NoConnection adds a picture here; otherwise the glass is left with its plain
    // background.
    if (display == MeterArtwork::Display::NoConnection)
        LcdPainter::paintNoConnection(p);

    // The caption box starts at y 197, just below the bezel's bottom edge at 196.5.
    printText(p, QRectF(20, 197, 155, 12), QStringLiteral("DIGITAL SOUND LEVEL METER"), 7.0, kPrint, true, 100, 0.4);
}

void paintKeyShape(QPainter& p, const QPainterPath& shape, const QColor& top = kKeyTop, const QColor& bottom = kKeyBottom)
{
    const QRectF r = shape.boundingRect();
    // Drop shadow on the plate.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    // The shadow is the same shape shifted down and slightly right, drawn before the face so the
    // face covers all of it except the offset edge.
    p.drawPath(shape.translated(0.6, 1.6));
    // Rubber face, lit from above.
    QLinearGradient face(0, r.top(), 0, r.bottom());
    face.setColorAt(0.0, top);
    face.setColorAt(1.0, bottom);
    p.setBrush(face);
    p.setPen(QPen(QColor(18, 20, 22), 0.9));
    p.drawPath(shape);
    // Highlight along the upper rim.
    p.setBrush(Qt::NoBrush);
    QLinearGradient rim(0, r.top(), 0, r.center().y());
    rim.setColorAt(0.0, QColor(255, 255, 255, 110));
    rim.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(QPen(QBrush(rim), 1.0));
    // These factors shrink the outline by one unit on each side around its centre. For a 43 x 23
    // key they are 41/43 and 21/23, so the rim highlight sits just inside the dark border.
    const qreal sx = (r.width() - 2) / r.width();
    const qreal sy = (r.height() - 2) / r.height();
    QTransform inner;
    inner.translate(r.center().x(), r.center().y());
    inner.scale(sx, sy);
    inner.translate(-r.center().x(), -r.center().y());
    p.drawPath(inner.map(shape));
}

QPainterPath roundedKey(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath roundKey(const QPointF& centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

void paintArrow(QPainter& p, const QPointF& tip, qreal size, bool up)
{
    // Panel y grows downward, so up = true puts the base below the tip and the triangle points up.
    // The LEVEL up arrow, for example, has its tip at 313.5 and its base at 317.1.
    const qreal dy = up ? size : -size;
    QPolygonF tri{{tip, QPointF(tip.x() - size, tip.y() + dy), QPointF(tip.x() + size, tip.y() + dy)}};
    p.setPen(Qt::NoPen);
    p.setBrush(kPrint);
    p.drawPolygon(tri);
}

void paintKeypad(QPainter& p)
{
    // Recessed membrane panel.
    const QRectF pad(16.5, 212.5, 162, 150);
    QLinearGradient padShade(0, pad.top(), 0, pad.bottom());
    padShade.setColorAt(0.0, QColor(22, 24, 27));
    padShade.setColorAt(1.0, QColor(34, 37, 41));
    p.setPen(QPen(QColor(12, 13, 15), 1.0));
    p.setBrush(padShade);
    p.drawRoundedRect(pad, 11, 11);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(pad.left() + 10, pad.bottom() + 1), QPointF(pad.right() - 10, pad.bottom() + 1));

    // HOLD (no on-screen key) and MAX/MIN.
    paintKeyShape(p, roundedKey(QRectF(49.5, 221.5, 43, 23), 11));
    printText(p, QRectF(49.5, 221.5, 43, 23), QStringLiteral("HOLD"), 7.5);
    paintKeyShape(p, roundedKey(QRectF(102.5, 221.5, 43, 23), 11));
    printText(p, QRectF(102.5, 221.5, 43, 23), QStringLiteral("MAX/MIN"), 7.0, kPrint, true, 88);

    // Backlight (no on-screen key).
    paintKeyShape(p, roundKey(QPointF(41.5, 287.5), 13.5));
    p.setPen(QPen(kPrint, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(41.5, 287.5), 3.2, 3.2);
    for (int i = 0; i < 8; ++i) {
        // The eight rays are 45° apart and run from radius 5.2 to 7.4 around the small circle.
        const qreal a = i * std::numbers::pi / 4;
        p.drawLine(QPointF(41.5 + 5.2 * std::cos(a), 287.5 + 5.2 * std::sin(a)),
                   QPointF(41.5 + 7.4 * std::cos(a), 287.5 + 7.4 * std::sin(a)));
    }

    // REC.
    paintKeyShape(p, roundedKey(QRectF(82.5, 267.5, 31, 24), 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(228, 38, 32));
    p.drawEllipse(QPointF(90.5, 279.5), 3.0, 3.0);
    printText(p, QRectF(94, 267.5, 19, 24), QStringLiteral("REC"), 7.5);

    // Frequency weighting A/C.
    paintKeyShape(p, roundKey(QPointF(153.5, 287.5), 13.5));
    printText(p, QRectF(140, 274, 27, 27), QStringLiteral("A/C"), 8.0);

    // SET UP (no on-screen key) and LEVEL.
    paintKeyShape(p, roundedKey(QRectF(59.5, 308.5, 33, 43), 9));
    printText(p, QRectF(59.5, 318, 33, 10), QStringLiteral("SET"), 7.5);
    printText(p, QRectF(59.5, 330, 33, 10), QStringLiteral("UP"), 7.5);
    paintKeyShape(p, roundedKey(QRectF(102.5, 308.5, 33, 43), 9));
    paintArrow(p, QPointF(119, 313.5), 3.6, true);
    printText(p, QRectF(102.5, 324.5, 33, 10), QStringLiteral("LEVEL"), 7.0, kPrint, true, 88);
    paintArrow(p, QPointF(119, 346.5), 3.6, false);

    // FAST/SLOW.
    paintKeyShape(p, roundKey(QPointF(155, 331), 11.5));
    printText(p, QRectF(143, 319, 24, 24), QStringLiteral("F/S"), 7.5);

    // Calibration trimmer (no key), in the free place of the pad.
    const QPointF cal(39.5, 326.5);
    QRadialGradient well(cal, 7.5);
    well.setColorAt(0.0, QColor(8, 9, 10));
    well.setColorAt(1.0, QColor(40, 43, 47));
    p.setPen(QPen(QColor(70, 74, 80), 0.8));
    p.setBrush(well);
    p.drawEllipse(cal, 7, 7);
    QLinearGradient screw(cal.x() - 4, cal.y() - 4, cal.x() + 4, cal.y() + 4);
    screw.setColorAt(0.0, QColor(200, 204, 210));
    screw.setColorAt(1.0, QColor(96, 100, 106));
    p.setPen(Qt::NoPen);
    p.setBrush(screw);
    p.drawEllipse(cal, 4.2, 4.2);
    p.setPen(QPen(QColor(30, 32, 35), 1.2));
    p.drawLine(QPointF(cal.x() - 3, cal.y() + 1.2), QPointF(cal.x() + 3, cal.y() - 1.2));
    printText(p, QRectF(cal.x() - 12, 336, 24, 9), QStringLiteral("CAL"), 6.5, QColor(170, 174, 180));
}

void paintLowerPanel(QPainter& p, MeterArtwork::Display display)
{
    // Logo plate.
    const QRectF plate(46.5, 374.5, 102, 40);
    QLinearGradient brushed(plate.left(), 0, plate.right(), 0);
    brushed.setColorAt(0.0, QColor(150, 154, 160));
    brushed.setColorAt(0.45, QColor(222, 225, 229));
    brushed.setColorAt(1.0, QColor(140, 144, 150));
    p.setPen(QPen(QColor(20, 22, 25), 1.0));
    p.setBrush(brushed);
    p.drawRoundedRect(plate, 5, 5);
    QFont logo = printFont(19, true, 100);
    logo.setItalic(true);
    p.setFont(logo);
    p.setPen(QColor(30, 32, 36));
    p.drawText(QRectF(plate.left(), plate.top() + 1, plate.width(), 24), Qt::AlignCenter, QStringLiteral("dB"));
    printText(p, QRectF(plate.left(), plate.top() + 25, plate.width(), 11), QStringLiteral("30 - 130 dB  A/C"), 7.0,
              QColor(40, 43, 47), true, 100, 0.3);

    // Power key with its symbol.
    const QPointF power(90, 455);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 19, 21));
    p.drawEllipse(power, 22, 22);
    paintKeyShape(p, roundKey(power, 18.5), QColor(120, 126, 134), QColor(62, 66, 72));
    const QColor accent(236, 92, 32);
    p.setPen(QPen(accent, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the arc starts at 120° and runs 300°, leaving a 60°
    // gap around the top for the vertical stroke. The arc's box is centred at (90, 456), one unit
    // below the key's centre.
    p.drawArc(QRectF(power.x() - 7.5, power.y() - 6.5, 15, 15), 120 * 16, 300 * 16);
    p.drawLine(QPointF(power.x(), power.y() - 9), QPointF(power.x(), power.y() - 1));
    printText(p, QRectF(65, 482, 50, 10), QStringLiteral("POWER"), 6.5, QColor(190, 194, 200));

    // Link lamp: green while the meter talks to the computer.
    const QPointF lamp(136, 450);
    // The lamp is green only for Display::Blank; with NoConnection it is drawn dark.
    const bool lit = display == MeterArtwork::Display::Blank;
    QRadialGradient lens(lamp - QPointF(1, 1), 5);
    lens.setColorAt(0.0, lit ? QColor(200, 255, 190) : QColor(90, 100, 90));
    lens.setColorAt(0.5, lit ? QColor(60, 220, 70) : QColor(40, 52, 42));
    lens.setColorAt(1.0, lit ? QColor(20, 120, 30) : QColor(20, 26, 22));
    p.setPen(QPen(QColor(10, 11, 12), 1.0));
    p.setBrush(lens);
    p.drawEllipse(lamp, 4, 4);
    printText(p, QRectF(121, 458, 30, 9), QStringLiteral("USB"), 6.5, QColor(190, 194, 200));

    // Tripod socket at the base.
    p.setPen(QPen(QColor(20, 22, 25), 1.0));
    p.setBrush(QColor(70, 74, 80));
    p.drawEllipse(QPointF(97.5, 510), 4, 4);
    p.setBrush(QColor(25, 27, 30));
    p.drawEllipse(QPointF(97.5, 510), 2, 2);
}

}  // namespace

void MeterArtwork::paint(QPainter& p, Display display)
{
    // The save()/restore() pair keeps the antialiasing hints and the brushes and pens set by the
    // parts from leaking into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintMicrophone(p);
    paintBody(p);
    paintDisplayWindow(p, display);
    paintKeypad(p);
    paintLowerPanel(p, display);
    p.restore();
}

QPixmap MeterArtwork::render(qreal devicePixelRatio, Display display)
{
    // A ratio of zero or less falls back to 1.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounding up keeps fractional sizes from clipping the panel. For instance, a 195-unit width
    // at ratio 1.5 gives 292.5, which becomes 293 pixels.
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(kPanelWidth * dpr)), static_cast<int>(std::ceil(kPanelHeight * dpr))));
    pixmap.setDevicePixelRatio(dpr);
    // A transparent fill keeps the area outside the body's outline see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, display);
    return pixmap;
}

}  // namespace slm
