// The one table from a refresh's faults to the snapshot's kind and message and the error line,
// at both places a fault is classified.
#include "app/documents/pdf_download_fault.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace veloran;

namespace veloran {

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the report type. In the unnamed namespace below it would go unseen, and a failed comparison
// would not show the fields by name. It also serves reports held in a std::optional.
void PrintTo(const PdfDownloadFailureReport& report, std::ostream* out)
{
    *out << "{failure " << int(report.failure) << ", \"" << report.message.toStdString() << "\", \""
         << report.logLine.toStdString() << "\", reports " << report.reportsError << ", discards "
         << report.discardsCopy << "}";
}

} // namespace veloran

namespace {

using Kind = PdfDownloadFault::Kind;
using Stage = PdfDownloadStage;
using Failure = PdfDownloadFailure;

} // namespace

// Runs faults through classifyPdfDownloadFault() at both stages. The two halves of the table
// belong together: a fault that the download attempt answers with no report, such as a rejected
// file, has a row in the refresh half that does give one. A new kind of fault needs a row in each
// half to keep that visible.
TEST(PdfDownloadFault, EveryFaultHasOneReportAtEachStage)
{
    const PdfDocumentConfig& config = PdfDocumentConfig::userManual();
    // Taken from the configuration, so its wording can change without touching the table; the
    // other messages are spelled out with the document's name in them.
    const QString failed = config.downloadFailedMessage;
    const QString notSaved
        = QStringLiteral("User's Manual could not be saved locally. Please retry.");
    // The text becomes the message, while the log line is text and cause joined by a space, ending
    // here in "manifest. disk full". The copyDiscarded flag comes back as discardsCopy.
    const PdfDownloadFault notRecorded {.kind = Kind::manifestNotRecorded,
        .text = QStringLiteral("Could not persist User's Manual PDF manifest."),
        .cause = QStringLiteral("disk full"),
        .copyDiscarded = true};
    // Same kind and text as notRecorded but with copyDiscarded false, which shows that
    // discardsCopy follows the fault and is not fixed by its kind.
    const PdfDownloadFault notAccepted {.kind = Kind::manifestNotRecorded,
        .text = QStringLiteral("Could not persist User's Manual PDF manifest."),
        .cause = QStringLiteral("Could not persist PDF manifest."),
        .copyDiscarded = false};
    // A rejected fault brings its own failure and wording, and the refresh uses "bad" unchanged
    // for both message and log line.
    const PdfDownloadFault rejected
        = PdfDownloadFault::rejected(Failure::invalidFile, QStringLiteral("bad"));
    // The raw text goes to the log line alone; the message is the general download failure. This
    // is the row that expects reportsError to be set.
    const PdfDownloadFault unexpected {
        .kind = Kind::unexpected, .text = QStringLiteral("FormatException: x")};

    struct Case
    {
        PdfDownloadFault fault;
        Stage stage;
        // Empty when the stage leaves the fault unmapped, which is not the same as a report with
        // empty fields.
        std::optional<PdfDownloadFailureReport> report;
    };
    // These faults differ in kind alone, so whatever differs between their reports comes from kind
    // and stage. The text "E" shows where the fault's own words end up: a timeout gives "download
    // timed out: E" in an attempt and "request timed out: E" by the refresh.
    const auto fault
        = [](Kind kind) { return PdfDownloadFault {.kind = kind, .text = QStringLiteral("E")}; };
    // For the kinds mapped at both stages, the stage changes wording but not the failure: tls is a
    // certificate failure in both, logged as "download failed: E" and then as "secure connection
    // failed: E". A fileSystem fault gives the same report at either stage.
    const Case cases[] = {
        // Inside an attempt: the attempt's own words; what it does not map passes on as it is.
        {fault(Kind::timeout), Stage::downloadAttempt,
            PdfDownloadFailureReport {Failure::noConnection,
                QStringLiteral("User's Manual download timed out. Please retry."),
                QStringLiteral("download timed out: E")}},
        {fault(Kind::socket), Stage::downloadAttempt,
            PdfDownloadFailureReport {
                Failure::noConnection, failed, QStringLiteral("download failed: E")}},
        {fault(Kind::protocol), Stage::downloadAttempt,
            PdfDownloadFailureReport {
                Failure::noConnection, failed, QStringLiteral("download failed: E")}},
        {fault(Kind::tls), Stage::downloadAttempt,
            PdfDownloadFailureReport {
                Failure::certificate, failed, QStringLiteral("download failed: E")}},
        {fault(Kind::fileSystem), Stage::downloadAttempt,
            PdfDownloadFailureReport {
                Failure::storage, notSaved, QStringLiteral("save failed: E")}},
        {rejected, Stage::downloadAttempt, std::nullopt},
        {notRecorded, Stage::downloadAttempt, std::nullopt},
        {unexpected, Stage::downloadAttempt, std::nullopt},

        // By the refresh.
        {fault(Kind::timeout), Stage::refresh,
            PdfDownloadFailureReport {Failure::noConnection,
                QStringLiteral("User's Manual request timed out. Please retry."),
                QStringLiteral("request timed out: E")}},
        {fault(Kind::socket), Stage::refresh,
            PdfDownloadFailureReport {
                Failure::noConnection, failed, QStringLiteral("connection failed: E")}},
        {fault(Kind::protocol), Stage::refresh,
            PdfDownloadFailureReport {
                Failure::noConnection, failed, QStringLiteral("connection failed: E")}},
        {fault(Kind::tls), Stage::refresh,
            PdfDownloadFailureReport {
                Failure::certificate, failed, QStringLiteral("secure connection failed: E")}},
        {fault(Kind::fileSystem), Stage::refresh,
            PdfDownloadFailureReport {
                Failure::storage, notSaved, QStringLiteral("save failed: E")}},
        {rejected, Stage::refresh,
            PdfDownloadFailureReport {
                Failure::invalidFile, QStringLiteral("bad"), QStringLiteral("bad")}},
        {notRecorded, Stage::refresh,
            PdfDownloadFailureReport {Failure::storage,
                QStringLiteral("Could not persist User's Manual PDF manifest."),
                QStringLiteral("Could not persist User's Manual PDF manifest. disk full"), false,
                true}},
        {notAccepted, Stage::refresh,
            PdfDownloadFailureReport {Failure::storage,
                QStringLiteral("Could not persist User's Manual PDF manifest."),
                QStringLiteral("Could not persist User's Manual PDF manifest. Could not persist "
                               "PDF manifest."),
                false, false}},
        {unexpected, Stage::refresh,
            PdfDownloadFailureReport {
                Failure::unknown, failed, QStringLiteral("FormatException: x"), true}},
    };
    for (const Case& c : cases) {
        // The rows have no names, so kind and stage identify them as numbers. notRecorded and
        // notAccepted share both at the refresh stage; there the printed reports tell them apart.
        SCOPED_TRACE(
            testing::Message() << "kind " << int(c.fault.kind) << " at stage " << int(c.stage));
        EXPECT_EQ(classifyPdfDownloadFault(c.fault, c.stage, config), c.report);
    }
}
