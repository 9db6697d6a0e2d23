#pragma once

#include <QWidget>

class QAction;
class QScrollBar;

namespace slm {

class GraphWidget;

// The time graph with its horizontal and vertical scroll bars, as both the monitoring window
// and the data-logger window embed it. The bars follow the graph's scale (scaleChanged), move
// the view one sample position / one dB per line step and to the thumb only when it is
// released; page steps, tracking and the wheel change nothing. The owner places its own
// "UnDo Zoom" button and connects it to undoZoom(), and takes the cursor and hover read-outs
// from the signals. GUI thread only.
class GraphPanel : public QWidget {
    Q_OBJECT

public:
    explicit GraphPanel(QWidget* parent = nullptr);

    GraphWidget* graph() const { return m_graph; }
    QScrollBar* horizontalScrollBar() const { return m_horizontal; }
    QScrollBar* verticalScrollBar() const { return m_vertical; }
    // "UnDo Zoom" on Ctrl+Z, for the window the panel sits in while the panel is shown.
    QAction* undoZoomAction() const { return m_undoZoomAction; }
    // One zoom step back on Backspace, the same way.
    QAction* zoomBackAction() const { return m_zoomBackAction; }

public slots:
    // "UnDo Zoom": full scale over the whole time span.
    void undoZoom();
    // Ranges and positions of both bars from the graph's view.
    void refreshScrollBars();

signals:
    // The graph's scale or vertical offset changed (the bars are already refreshed).
    void scaleChanged();
    // Forwarded from the graph: which -1 cursor A, -2 cursor B; index into the table shown.
    void cursorChanged(int which, int index);
    void hovered(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAction(QScrollBar* bar, int action);
    void onReleased(QScrollBar* bar);
    void moved(QScrollBar* bar, int position);

    GraphWidget* m_graph = nullptr;
    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
    QAction* m_undoZoomAction = nullptr;
    QAction* m_zoomBackAction = nullptr;
};

}  // namespace slm
