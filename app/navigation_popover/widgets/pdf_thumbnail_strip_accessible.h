#pragma once

namespace veloran {

// Screen readers see a thumbnail strip as a list with one item per page, named "Page" and its
// number, placed where the page is drawn, focused where the keyboard is, selected where the
// reader is; pressing an item goes to its page as a click does. Installed once for the process.
void installPdfThumbnailStripAccessibleFactory();

} // namespace veloran
