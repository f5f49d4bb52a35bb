#pragma once
// The output document: written to a temporary file beside the target through one large
// buffer, and renamed into place only when every byte has been written and the file closed
// without error. Until then an older document at the target stays as it was. A program that
// writes under a file-size limit ignores SIGXFSZ (platform/signals.h), so a write that goes
// past it fails here instead of killing the process; one that removes temporary files on
// SIGINT, SIGTERM and SIGHUP (platform/signals.h) has this one removed too.
//
// Only a regular file, or a name where nothing is yet, is replaced so. A character device,
// a FIFO or standard output ("-") is written into directly, as it stands: nothing replaces
// it, and what was written stays written when a write fails. A symbolic link is written
// through, a dangling one too. A folder, a block device, and any file the conversion reads,
// are refused.
//
// The temporary file is ".vantrel-<target>.<host>.<pid>-<n>.tmp" in the target's folder,
// <target> and <host> hashes of the target's name and of the machine's, so its name has the
// same length whatever the target's and a run killed outright (SIGKILL) leaves a file that
// the next run to that target knows: it removes such a file when its process is gone.
#include <string>
#include <string_view>
#include <vector>

#include "output/bytesink.h"

struct stat;

class COutputFile final : public IByteSink {
public:
    COutputFile() = default;
    // Removes the temporary file unless Commit succeeded.
    ~COutputFile() override;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // The path that names standard output.
    static constexpr const char* kStandardOutput = "-";

    // Creates the temporary file beside path, with the permissions, owner and group of the
    // file it replaces where the process may give them, or opens a device, a FIFO or standard
    // output for writing. False (nothing created) for an empty path, a folder, a block
    // device, a socket, a FIFO that no one reads, a write-protected existing file, a folder
    // that is missing or refuses new files, or a file that is one of inputs (the same file,
    // by any name).
    bool Open(const std::string& path, const std::vector<std::string>& inputs = {});

    // Appends bytes; a failed write is remembered and reported by Commit. A large piece goes
    // to the file as it is, after what the buffer holds, without a copy.
    void Write(std::string_view bytes) override {
        if (bytes.size() >= kDirectSize) {
            Flush();
            WriteOut(&bytes, 1);
            return;
        }
        m_buffer.append(bytes);
        if (m_buffer.size() >= kFlushSize) Flush();
    }

    // Pieces of 64 KiB or more together go to the file in one call, after what the buffer
    // holds, without a copy.
    void WriteSeveral(const std::string_view* pieces, std::size_t count) override;

    // Flushes, closes and renames into place. False on any failure: the temporary file is
    // removed and the target left untouched (a target written directly keeps what reached
    // it).
    bool Commit();
    // Drops everything written: the temporary file is removed, the target left untouched.
    void Abandon();

    // The temporary file while one is open; empty for a target written directly.
    const std::string& TemporaryPath() const { return m_tempPath; }
    // True when the last Open opened the target itself: a device, a FIFO or standard output.
    bool WritesDirectly() const { return m_direct; }
    // Why the last Open or Commit failed, as a user reads it: the path and the system's
    // words ("/data/out.kml: Permission denied"); empty after a success.
    const std::string& FailureReason() const { return m_reason; }

private:
    // Keeps the reason and answers false.
    bool Fail(const std::string& path, const std::string& why);
    bool FailWithErrno(const std::string& path);
    // The ways Open goes on once it knows what lies at the path.
    bool OpenStandardOutput(const std::vector<std::string>& inputs);
    bool OpenDirectly(const std::string& path, const struct stat& st);
    bool OpenTemporary(const std::string& path, const struct stat* replaced);
    // Closes the folder and lets go of the signal slot.
    void CloseFolder();
    static constexpr std::size_t kFlushSize = 1u << 20;
    static constexpr std::size_t kDirectSize = 64u << 10;
    // A temporary file is given its disk space a step ahead of the writes: ext4 then writes
    // into space it has already found, about a fifth faster than placing every page as it
    // comes. Commit cuts off what was reserved and not written.
    static constexpr std::size_t kReserveStep = 16u << 20;
    void Flush();
    // Writes the pieces to the file, one after another, retrying after signals and going on
    // after a short write; a failure is kept for Commit.
    void WriteOut(const std::string_view* pieces, std::size_t count);
    // Reserves ahead, when due, for a write of size bytes.
    void BeforeWriting(std::size_t size);
    // Reserves space up to past the end of a write of size bytes; only advice: a system that
    // cannot reserve (or has no room) leaves the writes to place the pages, as before.
    void ReserveAhead(std::size_t size);

    std::string m_target;    // the target as the reasons name it
    std::string m_name;      // the target's name in its folder
    std::string m_tempName;  // the temporary file's name in that folder; empty when direct
    std::string m_tempPath;  // the folder's path and the temporary file's name
    std::string m_buffer;
    int m_fd = -1;
    int m_folder = -1;         // the target's folder, open while a temporary file is
    int m_signalSlot = -1;     // the temporary file's slot for removal on a signal
    bool m_closeFd = true;     // false for standard output, which stays open
    bool m_replacing = false;  // an older document is there to be replaced
    bool m_direct = false;     // the target itself is written
    bool m_failed = false;
    unsigned long long m_written = 0;   // bytes in the temporary file
    unsigned long long m_reserved = 0;  // where the space reserved for it ends
    bool m_reserving = true;            // false once the system refused to reserve
    std::string m_reason;
};
