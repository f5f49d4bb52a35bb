#pragma once
// Whether a document is the bytes expected; when not, where the two part, rather than the
// megabytes of both.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes against " << want.size() << " expected, apart from byte "
                                         << at << ": \"" << got.substr(at, 60) << "\" where \"" << want.substr(at, 60)
                                         << "\" was expected";
}
