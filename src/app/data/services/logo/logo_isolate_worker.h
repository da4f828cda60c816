#pragma once

#include "platform/time/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class LogoFinderRepository;

/// The logo search worker. It lives on a thread of its own and talks to the UI thread only through
/// queued signals carrying copied values: it announces itself with ready() once its thread runs, takes
/// each request map, performs the HTTP search and answers with a response map. Requests are handled one
/// at a time, in order, each finished (network call included) before the next starts.
class LogoIsolateWorker final : public QObject {
    Q_OBJECT

public:
    /// The message that ends the worker.
    static constexpr char kShutdown[] = "shutdown";

    /// `baseUrl` is the search service's address; the HTTP client and repository are made at the first
    /// request, with that request's key, and used for every later one.
    explicit LogoIsolateWorker(QString baseUrl, QObject* parent = nullptr);
    ~LogoIsolateWorker() override;

    /// Runs on the worker's thread once it has started.
    void start();
    /// A request map or kShutdown; anything else is ignored.
    void receive(const QVariant& message);

Q_SIGNALS:
    /// The worker takes requests from now on.
    void ready();
    /// One response map.
    void answered(const QVariantMap& response);

private:
    struct State;

    QCoro::Task<> drain();

    QString m_baseUrl;
    std::shared_ptr<State> m_state;
};
