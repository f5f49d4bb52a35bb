/*
 * Builds a new tileset folder beside the one it replaces and swaps it in whole. Open checks the
 * target's folder, clears what dead runs left beside it and makes the temporary folder; WriteFile
 * then fills that folder, and Commit renames it into place. The path in m_temporary carries the
 * state between them: it is set once the folder is made and cleared by a successful Commit or by
 * Abandon, which the destructor also calls. Failures pass through Fail, whose stored reason later
 * stops Commit.
 */
#include "app/tiles3d/tilefolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Folds only the text to lower case, so the suffix must be given in lower case: "Tileset.JSON"
// matches "tileset.json". Only ASCII letters are folded, whatever the locale.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Reads errno, so it has to run before any other system call can change it.
std::string SystemReason(const std::string& path) { return path + ": " + std::strerror(errno); }

// Removes path and, for a folder, everything in it; quietly, as far as it can.
void RemoveTree(const std::string& path) {
    // lstat does not follow a symbolic link, so a link is unlinked itself and what it points to
    // stays.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* listing = ::opendir(path.c_str())) {
            // The names are gathered first and the listing closed, so that nothing is deleted
            // during readdir and the recursion holds no open folder at each level.
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(listing)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
            }
            ::closedir(listing);
            for (const std::string& name : names) RemoveTree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// The entry of an earlier tileset: its tileset file or a .glb content file, each a regular file.
bool BelongsToTileset(const std::string& folder, const char* name, const std::string& tilesetName, bool& isTileset) {
    // With lstat a symbolic link is no regular file, so even a link with the tileset's name counts
    // as foreign. The tileset's name must match exactly, while .glb matches in any case.
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    isTileset = tilesetName == name;
    return isTileset || EndsWithNoCase(name, ".glb");
}

// Numbers the temporary folders of this process, so that two open at once get different names;
// atomic because they may be opened on different threads.
std::atomic<unsigned> g_folders{0};

// "<hash of this machine's name>-": what follows ".<folder>.vantrel-" in the temporary
// folders of runs on this machine.
std::string MachinePart() {
    // The zeroed buffer and the size one short keep the name terminated even where gethostname
    // cuts it off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::uint32_t hash = 2166136261u;
    for (const char* p = host; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x-", static_cast<unsigned>(hash));
    return text;
}

// Removes from parent the temporary folders that runs to the same folder on this machine left
// when they were killed (a signal cannot remove a folder of files): those whose process no
// longer exists.
void RemoveLeftBehind(const std::string& parent, const std::string& prefix) {
    DIR* listing = ::opendir(parent.c_str());
    if (!listing) return;
    std::vector<std::string> dead;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        char* end = nullptr;
        // After the prefix comes "<process id>-<number>.tmp": for "4711-0.tmp" strtol yields 4711
        // and stops at the '-', which the next check asks for. This process's own folders are
        // passed over, as they may be in use.
        const long pid = std::strtol(entry->d_name + prefix.size(), &end, 10);
        if (pid <= 0 || pid == self || !end || *end != '-') continue;
        if (std::strstr(end, ".tmp") == nullptr) continue;
        // Signal 0 sends nothing and only tests for the process. ESRCH alone proves it gone; a
        // refusal for lack of permission means it is running under another user, and its folder
        // stays.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        dead.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : dead) RemoveTree(parent + "/" + name);
}

}  // namespace

// Judges the last path component by its ending, so "out/city_tileset.json" passes too.
bool IsTilesetPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return EndsWithNoCase(name, "tileset.json");
}

CTilesetFolder::~CTilesetFolder() { Abandon(); }

// Keeps the first reason, since later failures often follow from it, and returns false so that
// callers can return its result. The lock is for writes that fail on several threads at once.
bool CTilesetFolder::Fail(const std::string& reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_reason.empty()) m_reason = reason;
    return false;
}

// Makes its checks before creating the new folder, and sets m_temporary only after mkdir succeeds,
// so a refused Open leaves Abandon nothing to remove.
bool CTilesetFolder::Open(const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    m_name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "tileset.json" gives "." and "/tileset.json" gives an empty string, which becomes "/" and is
    // refused further down.
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    if (folder.empty()) folder = "/";

    // The folder as an absolute path without links, so that the swap replaces the folder
    // itself; a folder yet to be made is named within its parent's real path.
    char real[PATH_MAX];
    // Filled by the stat below and read again at the end for the old folder's permissions, so it
    // must not be reused in between.
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return Fail(folder + ": not a folder");
        if (!::realpath(folder.c_str(), real)) return Fail(SystemReason(folder));
        m_folder = real;
        m_folderExists = true;
    } else if (errno == ENOENT) {
        // Only the last component may be missing, as realpath fails on an absent parent. For
        // "city" there is no slash: the parent is ".", and up + 1 wraps round to 0, so the whole
        // name is kept.
        const std::size_t up = folder.find_last_of('/');
        const std::string parent = up == std::string::npos ? std::string(".") : up == 0 ? "/" : folder.substr(0, up);
        if (!::realpath(parent.c_str(), real)) return Fail(SystemReason(folder));
        m_folder = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + folder.substr(up + 1);
    } else {
        return Fail(SystemReason(folder));
    }
    if (m_folder == "/") return Fail("/: the root folder cannot hold a tileset that is replaced whole");
    // m_folder is absolute here, so a slash is always found: "/data/city" splits into "/data" and
    // "city".
    const std::size_t up = m_folder.find_last_of('/');
    const std::string parent = up == 0 ? std::string("/") : m_folder.substr(0, up);
    const std::string base = m_folder.substr(up + 1);

    if (m_folderExists) {
        DIR* listing = ::opendir(m_folder.c_str());
        if (!listing) return Fail(SystemReason(m_folder));
        // An empty folder passes, and so does a tileset file with or without .glb files. Content
        // files alone do not show that the folder held a tileset, and one foreign entry ends the
        // search.
        bool tileset = false, content = false;
        std::string stranger;
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            bool isTileset = false;
            if (!BelongsToTileset(m_folder, entry->d_name, m_name, isTileset)) {
                stranger = entry->d_name;
                break;
            }
            (isTileset ? tileset : content) = true;
        }
        ::closedir(listing);
        if (!stranger.empty())
            return Fail(m_folder + ": holds " + stranger +
                        ", which is no part of a tileset; only an empty folder or an earlier tileset is replaced");
        if (content && !tileset)
            return Fail(m_folder + ": holds .glb files but no " + m_name +
                        "; only an empty folder or an earlier tileset is replaced");
    }
    // Making the temporary folder and renaming both change the parent's entries, so the parent
    // must be writable, not just the folder itself.
    if (::access(parent.c_str(), W_OK) != 0) return Fail(SystemReason(parent));

    const std::string prefix = "." + base + ".vantrel-" + MachinePart();
    RemoveLeftBehind(parent, prefix);
    char name[64];
    // RemoveLeftBehind reads this form back, so the two must change together.
    std::snprintf(name, sizeof name, "%ld-%u.tmp", static_cast<long>(::getpid()), g_folders++);
    const std::string temporary = parent + (parent == "/" ? "" : "/") + prefix + name;
    if (::mkdir(temporary.c_str(), 0777) != 0) return Fail(SystemReason(temporary));
    m_temporary = temporary;
    // The new folder keeps the old one's permissions.
    if (m_folderExists) ::chmod(m_temporary.c_str(), st.st_mode & 07777);
    return true;
}

bool CTilesetFolder::WriteFile(const std::string& name, std::string_view bytes) {
    return WriteFile(name, {bytes});
}

// Reads the members but changes none except through Fail, so threads can write different names at
// once. An existing file of the same name is overwritten.
bool CTilesetFolder::WriteFile(const std::string& name, std::initializer_list<std::string_view> pieces) {
    const std::string path = m_temporary + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(SystemReason(path));
    for (const std::string_view piece : pieces) {
        const char* p = piece.data();
        std::size_t left = piece.size();
        // write may take only part of the bytes, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno, so one is supplied for the message.
                if (n == 0) errno = ENOSPC;
                // Taken before close, which could change errno. The message names the final
                // folder, not the temporary one.
                const std::string reason = SystemReason(m_folder + "/" + name);
                ::close(fd);
                return Fail(reason);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) return Fail(SystemReason(m_folder + "/" + name));
    return true;
}

bool CTilesetFolder::Commit() {
    if (m_temporary.empty()) return Fail(m_folder + ": no tileset was written");
    // A failed write on any thread blocks the swap, even if its caller ignored the result.
    if (!m_reason.empty()) return false;
    if (!m_folderExists) {
        if (::rename(m_temporary.c_str(), m_folder.c_str()) != 0) return Fail(SystemReason(m_folder));
        m_temporary.clear();
        return true;
    }
    // The exchange is one step, so the folder's name never goes missing, and m_temporary is
    // cleared once the old files are gone.
    if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_folder.c_str(), RENAME_EXCHANGE) == 0) {
        // The temporary name now holds the older tileset.
        RemoveTree(m_temporary);
        m_temporary.clear();
        return true;
    }
    // These three codes mean that the exchange is not supported here; any other is a real failure,
    // with m_temporary still set for Abandon.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Fail(SystemReason(m_folder));
    // No exchange on this file system: the old folder steps aside, the new one takes its name.
    const std::string aside = m_temporary + ".old";
    if (::rename(m_folder.c_str(), aside.c_str()) != 0) return Fail(SystemReason(m_folder));
    if (::rename(m_temporary.c_str(), m_folder.c_str()) != 0) {
        // Saved before the rename that puts the old folder back, since that call may overwrite
        // errno.
        const std::string reason = SystemReason(m_folder);
        ::rename(aside.c_str(), m_folder.c_str());
        return Fail(reason);
    }
    // The temporary name no longer exists, so Abandon must not act on it.
    m_temporary.clear();
    RemoveTree(aside);
    return true;
}

// Does nothing when no folder is open, so it can be called repeatedly and after Commit. The
// failure reason is kept.
void CTilesetFolder::Abandon() {
    if (m_temporary.empty()) return;
    RemoveTree(m_temporary);
    m_temporary.clear();
}
