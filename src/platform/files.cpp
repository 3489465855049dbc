#include "platform/files.h"

#include "platform/errors.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

FileState stateFrom(const struct stat& st) {
    FileState stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    stamp.changedNs = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

FileState stateOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? stateFrom(st) : FileState{};
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links so that the file they point to is replaced, not the link.
bool resolveLinks(std::string path, std::string& resolved) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = path;
            return true;
        }
        char buf[PATH_MAX];
        ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0)
            return false;
        std::string target(buf, static_cast<size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : directoryOf(path) + "/" + target;
    }
    return false;
}

// Writes all bytes from the file's start.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    off_t offset = 0;
    while (left > 0) {
        ssize_t n = ::pwrite(fd, p, left, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        offset += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The file becomes exactly these bytes, durably.
bool overwrite(int fd, std::string_view bytes) {
    return writeAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
           fsync(fd) == 0;
}

// Makes a change of the folder's entries (a rename, a removal) durable; the folder's stamp
// after it.
FileState syncFolderOf(const std::string& target) {
    const int dirFd = open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return {};
    fsync(dirFd);
    const FileState folder = stateOf(dirFd);
    close(dirFd);
    return folder;
}

// Only for a folder that refuses the temporary file while the file itself may be written,
// as a plain create-or-truncate would: the file is rewritten where it is, and a write that
// fails part-way puts back the old bytes read first. There is no rename, so a crash in the
// middle can leave a mixed file; this is why it is the fallback and not the rule.
void writeInPlace(const std::string& target, std::string_view bytes, const std::string& path,
                  FileState& written) {
    std::string old;
    try {
        old = ReadFile(target);
    } catch (const Exception&) {
        throw EFCreateError(path); // without the old bytes a failure could not be undone
    }
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFCreateError(path);
    if (!overwrite(fd, bytes)) {
        (void)overwrite(fd, old); // the best that can be done; the error says the save failed
        close(fd);
        throw EFCreateError(path);
    }
    written = stateOf(fd);
    if (close(fd) != 0)
        throw EFCreateError(path);
}

// ---- temporary files of the safe write ---------------------------------------

// Named as no other program names its files: rsync's, for one, are ".name.XXXXXX", and an
// unlocked one of those is another program's write in progress, not an orphan of ours.
constexpr std::string_view kTemporaryMark = ".nimu-";

std::string temporaryTemplate(const std::string& target) {
    return directoryOf(target) + "/." + baseNameOf(target) + std::string(kTemporaryMark) + "XXXXXX";
}

// ".name.nimu-" followed by the six characters mkostemp puts in place of XXXXXX.
bool isTemporaryOf(std::string_view entry, const std::string& target) {
    const std::string prefix = "." + baseNameOf(target) + std::string(kTemporaryMark);
    if (entry.size() != prefix.size() + 6 || entry.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : entry.substr(prefix.size())) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum)
            return false;
    }
    return true;
}

// The folder of each file as its last save left it. A folder whose stamp is still
// that has had no entry added since, so no save can have been killed in it since,
// and it need not be read through again: a folder of decades of months would
// otherwise cost every save a look at each of its files. Kept by file, not by folder:
// a save removes only its own file's orphans, so another file's first save in this
// folder still looks.
std::mutex g_foldersMutex;
std::map<std::string, FileState> g_folderAfterSave;

bool folderUnchangedSinceSave(const std::string& target, const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return false;
    const std::lock_guard lock(g_foldersMutex);
    const auto found = g_folderAfterSave.find(target);
    return found != g_folderAfterSave.end() && found->second == stateFrom(st);
}

void rememberFolderAfterSave(const std::string& target, const FileState& folder) {
    const std::lock_guard lock(g_foldersMutex);
    g_folderAfterSave[target] = folder;
}

// A save killed before its rename leaves its temporary file behind. A writer
// holds a lock on its temporary file until the rename, and the lock dies with
// the process, so a temporary file whose lock can be taken is an orphan.
void removeOrphanedTemporaries(const std::string& target) {
    const std::string dir = directoryOf(target);
    if (folderUnchangedSinceSave(target, dir))
        return;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* entry = readdir(d)) {
        if (!isTemporaryOf(entry->d_name, target))
            continue;
        const std::string path = dir + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str()); // a file we cannot remove is left for a later save
        close(fd);
    }
    closedir(d);
}

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

bool FileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool CreateDir(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

// The rounds of xxHash64: four lanes of 8 bytes, multiplied and rotated, so
// that every input bit reaches every output bit.
std::uint64_t ContentHash(std::string_view bytes) {
    constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ULL;
    constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
    constexpr std::uint64_t P3 = 0x165667B19E3779F9ULL;
    constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ULL;
    constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ULL;
    auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    auto round = [](std::uint64_t acc, std::uint64_t input) {
        return std::rotl(acc + input * P2, 31) * P1;
    };
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t h = P5;
    if (bytes.size() >= 32) {
        // Four lanes in four registers: independent multiplications run side by side.
        std::uint64_t v1 = P1 + P2, v2 = P2, v3 = 0, v4 = 0 - P1;
        for (; end - p >= 32; p += 32) {
            v1 = round(v1, word(p));
            v2 = round(v2, word(p + 8));
            v3 = round(v3, word(p + 16));
            v4 = round(v4, word(p + 24));
        }
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        for (std::uint64_t lane : {v1, v2, v3, v4})
            h = (h ^ round(0, lane)) * P1 + P4;
    }
    h += bytes.size();
    for (; end - p >= 8; p += 8)
        h = std::rotl(h ^ round(0, word(p)), 27) * P1 + P4;
    for (; p < end; ++p)
        h = std::rotl(h ^ (static_cast<unsigned char>(*p) * P5), 11) * P1;
    h = (h ^ (h >> 33)) * P2;
    h = (h ^ (h >> 29)) * P3;
    return h ^ (h >> 32);
}

FileState FileStateOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? stateFrom(st) : FileState{};
}

std::string ReadFile(const std::string& path, FileVersion* version) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(path);
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        throw EFOpenError(path);
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            throw EFOpenError(path);
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (version) {
        version->stamp = stateFrom(st); // before the read: a write meanwhile shows as a change
        version->hash = ContentHash(bytes);
    }
    return bytes;
}

// From this size on, a thread costs less than the hash it takes off the write.
constexpr std::size_t kHashBesideTheWrite = 256 * 1024;

void WriteFileSafely(const std::string& path, std::string_view bytes, FileVersion* written) {
    std::string target;
    if (!resolveLinks(path, target))
        throw EFCreateError(path);

    struct stat old {};
    bool exists = stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0))
        throw EFCreateError(path);

    removeOrphanedTemporaries(target);
    std::string tmpl = temporaryTemplate(target);
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM)) {
            FileState stamp;
            writeInPlace(target, bytes, path, stamp);
            if (written)
                *written = {stamp, ContentHash(bytes)};
            return;
        }
        throw EFCreateError(path);
    }
    // Ours until the rename. Where locks are not supported, no orphan is ever removed.
    flock(fd, LOCK_EX);

    mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    // A mode or owner we cannot set is no reason to lose the text.
    if (fchmod(fd, mode) != 0 || (exists && fchown(fd, old.st_uid, old.st_gid) != 0)) {
        // Keep going: the text matters more than its mode or owner.
    }
    // A month of megabytes takes about as long to hash as to write: the hash is taken on a
    // thread of its own while this one waits on the disk.
    std::future<std::uint64_t> hashing;
    if (written && bytes.size() >= kHashBesideTheWrite) {
        try {
            hashing = std::async(std::launch::async, ContentHash, bytes);
        } catch (const std::system_error&) {
            // No thread to be had: hashed below.
        }
    }
    auto hashOfBytes = [&] {
        return hashing.valid() ? hashing.get() : ContentHash(bytes);
    };
    // The file stays open, and so locked, until it has its name.
    const bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    const FileState beforeRename = written ? stateOf(fd) : FileState{};
    if (!ok || rename(tmpl.c_str(), target.c_str()) != 0) {
        unlink(tmpl.c_str());
        close(fd);
        throw EFCreateError(path);
    }
    FileState stamp;
    if (written) {
        // The rename sets the change time. Bytes another program wrote into the file since
        // (a new size or time) are not ours: the stamp from before makes them a change.
        const FileState renamed = stateOf(fd);
        const bool ours =
            renamed.size == beforeRename.size && renamed.modifiedNs == beforeRename.modifiedNs;
        stamp = ours ? renamed : beforeRename;
    }
    close(fd); // after fsync there is nothing left for close to report

    if (const FileState folder = syncFolderOf(target); folder.exists)
        rememberFolderAfterSave(target, folder);
    if (written)
        *written = {stamp, hashOfBytes()};
}

void DeleteFileSafely(const std::string& path, FileVersion* written) {
    std::string target;
    if (!resolveLinks(path, target))
        throw EFCreateError(path);
    if (written)
        *written = {};
    if (unlink(target.c_str()) == 0) {
        // Not remembered as a save's folder: no orphans were looked for.
        (void)syncFolderOf(target);
        return;
    }
    const int error = errno;
    struct stat st {};
    // Gone already is done; a read-only file system says so even for a file not there.
    if (error == ENOENT || lstat(target.c_str(), &st) != 0)
        return;
    // A folder that keeps its entries: an empty file reads as no file.
    const bool refused = error == EACCES || error == EPERM;
    if (!refused || !S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)
        throw EFCreateError(path);
    FileState stamp;
    writeInPlace(target, {}, path, stamp);
    if (written)
        *written = {stamp, ContentHash({})};
}
