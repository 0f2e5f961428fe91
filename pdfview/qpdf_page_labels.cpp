#include "pdfview/qpdf_page_labels.h"

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <QDebug>
#include <QFile>
#include <algorithm>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <vector>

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

// The label of the page `offset` pages after the first page of its range.
QString labelText(QPDFObjectHandle label, long long offset)
{
    if (!label.isDictionary())
        return {};
    QString text;
    if (QPDFObjectHandle prefix = label.getKey("/P"); prefix.isString())
        text = QString::fromStdString(prefix.getUTF8Value());
    QPDFObjectHandle start = label.getKey("/St");
    const long long n = (start.isInteger() ? std::max(1LL, start.getIntValue()) : 1) + offset;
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

QList<QString> readQpdfPageLabels(const QString& filePath)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(filePath).constData());
        QPDFObjectHandle tree = pdf.getRoot().getKey("/PageLabels");
        QPDFObjectHandle counted = pdf.getRoot().getKey("/Pages").getKey("/Count");
        if (!tree.isDictionary() || !counted.isInteger())
            return {};
        const long long pageCount = std::clamp(counted.getIntValue(), 0LL, 10'000'000LL);
        // Each entry labels the pages from its own up to the next one's.
        std::vector<std::pair<long long, QPDFObjectHandle>> ranges;
        for (const auto& [first, label] : QPDFNumberTreeObjectHelper(tree, pdf)) {
            if (first >= pageCount)
                break;
            if (!ranges.empty() && first <= ranges.back().first)
                continue; // out of order: the tree is damaged there
            ranges.emplace_back(std::max(0LL, first), label);
        }
        if (ranges.empty())
            return {};
        QList<QString> texts(qsizetype(ranges.front().first));
        texts.reserve(qsizetype(pageCount));
        for (size_t r = 0; r < ranges.size(); ++r) {
            const long long end = r + 1 < ranges.size() ? ranges[r + 1].first : pageCount;
            for (long long page = ranges[r].first; page < end; ++page)
                texts.append(labelText(ranges[r].second, page - ranges[r].first));
        }
        return texts;
    } catch (const std::exception& e) {
        qWarning() << "PDF page labels unreadable:" << e.what();
        return {};
    }
}

} // namespace veloran
