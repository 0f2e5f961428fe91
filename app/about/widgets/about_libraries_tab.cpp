/*
 * Shows the shipped packages with a search over them, and one package's licences on demand. The
 * constructor builds a stack of loading, failure and list pages and then starts load, which ends
 * in showLoaded or showFailed. applySearch is the one path from m_licenses to the rows: it runs
 * after loading and when the search is edited or cleared, and sets the model, the field's result
 * count and the choice between list and no-match label together. selectPackage adds a licence page
 * to the stack and clearSelection takes it away. The loading and failure pages must keep stack
 * indexes 0 and 1, which state and showFailed rely on.
 */
#include "app/about/widgets/about_libraries_tab.h"

#include "app/about/widgets/about_package_licenses.h"
#include "app/common/search_text.h"
#include "app/shortcuts/focus_request.h"
#include "app/theme/application_constants.h"
#include "app/theme/highlighted_spans.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/loading_pages.h"
#include "engine/async.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr char32_t chevronGlyph = 0xE5CC;
constexpr int rowHeight = 56;
constexpr int searchMaxWidth = 660;

QString licenseCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 license")
                      : QString::number(count) + QStringLiteral(" licenses");
}

// Draws a package row: the name with the search highlighted, the licence count below it, and
// a chevron at the end.
class LibrariesRowDelegate : public QStyledItemDelegate
{
public:
    LibrariesRowDelegate(const AppSearchField* search, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_search(search)
    { }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The same for each row, as setUniformItemSizes on the list requires.
        return QSize(200, rowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const AppTheme& theme = appThemeOf(option.widget);
        const AppColorScheme& colors = theme.colorScheme;
        // The view goes on using this painter for other rows, so pen, font and hints are put back
        // at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, withOpacity(colors.onSurface, 0.08));
        // The keyboard's row carries the ring; a clicked one nothing more.
        if ((option.state & QStyle::State_HasFocus) && showsFocusRing(option.widget)) {
            QPainterPath ring;
            ring.addRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 4, 4);
            paintFocusRing(*painter, ring, option.widget);
        }

        const QRect area = option.rect.adjusted(16, 6, -16, -6);
        const QFont nameFont = typeScaleFont(TypeScale::bodyLarge, option.font);
        const QFont countFont = typeScaleFont(TypeScale::bodyMedium, option.font);
        const QFontMetrics nameMetrics(nameFont);
        const bool rtl = option.direction == Qt::RightToLeft;
        // Right to left the chevron and the text swap sides. In a row 400 wide and 56 high at the
        // origin, area spans x 16 to 383, so left to right the chevron starts at 359 and the text
        // ends at 351.
        const QRect chevron(rtl ? area.left() : area.right() - 24, area.center().y() - 12, 24, 24);
        const QRect text = rtl ? area.adjusted(32, 0, 0, 0) : area.adjusted(0, 0, -32, 0);

        const QString name = index.data(Qt::DisplayRole).toString();
        TextStyle base;
        base.color = colors.onSurface;
        const QList<TextSpan> spans
            = buildHighlightedSpans(base, ApplicationConstants::searchHighlightStyle(colors),
                m_search ? m_search->text() : QString(), name);
        // The spans are painted one after another to the right of x, so right to left the start is
        // moved in by the width of the name.
        qreal x = rtl ? text.right() - nameMetrics.horizontalAdvance(name) : text.left();
        // Drawing text at a point places its baseline there, not its top, hence the ascent.
        const int baseline = text.top() + nameMetrics.ascent();
        for (const TextSpan& span : spans) {
            QFont font = nameFont;
            // A highlight may change the weight and with it the width, so each span is measured in
            // its own font to find where the next one starts.
            if (span.style && span.style->fontWeight)
                font.setWeight(QFont::Weight(*span.style->fontWeight));
            const QFontMetricsF metrics(font);
            const qreal width = metrics.horizontalAdvance(span.text);
            // Filled before the text is drawn, or it would cover the letters.
            if (span.style && span.style->backgroundColor)
                painter->fillRect(QRectF(x, text.top(), width, nameMetrics.height()),
                    *span.style->backgroundColor);
            painter->setFont(font);
            painter->setPen(
                span.style && span.style->color ? *span.style->color : colors.onSurface);
            painter->drawText(QPointF(x, baseline), span.text);
            x += width;
        }
        painter->setFont(countFont);
        painter->setPen(colors.onSurfaceVariant);
        painter->drawText(QRect(text.left(), text.top() + nameMetrics.height() + 2, text.width(),
                              QFontMetrics(countFont).height()),
            (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
            index.data(Qt::UserRole).toString());
        paintIconGlyph(*painter, chevron, IconGlyph {chevronGlyph, true}, IconFill::outlined,
            colors.onSurfaceVariant, option.direction);
        painter->restore();
    }

private:
    // Not owned. The text is read at each paint, so the highlight follows the search without being
    // told; null means no highlight.
    const AppSearchField* m_search;
};

} // namespace

// The packages that match the search, in the grouped order.
class LibrariesListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<std::pair<QString, qsizetype>> rows)
    {
        // The rows are replaced as a whole, so the view loses its current row and selection
        // whenever the search is applied.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<std::pair<QString, qsizetype>>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const auto& [name, count] = m_rows[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return name;
        // The second line of the row, which the delegate reads under this role.
        if (role == Qt::UserRole)
            return licenseCountText(count);
        return {};
    }

private:
    QList<std::pair<QString, qsizetype>> m_rows;
};

AboutLibrariesTab::AboutLibrariesTab(
    LoadLicenses loadLicenses, FocusRequest* searchFocusRequest, QWidget* parent)
    : QWidget(parent)
    , m_searchFocusRequest(searchFocusRequest)
{
    setObjectName(QStringLiteral("aboutLibrariesTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    // Added before the list page, so that loading gets index 0 and failure index 1.
    addLoadingPages(m_stack, QStringLiteral("The library licenses could not be loaded."),
        QStringLiteral("librariesFailed"));

    m_listPage = new QWidget(m_stack);
    auto* listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 12, 0, 0);
    AppSearchFieldOptions searchOptions;
    searchOptions.hintText = QStringLiteral("Search libraries");
    // Nothing is loaded yet; applySearch puts the real count in.
    searchOptions.resultCount = 0;
    searchOptions.maxWidth = searchMaxWidth;
    m_search = new AppSearchField(searchOptions, m_listPage);
    connect(m_search, &AppSearchField::textEdited, this, [this] { applySearch(); });
    connect(m_search, &AppSearchField::cleared, this, [this] { applySearch(); });
    m_search->setObjectName(QStringLiteral("librariesSearchField"));
    // The field centres itself at up to its maximum width across the whole tab.
    listLayout->addWidget(m_search);

    m_listOrEmpty = new QStackedWidget(m_listPage);
    m_model = new LibrariesListModel(this);
    m_list = new QListView(m_listOrEmpty);
    m_list->setObjectName(QStringLiteral("about-libraries-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LibrariesRowDelegate(m_search, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listOrEmpty->addWidget(m_list);
    m_noMatch = new QLabel(QStringLiteral("No library matches your search."), m_listOrEmpty);
    m_noMatch->setObjectName(QStringLiteral("librariesNoMatch"));
    m_noMatch->setTextFormat(Qt::PlainText);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_listOrEmpty->addWidget(m_noMatch);
    listLayout->addWidget(m_listOrEmpty, 1);
    m_stack->addWidget(m_listPage);

    // The keyboard opens a row through activated, the mouse through clicked. Where the style
    // activates on a single click, one click sends both, and selectPackage just builds the page a
    // second time.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        selectPackage(index.data(Qt::DisplayRole).toString());
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        selectPackage(index.data(Qt::DisplayRole).toString());
    });

    if (m_searchFocusRequest) {
        connect(m_searchFocusRequest, &FocusRequest::changed, this,
            &AboutLibrariesTab::handleSearchFocusRequest);
    }
    // Takes up a request raised before this tab was made, whose changed signal it could not have
    // heard.
    handleSearchFocusRequest();
    // Last on purpose: the coroutine runs at once up to its first wait, and if the licences are
    // there already it reaches showLoaded inside this constructor, which needs the widgets above.
    detach(load(this, std::move(loadLicenses)));
}

AboutLibrariesTab::~AboutLibrariesTab() = default;

// Static, with a guarded pointer, because the tab may be closed while the licences load; self has
// to be checked after the wait before it is used. loadLicenses is taken by value so that it lives
// in the coroutine for as long as the wait.
QCoro::Task<> AboutLibrariesTab::load(QPointer<AboutLibrariesTab> self, LoadLicenses loadLicenses)
{
    std::optional<QList<LicenseEntry>> entries;
    try {
        entries = co_await loadLicenses();
    } catch (...) {
        // An error leaves no value, which means failure below. A load that gives an empty list
        // still counts as loaded and shows the no-match label.
        entries.reset();
    }
    if (!self)
        co_return;
    if (entries)
        self->showLoaded(groupLicensesByPackage(*entries));
    else
        self->showFailed();
}

AboutLibrariesTab::State AboutLibrariesTab::state() const
{
    switch (m_stack->currentIndex()) {
    case 0:
        return State::loading;
    case 1:
        return State::failed;
    default:
        // List and package pages are told apart by widget, not by index, since the package page
        // comes and goes.
        return m_packagePage && m_stack->currentWidget() == m_packagePage ? State::package
                                                                          : State::list;
    }
}

void AboutLibrariesTab::showLoaded(LicensesByPackage licenses)
{
    m_licenses = std::move(licenses);
    // The rows are filled before the switch, so the list page never appears without them.
    applySearch();
    m_stack->setCurrentWidget(m_listPage);
}

void AboutLibrariesTab::showFailed()
{
    m_stack->setCurrentIndex(1);
}

QStringList AboutLibrariesTab::listedPackages() const
{
    QStringList names;
    for (const auto& [name, count] : m_model->rows())
        names.append(name);
    return names;
}

// Rebuilds the rows from m_licenses, keeping their order, so narrowing and widening the search
// both start from the full set.
void AboutLibrariesTab::applySearch()
{
    const QString query = m_search->text();
    QList<std::pair<QString, qsizetype>> rows;
    for (const auto& [name, entries] : m_licenses) {
        if (searchTextMatches(name, query))
            rows.append({name, entries.size()});
    }
    m_model->setRows(rows);
    AppSearchFieldOptions options = m_search->options();
    // The options are handed over as a whole, so they are read, changed in one value and set
    // again, and only when the count differs.
    if (options.resultCount != int(rows.size())) {
        options.resultCount = int(rows.size());
        m_search->setOptions(options);
    }
    // The cast gives both branches one type; a label pointer and a list pointer have none in
    // common by themselves.
    m_listOrEmpty->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget*>(m_noMatch) : m_list);
}

void AboutLibrariesTab::selectPackage(const QString& name)
{
    const auto it = std::find_if(m_licenses.cbegin(), m_licenses.cend(),
        [&name](const auto& group) { return group.first == name; });
    // An unknown name changes nothing, so a page that is already open stays.
    if (it == m_licenses.cend())
        return;
    m_selectedPackage = name;
    // At most one package page exists. Deleting the old one also takes it out of the stack and
    // nulls the guarded pointer.
    delete m_packagePage.data();
    m_packagePage = new AboutPackageLicenses(name, it->second, m_stack);
    connect(m_packagePage, &AboutPackageLicenses::backRequested, this,
        &AboutLibrariesTab::clearSelection);
    m_stack->addWidget(m_packagePage);
    m_stack->setCurrentWidget(m_packagePage);
}

// Harmless with nothing selected: the page pointer is then null and no step below acts on it.
void AboutLibrariesTab::clearSelection()
{
    m_selectedPackage.reset();
    // Switched before the page goes, so the stack does not choose the next page by itself.
    if (m_stack->currentWidget() == m_packagePage)
        m_stack->setCurrentWidget(m_listPage);
    if (m_packagePage)
        m_packagePage->deleteLater();
    // The page lives on until the event loop deletes it; cleared now, state and packagePage stop
    // reporting it at once.
    m_packagePage.clear();
}

void AboutLibrariesTab::handleSearchFocusRequest()
{
    // Consuming takes the request, so it is acted on once even though both the constructor and the
    // changed signal lead here.
    if (!m_searchFocusRequest || !m_searchFocusRequest->consume())
        return;
    if (m_selectedPackage)
        clearSelection();
    // Put off to the next turn of the event loop, as the field may not be shown yet, for one when
    // called from the constructor. If the list page is still hidden by then, say during loading,
    // the request is dropped. With this as context, the call is cancelled if the tab goes first.
    QTimer::singleShot(0, this, [this] {
        if (m_search->isVisible())
            m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace veloran
