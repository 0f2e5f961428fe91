#pragma once

#include "app/documents/pdf_document_config.h"
#include "app/theme/brightness.h"

#include <qcoro/qcorotask.h>

namespace veloran {

class PdfViewerControllerHolding;
class ThemeController;
class WebViewNavigationController;
class WebViewZoomTarget;

// What the shell controller asks of the screen that shows it: the effects only a widget in the
// application's tree can have. The screen owns the controller and outlives it.
class ShellScreen
{
public:
    virtual ~ShellScreen() = default;

    // Closes the side menu when it is open.
    virtual void closeSideMenu() = 0;
    // Opens the About dialog over whatever is open.
    virtual void showAboutDialog() = 0;
    // Closes every dialog and popover above the first screen.
    virtual void closeRoutesAboveFirst() = 0;
    // The theme controller handed down to the screen; throws std::logic_error without one.
    virtual ThemeController& themeController() = 0;
    // The brightness of the theme in force.
    virtual Brightness brightnessInForce() const = 0;
    // Shows the keyboard-shortcut change notices, if any; completes when they are closed.
    virtual QCoro::Task<> showShortcutUpdateNotices() = 0;
    // Checks for a newer release when the application has a release notice.
    virtual QCoro::Task<> checkForNewerRelease() = 0;
    // Whether the app bar shows the PDF Navigation button, the navigation popover's anchor.
    virtual bool hasPdfNavigationButton() const { return false; }
    // Opens the document's navigation popover under that button.
    virtual void showPdfNavigationPopover(PdfDocumentType, PdfViewerControllerHolding*) { }
    // Whether the app bar shows the Web View Navigation button, the web popover's anchor.
    virtual bool hasWebViewNavigationButton() const { return false; }
    // Opens the shown web page's navigation popover under that button.
    virtual void showWebViewNavigationPopover(WebViewNavigationController*, WebViewZoomTarget*) { }
};

} // namespace veloran
