/*
 * Shows the About dialog and keeps a second one from opening beside it. showAboutAppDialog claims
 * the open flag and numbers the opening, then runAboutDialog pushes a route whose factory builds
 * the AboutAppDialog. The constructor builds the header and both tabs, and starts loadLegalTexts,
 * which fills the License tab once the event loop has run. The flag and the opening number are
 * shared, unsynchronised state, so they belong to the GUI thread. Both the dialog's destructor and
 * runAboutDialog may release the flag, each after checking that its number is still the current
 * one.
 */
#include "app/about/widgets/about_app_dialog.h"

#include "app/about/license_loader.h"
#include "app/about/widgets/about_legal_text.h"
#include "app/about/widgets/about_libraries_tab.h"
#include "app/log/debug_print.h"
#include "app/release_check/update_check_service.h"
#include "app/release_check/widgets/update_available_insert.h"
#include "app/shortcuts/focus_request.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/loading_pages.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/sized_dialog_route.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/async.h"
#include "platform/package_info.h"
#include "platform/url_opener.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace veloran {

namespace {

constexpr int compactBelow = 600;
constexpr char32_t closeGlyph = 0xE5CD;
constexpr char32_t previousVersionsGlyph = 0xE8B3;

// Set when a request is accepted and cleared when the dialog closes, is destroyed or fails to
// open.
bool aboutDialogOpen = false;
// Numbers each opening, so that a closing dialog that outlives its opening (its exit still
// running) does not clear the flag of the next one.
quint64 currentOpening = 0;

// The dialog can be destroyed while the opener is awaited, hence the guarded pointer, which is
// checked again before the message is shown. The opener is held by value, so it lives as long as
// this coroutine.
QCoro::Task<> openPreviousVersions(QPointer<QWidget> dialog, std::shared_ptr<UrlOpener> opener)
{
    const QUrl page = UpdateCheckService::previousVersionsPage();
    bool opened = false;
    if (opener) {
        // Named before it is awaited, for the same reason as the route in runAboutDialog.
        auto opening = opener->openUrlConfirmed(page);
        opened = co_await std::move(opening);
    }
    if (opened)
        co_return;
    debugPrint(QStringLiteral("[About] previous versions page not opened: ")
        + (opener ? QStringLiteral("no application opened ") + page.toString()
                  : QStringLiteral("no URL opener")));
    if (dialog)
        showUnopenedTargetMessage(dialog, unopenedLinkText(), page.toString());
}

using ColorRole = QColor AppColorScheme::*;

// A header line that wraps only when the dialog is too narrow for it: it asks for the width
// of its text on one line (a wrapping QLabel asks for a fraction of it, to look square).
class HeaderLine : public QLabel
{
public:
    using QLabel::QLabel;

    // Widens the base hint to the full text on one line plus contents margins and the label's own
    // margin on both sides. A text 100.2 wide gives 101 rounded up, then 102 before margins. The
    // height stays that of the base hint.
    QSize sizeHint() const override
    {
        QSize hint = QLabel::sizeHint();
        const QMargins margins = contentsMargins();
        // Rounded up and one more: a wrapping label breaks a line exactly as wide as its room.
        const int oneLine = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
        hint.setWidth(
            std::max(hint.width(), oneLine + margins.left() + margins.right() + 2 * margin()));
        return hint;
    }
};

// The role is a pointer to a member of the colour scheme, so each theme change looks the colour up
// afresh instead of keeping the one from creation.
QLabel* plainLabel(const QString& text, TypeScale scale, ColorRole role, QWidget* parent)
{
    auto* label = new HeaderLine(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(typeScaleFont(scale, parent->font()));
    // The palette is copied from the label and changed in one role, which leaves its other colours
    // as they were.
    followTheme(label, [label, role](const AppTheme& theme) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme.*role);
        label->setPalette(palette);
    });
    return label;
}

template<class Button> void setThemedGlyph(Button* button, char32_t glyph)
{
    followTheme(button, [button, glyph](const AppTheme& theme) {
        button->setIcon(glyphIcon(
            IconGlyph {glyph, false}, IconFill::outlined, theme.colorScheme.onSurfaceVariant));
    });
}

} // namespace

// An empty version counts as no information, so the caller never gets a text with a gap where the
// version belongs.
std::optional<QString> aboutVersionText(const PackageInfo* packageInfo)
{
    if (!packageInfo || packageInfo->version().isEmpty())
        return std::nullopt;
    return QStringLiteral("Version %1 (build %2)")
        .arg(packageInfo->version())
        .arg(packageInfo->buildNumber());
}

bool isAboutAppDialogOpen()
{
    return aboutDialogOpen;
}

// Takes the opening number in force at construction. showAboutAppDialog has raised it by then, so
// the destructor can tell whether a later opening has replaced this one.
AboutAppDialog::AboutAppDialog(
    OverlayRoute* route, bool compact, AboutAppDialogServices services, QWidget* parent)
    : SizedDialogSurface(parent)
    , m_route(route)
    , m_compact(compact)
    , m_services(std::move(services))
    , m_opening(currentOpening)
    , m_librariesSearchRequest(new FocusRequest(this))
{
    setObjectName(QStringLiteral("aboutAppDialog"));
    auto* layout = new QVBoxLayout(this);
    // The header's own items keep 24 from the top; the release banner rises 20 above them.
    layout->setContentsMargins(24, 4, 24, 8);
    layout->setSpacing(12);
    // Needs m_compact and m_services, which the initialiser list has set, and creates the two
    // buttons that setCompact uses without a null check.
    layout->addWidget(buildHeader());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("aboutTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(buildLicenseTab(), QStringLiteral("License"));
    // The loader function itself is passed, not its result, so calling it is left to the tab. The
    // focus request is shared with focusLibrariesSearch, which triggers it.
    m_libraries = new AboutLibrariesTab(&loadAppLicenses, m_librariesSearchRequest, m_tabs);
    m_tabs->addTab(m_libraries, QStringLiteral("Libraries"));
    m_tabs->setCurrentIndex(0);
    layout->addWidget(m_tabs, 1);

    new AppActionHandlers(this,
        {{AppAction::aboutLibrariesSearchField, [this] { focusLibrariesSearch(); }}}, true, false);

    // Started last, because it writes to the stack and text view made by buildLicenseTab. The
    // constructor does not wait for it.
    detach(loadLegalTexts(this));
}

AboutAppDialog::~AboutAppDialog()
{
    // Suppose dialog 1 is still running its exit when opening 2 begins: its destructor compares 1
    // with 2 and leaves the flag set for the new dialog.
    if (m_opening == currentOpening)
        aboutDialogOpen = false;
}

// Exactly one of the two "Previous Versions" buttons is meant to show, so both are switched
// together.
void AboutAppDialog::setCompact(bool compact)
{
    m_compact = compact;
    m_previousIcon->setVisible(compact);
    m_previousText->setVisible(!compact);
}

void AboutAppDialog::placed(const QSize& area, bool fullScreen)
{
    SizedDialogSurface::placed(area, fullScreen);
    // The layout follows the area given at each placement: a width of 599 is compact, 600 is not.
    setCompact(area.width() < compactBelow);
}

void AboutAppDialog::focusLibrariesSearch()
{
    // The tab is switched first, so that the search field's page is the current one when focus is
    // requested.
    m_tabs->setCurrentWidget(m_libraries);
    m_librariesSearchRequest->request();
}

QWidget* AboutAppDialog::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("aboutHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(72, 72);
    const QPixmap pixmap(QStringLiteral(":/assets/icon/app_icon.png"));
    // Scaled to physical pixels: at a device pixel ratio of 2 the pixmap is 144 pixels wide.
    // setScaledContents below then fits it into the fixed 72 label, which would otherwise show
    // part of it. A missing icon leaves the space empty.
    if (!pixmap.isNull())
        icon->setPixmap(pixmap.scaled(72 * devicePixelRatio(), 72 * devicePixelRatio(),
            Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setScaledContents(true);
    row->setAlignment(Qt::AlignTop);
    icon->setContentsMargins(0, 0, 0, 0);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 20, 0, 0);
    iconColumn->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(iconColumn);
    row->addSpacing(20);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 20, 0, 0);
    texts->addWidget(plainLabel(
        QStringLiteral("Veloran"), TypeScale::titleLarge, &AppColorScheme::onSurface, header));
    auto* version = plainLabel(aboutVersionText(m_services.packageInfo.get()).value_or(QString()),
        TypeScale::bodyMedium, &AppColorScheme::onSurface, header);
    version->setObjectName(QStringLiteral("versionText"));
    texts->addWidget(version);
    texts->addWidget(plainLabel(QStringLiteral("Developed by Corvessa"), TypeScale::bodySmall,
        &AppColorScheme::onSurfaceVariant, header));
    texts->addWidget(
        plainLabel(QStringLiteral("Copyright \u00A9 2026 Corvessa. All rights reserved."),
            TypeScale::bodySmall, &AppColorScheme::onSurfaceVariant, header));
    // Takes the spare height below the lines. Its layout item has no widget, so the cast in the
    // loop below yields null and skips it.
    texts->addStretch(1);
    // A narrow dialog wraps the header's lines instead of cutting them at its edge; the
    // version stays one line, its parenthesis never split.
    for (int i = 0; i < texts->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(texts->itemAt(i)->widget()))
            label->setWordWrap(label != version);
    row->addLayout(texts);

    // The release banner, shown whenever a newer release is known, hanging near the top. It
    // takes the width the texts leave, so they wrap only when the dialog is narrow.
    auto* bannerColumn = new QVBoxLayout;
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    auto* banner = new ScopedUpdateAvailableInsert(true, header);
    // Ignoring the banner's width hint keeps it from claiming room from the texts; the column's
    // stretch of 1 gives it what is left over.
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerColumn->addWidget(banner, 0, Qt::AlignHCenter | Qt::AlignTop);
    bannerColumn->addStretch(1);
    row->addLayout(bannerColumn, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    side->setContentsMargins(0, 20, 0, 0);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    setThemedGlyph(close, closeGlyph);
    close->setIconSize(QSize(24, 24));
    new AutoDismissTooltip(close, QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] {
        // The route pointer is guarded and becomes null once the route is destroyed, and a route
        // may have no navigator; in either case the click does nothing.
        if (m_route && m_route->navigator())
            m_route->navigator()->popRoute(m_route);
    });
    side->addWidget(close, 0, Qt::AlignRight);
    // The icon form sits under the close button, and the text form further down stands at the
    // bottom of the column. They run the same action, so a change to one click handler belongs in
    // the other as well.
    m_previousIcon = new QToolButton(header);
    m_previousIcon->setObjectName(QStringLiteral("previousVersionsIconButton"));
    m_previousIcon->setAutoRaise(true);
    setThemedGlyph(m_previousIcon, previousVersionsGlyph);
    m_previousIcon->setIconSize(QSize(24, 24));
    new AutoDismissTooltip(m_previousIcon, QStringLiteral("Previous Versions"));
    m_previousIcon->setAccessibleName(QStringLiteral("Previous Versions"));
    connect(m_previousIcon, &QToolButton::clicked, this,
        [this] { detach(openPreviousVersions(this, m_services.urlOpener)); });
    side->addWidget(m_previousIcon, 0, Qt::AlignRight);
    side->addStretch(1);
    m_previousText = new QPushButton(QStringLiteral("Previous Versions"), header);
    m_previousText->setObjectName(QStringLiteral("previousVersionsButton"));
    m_previousText->setProperty("buttonStyle", "text");
    setThemedGlyph(m_previousText, previousVersionsGlyph);
    m_previousText->setIconSize(QSize(18, 18));
    new AutoDismissTooltip(
        m_previousText, QStringLiteral("Download an earlier version of the app"));
    connect(m_previousText, &QPushButton::clicked, this,
        [this] { detach(openPreviousVersions(this, m_services.urlOpener)); });
    side->addWidget(m_previousText, 0, Qt::AlignRight | Qt::AlignBottom);
    // The starting state comes from the constructor's argument; setCompact takes over from the
    // first placement.
    m_previousIcon->setVisible(m_compact);
    m_previousText->setVisible(!m_compact);
    row->addLayout(side);
    return header;
}

QWidget* AboutAppDialog::buildLicenseTab()
{
    m_licenseStack = new QStackedWidget(this);
    m_licenseStack->setObjectName(QStringLiteral("licenseTab"));

    // These pages must go in before the text page, because loadLegalTexts selects the failure page
    // by its index, 1. The text page is selected by pointer.
    addLoadingPages(m_licenseStack, QStringLiteral("The license could not be loaded."),
        QStringLiteral("licenseFailed"));

    m_licenseText = new QTextBrowser(m_licenseStack);
    m_licenseText->setObjectName(QStringLiteral("licenseText"));
    m_licenseText->setFrameShape(QFrame::NoFrame);
    // A page to read, not a field: none of the text fields' outline.
    m_licenseText->setStyleSheet(QStringLiteral("QTextBrowser { border: none; }"));
    // Keeps the browser from following a link itself and replacing the legal text with the link's
    // target.
    m_licenseText->setOpenLinks(false);
    m_licenseText->setTextInteractionFlags(
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_licenseText->document()->setDocumentMargin(16);
    m_licenseStack->addWidget(m_licenseText);
    return m_licenseStack;
}

// Static and given a guarded pointer, because the coroutine can outlive the dialog. One check
// after the await is enough: nothing below it suspends again.
QCoro::Task<> AboutAppDialog::loadLegalTexts(QPointer<AboutAppDialog> self)
{
    // Let the dialog show before the texts are laid out.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    if (!self)
        co_return;
    QFile terms(QStringLiteral(":/assets/legal/terms_of_use.md"));
    QFile license(QStringLiteral(":/LICENSE"));
    // Both texts are required. If either cannot be opened the failure page is shown, rather than
    // half of the legal text.
    if (!terms.open(QIODevice::ReadOnly) || !license.open(QIODevice::ReadOnly)) {
        self->m_licenseStack->setCurrentIndex(1);
        co_return;
    }
    QTextDocument* document = self->m_licenseText->document();
    // One cursor serves both texts, so the licence lands after the terms and the divider.
    QTextCursor cursor(document);
    appendLegalText(cursor, parseLegalText(QString::fromUtf8(terms.readAll())));
    QTextBlockFormat divider;
    divider.setTopMargin(16);
    divider.setBottomMargin(16);
    divider.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, 1);
    cursor.insertBlock(divider);
    appendLegalText(cursor, parseLegalText(QString::fromUtf8(license.readAll())));
    // Returns the view's own cursor to the top, wherever the insertions left it, so that reading
    // starts with the terms.
    self->m_licenseText->moveCursor(QTextCursor::Start);
    // The page is switched to after filling, so a partly built text is never shown.
    self->m_licenseStack->setCurrentWidget(self->m_licenseText);
}

namespace {

QCoro::Task<> runAboutDialog(
    QPointer<Navigator> navigator, quint64 opening, AboutAppDialogServices services)
{
    // The flag is already set on entry. Were it left set after a failed push, isAboutAppDialogOpen
    // would stay true and later requests would be turned away.
    try {
        // Named first: GCC 12 may destroy temporaries of an awaited expression twice.
        auto route = std::make_unique<SizedDialogRoute>(navigator->size(),
            [services](SizedDialogRoute* route, QWidget* parent) -> SizedDialogSurface* {
                // Compactness is first judged by the parent's width, with the same limit that
                // placed() applies later. The services are captured by value, so the factory does
                // not depend on this coroutine's parameters.
                return new AboutAppDialog(route, parent->width() < compactBelow, services, parent);
            });
        QCoro::Task<QVariant> closed = navigator->pushAndWait(std::move(route));
        co_await std::move(closed);
    } catch (...) {
        if (opening == currentOpening)
            aboutDialogOpen = false;
        throw;
    }
    // The destructor may have cleared the flag already, which is harmless. If a newer opening has
    // taken over, the numbers differ and its flag is kept.
    if (opening == currentOpening)
        aboutDialogOpen = false;
}

} // namespace

// A plain function rather than a coroutine: the check and the claim are done during the call
// itself, so two requests in a row cannot both pass. Without a navigator the flag is left
// untouched.
QCoro::Task<> showAboutAppDialog(QWidget* context, AboutAppDialogServices services)
{
    Navigator* navigator = Navigator::maybeOf(context);
    if (aboutDialogOpen || !navigator)
        return readyTask();
    aboutDialogOpen = true;
    // The number is raised before runAboutDialog starts, so the dialog built there reads the new
    // value.
    return runAboutDialog(navigator, ++currentOpening, std::move(services));
}

} // namespace veloran
