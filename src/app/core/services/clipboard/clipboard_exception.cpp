/*
 * Builds the what() text once, from toString(), so m_message must be initialised before m_what.
 */
#include "core/services/clipboard/clipboard_exception.h"

ClipboardException::ClipboardException(QString message)
    : m_message(std::move(message)), m_what(toString().toStdString()) {}

QString ClipboardException::toString() const {
    return QStringLiteral("ClipboardException: ") + m_message;
}
