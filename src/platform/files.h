#pragma once

#include <cstdint>
#include <string>
#include <string_view>

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Returns false when it fails; callers that ignore the failure say so.
bool DeleteFile(const std::string& path);
bool CreateDir(const std::string& path);

// What stat says of a file: enough to know it is the same file with the same bytes without
// reading it. A writer sets the size and the modification time (a synchronisation tool may
// set the old time back), but not the change time, which the kernel keeps; a file replaced
// by rename is another inode.
struct FileState {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileState&) const = default;
};

// A file as the program read or wrote it: its stamp then, and a hash of its bytes.
struct FileVersion {
    FileState stamp;
    std::uint64_t hash = 0;
};

// A fast 64-bit hash of bytes, to tell two versions of a file apart; not for secrets.
std::uint64_t ContentHash(std::string_view bytes);

// The file at path now (links followed); exists false when stat cannot see it.
FileState FileStateOf(const std::string& path);

// The whole file. Throws EFOpenError when it cannot be opened or read. With version, also
// the stamp of exactly the file read, taken before reading, and the hash of its bytes.
std::string ReadFile(const std::string& path, FileVersion* version = nullptr);

// The one way the program writes a file: a temporary file beside the target,
// flushed and synced, then renamed over it. A symbolic link stays a link (the
// file it points to is replaced). On failure the old file is untouched and
// EFCreateError is thrown. In a folder that refuses new files, a file that may be
// written is rewritten in place instead (its old bytes are put back on failure).
// With written, the version of the file as it was written.
void WriteFileSafely(const std::string& path, std::string_view bytes,
                     FileVersion* written = nullptr);

// The counterpart for a file no longer wanted: a symbolic link stays (the file it points to
// goes, as the write replaces that file), a file already gone is fine, and the removal is
// made durable. In a folder that refuses the removal, a file that may be written is emptied
// in place instead. Otherwise EFCreateError is thrown and the file stays as it was. With
// written, the version left behind: none, or the emptied file.
void DeleteFileSafely(const std::string& path, FileVersion* written = nullptr);
