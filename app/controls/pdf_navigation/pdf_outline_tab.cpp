/*
 * Shows a document's outline as a tree whose rows are drawn by a delegate, or a centred message
 * when there is none. Each change of the outline notifier discards the tree and builds a new one,
 * filling a flat list of destinations in step with the model items, which hold only their slot in
 * that list. A mouse press is first seen by the event filter, which notes whether it fell on the
 * chevron; the click that follows then toggles the row and, if the press was elsewhere, starts a
 * detached navigation. Painting and hit testing share the same indent and column width.
 */
#include "app/controls/pdf_navigation/pdf_outline_tab.h"

#include "app/controls/centred_label.h"
#include "app/models/pdf_navigation_rules.h"
#include "app/navigation/zoom_preserving_pdf_navigation.h"
#include "app/theme/app_theme.h"
#include "app/theme/icon_glyph.h"
#include "engine/async.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr IconGlyph expandedGlyph {0xE313};
constexpr IconGlyph collapsedGlyph {0xE315, true};

// The parameters are taken by value, so the running coroutine holds its own copies and does not
// depend on the tab that started it. The holder is a QPointer, which reads as null if the holder
// is gone before the move starts.
QCoro::Task<> goToOutlineDest(
    QPointer<PdfViewerControllerHolding> holder, PdfDest dest, PdfPageLogFunction log)
{
    if (!holder)
        co_return;
    QString failure;
    try {
        auto navigation = navigateToPdfDestinationKeepingZoom(*holder, dest);
        co_await std::move(navigation);
    } catch (...) {
        // A handler cannot contain co_await, so the error is kept as text and logged after the try
        // block.
        failure = describeException(std::current_exception());
    }
    if (failure.isEmpty())
        co_return;
    // A failure of the log itself is not the user's concern.
    try {
        auto logging = log(QStringLiteral("PdfOutlineTab: unable to go to page %1 (%2).")
                               .arg(dest.pageNumber)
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
    explicit OutlineRowDelegate(QTreeView* tree)
        : QStyledItemDelegate(tree)
        , tree_(tree)
    { }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The width of 0 leaves the column to the view; only the fixed height matters, and it is
        // what makes uniform row heights valid.
        return {0, PdfOutlineTab::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const AppColorScheme& colors = appThemeOf(tree_).colorScheme;
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, withOpacity(colors.onSurface, 0.08));
        // The view's own indentation is 0, so the depth is turned into an offset here, and
        // toggleRect() must use the same sum or clicks would miss the drawn chevron.
        const int indent = pdfOutlineIndent(PdfOutlineTab::depthOf(index));
        const QRect toggle(option.rect.left() + indent, option.rect.top(),
            PdfOutlineTab::toggleColumnWidth, option.rect.height());
        if (index.model()->hasChildren(index)) {
            const QColor color
                = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
            const int s = PdfOutlineTab::toggleIconSize;
            paintIconGlyph(*painter,
                QRectF(
                    toggle.center().x() - s / 2.0 + 0.5, toggle.center().y() - s / 2.0 + 0.5, s, s),
                tree_->isExpanded(index) ? expandedGlyph : collapsedGlyph, IconFill::outlined,
                color, tree_->layoutDirection());
        }
        // QRect::right() is the last pixel inside, hence the + 1. With a toggle column covering 0
        // to 23, a gap of 4 and a row ending at pixel 199, the title starts at 28 and is 172 wide.
        const QRect title(toggle.right() + 1 + PdfOutlineTab::titleGap, option.rect.top(),
            option.rect.right() - toggle.right() - PdfOutlineTab::titleGap, option.rect.height());
        painter->setFont(option.font);
        painter->setPen(colors.onSurface);
        const QString text = option.fontMetrics.elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width());
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

private:
    QTreeView* tree_;
};

} // namespace

// An empty `log` falls back to the application's page log. The message page is added first and so
// keeps index 0, which rebuild() relies on to show it.
PdfOutlineTab::PdfOutlineTab(const ValueNotifier<PdfOutline>& outline,
    PdfViewerControllerHolding* holder, QWidget* parent, PdfPageLogFunction log)
    : QWidget(parent)
    , outline_(outline)
    , holder_(holder)
    , log_(log ? std::move(log) : applicationPdfPageLog())
    , layers_(new QStackedWidget(this))
    , message_(centredLabel(QStringLiteral("pdfOutlineMessage"), TypeScale::bodyMedium, nullptr))
{
    setObjectName(QStringLiteral("pdfOutlineTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layers_);
    auto* messagePage = new QWidget;
    auto* messageColumn = new QVBoxLayout(messagePage);
    messageColumn->addStretch(1);
    messageColumn->addWidget(message_);
    messageColumn->addStretch(1);
    layers_->addWidget(messagePage);
    connect(&outline_, &ValueNotifierBase::changed, this, &PdfOutlineTab::rebuild);
    rebuild();
}

// Counts the index itself and its ancestors: a top-level entry gives 1, its child 2, and an
// invalid index 0.
int PdfOutlineTab::depthOf(const QModelIndex& index)
{
    int depth = 0;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        ++depth;
    return depth;
}

// The chevron column of a row in viewport coordinates. It is empty for an invalid index or an
// entry without children, so no press counts as one on the toggle there.
QRect PdfOutlineTab::toggleRect(const QModelIndex& index) const
{
    if (!tree_ || !index.isValid() || !model_->hasChildren(index))
        return {};
    const QRect row = tree_->visualRect(index);
    return QRect(
        row.left() + pdfOutlineIndent(depthOf(index)), row.top(), toggleColumnWidth, row.height());
}

void PdfOutlineTab::rebuild()
{
    // A new list starts over: only the top level shows.
    if (tree_) {
        layers_->removeWidget(tree_);
        // The old tree lives until control returns to the event loop. The model is its child and
        // goes with it, so model_ only needs clearing.
        tree_->deleteLater();
        tree_ = nullptr;
        model_ = nullptr;
    }
    // Slots are positions in this list, so it must be emptied together with the model that refers
    // to them.
    destinations_.clear();
    const PdfOutline& outline = outline_.value();
    if (!outline || outline->isEmpty()) {
        // A missing outline means it has not arrived yet, while an empty one means the document
        // has none.
        message_->setText(!outline
                ? QStringLiteral("Table of content becomes available once the PDF loads.")
                : QStringLiteral("This document has no table of content."));
        layers_->setCurrentIndex(0);
        return;
    }
    tree_ = new QTreeView;
    tree_->setObjectName(QStringLiteral("pdfOutlineTree"));
    model_ = new QStandardItemModel(tree_);
    for (const PdfOutlineNode& node : *outline)
        addBranch(model_->invisibleRootItem(), node);
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    // The delegate draws indent and chevron, and toggle() does the expanding. The tree's own
    // decoration and mouse expansion are turned off so that a click is not handled twice.
    tree_->setIndentation(0);
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setAnimated(false);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setMouseTracking(true);
    tree_->viewport()->setAttribute(Qt::WA_Hover);
    tree_->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    // A view does not take ownership of its delegate; the tree is passed as parent so that both go
    // together.
    tree_->setItemDelegate(new OutlineRowDelegate(tree_));
    tree_->viewport()->setCursor(Qt::PointingHandCursor);
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeView::clicked, this, &PdfOutlineTab::handlePressed);
    layers_->addWidget(tree_);
    layers_->setCurrentWidget(tree_);
}

// Adds the node, then its children depth first. The slot is read before the append, so it equals
// the index the destination is about to get: for A with child B followed by C, the slots are 0, 1
// and 2. A node without a destination still takes a slot, which keeps the numbering in step.
void PdfOutlineTab::addBranch(QStandardItem* parent, const PdfOutlineNode& node)
{
    auto* item = new QStandardItem(node.title);
    item->setEditable(false);
    item->setData(int(destinations_.size()), destinationRole);
    destinations_.append(node.dest);
    parent->appendRow(item);
    for (const PdfOutlineNode& child : node.children)
        addBranch(item, child);
}

// The clicked signal carries no position, so the place of the press is remembered here for
// handlePressed(). The event is passed on, since the tree needs it to produce the click.
bool PdfOutlineTab::eventFilter(QObject* watched, QEvent* event)
{
    if (tree_ && watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        pressOnToggle_ = toggleRect(tree_->indexAt(pos)).contains(pos);
    }
    return QWidget::eventFilter(watched, event);
}

void PdfOutlineTab::toggle(const QModelIndex& index)
{
    if (tree_ && model_->hasChildren(index))
        tree_->setExpanded(index, !tree_->isExpanded(index));
}

// Runs on a completed click. A row with children toggles wherever it was clicked; a click on the
// title also goes to the destination.
void PdfOutlineTab::handlePressed(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    toggle(index);
    // The toggle only expands or collapses.
    if (std::exchange(pressOnToggle_, false))
        return;
    const int slot = index.data(destinationRole).toInt();
    // An entry without a destination stops here, having at most been expanded or collapsed.
    if (slot < 0 || slot >= destinations_.size() || !destinations_.at(slot))
        return;
    detach(goToOutlineDest(holder_, *destinations_.at(slot), log_));
}

} // namespace veloran
