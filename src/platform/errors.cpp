/*
 * Builds the user-facing messages of the error classes; the base also keeps a UTF-8 copy so what()
 * returns a pointer that lives as long as the exception.
 */
#include "platform/errors.h"

#include "platform/codec.h"

using namespace Qt::StringLiterals;

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8().toStdString()) {}

EConvertError EConvertError::notANumber(std::string_view cp932Text) {
    return EConvertError(u"'%1' は数値ではありません"_s.arg(decodeCp932(cp932Text)));
}

EFOpenError::EFOpenError(const std::string& fileName)
    : Exception(u"ﾌｧｲﾙ %1 は開けません"_s.arg(QString::fromStdString(fileName))) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : Exception(u"ﾌｧｲﾙ %1 を作成できません"_s.arg(QString::fromStdString(fileName))) {}

EDateError::EDateError() : Exception(u"日付に変換できない値が渡されました"_s) {}
