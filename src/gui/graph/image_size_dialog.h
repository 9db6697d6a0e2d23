#pragma once

#include <QDialog>
#include <QSize>

#include <optional>

class QRadioButton;
class QSpinBox;

namespace slm {

// Asks for the size of an exported graph image: as shown on screen, or a width and height in
// pixels (200x120 to 8192x8192, as the command line's --size). GUI thread.
class ImageSizeDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 120;
    static constexpr int kMaxSide = 8192;

    ImageSizeDialog(QSize shown, QWidget* parent = nullptr);

    // The chosen size (shown when "As shown" is selected).
    QSize chosenSize() const;

    // Runs the dialog; nullopt when cancelled.
    static std::optional<QSize> ask(QWidget* parent, QSize shown);

private:
    QSize m_shown;
    QRadioButton* m_asShown = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
};

}  // namespace slm
