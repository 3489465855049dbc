/*
 * Keeps, for each watched path, a snapshot of its stamp and content hash, plus its absolute file
 * and folder names. Any watcher signal on a watched file or its folder marks that path pending and
 * restarts a 150 ms single-shot timer. When the timer fires, report checks each pending path with
 * changedSince and emits changedOnDisk only where the bytes really differ. remember and
 * changedSince act only on paths passed to watch first. The file also builds the conflict question
 * box, which a test hook can answer, and merges a reread note with typed lines.
 */
#include "gui/filewatch.h"

#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString absolute(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

QString folderOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

// The hook lives in a function-local static, so setting it and reading it reach the same object
// whatever the order of initialisation.
std::function<ConflictAnswer(const QString&)>& conflictHook() {
    static std::function<ConflictAnswer(const QString&)> hook;
    return hook;
}

} // namespace

// ---- snapshots ---------------------------------------------------------------

FileSnapshot FileSnapshot::of(const std::string& path) {
    FileVersion version;
    try {
        (void)ReadFile(path, &version);
    } catch (const Exception&) {
        // Gone, or there and unreadable: no remembered content matches the latter.
        const FileState stamp = FileStateOf(path);
        // A missing file is marked readable, so two missing snapshots match through sameContent;
        // an existing but unreadable file gets readable false and hash 0.
        return {stamp, !stamp.exists, 0};
    }
    return of(version);
}

bool FileSnapshot::sameContent(const FileSnapshot& other) const {
    if (stamp.exists != other.stamp.exists)
        return false;
    // Both missing counts as the same; otherwise both must be readable with equal size and hash,
    // so two unreadable snapshots of one file never match.
    return !stamp.exists ||
           (readable && other.readable && stamp.size == other.stamp.size && hash == other.hash);
}

// ---- the watch -----------------------------------------------------------------

TFileWatch::TFileWatch(QObject* parent) : QObject(parent) {
    m_settle.setSingleShot(true);
    // Each signal restarts the timer, so a burst of writes is reported once, 150 ms after the last
    // signal.
    m_settle.setInterval(150);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TFileWatch::seen);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TFileWatch::seen);
    connect(&m_settle, &QTimer::timeout, this, &TFileWatch::report);
}

void TFileWatch::watch(const std::string& path) {
    startWatching(path, FileSnapshot::of(path));
}

void TFileWatch::watch(const std::string& path, const FileVersion& version) {
    startWatching(path, FileSnapshot::of(version));
}

void TFileWatch::startWatching(const std::string& path, const FileSnapshot& snapshot) {
    // Watching a path again replaces its entry; the folder is added only once, however many
    // watched files it holds.
    const Watched& watched = m_known[path] = {snapshot, absolute(path), folderOf(path)};
    if (!m_watcher.directories().contains(watched.folder))
        m_watcher.addPath(watched.folder);
    rewatch(watched);
}

void TFileWatch::unwatch(const std::string& path) {
    const auto known = m_known.find(path);
    if (known == m_known.end())
        return;
    const QString file = known->second.file;
    const QString folder = known->second.folder;
    m_known.erase(known);
    m_pending.erase(path);
    m_watcher.removePath(file);
    // The folder watch stays while any other watched path still lies in that folder.
    for (const auto& [other, watched] : m_known) {
        if (watched.folder == folder)
            return;
    }
    m_watcher.removePath(folder);
}

// A file replaced by rename is a new file: the watch on the old one is gone.
void TFileWatch::rewatch(const Watched& watched) {
    // The file is added again only if it exists now and is not already watched, so a deleted file
    // is left to the folder watch.
    if (!m_watcher.files().contains(watched.file) && QFileInfo::exists(watched.file))
        m_watcher.addPath(watched.file);
}

void TFileWatch::remember(const std::string& path) {
    // A path that was never watched is ignored.
    if (const auto known = m_known.find(path); known != m_known.end())
        known->second.snapshot = FileSnapshot::of(path);
}

void TFileWatch::remember(const std::string& path, const FileVersion& version) {
    if (const auto known = m_known.find(path); known != m_known.end())
        known->second.snapshot = FileSnapshot::of(version);
}

// The stamp is what make and rsync trust, and more: a writer that sets the old size and time
// back still changes the change time, and a replacement by rename the inode. Only a write of
// the same size within the same tick of the file system's clock would pass unseen.
bool TFileWatch::changedSince(const std::string& path) {
    const auto known = m_known.find(path);
    if (known == m_known.end())
        return false;
    FileSnapshot& was = known->second.snapshot;
    const FileState stamp = FileStateOf(path);
    // Fast path: an identical stamp on a readable snapshot means no change, with no read.
    if (stamp == was.stamp && was.readable)
        return false;
    // A file that appeared or vanished, or a readable file whose size changed, is reported without
    // reading it.
    if (stamp.exists != was.stamp.exists || (was.readable && stamp.size != was.stamp.size))
        return true;
    // Otherwise the bytes are read and hashed, for example when only the time changed.
    const FileSnapshot now = FileSnapshot::of(path);
    if (!was.sameContent(now))
        return true;
    was = now; // touched only: the next look needs no read
    return false;
}

QDateTime TFileWatch::changedAt(const std::string& path) const {
    // The time is read from disk now, not from the remembered snapshot.
    return QFileInfo(QString::fromStdString(path)).lastModified();
}

void TFileWatch::seen(const QString& watchedPath) {
    // Only the watched names count: other files of the folder (conflict copies,
    // temporary files) change nothing here.
    for (const auto& [path, watched] : m_known) {
        // A signal on the folder marks every watched path in that folder as pending.
        if (watchedPath == watched.file || watchedPath == watched.folder) {
            rewatch(watched);
            m_pending.insert(path);
        }
    }
    if (!m_pending.empty())
        m_settle.start();
}

void TFileWatch::report() {
    // The pending set is taken out before the loop, so signals that arrive while handlers of
    // changedOnDisk run start a new round and leave this loop alone.
    const std::set<std::string> pending = std::move(m_pending);
    m_pending.clear();
    for (const std::string& path : pending) {
        if (changedSince(path))
            Q_EMIT changedOnDisk(QString::fromStdString(path));
    }
}

// ---- the question ----------------------------------------------------------------

QString conflictQuestion(const std::string& path, const QDateTime& changed) {
    return u"%1 は、読み込んだ後に他のプログラムで変更されています（%2）。\n"
           u"上書き: この画面の内容で保存します。\n"
           u"読み直す: 変更されたファイルを読み直します。入力中の文字はそのまま残ります。\n"
           u"キャンセル: 今は保存しません。"_s.arg(decodeCp932(path),
                                                   changed.toString(u"yyyy/MM/dd HH:mm:ss"_s));
}

ConflictAnswer askConflict(const std::string& path, const QDateTime& changed) {
    const QString text = conflictQuestion(path, changed);
    if (const auto& hook = conflictHook())
        return hook(text);
    // Any way of closing the box other than the first two buttons, Esc included, gives Cancel.
    QMessageBox box(QMessageBox::Warning, u"Nimu"_s, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* overwrite = box.addButton(u"上書き"_s, QMessageBox::AcceptRole);
    QPushButton* reload = box.addButton(u"読み直す"_s, QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(u"キャンセル"_s, QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return ConflictAnswer::Overwrite;
    if (box.clickedButton() == reload)
        return ConflictAnswer::Reload;
    return ConflictAnswer::Cancel;
}

void setAskConflictHook(std::function<ConflictAnswer(const QString&)> hook) {
    conflictHook() = std::move(hook);
}

// ---- a note read again ------------------------------------------------------------

namespace {

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty())
        return lines;
    // Only CR LF splits lines, so a bare LF stays inside a line. For example, "a\r\n" gives "a"
    // and a trailing empty line.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 2;
    }
}

} // namespace

std::string keepBothNotes(std::string_view onDisk, std::string_view typed) {
    // A multiset, so each disk line cancels only one typed copy. For example, onDisk "a\r\nb" and
    // typed "a\r\na\r\nc" give "a\r\nb\r\na\r\nc".
    std::multiset<std::string_view> held;
    for (std::string_view line : linesOf(onDisk))
        held.insert(line);
    std::string merged(onDisk);
    for (std::string_view line : linesOf(typed)) {
        if (const auto found = held.find(line); found != held.end()) {
            held.erase(found);
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        // A line separator is added only when the text so far does not already end in one.
        if (!merged.empty() && !merged.ends_with("\r\n"))
            merged += "\r\n";
        merged += line;
    }
    return merged;
}
