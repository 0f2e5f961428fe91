#pragma once

#include "app/app_export.h"
#include "app/magnifier/widgets/magnifying_glass_content.h"

class QPainter;

namespace veloran {

// The plain magnifier: what the area draws around the tip, enlarged pixel by pixel into the
// lens square. Used where no sharper content exists, and beneath one while its images come.
class VELORAN_APP_EXPORT MagnifyingGlassBackdrop : public MagnifyingGlassContent
{
    Q_OBJECT

public:
    explicit MagnifyingGlassBackdrop(
        const MagnifyingGlassContentParameters& parameters, QWidget* parent = nullptr);

    ~MagnifyingGlassBackdrop() override;

    void setParameters(const MagnifyingGlassContentParameters& parameters) override;

    // Paints the enlarged area into `painter`, whose origin is the lens square's top-left
    // corner; `device` gives the pixel ratio. Outside the area: the window colour.
    static void paint(QPainter& painter, const MagnifyingGlassContentParameters& parameters,
        const QWidget* device);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MagnifyingGlassContentParameters m_parameters;
    bool m_painting = false;
    bool m_repaintPending = false;
};

// The builder of the plain magnifier.
VELORAN_APP_EXPORT MagnifyingGlassContent* magnifyingGlassBackdrop(
    QWidget* parent, const MagnifyingGlassContentParameters& parameters);

} // namespace veloran
