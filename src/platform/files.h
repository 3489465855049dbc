#pragma once

#include <string>
#include <string_view>

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Returns false when it fails; callers that ignore the failure say so.
bool DeleteFile(const std::string& path);
bool CreateDir(const std::string& path);

// The whole file. Throws EFOpenError when it cannot be opened or read.
std::string ReadFile(const std::string& path);

// The one way the program writes a file: a temporary file beside the target,
// flushed and synced, then renamed over it. A symbolic link stays a link (the
// file it points to is replaced). On failure the old file is untouched and
// EFCreateError is thrown. In a folder that refuses new files, a file that may be
// written is rewritten in place instead (its old bytes are put back on failure).
void WriteFileSafely(const std::string& path, std::string_view bytes);
