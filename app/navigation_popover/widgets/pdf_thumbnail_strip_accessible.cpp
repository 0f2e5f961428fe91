/*
 * Presents a thumbnail strip to assistive technology as a list with one child per page. The list
 * counts pages from the strip's groups and hands out page interfaces through a cache, where child
 * index and page number differ by one. Rectangles and states are not stored: each query asks the
 * strip again, so nothing here has to follow a relayout or a move of the reader. Pressing a page
 * emits the strip's own tap signal, and whoever listens to that signal decides what happens.
 */
#include "app/navigation_popover/widgets/pdf_thumbnail_strip_accessible.h"

#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"
#include "app/widgets/accessible_child_cache.h"
#include "app/widgets/accessible_interface_factory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace veloran {

namespace {

QString thumbnailName(int pageNumber)
{
    return QStringLiteral("Page %1").arg(pageNumber);
}

// One page of the list: its name, its place on screen, whether the keyboard is on it and
// whether the reader shows it; pressing it goes there as a click does.
class ThumbnailAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ThumbnailAccessible(QAccessibleInterface* parent, PdfThumbnailStrip* strip, int pageNumber)
        : m_parent(parent)
        , m_strip(strip)
        , m_pageNumber(pageNumber)
    { }

    // The null check comes first because this object may outlive the strip; a page the strip gives
    // a null rectangle also counts as invalid.
    bool isValid() const override { return m_strip && !m_strip->pageRect(m_pageNumber).isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override { }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? thumbnailName(m_pageNumber) : QString();
    }

    QRect rect() const override
    {
        if (!m_strip)
            return {};
        // Rounds outwards so that the integer rectangle covers the whole page: x 10.4 with width
        // 100 spans 10.4 to 110.4 and becomes x 10 with width 101.
        const QRect local = m_strip->pageRect(m_pageNumber).toAlignedRect();
        return QRect(m_strip->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Every line below reads the strip, so a strip that is gone has to be answered here.
        if (!m_strip) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        // The strip holds the keyboard focus for all its pages; the page under its keyboard
        // position reports that focus as its own.
        state.focused = m_strip->hasFocus() && m_strip->keyboardPage() == m_pageNumber;
        state.selected = m_strip->currentPage() == m_pageNumber;
        state.invisible = !m_strip->isVisible();
        // Scrolled out of view is reported apart from hidden: a page can be offscreen while the
        // strip itself is visible.
        state.offscreen = !m_strip->pageRectInView(m_pageNumber).has_value();
        state.readOnly = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must be explicit: the action interface is a second base class, so its address
        // can differ from this, and void* would lose the adjustment.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && m_strip)
            emit m_strip->pageTapped(m_pageNumber);
    }

private:
    QAccessibleInterface* m_parent;
    QPointer<PdfThumbnailStrip> m_strip;
    int m_pageNumber;
};

// The list with its pages as children, made as they are asked for.
class ThumbnailStripAccessible : public QAccessibleWidget
{
public:
    explicit ThumbnailStripAccessible(PdfThumbnailStrip* strip)
        : QAccessibleWidget(strip, QAccessible::List)
    { }

    int childCount() const override
    {
        int count = 0;
        // Groups {1}, {2, 3} and {4} give 4 children: the grouping itself is not exposed.
        for (const QList<int>& group : strip()->groups())
            count += int(group.size());
        return count;
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Indexes start at 0 and pages at 1, so index 3 stands for page 4. This holds as long as
        // the groups together list pages 1 to childCount() once each.
        return m_children.child(index, [&] {
            return new ThumbnailAccessible(
                const_cast<ThumbnailStripAccessible*>(this), strip(), index + 1);
        });
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return m_children.indexOf(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, while the rectangles compared below are
        // relative to the viewport. Pages out of view have no such rectangle and cannot be hit.
        const QPointF local = strip()->viewport()->mapFromGlobal(QPointF(x, y));
        for (const QList<int>& group : strip()->groups()) {
            for (const int page : group) {
                const std::optional<QRectF> rect = strip()->pageRectInView(page);
                if (rect && rect->contains(local))
                    return child(page - 1);
            }
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        // A keyboard page of 0 has no item, and subtracting one from it would ask for index -1.
        if (strip()->hasFocus() && strip()->keyboardPage() > 0)
            return child(strip()->keyboardPage() - 1);
        return nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a PdfThumbnailStrip.
    PdfThumbnailStrip* strip() const { return static_cast<PdfThumbnailStrip*>(widget()); }

    // Mutable because child() is const in Qt's interface yet adds to the cache.
    mutable AccessibleChildCache m_children;
};

} // namespace

void installPdfThumbnailStripAccessibleFactory()
{
    installAccessibleInterface<PdfThumbnailStrip, ThumbnailStripAccessible>();
}

} // namespace veloran
