#pragma once

// What every test program needs: files compared as bytes, CP932 literals, the fixtures
// in tests/data, the message of an expected error, and a fresh working folder.
// Qt Core and the platform layer only, so the tests of every layer can use it.

#include "platform/codec.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <string_view>

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

// Creates or replaces the file with exactly these bytes.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The program's bytes of a text: CP932, as the files hold it.
inline std::string sjis(const QString& text) {
    return encodeCp932(text);
}
inline std::string sjis(const char* utf8) {
    return encodeCp932(QString::fromUtf8(utf8));
}
inline QByteArray sjisBytes(const char* utf8) {
    return QByteArray::fromStdString(sjis(utf8));
}

// Byte strings between the program's std::string and Qt's QByteArray, unchanged.
inline QByteArray qbytes(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string sbytes(const QByteArray& bytes) {
    return bytes.toStdString();
}

#ifdef NIMU_TEST_DATA
// A file under tests/data, by its path there ("core/200004.cal").
inline QByteArray testData(const char* path) {
    QFile file(QStringLiteral(NIMU_TEST_DATA "/") + QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", path);
    return file.readAll();
}
#endif

// The message of the program's error that f throws, or "<no error>".
template <class F> QString errorMessage(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A fresh, empty working directory for the life of the object; the previous one after.
class WorkDir {
public:
    WorkDir() : m_previous(QDir::currentPath()) {
        if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
            qFatal("cannot prepare a working directory");
    }
    ~WorkDir() { QDir::setCurrent(m_previous); }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
