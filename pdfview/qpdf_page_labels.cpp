#include "pdfview/qpdf_page_labels.h"

#include "pdfview/qpdf_file.h"

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <QDebug>
#include <algorithm>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <vector>

namespace veloran {

namespace {
// A label longer than this, or numbered beyond this, is not believed: the page is shown by its
// number instead (a start of 10^12 in roman numerals would be a billion characters).
constexpr qsizetype maxLabelLength = 64;
constexpr long long maxLabelNumber = 1'000'000'000;

// Empty when the numeral would be longer than `room` characters.
QString roman(long long n, qsizetype room)
{
    static const std::pair<int, const char*> digits[]
        = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    if (n / 1000 > room)
        return {};
    QString text;
    for (const auto& [value, letters] : digits) {
        while (n >= value) {
            text += QLatin1String(letters);
            n -= value;
        }
    }
    return text.size() <= room ? text : QString();
}

// A, B, …, Z, AA, BB, …, ZZ, AAA, …; empty when longer than `room` characters.
QString letters(long long n, qsizetype room)
{
    if (n < 1 || (n - 1) / 26 + 1 > room)
        return {};
    return QString(qsizetype((n - 1) / 26 + 1), QChar('a' + int((n - 1) % 26)));
}

// The label of the page `offset` pages after the first page of its range; empty when it has
// none or none within the bounds.
QString labelText(QPDFObjectHandle label, long long offset)
{
    if (!label.isDictionary())
        return {};
    QString text;
    if (QPDFObjectHandle prefix = label.getKey("/P"); prefix.isString()) {
        const std::string utf8 = prefix.getUTF8Value();
        if (utf8.size() > size_t(4 * maxLabelLength))
            return {};
        text = QString::fromStdString(utf8);
    }
    QPDFObjectHandle start = label.getKey("/St");
    const long long first
        = start.isInteger() ? std::clamp(start.getIntValue(), 1LL, maxLabelNumber + 1) : 1;
    const long long n = first + offset;
    QPDFObjectHandle style = label.getKey("/S");
    const std::string s = style.isName() ? style.getName() : std::string();
    const bool numbered = s == "/D" || s == "/r" || s == "/R" || s == "/a" || s == "/A";
    if (numbered && n > maxLabelNumber)
        return {};
    const qsizetype room = maxLabelLength - text.size();
    if (room < 0)
        return {};
    QString number;
    if (s == "/D")
        number = QString::number(n);
    else if (s == "/r" || s == "/R")
        number = roman(n, room);
    else if (s == "/a" || s == "/A")
        number = letters(n, room);
    if (numbered && (number.isEmpty() || number.size() > room))
        return {};
    text += s == "/R" || s == "/A" ? number.toUpper() : number;
    return text;
}
} // namespace

QList<QString> readQpdfPageLabels(QpdfFile& file, std::optional<int> pageCount)
{
    const QpdfFile::Locked parsed = file.lock();
    QPDF& pdf = parsed.pdf;
    try {
        QPDFObjectHandle tree = pdf.getRoot().getKey("/PageLabels");
        QPDFObjectHandle counted = pdf.getRoot().getKey("/Pages").getKey("/Count");
        if (!tree.isDictionary() || (!pageCount && !counted.isInteger()))
            return {};
        const long long pages = pageCount ? std::max(0, *pageCount)
                                          : std::clamp(counted.getIntValue(), 0LL, 10'000'000LL);
        // Each entry labels the pages from its own up to the next one's.
        std::vector<std::pair<long long, QPDFObjectHandle>> ranges;
        for (const auto& [first, label] : QPDFNumberTreeObjectHelper(tree, pdf)) {
            if (first >= pages)
                break;
            if (!ranges.empty() && first <= ranges.back().first)
                continue; // out of order: the tree is damaged there
            ranges.emplace_back(std::max(0LL, first), label);
        }
        if (ranges.empty())
            return {};
        QList<QString> texts(qsizetype(ranges.front().first));
        texts.reserve(qsizetype(pages));
        for (size_t r = 0; r < ranges.size(); ++r) {
            const long long end = r + 1 < ranges.size() ? ranges[r + 1].first : pages;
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
