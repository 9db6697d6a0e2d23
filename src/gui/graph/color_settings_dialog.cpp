/*
 * Builds a dialog with one row per graph colour: a label, a swatch and a "..." button. Each button
 * calls choose with a pointer to its GraphColors field. choose asks the chooser, writes the answer
 * into the working copy m_colors and repaints that swatch. OK accepts and Cancel rejects, and
 * result() hands out m_colors only after an accept. The chooser can be injected; the platform
 * colour dialog is the default.
 */
#include "gui/graph/color_settings_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace slm {

namespace {

std::optional<QColor> askPlatform(QWidget* parent)
{
    // The platform dialog starts at black; an invalid colour means the user cancelled.
    const QColor c = QColorDialog::getColor(Qt::black, parent);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

}  // namespace

ColorSettingsDialog::ColorSettingsDialog(const GraphColors& colors, QWidget* parent, ColorChooser chooser)
    : QDialog(parent), m_colors(colors), m_chooser(chooser ? std::move(chooser) : ColorChooser(askPlatform))
{
    setWindowTitle(QStringLiteral("ColorSetting"));

    auto* grid = new QGridLayout;
    struct Row {
        const char* label;
        const char* name;
        // A pointer to member lets one loop and one choose serve all three colours.
        RgbColor GraphColors::*field;
    };
    const Row rows[] = {
        {"Grid Color", "grid", &GraphColors::gridColor},
        {"Line Color", "line", &GraphColors::lineColor},
        {"Background Color", "background", &GraphColors::backColor},
    };
    int row = 0;
    for (const Row& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.label), this);
        auto* swatch = new QLabel(this);
        // Object names such as "gridSwatch" and "gridButton" let other code find the widgets.
        swatch->setObjectName(QString::fromLatin1(r.name) + QStringLiteral("Swatch"));
        swatch->setFixedSize(64, 14);
        // Without an auto-filled background, the palette's Window colour set by paintSwatch would
        // not show.
        swatch->setAutoFillBackground(true);
        paintSwatch(swatch, m_colors.*r.field);
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::fromLatin1(r.name) + QStringLiteral("Button"));
        // Not auto-default, so Enter goes to the default OK button.
        button->setAutoDefault(false);
        // Copied, so the lambda holds the field itself and not a reference into the loop.
        const auto field = r.field;
        connect(button, &QPushButton::clicked, this, [this, field, swatch] { choose(field, swatch); });
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(swatch, row, 1);
        grid->addWidget(button, row, 2);
        ++row;
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

std::optional<GraphColors> ColorSettingsDialog::result() const
{
    // Any outcome other than Accepted, including a dialog never run, gives nullopt.
    if (QDialog::result() != QDialog::Accepted)
        return std::nullopt;
    return m_colors;
}

std::optional<GraphColors> ColorSettingsDialog::edit(const GraphColors& current, QWidget* parent)
{
    ColorSettingsDialog dialog(current, parent);
    dialog.exec();
    return dialog.result();
}

void ColorSettingsDialog::choose(RgbColor GraphColors::*field, QLabel* swatch)
{
    const std::optional<QColor> c = m_chooser(this);
    if (!c)
        return;
    // Only red, green and blue are kept; alpha is dropped.
    m_colors.*field = RgbColor{c->red(), c->green(), c->blue()};
    paintSwatch(swatch, m_colors.*field);
}

void ColorSettingsDialog::paintSwatch(QLabel* swatch, RgbColor color)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue));
    swatch->setPalette(palette);
}

}  // namespace slm
