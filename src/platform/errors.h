#pragma once

#include <QString>

#include <exception>
#include <string>
#include <string_view>

// Every error the program reports is one of these: the message is the text the
// user sees, already in its final wording.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A text that is not a number: "'%s' は数値ではありません".
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError notANumber(std::string_view cp932Text);
};

// A file that exists but cannot be read: "ﾌｧｲﾙ %s は開けません".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName);
};

// A file that cannot be written: "ﾌｧｲﾙ %s を作成できません".
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName);
};

// A year, month or day that names no date: "日付に変換できない値が渡されました".
class EDateError : public Exception {
public:
    EDateError();
};

// Text that CP932 cannot hold; the message names every such character.
class EEncodeError : public Exception {
public:
    using Exception::Exception;
};

// Text that a file format cannot store as it stands.
class EFormatError : public Exception {
public:
    using Exception::Exception;
};
