// Every input of the committed fuzz corpora (tests/fuzz/corpus/<target>/), fed to its target's
// entry as the fuzzer did: inputs that once crashed, hung or broke a check stay fixed.

#include "fuzz/fuzz_target.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace veloran::fuzz {
namespace {

const QString corpusRoot = QStringLiteral(VELORAN_SOURCE_DIR "/tests/fuzz/corpus");

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const Target& target : registeredTargets())
        names.emplace_back(target.name);
    std::sort(names.begin(), names.end());
    return names;
}

class FuzzCorpusReplay : public ::testing::TestWithParam<std::string>
{
};

TEST_P(FuzzCorpusReplay, EveryInputPasses)
{
    const auto target = std::find_if(registeredTargets().cbegin(), registeredTargets().cend(),
        [&](const Target& t) { return GetParam() == t.name; });
    ASSERT_NE(target, registeredTargets().cend());
    const QDir corpus(corpusRoot + QLatin1Char('/') + QString::fromStdString(GetParam()));
    const QStringList inputs = corpus.entryList(QDir::Files, QDir::Name);
    // Every target starts from real examples of its input.
    EXPECT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        // A failing input aborts the process, which names it in the trace above.
        std::fprintf(stderr, "%s/%s\n", GetParam().c_str(), qPrintable(name));
        target->entry(
            reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusReplay, ::testing::ValuesIn(targetNames()),
    [](const auto& info) { return info.param; });

// A corpus folder without a target would never be replayed.
TEST(FuzzCorpus, EveryFolderHasATarget)
{
    QSet<QString> targets;
    for (const Target& target : registeredTargets())
        targets.insert(QString::fromLatin1(target.name));
    for (const QString& folder : QDir(corpusRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(targets.contains(folder)) << folder.toStdString();
}

} // namespace
} // namespace veloran::fuzz
