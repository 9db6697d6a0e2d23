#pragma once

#include <QColor>

class QPainter;
class QPointF;

namespace slm {

struct MeterDisplay;

// Paints the contents of the meter's LCD (digits, point, bar, clock, annunciators) in panel
// coordinates. Everything is vector-drawn, so it stays sharp at any device pixel ratio.
// Text faces: DejaVu Sans (condensed where the display is narrow), falling back to the
// system's sans-serif face.
class LcdPainter {
public:
    static QColor background();  // RGB(128, 140, 128)
    static QColor ink();         // the lit segments and texts

    // Fills the display rectangle with the background and draws `display` over it.
    static void paint(QPainter& p, const MeterDisplay& display);

    // One seven-segment digit 0..9 in the 25 x 53 cell whose top-left is `at`.
    static void paintDigit(QPainter& p, int value, const QPointF& at);

    // The words "No Connection" in red across the display (the picture shown without a link).
    static void paintNoConnection(QPainter& p);
};

}  // namespace slm
