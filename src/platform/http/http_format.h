#pragma once

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <chrono>

/// The texts HttpClient puts into failure messages.
namespace HttpFormat {

/// "15 s", or "250 ms" when not whole seconds.
QString duration(std::chrono::milliseconds value);
/// "2 MB", "512 KB" or "1000 bytes", whichever unit divides evenly.
QString size(qint64 bytes);
/// The host and, when the address names one, the port: "example.com", "127.0.0.1:8080".
QString host(const QUrl& url);
/// A sentence on a failure of the network layer before a complete answer arrived.
QString transportFailure(QNetworkReply::NetworkError error, const QString& host);

}  // namespace HttpFormat
