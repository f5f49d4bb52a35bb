#include "spatial/detail/shapeio.h"

#include <fcntl.h>
#include <shapefil.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "spatial/shapefilepaths.h"

namespace {

// Set on a thread whose open or read met no memory, and taken by TakeOutOfMemory.
thread_local bool t_outOfMemory = false;

// shapelib says what went wrong through this hook, and nothing of it reaches standard
// error. That it had no memory for a record or an index is said only here.
void QuietError(const char* message) {
    if (message && (std::strstr(message, "memory") || std::strstr(message, "alloc"))) t_outOfMemory = true;
}

// The files one open through shapelib is to read. Given a.shp, shapelib opens a.shp and
// a.shx, or a.SHP and a.SHX when those do not open, and likewise a.dbf, a.DBF and a.cpg,
// a.CPG: spellings of its own, which need not be the file given (B.SHP beside a b.shp of
// its own) nor the file beside it (an index named B.Shx). While one open runs, each name
// shapelib asks for goes to the file worked out for its kind, and to nothing else.
struct OpenAs {
    std::string shp, shx, dbf, cpg;
};
thread_local const OpenAs* t_openAs = nullptr;

class ScopedOpenAs {
public:
    explicit ScopedOpenAs(const OpenAs& files) { t_openAs = &files; }
    ~ScopedOpenAs() { t_openAs = nullptr; }
    ScopedOpenAs(const ScopedOpenAs&) = delete;
    ScopedOpenAs& operator=(const ScopedOpenAs&) = delete;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The file to open for a name shapelib asks for: the one worked out for its extension while
// an open runs, null for one of no kind it reads; the name itself outside such an open.
const char* FileFor(const char* name) {
    if (!t_openAs) return name;
    const std::size_t length = std::strlen(name);
    if (length < 4) return nullptr;
    char extension[5] = {};
    for (int i = 0; i < 4; ++i) extension[i] = Lower(name[length - 4 + i]);
    const std::string* file = nullptr;
    if (std::strcmp(extension, ".shp") == 0) file = &t_openAs->shp;
    if (std::strcmp(extension, ".shx") == 0) file = &t_openAs->shx;
    if (std::strcmp(extension, ".dbf") == 0) file = &t_openAs->dbf;
    if (std::strcmp(extension, ".cpg") == 0) file = &t_openAs->cpg;
    return file && !file->empty() ? file->c_str() : nullptr;
}

// A file opened for reading through one window of its bytes. Shapelib asks for every
// record with a seek and a read; through the C library each such seek costs a system call,
// even when the bytes are already in its buffer. Here a seek only moves the position, and a
// read inside the window is a copy. The window starts small, so that opening a table just
// to read its field definitions reads little, and doubles with every refill up to its
// largest size, so that a pass over a whole file costs a few system calls per megabyte.
// Reads go through pread at the position, so the window never holds a byte the file did
// not give: a file that is short, or that shrinks while it is open, yields short reads
// (which shapelib treats as a damaged record), never bytes from outside the file.
struct WindowFile {
    static constexpr std::size_t kFirstWindow = 16 * 1024;
    static constexpr std::size_t kLargestWindow = 256 * 1024;

    int fd = -1;
    std::uint64_t position = 0;     // where the next read starts
    std::uint64_t windowStart = 0;  // file offset of window[0]
    std::size_t windowLength = 0;   // bytes of the window that hold file content
    std::size_t capacity = 0;       // bytes allocated for the window
    char* window = nullptr;
};

WindowFile* FromHandle(SAFile file) { return reinterpret_cast<WindowFile*>(file); }

// Reads up to size bytes at offset, retrying after signals; the count read, short at the end
// of the file or on an error.
std::size_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Only reading is offered: these hooks back the library's read-only opens. Only a regular
// file is read: the open does not wait (a FIFO named like a shapefile would block it until a
// writer came), and anything else at the name, a FIFO, a device or a folder, does not open.
SAFile WindowOpen(const char* filename, const char* access) {
    if (std::strchr(access, 'r') == nullptr || std::strchr(access, '+') != nullptr ||
        std::strchr(access, 'w') != nullptr || std::strchr(access, 'a') != nullptr) {
        return nullptr;
    }
    filename = FileFor(filename);
    if (!filename) return nullptr;
    const int fd = ::open(filename, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    WindowFile* file = new (std::nothrow) WindowFile;
    if (!file) {
        ::close(fd);
        t_outOfMemory = true;
        return nullptr;
    }
    file->fd = fd;
    return reinterpret_cast<SAFile>(file);
}

// Makes the window ready for a refill that must hold at least `needed` bytes: twice as large
// as before, up to the largest size. False when no memory could be had.
bool GrowWindow(WindowFile& file, std::size_t needed) {
    std::size_t size = file.capacity == 0 ? WindowFile::kFirstWindow : file.capacity * 2;
    if (size > WindowFile::kLargestWindow) size = WindowFile::kLargestWindow;
    while (size < needed) size *= 2;
    if (size == file.capacity) return true;
    // The old content is refilled anyway, so a fresh block does instead of realloc's copy.
    char* grown = static_cast<char*>(std::malloc(size));
    if (!grown) return file.window != nullptr && file.capacity >= needed;
    std::free(file.window);
    file.window = grown;
    file.capacity = size;
    file.windowLength = 0;
    return true;
}

// Makes sure the window holds at least `needed` bytes, and the first window's size, without
// growing it further. False when no memory could be had.
bool MakeRoom(WindowFile& file, std::size_t needed) {
    const std::size_t size = needed > WindowFile::kFirstWindow ? needed : WindowFile::kFirstWindow;
    if (file.capacity >= size) return true;
    return GrowWindow(file, size);
}

// Memory of many megabytes about to be filled (shapelib's copy of a whole index, fresh from
// malloc) is asked to come in large pages: a fresh small page costs as much to fault in as
// its share of a large one many times over. Only advice, for the whole large pages inside.
void AdviseLargePages(char* at, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(at) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(at) + size) & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)at;
    (void)size;
#endif
}

SAOffset WindowRead(void* p, SAOffset size, SAOffset nmemb, SAFile handle) {
    WindowFile& file = *FromHandle(handle);
    if (size == 0 || nmemb == 0) return 0;
    if (nmemb > SIZE_MAX / size) return 0;
    const std::size_t wanted = static_cast<std::size_t>(size * nmemb);
    char* into = static_cast<char*>(p);
    std::size_t done = 0;

    // The part of the request the window already holds.
    if (file.position >= file.windowStart &&
        file.position < file.windowStart + file.windowLength) {
        const std::size_t offset = static_cast<std::size_t>(file.position - file.windowStart);
        const std::size_t take =
            file.windowLength - offset < wanted ? file.windowLength - offset : wanted;
        std::memcpy(into, file.window + offset, take);
        done = take;
    }
    if (done < wanted) {
        const std::uint64_t at = file.position + done;
        const std::size_t rest = wanted - done;
        // A read that carries on where the window ended is a pass over the file, which the
        // window grows for; one that jumps elsewhere takes no more than a small window, so
        // that reading rows out of order does not read a large window for each.
        const bool onward = at == file.windowStart + file.windowLength;
        if (rest >= WindowFile::kLargestWindow || !(onward ? GrowWindow(file, rest) : MakeRoom(file, rest))) {
            // Large reads (a whole index) go straight into the caller's memory.
            AdviseLargePages(into + done, rest);
            done += ReadAt(file.fd, into + done, rest, at);
        } else {
            const std::size_t small = rest > WindowFile::kFirstWindow ? rest : WindowFile::kFirstWindow;
            file.windowStart = at;
            file.windowLength = ReadAt(file.fd, file.window, onward ? file.capacity : small, at);
            const std::size_t take = file.windowLength < rest ? file.windowLength : rest;
            std::memcpy(into + done, file.window, take);
            done += take;
        }
    }
    // Like fread: the position moves by what was read, whole items are counted.
    file.position += done;
    return static_cast<SAOffset>(done / size);
}

SAOffset WindowWrite(void*, SAOffset, SAOffset, SAFile) { return 0; }

// SAOffset is unsigned: a backward SEEK_CUR arrives as its two's complement, which the
// unsigned addition undoes.
SAOffset WindowSeek(SAFile handle, SAOffset offset, int whence) {
    WindowFile& file = *FromHandle(handle);
    switch (whence) {
        case SEEK_SET: file.position = offset; return 0;
        case SEEK_CUR: file.position += offset; return 0;
        case SEEK_END: {
            struct stat st;
            if (::fstat(file.fd, &st) != 0) return static_cast<SAOffset>(-1);
            file.position = static_cast<std::uint64_t>(st.st_size) + offset;
            return 0;
        }
        default: return static_cast<SAOffset>(-1);
    }
}

SAOffset WindowTell(SAFile handle) { return static_cast<SAOffset>(FromHandle(handle)->position); }

int WindowFlush(SAFile) { return 0; }

int WindowClose(SAFile handle) {
    WindowFile* file = FromHandle(handle);
    const int result = ::close(file->fd);
    std::free(file->window);
    delete file;
    return result == 0 ? 0 : EOF;
}

SAHooks ReadingHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = WindowOpen;
    hooks.FRead = WindowRead;
    hooks.FWrite = WindowWrite;
    hooks.FSeek = WindowSeek;
    hooks.FTell = WindowTell;
    hooks.FFlush = WindowFlush;
    hooks.FClose = WindowClose;
    hooks.Error = QuietError;
    return hooks;
}

}  // namespace

ShpHandlePtr OpenShapeForReading(const std::string& path) {
    SAHooks hooks = ReadingHooks();
    OpenAs files;
    files.shp = path;
    files.shx = ShapefilePaths::Beside(path, ".shx");
    ScopedOpenAs scope(files);
    return ShpHandlePtr(SHPOpenLL(path.c_str(), "rb", &hooks));
}

void ShpTwinCloser::operator()(SHPInfo* twin) const {
    if (!twin) return;
    // The index is the original's, which frees it.
    twin->panRecOffset = nullptr;
    twin->panRecSize = nullptr;
    SHPClose(twin);
}

// shapelib reads the whole index when it opens a file and closes the .shx; after that it only
// reads the index, and everything a read writes (its buffers, its cached record) is the
// handle's own. A twin is the same handle with buffers and a window of its own, through a
// descriptor of its own on the same open file: the very records, whatever lies at the path now.
ShpTwinPtr TwinOfShape(SHPHandle open) {
    if (!open || !open->fpSHP || open->fpSHX || open->bUpdated || open->sHooks.FRead != WindowRead) return nullptr;
    const int fd = ::fcntl(FromHandle(open->fpSHP)->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    WindowFile* file = new (std::nothrow) WindowFile;
    auto* twin = static_cast<SHPInfo*>(std::malloc(sizeof(SHPInfo)));
    if (!file || !twin) {
        ::close(fd);
        delete file;
        std::free(twin);
        return nullptr;
    }
    file->fd = fd;
    // The hooks, the kind, the sizes, the bounds and the index as the original has them.
    std::memcpy(static_cast<void*>(twin), open, sizeof(SHPInfo));
    twin->fpSHP = reinterpret_cast<SAFile>(file);
    twin->fpSHX = nullptr;
    twin->bUpdated = 0;
    twin->pabyRec = nullptr;
    twin->nBufSize = 0;
    twin->bFastModeReadObject = 0;
    twin->pabyObjectBuf = nullptr;
    twin->nObjectBufSize = 0;
    twin->psCachedObject = nullptr;
    return ShpTwinPtr(twin);
}

DbfHandlePtr OpenTableForReading(const std::string& path) {
    SAHooks hooks = ReadingHooks();
    OpenAs files;
    files.dbf = path;
    files.cpg = ShapefilePaths::Beside(path, ".cpg");
    ScopedOpenAs scope(files);
    return DbfHandlePtr(DBFOpenLL(path.c_str(), "rb", &hooks));
}

bool TakeOutOfMemory() {
    const bool ranOut = t_outOfMemory;
    t_outOfMemory = false;
    return ranOut;
}
