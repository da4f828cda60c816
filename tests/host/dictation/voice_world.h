#pragma once

#include "host/dictation/dictation_overlay.h"
#include "host/dictation/text_paster.h"
#include "host/dictation/voice_manager.h"

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/event_subscription.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_speech_engine.h"
#include "support/settle_events.h"
#include "support/wav_audio_input.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <set>

/// A paste that records its texts and takes the real paste's 100 ms on the clock.
class RecordingPaster final : public TextPaster {
public:
    explicit RecordingPaster(Clock& clock) : m_clock(clock) {}

    QCoro::Task<> paste(QString text) override {
        co_await m_clock.sleep(std::chrono::milliseconds(100));
        pasted.append(text);
    }

    QStringList pasted;

private:
    Clock& m_clock;
};

struct VoiceWorldOptions {
    /// Where the model is fetched from; without one it is on disk already.
    std::optional<SpeechModelStore> download;
    std::set<FakeSpeechEngine::Step> failing;
    bool holdLoad = false;
    bool failCreation = false;
    /// The overlay window; without one dictation shows nothing.
    std::function<std::unique_ptr<DictationOverlay>(VoiceOverlayViewModel&)> createOverlay;
    /// The paste on the world's clock; without one a RecordingPaster records the texts.
    std::function<std::unique_ptr<TextPaster>(Clock&)> createPaster;
};

/// The dictation as the App meets it: a VoiceManager on a fake engine, a WAV-fed microphone and a fake
/// clock, served over the real voice channels to an App messenger that records every event.
class VoiceWorld {
public:
    using Options = VoiceWorldOptions;

    /// Runs the start-up load before it returns.
    explicit VoiceWorld(Options options = {}) {
        BinaryMessenger::connectPair(app, host);
        engine->failing = options.failing;
        engine->holdLoad = options.holdLoad;
        failCreation = options.failCreation;
        SpeechModelStore models = options.download.value_or(SpeechModelStore(documents.path(), QUrl()));
        if (!options.download) {
            QDir().mkpath(models.variantFolder(QStringLiteral("openai_whisper-base")));
            QFile file(models.variantFolder(QStringLiteral("openai_whisper-base")) +
                       QStringLiteral("/ggml-base.bin"));
            file.open(QIODevice::WriteOnly);
        }
        auto input = std::make_unique<WavAudioInput>(clock);
        audio = input.get();
        std::unique_ptr<TextPaster> recording;
        if (options.createPaster) {
            recording = options.createPaster(clock);
        } else {
            auto recorder = std::make_unique<RecordingPaster>(clock);
            paster = recorder.get();
            recording = std::move(recorder);
        }
        VoiceManager::Parts parts{&clock,
                                  [this]() -> std::unique_ptr<SpeechEngine> {
                                      ++enginesCreated;
                                      if (failCreation) {
                                          return nullptr;
                                      }
                                      return std::make_unique<FakeSpeechEngine>(clock, engine);
                                  },
                                  std::move(input),
                                  std::move(recording),
                                  std::move(models),
                                  std::move(options.createOverlay)};
        manager = std::make_unique<VoiceManager>(std::move(parts));
        manager->setup(host);
        listen();
    }

    void listen() {
        m_subscription = EventChannel(QString::fromLatin1(VoiceManager::kEventChannel), app)
                             .listen({}, [this](const QVariant& event) { events.append(event.toMap()); });
        settleEvents();
    }
    void cancel() {
        m_subscription->cancel();
        settleEvents();
    }

    /// The reply of `method`: "true", "ERROR:<code>" or "NOT_IMPLEMENTED".
    QString call(const QString& method, const QVariant& arguments = {}) {
        const MethodChannel channel(QString::fromLatin1(VoiceManager::kMethodChannel), app);
        try {
            const QVariant reply = awaitTask(channel.invokeMethod(method, arguments));
            settleEvents();
            return reply.toBool() ? QStringLiteral("true") : reply.toString();
        } catch (const PlatformException& error) {
            settleEvents();
            return QStringLiteral("ERROR:") + error.code() + u':' + error.message();
        } catch (const MissingPluginException&) {
            settleEvents();
            return QStringLiteral("NOT_IMPLEMENTED");
        }
    }

    QStringList values(const char* type, const char* key) const {
        QStringList found;
        for (const QVariantMap& event : events) {
            if (event.value(QStringLiteral("type")) == QLatin1String(type)) {
                found.append(event.value(QLatin1String(key)).toString());
            }
        }
        return found;
    }
    QStringList statuses() const { return values("status", "status"); }
    QStringList texts() const { return values("text", "text"); }
    QStringList logs() const { return values("log", "message"); }
    /// The kinds of the events in the order they came, with a status event's status after a colon.
    QStringList kinds() const {
        QStringList found;
        for (const QVariantMap& event : events) {
            const QString type = event.value(QStringLiteral("type")).toString();
            found.append(type == u"status" ? type + u':' + event.value(QStringLiteral("status")).toString()
                                           : type);
        }
        return found;
    }

    /// Moves the clock in 100 ms steps, letting the channels deliver after each.
    void advance(std::chrono::milliseconds span) {
        for (auto done = std::chrono::milliseconds(0); done < span; done += std::chrono::milliseconds(100)) {
            clock.advance(std::chrono::milliseconds(100));
            settleEvents(1);
        }
        settleEvents();
    }

    QTemporaryDir documents;
    FakeClock clock;
    BinaryMessenger app;
    BinaryMessenger host;
    std::shared_ptr<FakeSpeechEngine::Journal> engine = std::make_shared<FakeSpeechEngine::Journal>();
    bool failCreation = false;
    int enginesCreated = 0;
    WavAudioInput* audio = nullptr;
    /// Null when the world pastes through options.createPaster.
    RecordingPaster* paster = nullptr;
    std::unique_ptr<VoiceManager> manager;
    QList<QVariantMap> events;

private:
    std::unique_ptr<EventSubscription> m_subscription;
};
