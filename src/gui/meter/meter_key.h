#pragma once

#include "core/panel/meter_key_layout.h"

#include <QPixmap>
#include <QWidget>

namespace slm {

// One on-screen key over a key of the meter picture. It shows a cut-out of the picture (its
// face), drops by one pixel (right or down, as its layout says) while the left button holds it,
// and emits keyPressed exactly once per press: holding the key down sends nothing more.
// GUI thread only.
class MeterKey : public QWidget {
    Q_OBJECT

public:
    MeterKey(const MeterKeyLayout& layout, QWidget* parent = nullptr);

    int keyIndex() const { return m_layout.keyIndex; }
    const MeterKeyLayout& layout() const { return m_layout; }
    bool isHeld() const { return m_held; }

    // The picture under the key's resting place, at any device pixel ratio.
    void setFace(const QPixmap& face);

signals:
    void keyPressed(int keyIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void release();

    MeterKeyLayout m_layout;
    QPixmap m_face;
    bool m_held = false;
};

}  // namespace slm
