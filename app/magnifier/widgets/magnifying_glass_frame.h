#pragma once

#include "app/app_export.h"
#include "app/magnifier/magnifying_glass_layout.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace veloran {

// The glass's ring and pointer, with their shadow and halo, and the cross shown while the
// lens moves. Lies over the whole window, above the lens content and below the pill, and
// takes no pointer hits. Repaints only when what it draws changes.
class VELORAN_APP_EXPORT MagnifyingGlassFrame : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        MagnifyingGlassLayout layout;
        QColor frameColor;
        QColor haloColor;
        std::optional<QColor> moveColor; // only during a move

        bool operator==(const Look&) const = default;
    };

    explicit MagnifyingGlassFrame(QWidget* parent);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace veloran
