#pragma once

#include <QString>
#include <stdexcept>

namespace veloran {

// A failure of the transport or of the file system inside a refresh, before the refresh maps
// it to a failure kind and message.
class PdfDownloadIoError : public std::runtime_error
{
public:
    enum class Kind { timeout, socket, protocol, tls, fileSystem };

    PdfDownloadIoError(Kind kind, const QString& text)
        : std::runtime_error(text.toStdString())
        , kind_(kind)
        , text_(text)
    { }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }

private:
    Kind kind_;
    QString text_;
};

} // namespace veloran
