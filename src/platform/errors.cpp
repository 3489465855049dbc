#include "platform/errors.h"

#include "platform/codec.h"

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8().toStdString()) {}

EConvertError EConvertError::notANumber(std::string_view cp932Text) {
    return EConvertError(
        QString::fromUtf8("'%1' は数値ではありません").arg(decodeCp932(cp932Text)));
}

EFOpenError::EFOpenError(const std::string& fileName)
    : Exception(QString::fromUtf8("ﾌｧｲﾙ %1 は開けません").arg(QString::fromStdString(fileName))) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : Exception(
          QString::fromUtf8("ﾌｧｲﾙ %1 を作成できません").arg(QString::fromStdString(fileName))) {}

EDateError::EDateError() : Exception(QString::fromUtf8("日付に変換できない値が渡されました")) {}
