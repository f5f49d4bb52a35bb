#pragma once
// Where a writer's bytes go: a file, a buffer, another writer. A sink keeps its own failures
// (a full disk, a closed file) and reports them when its owner asks; writers just go on.
#include <string_view>

class IByteSink {
public:
    virtual ~IByteSink() = default;
    // Appends bytes. Called by one thread at a time, not always the same one.
    virtual void Write(std::string_view bytes) = 0;
};
