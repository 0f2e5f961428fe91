/*
 * Turns a fault into its report by looking up the fault's kind and the stage in one constant
 * table. The matching row names the failure kind and chooses how the message and the log line are
 * built; messageOf and lineOf then fill these in from the fault and the document's configuration.
 * Nothing is kept between calls, so equal input gives an equal report.
 */
#include "app/documents/pdf_download_fault.h"

#include <algorithm>
#include <iterator>

namespace veloran {

namespace {

using Kind = PdfDownloadFault::Kind;
using Stage = PdfDownloadStage;
using Failure = PdfDownloadFailure;

enum class Message {
    downloadFailed, // the document's download-failed message
    requestTimedOut, // "<name> request timed out. Please retry."
    downloadTimedOut, // "<name> download timed out. Please retry."
    notSaved, // "<name> could not be saved locally. Please retry."
    own, // the fault's own text
};

enum class Line {
    prefixed, // the row's prefix, then the fault's text
    own, // the fault's text
    withCause, // the fault's text, a blank, its cause
};

// Kind and stage together are the key of a row. The prefix is read only for Line::prefixed, so the
// other rows leave it empty.
struct Rule
{
    Kind kind;
    Stage stage;
    Failure failure;
    Message message;
    Line line;
    const char* prefix = "";
};

// Transport and file-system faults are logged with the stage's own words; an attempt's
// message then travels as a rejected fault to the refresh, which logs it once more.
constexpr Rule rules[] = {
    {Kind::timeout, Stage::downloadAttempt, Failure::noConnection, Message::downloadTimedOut,
        Line::prefixed, "download timed out: "},
    {Kind::socket, Stage::downloadAttempt, Failure::noConnection, Message::downloadFailed,
        Line::prefixed, "download failed: "},
    {Kind::protocol, Stage::downloadAttempt, Failure::noConnection, Message::downloadFailed,
        Line::prefixed, "download failed: "},
    {Kind::tls, Stage::downloadAttempt, Failure::certificate, Message::downloadFailed,
        Line::prefixed, "download failed: "},
    {Kind::fileSystem, Stage::downloadAttempt, Failure::storage, Message::notSaved, Line::prefixed,
        "save failed: "},

    {Kind::timeout, Stage::refresh, Failure::noConnection, Message::requestTimedOut, Line::prefixed,
        "request timed out: "},
    {Kind::socket, Stage::refresh, Failure::noConnection, Message::downloadFailed, Line::prefixed,
        "connection failed: "},
    {Kind::protocol, Stage::refresh, Failure::noConnection, Message::downloadFailed, Line::prefixed,
        "connection failed: "},
    {Kind::tls, Stage::refresh, Failure::certificate, Message::downloadFailed, Line::prefixed,
        "secure connection failed: "},
    {Kind::fileSystem, Stage::refresh, Failure::storage, Message::notSaved, Line::prefixed,
        "save failed: "},
    {Kind::rejected, Stage::refresh, Failure::unknown /* the fault's own */, Message::own,
        Line::own},
    {Kind::manifestNotRecorded, Stage::refresh, Failure::storage, Message::own, Line::withCause},
    {Kind::unexpected, Stage::refresh, Failure::unknown, Message::downloadFailed, Line::own},
};

QString messageOf(Message message, const PdfDownloadFault& fault, const PdfDocumentConfig& config)
{
    switch (message) {
    case Message::downloadFailed:
        return config.downloadFailedMessage;
    case Message::requestTimedOut:
        return config.displayName + QStringLiteral(" request timed out. Please retry.");
    case Message::downloadTimedOut:
        return config.displayName + QStringLiteral(" download timed out. Please retry.");
    case Message::notSaved:
        return config.displayName + QStringLiteral(" could not be saved locally. Please retry.");
    case Message::own:
        return fault.text;
    }
    // Reached only with a value outside the enum. The switch has no default, so a compiler can
    // warn when a new enumerator is left out.
    return fault.text;
}

// A timeout with the text "30 s" gives "download timed out: 30 s" in an attempt and "request timed
// out: 30 s" in the refresh.
QString lineOf(const Rule& rule, const PdfDownloadFault& fault)
{
    switch (rule.line) {
    case Line::prefixed:
        return QString::fromLatin1(rule.prefix) + fault.text;
    case Line::own:
        return fault.text;
    case Line::withCause:
        return fault.text + QLatin1Char(' ') + fault.cause;
    }
    return fault.text;
}

} // namespace

std::optional<PdfDownloadFailureReport> classifyPdfDownloadFault(
    const PdfDownloadFault& fault, PdfDownloadStage stage, const PdfDocumentConfig& config)
{
    // No pair of kind and stage has two rows, so the table's order does not matter; a second row
    // for a pair would never be found.
    const auto rule = std::find_if(std::begin(rules), std::end(rules),
        [&](const Rule& r) { return r.kind == fault.kind && r.stage == stage; });
    // Every kind has a refresh row, so only an attempt ends here, with rejected,
    // manifestNotRecorded or unexpected. A new kind without a refresh row would get no report
    // there.
    if (rule == std::end(rules))
        return std::nullopt;
    // A rejected fault keeps its own kind: one rejected as certificate is reported as certificate,
    // not as the row's unknown. The copy flag counts only for manifestNotRecorded, while the
    // folder passes through for any kind.
    return PdfDownloadFailureReport {
        .failure = fault.kind == Kind::rejected ? fault.failure : rule->failure,
        .message = messageOf(rule->message, fault, config),
        .logLine = lineOf(*rule, fault),
        .reportsError = fault.kind == Kind::unexpected,
        .discardsCopy = fault.kind == Kind::manifestNotRecorded && fault.copyDiscarded,
        .unwritableFolder = fault.unwritableFolder,
    };
}

} // namespace veloran
