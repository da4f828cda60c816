/*
 * Words a failed model download twice from one table of clauses. The constructor joins the clause
 * and the detail into what(), while reason() rebuilds the clause alone from the stored kind and
 * status, so the detail stays out of the text for users.
 */
#include "platform/speech/speech_model_download_error.h"

namespace {

QString reasonFor(SpeechModelDownloadError::Kind kind, int httpStatus) {
    using Kind = SpeechModelDownloadError::Kind;
    // There is no default case, so compilers can warn when a new kind has no clause. A value
    // outside the enum gives an empty string.
    switch (kind) {
        case Kind::httpStatus:
            return QStringLiteral("the server answered %1").arg(httpStatus);
        case Kind::noAnswer:
            return QStringLiteral("no answer from the server");
        case Kind::unreachable:
            return QStringLiteral("the server could not be reached");
        case Kind::brokenOff:
            return QStringLiteral("the connection broke off");
        case Kind::tooSlow:
            return QStringLiteral("the server sent it too slowly to finish");
        case Kind::cancelled:
            return QStringLiteral("the download was cancelled");
        case Kind::webPage:
            return QStringLiteral("the server sent a web page instead of the model");
        case Kind::incomplete:
            return QStringLiteral("the file was incomplete");
        case Kind::tooLarge:
            return QStringLiteral("the file was larger than the model");
        case Kind::checksum:
            return QStringLiteral("the file did not match its checksum");
        case Kind::notSaved:
            return QStringLiteral("the file could not be saved");
    }
    return {};
}

}  // namespace

// The base is built before the members, so the clause comes from the parameters and not from
// reason(). Kind::httpStatus with 404 and the detail "HTTP 404" gives "the server answered 404:
// HTTP 404".
SpeechModelDownloadError::SpeechModelDownloadError(Kind kind, const QString& detail, int httpStatus)
    : SpeechEngineError((reasonFor(kind, httpStatus) + QStringLiteral(": ") + detail).toStdString()),
      m_kind(kind),
      m_httpStatus(httpStatus) {}

QString SpeechModelDownloadError::reason() const {
    return reasonFor(m_kind, m_httpStatus);
}
