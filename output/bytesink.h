#pragma once
// Where a writer's bytes go: a file, an archive's entry, a piece of memory. Bytes flow one
// way, from the writer down through the sinks below it to the file; none comes back up. A
// sink keeps its own failures (a full disk, a closed file) and reports them when its owner
// asks; writers just go on.
//
// Writers that format text keep a chunk of their own and hand it over when it fills (the
// placemark writer's 64 KiB), so a sink sees few, large pieces; a sink takes a large piece
// without copying it where it can.
#include <cstddef>
#include <string>
#include <string_view>

class IByteSink {
public:
    virtual ~IByteSink() = default;
    // Appends bytes. Called by one thread at a time, not always the same one.
    virtual void Write(std::string_view bytes) = 0;
    // Appends count pieces, one after another, as that many Writes would; a sink that can
    // give them to the system in one call does.
    virtual void WriteSeveral(const std::string_view* pieces, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) Write(pieces[i]);
    }
};

// Appends to a string: for text made away from the file, on another thread.
class CStringSink final : public IByteSink {
public:
    explicit CStringSink(std::string& text) : m_text(text) {}
    void Write(std::string_view bytes) override { m_text.append(bytes); }

private:
    std::string& m_text;
};
