#pragma once

// Files another program may change while Nimu shows them (a synchronisation
// tool, a text editor): what the program last read or wrote of each, a watch
// that reports a real change of its bytes, and the question a save asks when
// the file changed since.

#include "platform/files.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

// A file as the program last read or wrote it: its stamp, and a hash of its bytes.
struct FileSnapshot {
    FileState stamp;
    bool readable = true;
    std::uint64_t hash = 0;

    // What is on disk now, read; a file that cannot be read matches no content.
    static FileSnapshot of(const std::string& path);
    static FileSnapshot of(const FileVersion& version) {
        return {version.stamp, true, version.hash};
    }

    // The same bytes (or both missing); a new time alone is no change.
    bool sameContent(const FileSnapshot& other) const;
};

// Watches files by name, also through a replacement by rename (the folder is
// watched too), and reports a file whose bytes differ from what was remembered.
class TFileWatch : public QObject {
    Q_OBJECT

public:
    explicit TFileWatch(QObject* parent = nullptr);

    // Starts watching the file and remembers what is on disk now, or the version the
    // program has just read.
    void watch(const std::string& path);
    void watch(const std::string& path, const FileVersion& version);
    void unwatch(const std::string& path);

    // What the program now has of the file: what is on disk now, or the version it has
    // just read or written.
    void remember(const std::string& path);
    void remember(const std::string& path, const FileVersion& version);
    // The file's bytes differ from what was remembered (never true for an unwatched file).
    // An unchanged stamp is taken for unchanged bytes; any other is compared by content,
    // and a file found the same is remembered with its new stamp.
    bool changedSince(const std::string& path);
    // The time of the change, for the question.
    QDateTime changedAt(const std::string& path) const;

Q_SIGNALS:
    // The file's bytes changed on disk, a moment after the last change seen; path
    // as it was given to watch.
    void changedOnDisk(const QString& path);

private:
    // A watched file: what the program has of it, and its absolute name and folder as the
    // watcher knows them, worked out once (each change seen compares them).
    struct Watched {
        FileSnapshot snapshot;
        QString file;
        QString folder;
    };

    void seen(const QString& watchedPath);
    void report();
    void rewatch(const Watched& watched);
    void startWatching(const std::string& path, const FileSnapshot& snapshot);

    QFileSystemWatcher m_watcher;
    QTimer m_settle; // a writer often changes a file in several steps
    std::map<std::string, Watched> m_known;
    std::set<std::string> m_pending;
};

// The answer to "the file changed since it was read": write over it, read it
// again (the text being typed stays where it is), or do nothing now.
enum class ConflictAnswer { Overwrite, Reload, Cancel };

// Asks in a modal box with the buttons 上書き, 読み直す and キャンセル (the default).
ConflictAnswer askConflict(const std::string& path, const QDateTime& changed);
QString conflictQuestion(const std::string& path, const QDateTime& changed);
// Test hook: while set, no box is shown; it gets the question's text and answers.
void setAskConflictHook(std::function<ConflictAnswer(const QString&)> hook);

// A note read again over the text typed into it: the file's lines, then the typed lines the
// file does not hold (blank ones aside), so that neither loses a line. CR LF line ends.
std::string keepBothNotes(std::string_view onDisk, std::string_view typed);
