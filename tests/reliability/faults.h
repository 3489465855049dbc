#pragma once

// Helpers of the fault tests: what a save left behind, and running a piece of
// a test in a child process where a fault needs one (an unprivileged user, a
// small file system of its own).

#include "platform/errors.h"
#include "platform/files.h"

#include <QString>

#include <dirent.h>
#include <functional>
#include <optional>
#include <string>

// "message" of the error a call raised, or "done".
inline std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message().toStdString();
    } catch (const std::exception& e) {
        return std::string("unexpected error: ") + e.what();
    }
    return "done";
}

// The temporary files of the safe write (".name.nimu-XXXXXX") in a folder.
inline int temporaryFiles(const std::string& dir) {
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            count += name.size() > 13 && name[0] == '.' &&
                     name.compare(name.size() - 12, 6, ".nimu-") == 0;
        }
        closedir(d);
    }
    return count;
}

// What a failed save must leave: its error, the old bytes (or no file), no
// temporary file. The description names what differs.
inline std::string afterFailedSave(const std::string& error, const std::string& path,
                                   const std::optional<std::string>& oldBytes) {
    std::string out = error;
    if (!oldBytes)
        out += FileExists(path) ? "; a file was created" : "; no file";
    else
        out += (FileExists(path) && ReadFile(path) == *oldBytes) ? "; old bytes kept"
                                                                 : "; THE FILE CHANGED";
    const auto slash = path.rfind('/');
    const int temporaries =
        temporaryFiles(slash == std::string::npos ? "." : path.substr(0, slash));
    if (temporaries)
        out += "; " + std::to_string(temporaries) + " temporary files left";
    return out;
}

enum class ChildSetup {
    Unprivileged, // as the user nobody when the tests run as root
    SmallDisk,    // a 64 KiB file system at the given folder, else a file size limit
};

struct ChildResult {
    std::string text; // what the body returned
    std::string note; // how the setup was done, for the test log
};

// Runs body in a forked child with the setup; the body's result comes back as
// text. An empty optional with the reason when the setup is impossible here.
std::optional<ChildResult> runInChild(ChildSetup setup, const std::string& folder,
                                      const std::function<std::string()>& body,
                                      std::string* whyNot);
