#pragma once

#include "app/log/debug_print.h"

#include <QStringList>

namespace veloran::test {

// Collects every line printed through the debug print while it lives, and puts the previous
// print back when it goes, also when a failed assertion leaves the test early.
class DebugPrintCapture
{
public:
    DebugPrintCapture()
        : m_previous(setDebugPrint([this](const QString& line) { lines.append(line); }))
    { }
    ~DebugPrintCapture() { setDebugPrint(m_previous); }
    DebugPrintCapture(const DebugPrintCapture&) = delete;
    DebugPrintCapture& operator=(const DebugPrintCapture&) = delete;

    QStringList lines;

private:
    DebugPrintFunction m_previous;
};

} // namespace veloran::test
