#include "pdfview/qpdf_page_labels.h"

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <QDebug>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>

namespace veloran {

namespace {
QString roman(long long n)
{
    static const std::pair<int, const char*> digits[]
        = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString text;
    for (const auto& [value, letters] : digits) {
        while (n >= value) {
            text += QLatin1String(letters);
            n -= value;
        }
    }
    return text;
}

// A, B, …, Z, AA, BB, …, ZZ, AAA, …
QString letters(long long n)
{
    if (n < 1)
        return {};
    return QString(int((n - 1) / 26 + 1), QChar('a' + int((n - 1) % 26)));
}

QString labelText(QPDFObjectHandle label)
{
    if (!label.isDictionary())
        return {};
    QString text;
    if (QPDFObjectHandle prefix = label.getKey("/P"); prefix.isString())
        text = QString::fromStdString(prefix.getUTF8Value());
    QPDFObjectHandle start = label.getKey("/St");
    const long long n = start.isInteger() ? std::max(1LL, start.getIntValue()) : 1;
    QPDFObjectHandle style = label.getKey("/S");
    const std::string s = style.isName() ? style.getName() : std::string();
    if (s == "/D")
        text += QString::number(n);
    else if (s == "/r")
        text += roman(n);
    else if (s == "/R")
        text += roman(n).toUpper();
    else if (s == "/a")
        text += letters(n);
    else if (s == "/A")
        text += letters(n).toUpper();
    return text;
}
} // namespace

QList<QString> readQpdfPageLabels(const QByteArray& bytes, int pageCount)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document", bytes.constData(), size_t(bytes.size()));
        QPDFPageLabelDocumentHelper labels(pdf);
        if (!labels.hasPageLabels())
            return {};
        QList<QString> texts;
        texts.reserve(pageCount);
        for (int i = 0; i < pageCount; ++i)
            texts.append(labelText(labels.getLabelForPage(i)));
        return texts;
    } catch (const std::exception& e) {
        qWarning() << "PDF page labels unreadable:" << e.what();
        return {};
    }
}

} // namespace veloran
