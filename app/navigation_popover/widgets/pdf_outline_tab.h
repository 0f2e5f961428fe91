#pragma once

#include "app/app_export.h"
#include "app/reader/follow_pdf_link.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>
#include <optional>

class QKeyEvent;
class QLabel;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace veloran {

// The "Table of Content" tab: the document's outline as a tree whose top level starts shown
// and everything below it collapsed. A click on a row first expands or collapses it (when it has
// children), then goes to its destination (when it has one) through the holder's one-at-a-time
// navigation, keeping the zoom. A failed move is logged (when given a log) and changes nothing
// else.
class VELORAN_APP_EXPORT PdfOutlineTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int toggleColumnWidth = 24;
    static constexpr int toggleIconSize = 18;
    static constexpr int titleGap = 4;
    static constexpr int rowHeight = 36;
    // Item data: the row's index into the flat list of destinations.
    static constexpr int destinationRole = Qt::UserRole + 1;

    PdfOutlineTab(const ValueNotifier<PdfOutline>& outline, PdfViewerControllerHolding* holder,
        QWidget* parent = nullptr, PdfPageLogFunction log = {});

    // Null while there is no outline to show.
    QTreeView* treeView() const { return m_tree; }
    QLabel* message() const { return m_message; }
    // Where a row's toggle sits, in the tree's viewport coordinates (empty for a leaf).
    QRect toggleRect(const QModelIndex& index) const;
    // The row's depth: 1 for a top-level entry.
    static int depthOf(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void addBranch(QStandardItem* parent, const PdfOutlineNode& node);
    void handlePressed(const QModelIndex& index);
    void toggle(const QModelIndex& index);
    // Enter, Return and Space act as a click on the keyboard's row; Right opens it (or goes
    // to its first child), Left closes it (or goes to its parent).
    bool handleKey(QKeyEvent* event);

    const ValueNotifier<PdfOutline>& m_outline;
    QPointer<PdfViewerControllerHolding> m_holder;
    PdfPageLogFunction m_log;
    QStackedWidget* m_layers;
    QLabel* m_message;
    QTreeView* m_tree = nullptr;
    QStandardItemModel* m_model = nullptr;
    // Where each row leads, as its entry says (a place, or the entry to read it from).
    struct Lead
    {
        std::optional<PdfDest> dest;
        std::optional<PdfOutlineEntryRef> entry;
    };
    QList<Lead> m_destinations;
    bool m_pressOnToggle = false;
};

} // namespace veloran
