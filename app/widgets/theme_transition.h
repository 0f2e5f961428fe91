#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

class QVariantAnimation;
class QWidget;

namespace veloran {

// Animates a theme change of a window: a picture of the window taken just before the new
// theme is applied lies over it and fades out linearly over the duration, so every colour
// passes from the old theme to the new one. The cover takes no input. A change during a
// running transition starts again from what is on screen then.
class VELORAN_APP_EXPORT ThemeTransition : public QObject
{
    Q_OBJECT

public:
    static constexpr int durationMs = 200;

    explicit ThemeTransition(QWidget* host);
    ~ThemeTransition() override;

    // Call just before the new theme is applied. Nothing happens while the host is hidden.
    void begin();

    bool isRunning() const;
    QVariantAnimation* animation() const { return m_animation; }
    QWidget* cover() const { return m_cover; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    QPointer<QWidget> m_host;
    QWidget* m_cover;
    QVariantAnimation* m_animation;
};

} // namespace veloran
