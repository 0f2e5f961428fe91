/*
 * The list of targets is a local static, so it is built on the first call. Registrations are
 * themselves static objects in other source files, whose start order is not fixed, and the first
 * one to run must find a list ready to append to.
 */
#include "fuzz/fuzz_target.h"

namespace veloran::fuzz {

QList<Target>& registeredTargets()
{
    static QList<Target> targets;
    return targets;
}

} // namespace veloran::fuzz
