#pragma once

// One fuzz target per outside input. A target file defines its entry with
// VELORAN_FUZZ_TARGET(name) { ... } over `data` and `size`; the same file is built two ways:
// - as a libFuzzer program (VELORAN_FUZZ_ENTRY defined, the "fuzz" preset): the entry is
//   LLVMFuzzerTestOneInput;
// - into the corpus replay test of the normal build: the entry is registered by name and fed
//   every file of tests/fuzz/corpus/<name>/.
// A target reports a fault by crashing (failed check, sanitizer report, uncaught exception).

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace veloran::fuzz {

using Entry = void (*)(const std::uint8_t* data, std::size_t size);

struct Target
{
    const char* name;
    Entry entry;
};

// The targets linked into this program, in no particular order.
QList<Target>& registeredTargets();

struct Registration
{
    Registration(const char* name, Entry entry) { registeredTargets().append({name, entry}); }
};

// A broken invariant: reported like a crash, so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs the event loop until `done` holds; a wait that outlasts the limit is a hang.
template<class Predicate> void waitFor(Predicate done, int limitMs = 30000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            fail("the awaited work never finished", __FILE__, __LINE__);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // What the application's event loop would delete by now (processEvents never does).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template<class T> T await(QCoro::Task<T> task, int limitMs = 30000)
{
    std::optional<T> result;
    task.then([&](T value) { result = std::move(value); });
    waitFor([&] { return result.has_value(); }, limitMs);
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    bool done = false;
    task.then([&] { done = true; });
    waitFor([&] { return done; });
}

} // namespace veloran::fuzz

#define VELORAN_FUZZ_CHECK(condition)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::veloran::fuzz::fail(#condition, __FILE__, __LINE__);                                 \
    } while (false)

#ifdef VELORAN_FUZZ_ENTRY
#define VELORAN_FUZZ_TARGET(name)                                                                  \
    static void fuzz_##name(const std::uint8_t* data, std::size_t size);                           \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)              \
    {                                                                                              \
        fuzz_##name(data, size);                                                                   \
        return 0;                                                                                  \
    }                                                                                              \
    static void fuzz_##name(const std::uint8_t* data, std::size_t size)
#else
#define VELORAN_FUZZ_TARGET(name)                                                                  \
    static void fuzz_##name(const std::uint8_t* data, std::size_t size);                           \
    static const ::veloran::fuzz::Registration fuzz_registration_##name(#name, &fuzz_##name);      \
    static void fuzz_##name(const std::uint8_t* data, std::size_t size)
#endif
