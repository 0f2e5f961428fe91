#pragma once

#include "app/app_export.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

namespace veloran {

class PackageInfo;

// The start page: the application icon, its name, the version line and the two community
// tiles, as one column of fixed width that is scaled down as a whole (never up) to fit.
class VELORAN_APP_EXPORT HomePage : public QWidget
{
    Q_OBJECT

public:
    static const QString title;
    static constexpr qreal contentWidth = 736;

    // Reads the version from `packageInfo` (null: there is none to show) once the event loop
    // runs, so building the page never waits for it.
    explicit HomePage(std::shared_ptr<PackageInfo> packageInfo = {}, QWidget* parent = nullptr);
    ~HomePage() override;

    // "1.2.0+34" once read.
    const std::optional<QString>& version() const { return m_version; }
    // "Ver. " and the version, or "Ver. ..." until it has been read.
    QString versionText() const;

    // The column at its natural size, and the factor it is drawn at in the current size.
    QSizeF contentSize() const;
    qreal contentScale() const;
    // Where the image of tile 0 ("Orvanta") or 1 ("Lumenhall") is drawn, in page coordinates.
    QRectF tileImageRect(int tile) const;

    // What the page paints that a screen reader should find: the title, the version line, and
    // each tile's picture and caption, with where it is drawn in page coordinates.
    struct PaintedPart
    {
        QAccessible::Role role;
        QString name;
        QRectF rect;
    };
    QList<PaintedPart> paintedParts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    static void installAccessibleFactory();
    void readVersion();
    const QImage& tintedEagle(const QColor& color);

    std::shared_ptr<PackageInfo> m_packageInfo;
    std::optional<QString> m_version;
    QImage m_appIcon;
    QImage m_eagle;
    QImage m_eagleEmblem;
    QImage m_tintedEagle;
    QColor m_tintedEagleColor;
};

} // namespace veloran
