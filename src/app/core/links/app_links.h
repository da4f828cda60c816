#pragma once

#include <QObject>
#include <QUrl>

/// The links the App is opened with: first the one that started it, if any, then every later one.
class AppLinks : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void linkReceived(const QUrl& link);
    void linkError(const QString& error);
};
