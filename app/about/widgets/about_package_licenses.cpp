/*
 * Builds the page of one package's licences entirely in the constructor: a top row with the back
 * button and the package name, and below it a browser whose document is filled through a text
 * cursor. The entries are read while the document is built and are not kept, so another package
 * needs a new page. The page does not close itself; it emits backRequested and leaves the rest to
 * its owner.
 */
#include "app/about/widgets/about_package_licenses.h"

#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/theme_follower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

namespace {
constexpr char32_t backGlyph = 0xE5C4;
constexpr int dividerHeight = 32;
constexpr int indentPerLevel = 16;
} // namespace

AboutPackageLicenses::AboutPackageLicenses(
    const QString& packageName, const QList<LicenseEntry>& entries, QWidget* parent)
    : QWidget(parent)
    , m_packageName(packageName)
{
    setObjectName(QStringLiteral("aboutPackageLicenses"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backToLibraries"));
    back->setAutoRaise(true);
    // The icon is drawn in a theme colour, so it is made in the theme callback and not just once.
    followTheme(back, [back](const AppTheme& theme) {
        back->setIcon(glyphIcon(
            IconGlyph {backGlyph, true}, IconFill::outlined, theme.colorScheme.onSurfaceVariant));
    });
    back->setIconSize(QSize(24, 24));
    new AutoDismissTooltip(back, QStringLiteral("Back to Libraries"));
    // The button has an icon and no text, so assistive tools need a name for it.
    back->setAccessibleName(QStringLiteral("Back to Libraries"));
    connect(back, &QToolButton::clicked, this, &AboutPackageLicenses::backRequested);
    top->addWidget(back);
    auto* name = new QLabel(packageName, this);
    name->setObjectName(QStringLiteral("packageName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(typeScaleFont(TypeScale::titleMedium, font()));
    top->addWidget(name, 1);
    layout->addLayout(top);

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("packageLicenseText"));
    m_text->setFrameShape(QFrame::NoFrame);
    // A page to read, not a field: none of the text fields' outline.
    m_text->setStyleSheet(QStringLiteral("QTextBrowser { border: none; }"));
    // With links not opened and only selecting allowed, the browser stays on this document.
    m_text->setOpenLinks(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_text, 1);

    // Licence texts are inserted as plain text: nothing in them is read as markup.
    QTextDocument* document = m_text->document();
    document->setDocumentMargin(16);
    QTextCursor cursor(document);
    const QFont body = typeScaleFont(TypeScale::bodyMedium, font());
    // A new document already holds one empty block. The first paragraph takes it over, as
    // inserting a block would leave a blank line on top.
    bool first = true;
    for (qsizetype e = 0; e < entries.size(); ++e) {
        if (e > 0) {
            // An empty block that draws its ruler as the line between two entries, with half of
            // dividerHeight, 16, above and below.
            QTextBlockFormat divider;
            divider.setTopMargin(dividerHeight / 2);
            divider.setBottomMargin(dividerHeight / 2);
            divider.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, 1);
            cursor.insertBlock(divider);
        }
        for (const LicenseParagraph& paragraph : entries[e].paragraphs()) {
            QTextBlockFormat format;
            format.setBottomMargin(8);
            QTextCharFormat chars;
            QFont font = body;
            // Centred paragraphs are set bold like titles and take no indent; for the others an
            // indent of 2 gives a left margin of 32.
            if (paragraph.centered) {
                format.setAlignment(Qt::AlignHCenter);
                font.setWeight(QFont::Bold);
            } else {
                format.setLeftMargin(indentPerLevel * paragraph.indent);
            }
            chars.setFont(font);
            if (first)
                cursor.setBlockFormat(format);
            else
                cursor.insertBlock(format);
            first = false;
            QString text = paragraph.text;
            // insertText would start a new block at each "\n", with its own bottom margin. A line
            // separator breaks the line inside the same paragraph.
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            cursor.insertText(text, chars);
        }
    }
    // Inserting the text pushes the browser's own cursor along; back at the start, the page opens
    // at its top.
    m_text->moveCursor(QTextCursor::Start);
}

} // namespace veloran
