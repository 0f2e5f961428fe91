#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace veloran {

class UpdateNoticeController;

// The newer-release banner: two centred lines on a surface whose bottom corners are rounded.
// It slides down from above its own top edge when shown and back up when hidden, and ignores
// the pointer while hidden. A click opens the release dialog.
class VELORAN_APP_EXPORT UpdateAvailableInsert : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slideDurationMs = 350;

    UpdateAvailableInsert(
        UpdateNoticeController* controller, bool visible, QWidget* parent = nullptr);

    // Slides in (true) or out (false).
    void setShown(bool visible);
    bool isShown() const { return m_visible; }
    // 0 hidden above the top edge … 1 fully in.
    qreal slideValue() const { return m_slide; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<UpdateNoticeController> m_controller;
    bool m_visible;
    qreal m_slide;
    QVariantAnimation* m_animation;
};

// The banner as the scopes decide: nothing at all without an UpdateNoticeScope above; else
// shown while the controller has a release that is neither skipped nor dismissed, or, with
// `alwaysWhenRelease`, whenever it has one. Draws only inside its own bounds.
class VELORAN_APP_EXPORT ScopedUpdateAvailableInsert : public QWidget
{
    Q_OBJECT
public:
    explicit ScopedUpdateAvailableInsert(bool alwaysWhenRelease, QWidget* parent = nullptr);

    UpdateAvailableInsert* insert() const { return m_insert; }
    QSize sizeHint() const override;
    // Never squeezed below the banner's own size.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindScope();
    void refresh();

    bool m_alwaysWhenRelease;
    QPointer<UpdateNoticeController> m_controller;
    QPointer<UpdateAvailableInsert> m_insert;
};

} // namespace veloran
