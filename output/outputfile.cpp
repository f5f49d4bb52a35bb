#include "output/outputfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/fileutil.h"
#include "platform/signals.h"

namespace {

// Links followed before the chain counts as a loop, as the kernel counts.
constexpr int kMaxLinks = 40;

// Write permission as the user sees it: for root too, a file or folder without any write
// bit counts as write-protected, as a read-only attribute does for an administrator.
bool Writable(const std::string& path, const struct stat& st) {
    if (::access(path.c_str(), W_OK) != 0) return false;
    return ::geteuid() != 0 || (st.st_mode & 0222) != 0;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a chain of symbolic links that starts at path ends: the first path that is no link,
// whether something is there or not (a dangling link is written through, not replaced).
// False, with errno set, for a loop or a link that cannot be read.
bool FollowLinks(std::string& path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) >= link.size()) {
            errno = ENAMETOOLONG;  // the link grew while it was read
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        path = !link.empty() && link[0] == '/' ? link : DirectoryOf(path) + link;
    }
    errno = ELOOP;
    return false;
}

std::uint64_t Fnv1a(const char* bytes, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// ".vantrel-<hash of name>.<hash of this machine's name>.": what the temporary files of runs
// to the target `name` on this machine share, whatever their process.
std::string TemporaryPrefix(const std::string& name) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, ".vantrel-%016llx.%08x.",
                  static_cast<unsigned long long>(Fnv1a(name.data(), name.size())),
                  static_cast<unsigned>(Fnv1a(host, std::strlen(host)) & 0xffffffffu));
    return prefix;
}

// The process that named a temporary file "<prefix><pid>-<n>.tmp"; 0 for any other name.
long ProcessOf(const char* name, const std::string& prefix) {
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* p = name + prefix.size();
    long pid = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (pid > 100000000) return 0;
        pid = pid * 10 + (*p - '0');
    }
    if (*p++ != '-' || !(*p >= '0' && *p <= '9')) return 0;
    while (*p >= '0' && *p <= '9') ++p;
    return std::strcmp(p, ".tmp") == 0 ? pid : 0;
}

// Removes from the folder the temporary files of runs to the same target on this machine
// whose process no longer exists: what a run killed outright left.
void RemoveLeftBehind(int folder, const std::string& prefix) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // a folder that may be written but not read keeps them
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(listing)) {
        const long pid = ProcessOf(entry->d_name, prefix);
        if (pid <= 0 || pid == self) continue;
        // EPERM: the process is there, someone else's.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// The input that is the very file st describes, or null.
const std::string* SameAsInput(const struct stat& st, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        struct stat in;
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) return &input;
    }
    return nullptr;
}

std::string InputReason(const std::string& input) {
    std::string extension = GetPathExtension(input);
    std::string lower = extension;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == ".shp") return "is the shapefile being converted";
    return "is the shapefile's own " + extension;
}

// Blocks the signals that remove temporary files while one is made and handed over, so that
// none comes between the two.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before;
};

}  // namespace

COutputFile::~COutputFile() { Abandon(); }

bool COutputFile::Fail(const std::string& path, const std::string& why) {
    m_reason = path.empty() ? why : path + ": " + why;
    return false;
}

bool COutputFile::FailWithErrno(const std::string& path) { return Fail(path, std::strerror(errno)); }

bool COutputFile::Open(const std::string& path, const std::vector<std::string>& inputs) {
    Abandon();
    m_reason.clear();
    m_failed = false;
    m_written = m_reserved = 0;
    m_reserving = true;
    m_replacing = false;
    m_direct = false;
    m_closeFd = true;
    m_target = path;
    if (path.empty()) return Fail(path, "no file named");
    if (path == kStandardOutput) return OpenStandardOutput(inputs);

    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return FailWithErrno(path);
        return OpenTemporary(path, nullptr);
    }
    // Writing a document over a disk or a folder is never what was meant.
    if (S_ISDIR(st.st_mode)) return Fail(path, "is a folder");
    if (S_ISBLK(st.st_mode)) return Fail(path, "is a block device");
    if (const std::string* input = SameAsInput(st, inputs)) return Fail(path, InputReason(*input));
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return OpenDirectly(path, st);
    if (!S_ISREG(st.st_mode)) return Fail(path, "is not a file that can be written");
    return OpenTemporary(path, &st);
}

bool COutputFile::OpenStandardOutput(const std::vector<std::string>& inputs) {
    m_target = "standard output";
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0) return FailWithErrno(m_target);
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0) return FailWithErrno(m_target);
    // A closed standard output is held by a file open for reading (ReserveStandardStreams).
    if ((flags & O_ACCMODE) == O_RDONLY) return Fail(m_target, "is not open for writing");
    if (const std::string* input = SameAsInput(st, inputs)) return Fail(m_target, InputReason(*input));
    m_fd = STDOUT_FILENO;
    m_closeFd = false;
    m_direct = true;
    m_buffer.clear();
    m_buffer.reserve(kFlushSize + 4096);
    return true;
}

// Opened as it stands, without creating or truncating anything, and without waiting: a FIFO
// that no one reads fails at once rather than hold the program until someone does.
bool COutputFile::OpenDirectly(const std::string& path, const struct stat& st) {
    if (S_ISSOCK(st.st_mode)) return Fail(path, "is a socket, not a file that can be written");
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(st.st_mode)) return Fail(path, "is a FIFO that nothing reads");
        return FailWithErrno(path);
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return Fail(path, "was replaced while it was opened");
    }
    // Writes wait for a slow reader, as writes to any file would.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_direct = true;
    m_buffer.clear();
    m_buffer.reserve(kFlushSize + 4096);
    return true;
}

bool COutputFile::OpenTemporary(const std::string& path, const struct stat* replaced) {
    std::string target = path;
    if (!FollowLinks(target)) return FailWithErrno(path);
    if (replaced) {
        // The file the links lead to is the one that was there.
        struct stat final;
        if (::lstat(target.c_str(), &final) != 0 || final.st_dev != replaced->st_dev ||
            final.st_ino != replaced->st_ino) {
            return Fail(path, "leads through links to a file that cannot be replaced by its name");
        }
        if (!Writable(target, *replaced)) return Fail(path, "is write-protected");
    }
    m_target = target;
    m_name = BaseNameOf(target);
    if (m_name.empty() || m_name == "." || m_name == "..") return Fail(path, "names a folder, not a file");
    const std::string directory = DirectoryOf(target);
    const std::string folderPath = directory.empty() ? "." : directory;
    // Everything from here on is done in the folder, by name: a path as long as the system
    // allows still leaves room for the temporary file beside it.
    const int folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return FailWithErrno(folderPath);
    struct stat dirStat;
    if (::fstat(folder, &dirStat) != 0 || !Writable(folderPath, dirStat)) {
        ::close(folder);
        return Fail(folderPath, "the folder is write-protected");
    }

    const std::string prefix = TemporaryPrefix(m_name);
    RemoveLeftBehind(folder, prefix);
    // Never readable by more than the older document is, not even while it is written.
    const mode_t mode = replaced ? (replaced->st_mode & 0777) : 0666;
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
        SignalsHeld held;
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const int error = errno;
            ::close(folder);
            errno = error;
            return FailWithErrno(directory + prefix + "*.tmp");
        }
        m_fd = fd;
        m_folder = folder;
        m_tempName = name;
        m_tempPath = directory + name;
        m_signalSlot = HoldTemporaryFile(folder, name.c_str());
        break;
    }
    if (m_fd < 0) {
        ::close(folder);
        errno = EEXIST;
        return FailWithErrno(directory + prefix + "*.tmp");
    }
    if (replaced) {
        // The older document's owner and group, where the process may give them (root may);
        // then its permission bits exactly, which the umask may have narrowed and a change of
        // owner may have cleared.
        if (replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid()) {
            // Refused (EPERM) for anyone but root: the file is then the process's own.
            if (::fchown(m_fd, replaced->st_uid, replaced->st_gid) != 0 && errno != EPERM) {
                // Nothing more to do: the document is written all the same.
            }
        }
        if (::fchmod(m_fd, replaced->st_mode & 07777) != 0) {
            FailWithErrno(m_target);
            const std::string reason = m_reason;
            Abandon();
            m_reason = reason;
            return false;
        }
        m_replacing = true;
    }
    m_buffer.clear();
    m_buffer.reserve(kFlushSize + 4096);
    return true;
}

void COutputFile::Flush() {
    const std::string_view buffered(m_buffer);
    WriteOut(&buffered, 1);
    m_buffer.clear();
}

void COutputFile::BeforeWriting(std::size_t size) {
    // A document that ends within the first buffer reserves nothing.
    if (m_reserving && !m_tempName.empty() && m_written + size > m_reserved && m_written + size > kFlushSize)
        ReserveAhead(size);
}

void COutputFile::WriteSeveral(const std::string_view* pieces, std::size_t count) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += pieces[i].size();
    if (total < kDirectSize) {
        for (std::size_t i = 0; i < count; ++i) Write(pieces[i]);
        return;
    }
    Flush();
    WriteOut(pieces, count);
}

void COutputFile::WriteOut(const std::string_view* pieces, std::size_t count) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += pieces[i].size();
    BeforeWriting(total);
    // A few pieces at a time: writev takes at most IOV_MAX, and a write cut short goes on
    // from where it stopped, inside a piece or at the next.
    constexpr std::size_t kAtOnce = 64;
    struct iovec vectors[kAtOnce];
    std::size_t next = 0;  // the first piece not yet in vectors
    std::size_t used = 0, first = 0;
    while (!m_failed && (first < used || next < count)) {
        if (first == used) first = used = 0;
        while (used < kAtOnce && next < count) {
            if (!pieces[next].empty()) {
                vectors[used].iov_base = const_cast<char*>(pieces[next].data());
                vectors[used].iov_len = pieces[next].size();
                ++used;
            }
            ++next;
        }
        if (first == used) break;
        const ssize_t n = ::writev(m_fd, vectors + first, static_cast<int>(used - first));
        if (n < 0) {
            if (errno == EINTR) continue;
            m_failed = true;
            FailWithErrno(m_target);
            break;
        }
        m_written += static_cast<unsigned long long>(n);
        auto done = static_cast<std::size_t>(n);
        while (done > 0 && first < used) {
            const std::size_t take = done < vectors[first].iov_len ? done : vectors[first].iov_len;
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + take;
            vectors[first].iov_len -= take;
            done -= take;
            if (vectors[first].iov_len == 0) ++first;
        }
    }
}

void COutputFile::ReserveAhead(std::size_t size) {
    const unsigned long long from = m_reserved > m_written ? m_reserved : m_written;
    const unsigned long long end = m_written + size + kReserveStep;
    // FALLOC_FL_KEEP_SIZE: the file's size stays what was written, so a reader, or a run that
    // ends here, never sees the reserved space as zeros. Not posix_fallocate, which writes
    // zeros where the system cannot reserve.
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(end - from)) == 0) {
        m_reserved = end;
    } else {
        m_reserving = false;  // unsupported, or no room: not asked again
    }
}

namespace {

// Puts the finished file at target, atomically: a reader sees the older document or the new
// one, never neither. An older document is swapped out rather than renamed over, and then
// removed under the temporary name: ext4 writes back a file renamed over another at once
// (its guard against empty files after a crash), which costs a large document many
// milliseconds that a plain removal of the old one does not. A filesystem that cannot swap,
// or a target gone meanwhile, gets the plain rename.
bool MoveIntoPlace(int folder, const std::string& temp, const std::string& target, bool replacing) {
    if (replacing && ::renameat2(folder, temp.c_str(), folder, target.c_str(), RENAME_EXCHANGE) == 0) {
        // The older document, now under the temporary name; the new one is in place
        // whatever the removal gives. Anything but a file put there meanwhile goes back.
        struct stat st;
        if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(folder, temp.c_str(), 0);
            return true;
        }
        if (::renameat2(folder, temp.c_str(), folder, target.c_str(), RENAME_EXCHANGE) != 0) return false;
    }
    return ::renameat(folder, temp.c_str(), folder, target.c_str()) == 0;
}

}  // namespace

bool COutputFile::Commit() {
    if (m_fd < 0) return false;
    Flush();
    if (m_tempName.empty()) {
        // Written directly: what reached the target stays there either way.
        if (m_closeFd && ::close(m_fd) != 0 && !m_failed) {
            m_failed = true;
            FailWithErrno(m_target);
        }
        m_fd = -1;
        return !m_failed;
    }
    // Space reserved past the end goes back; the size is already the written one, so this
    // changes no byte of the document. A failure here leaves only that space taken.
    if (!m_failed && m_reserved > m_written) {
        while (::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0 && errno == EINTR) {
        }
    }
    if (::close(m_fd) != 0 && !m_failed) {
        m_failed = true;
        FailWithErrno(m_target);
    }
    m_fd = -1;
    if (!m_failed && !MoveIntoPlace(m_folder, m_tempName, m_name, m_replacing)) {
        m_failed = true;
        FailWithErrno(m_target);
    }
    if (m_failed) ::unlinkat(m_folder, m_tempName.c_str(), 0);
    m_tempName.clear();
    m_tempPath.clear();
    CloseFolder();
    return !m_failed;
}

void COutputFile::Abandon() {
    if (m_fd >= 0) {
        if (m_closeFd) ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.empty()) {
        ::unlinkat(m_folder, m_tempName.c_str(), 0);
        m_tempName.clear();
        m_tempPath.clear();
    }
    CloseFolder();
    m_buffer.clear();
}

void COutputFile::CloseFolder() {
    ReleaseTemporaryFile(m_signalSlot);
    m_signalSlot = -1;
    if (m_folder >= 0) ::close(m_folder);
    m_folder = -1;
}
