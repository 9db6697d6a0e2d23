/*
 * Paints the meter replica from cached pixmaps. ensureImages renders the blank-LCD artwork at the
 * painter's device ratio and cuts each key's face from it. composeDisplayImage redraws only the
 * display rectangle of a copy, putting the current MeterDisplay on top. paintEvent draws that
 * copy, or a lazily rendered "No Connection" picture while the link is down. setReading recomposes
 * the display and marks the copy stale only when the result differs.
 */
#include "gui/meter/meter_panel.h"

#include "core/panel/meter_key_layout.h"
#include "core/panel/panel_geometry.h"
#include "gui/meter/lcd_painter.h"
#include "gui/meter/meter_artwork.h"
#include "gui/meter/meter_key.h"

#include <QPaintEngine>
#include <QPainter>

namespace slm {

namespace {

QRect toQRect(const PanelRect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// Device pixels per logical pixel of whatever `p` really paints on (the backing store, or the
// image of QWidget::render()).
qreal targetRatio(QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    // The engine's device comes first, since a widget painter may be redirected to the backing
    // store or to a render() image whose ratio is the one that counts. With no device at all, the
    // ratio falls back to 1.
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : p.device();
    return device ? device->devicePixelRatio() : 1.0;
}

}  // namespace

MeterPanel::MeterPanel(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kPanelWidth, kPanelHeight);
    for (const MeterKeyLayout& layout : kMeterKeyLayouts) {
        auto* key = new MeterKey(layout, this);
        connect(key, &MeterKey::keyPressed, this, &MeterPanel::keyPressed);
        // Slots are indexed by keyIndex, so each layout's index must be unique and in 0..5,
        // because ensureImages walks all six slots.
        m_keys[static_cast<std::size_t>(layout.keyIndex)] = key;
    }
    m_display = composeMeterDisplay(m_reading, m_heldLevels);
}

MeterPanel::~MeterPanel() = default;

MeterKey* MeterPanel::key(int keyIndex) const
{
    if (keyIndex < 0 || keyIndex >= static_cast<int>(m_keys.size()))
        return nullptr;
    return m_keys[static_cast<std::size_t>(keyIndex)];
}

QSize MeterPanel::sizeHint() const
{
    return QSize(kPanelWidth, kPanelHeight);
}

void MeterPanel::setReading(const LiveReading& reading)
{
    m_reading = reading;
    MeterDisplay display = composeMeterDisplay(m_reading, m_heldLevels);
    if (display == m_display)
        return;
    m_display = std::move(display);
    m_composedValid = false;
    // Painted now rather than at the window's next repaint, which may also have to redraw the
    // graph and the read-outs of a recording run: the digits go on screen with their frame.
    if (m_linkAlive && isVisible())
        repaint(toQRect(kDisplayUpdateRect));
}

void MeterPanel::setLinkAlive(bool alive)
{
    if (alive == m_linkAlive)
        return;
    m_linkAlive = alive;
    // The two pictures differ in the LCD and the link lamp.
    update();
}

void MeterPanel::ensureImages(qreal ratio)
{
    // m_imageRatio starts at 0, so the first paint always builds the images. A change of ratio
    // rebuilds them all and invalidates the composed copy.
    if (ratio == m_imageRatio && !m_meterImage.isNull())
        return;
    m_imageRatio = ratio;
    m_meterImage = MeterArtwork::render(ratio, MeterArtwork::Display::Blank);
    m_noConnectionImage = QPixmap();
    m_composedImage = m_meterImage.copy();
    m_composedImage.setDevicePixelRatio(ratio);
    m_composedValid = false;
    for (MeterKey* key : m_keys) {
        const PanelRect& r = key->layout().resting;
        // Example: at ratio 1.5, a key resting at x 10 with width 21 is cut from device x 15 with
        // width 31.5, which toAlignedRect widens to 32 whole pixels.
        QPixmap face = m_meterImage.copy(QRectF(r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio).toAlignedRect());
        face.setDevicePixelRatio(ratio);
        key->setFace(face);
    }
}

void MeterPanel::composeDisplayImage()
{
    if (m_composedValid)
        return;
    QPainter p(&m_composedImage);
    const QRect area = toQRect(kDisplayUpdateRect);
    p.setClipRect(area);
    // Source mode copies the blank LCD, alpha included, over the old digits, so nothing of the
    // previous display shows through before the normal-mode LCD drawing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(area, m_meterImage, QRectF(area.topLeft() * m_imageRatio, area.size() * m_imageRatio).toRect());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    LcdPainter::paint(p, m_display);
    m_composedValid = true;
}

void MeterPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    ensureImages(targetRatio(p));
    if (m_linkAlive) {
        composeDisplayImage();
        p.drawPixmap(0, 0, m_composedImage);
    } else {
        if (m_noConnectionImage.isNull())
            m_noConnectionImage = MeterArtwork::render(m_imageRatio, MeterArtwork::Display::NoConnection);
        p.drawPixmap(0, 0, m_noConnectionImage);
    }
}

}  // namespace slm
