#pragma once

// The PDF view tests' helper for the viewer widget (the widget tier).

#include "pdf_test_support.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/wait.h"

#include <QImage>
#include <gtest/gtest.h>

namespace veloran::test {

// Repaints until every tile the view needs has arrived, then grabs the viewport.
inline QImage settledGrab(PdfViewerWidget& widget)
{
    EXPECT_TRUE(waitFor(
        [&] {
            widget.viewport()->repaint();
            return widget.pendingTileCount() == 0;
        },
        10000));
    return widget.viewport()->grab().toImage();
}

} // namespace veloran::test
