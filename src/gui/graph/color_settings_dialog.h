#pragma once

#include "core/settings/graph_colors.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace slm {

// "ColorSetting": the three graph colours with a swatch and a "..." chooser each. Choices
// count only when the dialog ends with OK; Cancel discards them. GUI thread.
class ColorSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Asks the user for one colour, starting at black; nullopt when the user cancels.
    using ColorChooser = std::function<std::optional<QColor>(QWidget* parent)>;

    // `chooser` defaults to the platform's colour dialog (QColorDialog).
    explicit ColorSettingsDialog(const GraphColors& colors, QWidget* parent = nullptr, ColorChooser chooser = {});

    // The colours as chosen so far.
    GraphColors colors() const { return m_colors; }
    // The chosen colours once the dialog was accepted; nullopt before that and after Cancel.
    std::optional<GraphColors> result() const;

    // Runs the dialog modally from `current`: the new colours on OK, nullopt on Cancel.
    static std::optional<GraphColors> edit(const GraphColors& current, QWidget* parent = nullptr);

private:
    void choose(RgbColor GraphColors::*field, QLabel* swatch);
    void paintSwatch(QLabel* swatch, RgbColor color);

    GraphColors m_colors;
    ColorChooser m_chooser;
};

}  // namespace slm
