#pragma once

#include "app/app_core_export.h"
#include "app/magnifier/magnifying_glass_layout.h"

#include <QCborValue>
#include <QPointF>
#include <Qt>
#include <functional>
#include <optional>
#include <utility>

namespace veloran {

class BinaryMessenger;

// Tells the host where the magnifying glass's lens is ("setLens" / "clearLens" on
// "veloran/magnifying_glass_cursor"), so it can show the lens's cursors where the application
// cannot. Sends only when the lens centre or radius changes, without waiting; failures are
// dropped without a word (the glass works without the host's cursor). UI thread only.
class VELORAN_APP_CORE_EXPORT MagnifyingGlassCursor
{
public:
    static constexpr const char* channelName = "veloran/magnifying_glass_cursor";

    // The end the channel talks through, asked at every report; empty, or null: the host is
    // told nothing.
    using MessengerSource = std::function<BinaryMessenger*()>;

    explicit MagnifyingGlassCursor(MessengerSource messenger = {});

    void report(const MagnifyingGlassLayout& layout);
    void clear();
    // The pair last reported (lens centre, radius), or none.
    const std::optional<std::pair<QPointF, double>>& reported() const { return m_reported; }

    // The cursor the glass shows for `shape`: the diagonal resize cursors are left to the
    // host (none: the widget sets no cursor of its own).
    static std::optional<Qt::CursorShape> cursorFor(Qt::CursorShape shape);

private:
    void invoke(const QString& method, const QCborValue& arguments);

    MessengerSource m_messenger;
    std::optional<std::pair<QPointF, double>> m_reported;
};

} // namespace veloran
