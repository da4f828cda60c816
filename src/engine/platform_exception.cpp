#include "engine/platform_exception.h"

#include <QDebug>

namespace {

QString describe(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("null");
    }
    const int type = value.metaType().id();
    if (type == QMetaType::QVariantList || type == QMetaType::QVariantMap || type == QMetaType::QStringList ||
        type == QMetaType::QVariantHash || type == QMetaType::QByteArray) {
        QString text;
        QDebug(&text).nospace() << value;
        return text;
    }
    return value.toString();
}

}  // namespace

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details)) {
    m_what = QStringLiteral("PlatformException(%1, %2, %3)")
                 .arg(m_code, m_message.isNull() ? QStringLiteral("null") : m_message, describe(m_details))
                 .toStdString();
}

const char* PlatformException::what() const noexcept {
    return m_what.c_str();
}
