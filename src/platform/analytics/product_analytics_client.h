#pragma once

#include "platform/analytics/analytics_transport.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

/// How product analytics is set up. Session replays are not recorded: the replay flags are kept only.
struct ProductAnalyticsConfig {
    AnalyticsEndpoint endpoint;
    bool debug = false;
    bool captureApplicationLifecycleEvents = false;
    bool sessionReplay = false;
    bool sessionReplayMaskAllTexts = true;
    bool sessionReplayMaskAllImages = true;
};

/// Product analytics: captured events and shown screens under an anonymous id, sent to its endpoint
/// once set up. Before set-up, or without an endpoint, nothing is sent.
class ProductAnalyticsClient final : public QObject {
    Q_OBJECT

public:
    explicit ProductAnalyticsClient(QObject* parent = nullptr);

    /// Takes `config` (a second set-up replaces the first); with lifecycle capture on, records
    /// "Application Opened" and later changes of the application's state.
    void setup(const ProductAnalyticsConfig& config);
    bool isSetUp() const { return m_transport != nullptr; }
    const ProductAnalyticsConfig& config() const { return m_config; }
    /// Null before set-up.
    AnalyticsTransport* transport() const { return m_transport; }

    /// Captures `event`; false when nothing was sent.
    bool capture(const QString& event, const QVariantMap& properties = {});
    /// Captures that `screenName` is shown; false when nothing was sent.
    bool screen(const QString& screenName);
    /// Starts a new anonymous id, so later events are not tied to earlier ones.
    void reset();
    const QString& distinctId() const { return m_distinctId; }

    /// Records an application lifecycle event (opened, became active, backgrounded) when lifecycle
    /// capture is on; false when nothing was sent.
    bool recordLifecycleEvent(const QString& event);

private:
    void watchApplicationState();

    ProductAnalyticsConfig m_config;
    AnalyticsTransport* m_transport = nullptr;
    QString m_distinctId;
    bool m_watchingState = false;
};
