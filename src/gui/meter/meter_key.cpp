/*
 * Implements the on-screen key. The constructor places the key at its resting rectangle and names
 * it from the layout's caption. paintEvent stretches the face pixmap over the widget. A left press
 * moves the key to its pressed position and emits keyPressed, and m_held blocks any repeat.
 * Release, hiding and disabling all go through release(), which returns the key to rest only if it
 * was held.
 */
#include "gui/meter/meter_key.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace slm {

MeterKey::MeterKey(const MeterKeyLayout& layout, QWidget* parent)
    : QWidget(parent)
    , m_layout(layout)
{
    setObjectName(QString::fromLatin1(layout.caption));
    setGeometry(layout.resting.x, layout.resting.y, layout.resting.width, layout.resting.height);
    setToolTip(QString::fromLatin1(layout.caption));
    setAccessibleName(QString::fromLatin1(layout.caption));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void MeterKey::setFace(const QPixmap& face)
{
    m_face = face;
    update();
}

void MeterKey::paintEvent(QPaintEvent*)
{
    if (m_face.isNull())
        return;
    QPainter p(this);
    // The source rectangle is the pixmap's size in device pixels and the target is the widget's
    // logical size, so a face cut at a ratio above 1 fills the key exactly.
    p.drawPixmap(QRectF(0, 0, width(), height()), m_face, QRectF(QPointF(0, 0), QSizeF(m_face.size())));
}

void MeterKey::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_held)
        return;
    m_held = true;
    move(m_layout.pressed.x, m_layout.pressed.y);
    emit keyPressed(m_layout.keyIndex);
}

void MeterKey::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    release();
}

void MeterKey::hideEvent(QHideEvent* event)
{
    release();
    QWidget::hideEvent(event);
}

void MeterKey::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        release();
    QWidget::changeEvent(event);
}

void MeterKey::release()
{
    if (!m_held)
        return;
    m_held = false;
    move(m_layout.resting.x, m_layout.resting.y);
}

}  // namespace slm
