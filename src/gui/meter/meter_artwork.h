#pragma once

#include <QPixmap>

class QPainter;

namespace slm {

// The picture of the hand-held meter behind the panel: body, microphone, display window with
// a blank LCD, and every key of the meter (those the program drives and those it does not).
// Painted in code in panel coordinates (195 x 533 logical pixels); transparent outside the
// meter's outline.
class MeterArtwork {
public:
    enum class Display {
        Blank,         // blank LCD, ready for the live display contents
        NoConnection,  // the LCD shows "No Connection" in red
    };

    static void paint(QPainter& p, Display display);

    // The picture at `devicePixelRatio` device pixels per logical pixel; GUI thread only.
    static QPixmap render(qreal devicePixelRatio, Display display);
};

}  // namespace slm
