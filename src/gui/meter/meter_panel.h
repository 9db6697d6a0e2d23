#pragma once

#include "core/panel/meter_display.h"
#include "core/protocol/live_reading.h"

#include <QPixmap>
#include <QWidget>

#include <array>

namespace slm {

class MeterKey;

// The replica of the meter: its picture with the live display composed onto the LCD, and the
// six keys over the picture's keys. Fixed size 195 x 533 logical pixels, painted at the
// screen's device pixel ratio. GUI thread only: readings from elsewhere must be queued to it.
//
// Without a link the LCD shows "No Connection"; the last reading stays composed underneath and
// shows again when the link comes back.
class MeterPanel : public QWidget {
    Q_OBJECT

public:
    explicit MeterPanel(QWidget* parent = nullptr);
    ~MeterPanel() override;

    // Composes the display for `reading` (updating the held levels) and schedules a repaint
    // of the display area.
    void setReading(const LiveReading& reading);
    void setLinkAlive(bool alive);

    bool linkAlive() const { return m_linkAlive; }
    const MeterDisplay& display() const { return m_display; }
    MeterKey* key(int keyIndex) const;

    QSize sizeHint() const override;

signals:
    // A key was pressed: 0 Stop, 1 REC, 2 MaxMin, 3 FastSlow, 4 Level, 5 AC. Once per press.
    void keyPressed(int keyIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureImages(qreal devicePixelRatio);
    void composeDisplayImage();

    LiveReading m_reading;
    HeldLevels m_heldLevels;
    MeterDisplay m_display;
    bool m_linkAlive = false;

    // Pictures at m_imageRatio device pixels per logical pixel, rebuilt when the ratio changes.
    qreal m_imageRatio = 0;
    QPixmap m_meterImage;         // blank LCD
    QPixmap m_noConnectionImage;  // "No Connection" on the LCD; built on first use
    QPixmap m_composedImage;      // m_meterImage with m_display drawn on the LCD
    bool m_composedValid = false;

    std::array<MeterKey*, 6> m_keys{};
};

}  // namespace slm
