/*
 * Shows a document's outline as a tree and follows the entry the user picks. rebuild() replaces
 * the tree, its model and the destination list together, and each row carries only its slot in
 * that list. Clicks and activation keys meet in handlePressed(), which toggles a branch and then
 * starts goToOutlineEntry() unless the press fell on the toggle column. The event filter has to
 * see the mouse press first, because the later clicked signal does not tell where in the row it
 * landed.
 */
#include "app/navigation_popover/widgets/pdf_outline_tab.h"

#include "app/reader/pdf_navigation_rules.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/centred_label.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/icon_glyph_painter.h"
#include "engine/async.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr IconGlyph expandedGlyph {0xE313};
constexpr IconGlyph collapsedGlyph {0xE315, true};

// Runs detached, so it takes everything by value: a rebuild may clear the destination list while
// it waits. A destination given directly wins; the entry is resolved through the document only
// when there is none.
QCoro::Task<> goToOutlineEntry(QPointer<PdfViewerControllerHolding> holder,
    std::optional<PdfDest> dest, std::optional<PdfOutlineEntryRef> entry, PdfPageLogFunction log)
{
    if (!holder)
        co_return;
    if (!dest && entry) {
        // The entries of the document shown say where they lead when followed.
        const PdfDocumentRef document = holder->controller()->document();
        if (!document)
            co_return;
        auto reading = document->outlineDest(*entry);
        dest = co_await std::move(reading);
        // Another document may have come meanwhile: this entry is not one of its own.
        if (!holder || holder->controller()->document() != document)
            co_return;
    }
    // An entry that resolves to no destination ends here without a log message.
    if (!dest)
        co_return;
    // C++ does not allow co_await inside a catch handler, so the failure text is carried out of it
    // and logged afterwards.
    QString failure;
    try {
        auto navigation = navigateToPdfDestinationKeepingZoom(*holder, *dest);
        co_await std::move(navigation);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure.isEmpty() || !log)
        co_return;
    // A failure of the log itself is not the user's concern.
    try {
        auto logging = log(QStringLiteral("PdfOutlineTab: unable to go to page %1 (%2).")
                               .arg(dest->pageNumber)
                               .arg(failure),
            QString());
        co_await std::move(logging);
    } catch (...) { }
}

// Draws a row: the indent, the toggle column (a chevron for an entry with children), a gap and
// the title on one line.
class OutlineRowDelegate : public QStyledItemDelegate
{
public:
    // The tree is also the parent, so the delegate is destroyed with the tree it points to.
    explicit OutlineRowDelegate(QTreeView* tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    { }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The view takes the height from here; the same value for every row is what
        // setUniformRowHeights() relies on.
        return {0, PdfOutlineTab::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const AppColorScheme& colors = appThemeOf(m_tree).colorScheme;
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, withOpacity(colors.onSurface, 0.08));
        // toggleRect() computes the same indent and column for hit testing, so a change to this
        // geometry has to be made there too.
        const int indent = pdfOutlineIndent(PdfOutlineTab::depthOf(index));
        const QRect toggle(option.rect.left() + indent, option.rect.top(),
            PdfOutlineTab::toggleColumnWidth, option.rect.height());
        if (index.model()->hasChildren(index)) {
            const QColor color
                = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
            // QRect::center() names a whole pixel; the added 0.5 centres the icon on the middle of
            // that pixel.
            const int s = PdfOutlineTab::toggleIconSize;
            paintIconGlyph(*painter,
                QRectF(
                    toggle.center().x() - s / 2.0 + 0.5, toggle.center().y() - s / 2.0 + 0.5, s, s),
                m_tree->isExpanded(index) ? expandedGlyph : collapsedGlyph, IconFill::outlined,
                color, m_tree->layoutDirection());
        }
        // QRect::right() is the last column inside the rectangle, hence the + 1. A toggle at x 20
        // that is 24 wide has right() 43, so the title starts at 44 plus the gap; in a row ending
        // at 299 it is 256 minus the gap wide and also ends at 299.
        const QRect title(toggle.right() + 1 + PdfOutlineTab::titleGap, option.rect.top(),
            option.rect.right() - toggle.right() - PdfOutlineTab::titleGap, option.rect.height());
        painter->setFont(option.font);
        painter->setPen(colors.onSurface);
        const QString text = option.fontMetrics.elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width());
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        // The focus ring is painted after this, free of the title's font and pen.
        painter->restore();
        // The keyboard's row.
        if (showsFocusRing(m_tree) && index == m_tree->currentIndex()) {
            QPainterPath ring;
            ring.addRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 4, 4);
            paintFocusRing(*painter, ring, m_tree);
        }
    }

private:
    QTreeView* m_tree;
};

} // namespace

// The outline notifier is kept by reference and must outlive the tab.
PdfOutlineTab::PdfOutlineTab(const ValueNotifier<PdfOutline>& outline,
    PdfViewerControllerHolding* holder, QWidget* parent, PdfPageLogFunction log)
    : QWidget(parent)
    , m_outline(outline)
    , m_holder(holder)
    , m_log(std::move(log))
    , m_layers(new QStackedWidget(this))
    , m_message(centredLabel(QStringLiteral("pdfOutlineMessage"), TypeScale::bodyMedium, nullptr))
{
    setObjectName(QStringLiteral("pdfOutlineTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layers);
    auto* messagePage = new QWidget;
    auto* messageColumn = new QVBoxLayout(messagePage);
    messageColumn->addStretch(1);
    messageColumn->addWidget(m_message);
    messageColumn->addStretch(1);
    // Added first, so the message page has index 0, which rebuild() uses to show it. The tree is
    // added after it and removed again on each rebuild.
    m_layers->addWidget(messagePage);
    connect(&m_outline, &ValueNotifierBase::changed, this, &PdfOutlineTab::rebuild);
    // The signal tells only of later changes, so the value already present is shown by this call.
    rebuild();
}

// Counts the entry itself: a top-level row has depth 1, its child 2, and an invalid index 0.
int PdfOutlineTab::depthOf(const QModelIndex& index)
{
    int depth = 0;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        ++depth;
    return depth;
}

// A leaf or an invalid index gives an empty rectangle, which contains no point, so pressing there
// never counts as a press on the toggle.
QRect PdfOutlineTab::toggleRect(const QModelIndex& index) const
{
    if (!m_tree || !index.isValid() || !m_model->hasChildren(index))
        return {};
    const QRect row = m_tree->visualRect(index);
    return QRect(
        row.left() + pdfOutlineIndent(depthOf(index)), row.top(), toggleColumnWidth, row.height());
}

void PdfOutlineTab::rebuild()
{
    // A new list starts over: only the top level shows.
    if (m_tree) {
        // removeWidget() does not delete the tree. Deletion is deferred in case one of the tree's
        // own events led here, and the model goes with it as its child. With the pointers cleared,
        // the event filter no longer matches the old tree.
        m_layers->removeWidget(m_tree);
        m_tree->deleteLater();
        m_tree = nullptr;
        m_model = nullptr;
    }
    m_destinations.clear();
    const PdfOutline& outline = m_outline.value();
    // A null outline means that none has been loaded yet, an empty one that the document has none;
    // the message differs accordingly.
    if (!outline || outline->isEmpty()) {
        m_message->setText(!outline
                ? QStringLiteral("Table of content becomes available once the PDF loads.")
                : QStringLiteral("This document has no table of content."));
        m_layers->setCurrentIndex(0);
        return;
    }
    m_tree = new QTreeView;
    m_tree->setObjectName(QStringLiteral("pdfOutlineTree"));
    m_model = new QStandardItemModel(m_tree);
    for (const PdfOutlineNode& node : *outline)
        addBranch(m_model->invisibleRootItem(), node);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // The delegate draws the indent and the chevron itself, so the view must add none of its own.
    // Its built-in mouse expansion is switched off below as well, or it would compete with
    // handlePressed(); setExpanded() still works from code.
    m_tree->setIndentation(0);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setAnimated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are never selected, but the current index still moves, and the keyboard handling and
    // the focus ring go by that.
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setMouseTracking(true);
    m_tree->viewport()->setAttribute(Qt::WA_Hover);
    m_tree->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    m_tree->setItemDelegate(new OutlineRowDelegate(m_tree));
    m_tree->viewport()->setCursor(Qt::PointingHandCursor);
    // Mouse presses arrive at the viewport, focus and key events at the tree itself, so both need
    // the filter.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeView::clicked, this, &PdfOutlineTab::handlePressed);
    m_layers->addWidget(m_tree);
    m_layers->setCurrentWidget(m_tree);
}

void PdfOutlineTab::addBranch(QStandardItem* parent, const PdfOutlineNode& node)
{
    auto* item = new QStandardItem(node.title);
    item->setEditable(false);
    // The slot is the list size before appending, and children follow their parent. An entry A
    // with child B, followed by C, gives the slots 0, 1 and 2. Both lines must stay in this order.
    item->setData(int(m_destinations.size()), destinationRole);
    m_destinations.append({node.dest, node.entry});
    parent->appendRow(item);
    for (const PdfOutlineNode& child : node.children)
        addBranch(item, child);
}

bool PdfOutlineTab::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Only recorded here; the event goes on to the tree, which emits clicked once the button
        // is released.
        m_pressOnToggle = toggleRect(m_tree->indexAt(pos)).contains(pos);
    }
    if (m_tree && watched == m_tree) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The keyboard starts on the first entry.
            if (!m_tree->currentIndex().isValid())
                m_tree->setCurrentIndex(m_model->index(0, 0));
            m_tree->viewport()->update();
            break;
        case QEvent::FocusOut:
            m_tree->viewport()->update();
            break;
        case QEvent::KeyPress:
            // A key that handleKey() consumes does not reach the tree's own navigation; the others
            // do.
            return handleKey(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool PdfOutlineTab::handleKey(QKeyEvent* event)
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid() || event->modifiers() != Qt::NoModifier)
        return false;
    const bool branch = m_model->hasChildren(current);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a click on the row.
        if (!event->isAutoRepeat()) {
            // A mouse press on a toggle that never became a click may have left this set, and the
            // key would then expand the row without following it.
            m_pressOnToggle = false;
            handlePressed(current);
        }
        // Repeats of a held key are swallowed too, so they neither flip the branch back and forth
        // nor start more moves.
        return true;
    // A collapsed branch opens, an open one passes the keyboard to its first child, and a leaf
    // swallows the key.
    case Qt::Key_Right:
        if (branch && !m_tree->isExpanded(current))
            m_tree->setExpanded(current, true);
        else if (branch)
            m_tree->setCurrentIndex(m_model->index(0, 0, current));
        return true;
    // The reverse of Right: an open branch closes, anything else moves to its parent, and a
    // top-level row stays where it is.
    case Qt::Key_Left:
        if (branch && m_tree->isExpanded(current))
            m_tree->setExpanded(current, false);
        else if (current.parent().isValid())
            m_tree->setCurrentIndex(current.parent());
        return true;
    default:
        return false;
    }
}

void PdfOutlineTab::toggle(const QModelIndex& index)
{
    if (m_tree && m_model->hasChildren(index))
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
}

void PdfOutlineTab::handlePressed(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A click on the title of a branch both toggles it and follows its destination; leaves pass
    // through toggle() unchanged.
    toggle(index);
    // The toggle only expands or collapses.
    if (std::exchange(m_pressOnToggle, false))
        return;
    const int slot = index.data(destinationRole).toInt();
    if (slot < 0 || slot >= m_destinations.size())
        return;
    // This refers into m_destinations, which a rebuild clears, so the call below copies its
    // members. An entry with neither a destination nor a reference leads nowhere.
    const Lead& lead = m_destinations.at(slot);
    if (lead.dest || lead.entry)
        detach(goToOutlineEntry(m_holder, lead.dest, lead.entry, m_log));
}

} // namespace veloran
