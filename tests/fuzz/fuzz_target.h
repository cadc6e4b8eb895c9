#pragma once

// One fuzz target: a function from bytes to nothing that must neither crash, hang, leak nor
// trip a sanitizer, whatever the bytes. Built two ways from the same source:
//
// - with YARLO_FUZZ_ENGINE (scripts/fuzz, clang's libFuzzer under ASan and UBSan), each target
//   is an executable of its own whose LLVMFuzzerTestOneInput is the target;
// - without it, every target registers itself with fuzz_replay, an ordinary test that runs each
//   one over its committed seed corpus and every crash file ever found.
//
// A target throws only what the code under test is allowed to throw (its own errors, caught
// inside the target); anything else escaping counts as a crash, as does a broken invariant
// reported through YARLO_FUZZ_CHECK.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

using TargetFunction = void (*)(const std::uint8_t *data, std::size_t size);

struct Target {
    const char *name;
    TargetFunction run;
};

// The targets linked into this executable, in registration order.
std::vector<Target> &targets();

inline bool registerTarget(const char *name, TargetFunction run)
{
    targets().push_back({ name, run });
    return true;
}

// Process-wide set-up every target may rely on (an application object, a private temporary
// directory); done once, before the first input.
void initialise();
// A directory of this process's own, for targets that need files.
const std::string &scratchDirectory();

[[noreturn]] inline void invariantBroken(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "fuzz invariant broken: %s (%s:%d)\n", what, file, line);
    std::abort();
}

} // namespace fuzz

#define YARLO_FUZZ_CHECK(condition)                                                                \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::invariantBroken(#condition, __FILE__, __LINE__);                               \
    } while (false)

#ifdef YARLO_FUZZ_ENGINE
#define YARLO_FUZZ_TARGET(name)                                                                    \
    static void name##Target(const std::uint8_t *data, std::size_t size);                          \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                           \
    {                                                                                              \
        ::fuzz::initialise();                                                                      \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)              \
    {                                                                                              \
        name##Target(data, size);                                                                  \
        return 0;                                                                                  \
    }                                                                                              \
    static void name##Target(const std::uint8_t *data, std::size_t size)
#else
#define YARLO_FUZZ_TARGET(name)                                                                    \
    static void name##Target(const std::uint8_t *data, std::size_t size);                          \
    [[maybe_unused]] static const bool name##Registered                                            \
        = ::fuzz::registerTarget(#name, &name##Target);                                            \
    static void name##Target(const std::uint8_t *data, std::size_t size)
#endif
