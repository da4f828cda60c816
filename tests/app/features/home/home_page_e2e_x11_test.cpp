// The main road through the real App on a real X server: start-up as the host runs it, against the local
// backend and the local gateway. The test plays the browser of the sign-in and the second start that hands
// the callback link over, then picks a model, types a prompt through XTest, sends it with Ctrl+Return and
// reads the answer; then it opens every tab through the sidebar and, in a narrow window, the bottom bar.
// Dictation takes the same road from the host's side, into the chat input and into another application.

#include "app/features/home/home_road_fixture.h"

#include "features/home/chat/chat_bubble.h"
#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/models/model_list_view.h"
#include "shared/widgets/zuno_button.h"

#include "core/services/native_voice_service.h"
#include "host/dictation/voice_manager.h"
#include "host/dictation/x11_text_paster.h"
#include "platform/speech/qt_audio_input.h"
#include "platform/speech/whisper_engine.h"

#include "support/peer_app.h"
#include "support/spoken_sentence.h"
#include "support/whisper_test_model.h"
#include "support/x11_keysyms.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace {

const QString kHomeRoadModelId = QStringLiteral("anthropic/claude-sonnet-4");
const QString kHomeRoadModelName = QStringLiteral("Claude Sonnet 4");
const QString kHomeRoadPrompt = QStringLiteral("hello there");
const QString kHomeRoadAnswer = QStringLiteral("Hello from the local gateway");

using HomeRoadTest = HomeRoadFixture;

TEST_F(HomeRoadTest, SignInPickAModelSendAPromptAndReadTheAnswer) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
         LocalGateway::model(kHomeRoadModelId, kHomeRoadModelName)});
    m_gateway.setCompletionHandler([this](const QJsonObject& body) {
        m_answerGate.pass();
        return ScriptedReply::json(
            LocalGateway::completion(kHomeRoadAnswer, body.value(u"model").toString()));
    });
    signIn();
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    settleEvents();
    snap(QStringLiteral("empty_ask"));
    // The way to the other tabs is there from the first page on.
    const QWidget* menu = find(QStringLiteral("sidebarMenuButton"));
    ASSERT_NE(menu, nullptr) << "no menu button after the sign-in";
    EXPECT_TRUE(menu->isVisible());
    // Built before it joined the window, the empty state still reads its texts.
    for (const QLabel* label : find(QStringLiteral("emptyAskChatState"))->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->isVisible() && label->text().isEmpty()) << label->objectName().toStdString();
    }

    // The model sheet lists the gateway's catalogue; a tap picks one.
    clickWidget(input->findChild<QWidget*>(QStringLiteral("modelButton")));
    ModelListView* list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (list = find<ModelListView>(QStringLiteral("modelListView"))) != nullptr; },
        kHomeRoadWaitMs))
        << "the model sheet never opened";
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount() == 2; }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("model_sheet"));
    // The filter chips sit on the sheet's own background: the strip's free end looks like the panel above it.
    const auto* strip = find(QStringLiteral("filterChipScroll"));
    ASSERT_NE(strip, nullptr);
    const QImage sheetShown = m_window.grab().toImage();
    const QPoint stripEnd = strip->mapTo(&m_window, QPoint(strip->width() - 4, strip->height() / 2));
    const QPoint aboveStrip = strip->mapTo(&m_window, QPoint(strip->width() - 4, -4));
    EXPECT_EQ(sheetShown.pixelColor(stripEnd), sheetShown.pixelColor(aboveStrip));
    auto* caption = find(QStringLiteral("filterBarLabel"));
    ASSERT_NE(caption, nullptr);
    const QRect captionArea(caption->mapTo(&m_window, QPoint(0, 0)), caption->size());
    int brightestCaptionPixel = 0;
    for (int y = captionArea.top(); y <= captionArea.bottom(); ++y) {
        for (int x = captionArea.left(); x <= captionArea.right(); ++x) {
            brightestCaptionPixel = std::max(brightestCaptionPixel, sheetShown.pixelColor(x, y).lightness());
        }
    }
    EXPECT_GT(brightestCaptionPixel, 128) << "the filter caption does not show on the dark sheet";
    const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                      kHomeRoadModelName, 1, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    clickWidget(list->viewport(), list->visualRect(rows.first()).center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.findChild<ListOfModelsPage*>() == nullptr; },
                                kHomeRoadWaitMs))
        << "the sheet stays open";

    // Typing and sending go through the X server, as a user's keyboard does.
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    input->editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->editor()->hasFocus(); }));
    for (const QChar letter : kHomeRoadPrompt) {
        m_typist.typeLetter(letter.toLatin1());
    }
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->text() == kHomeRoadPrompt; }, kHomeRoadWaitMs))
        << input->text().toStdString();
    settleEvents();
    snap(QStringLiteral("typed_prompt"));

    m_typist.chord(Keysym::kControlL, Keysym::kReturn);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QList<ChatBubble*> shown = bubbles();
            return shown.size() == 2 && shown.last()->message().isLoading;
        },
        kHomeRoadWaitMs))
        << "no loading bubble after the prompt";
    EXPECT_EQ(bubbles().first()->message().content, kHomeRoadPrompt);
    settleEvents();
    snap(QStringLiteral("loading"));

    m_answerGate.open();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QList<ChatBubble*> shown = bubbles();
            return shown.size() == 2 && !shown.last()->message().isLoading;
        },
        kHomeRoadWaitMs));
    ChatBubble* answer = bubbles().last();
    EXPECT_EQ(answer->message().content, kHomeRoadAnswer);
    EXPECT_FALSE(answer->message().hasError);
    auto* chip = answer->findChild<ZunoButton*>(QStringLiteral("modelChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisibleTo(answer));
    EXPECT_EQ(chip->options().text, kHomeRoadModelId);
    // The field empties once the whole send, the chat's saving included, has ended.
    EXPECT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs))
        << input->text().toStdString();
    settleEvents();
    snap(QStringLiteral("answer"));

    const QList<QJsonObject> sent = m_gateway.completionBodies();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value(u"model").toString(), kHomeRoadModelId);
    const QJsonArray messages = sent.first().value(u"messages").toArray();
    ASSERT_FALSE(messages.isEmpty());
    const QJsonObject last = messages.last().toObject();
    EXPECT_EQ(last.value(u"role").toString(), QStringLiteral("user"));
    EXPECT_TRUE(QJsonDocument(last).toJson().contains(kHomeRoadPrompt.toUtf8()))
        << QJsonDocument(last).toJson().toStdString();

    // Still without a restart, every tab opens through the sidebar's menu, and at 420 wide through the
    // bottom bar.
    const QList<std::pair<QString, QString>> tabs{
        {QStringLiteral("chatHistory"), QStringLiteral("/chat-history")},
        {QStringLiteral("discovery"), QStringLiteral("/discovery")},
        {QStringLiteral("account"), QStringLiteral("/account")},
        {QStringLiteral("home"), QStringLiteral("/home")}};
    for (const auto& [tab, path] : tabs) {
        SCOPED_TRACE(tab.toStdString());
        clickWidget(find(QStringLiteral("sidebarMenuButton")));
        auto* entry = find(QStringLiteral("webNavigationElement_") + tab);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [this, entry] {
                const QRect shown(entry->mapTo(&m_window, QPoint(0, 0)), entry->size());
                return entry->isVisible() && m_window.rect().contains(shown);
            },
            kHomeRoadWaitMs))
            << "the sidebar does not slide in";
        settleEvents();
        snap(QStringLiteral("sidebar_to_") + tab);
        clickWidget(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
    }

    m_window.resize(420, 900);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            auto* bar = find(QStringLiteral("mobileBottomNavigationBar"));
            return bar && bar->isVisible() && bar->height() > 0;
        },
        kHomeRoadWaitMs))
        << "no bottom bar at 420 wide";
    EXPECT_EQ(find(QStringLiteral("sidebarMenuButton")), nullptr) << "the desktop menu stays at 420 wide";
    for (const auto& [tab, path] : tabs) {
        SCOPED_TRACE(tab.toStdString());
        clickWidget(find(QStringLiteral("bottomNavigationEntry_") + tab));
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
        settleEvents();
        snap(QStringLiteral("bottom_bar_") + tab);
    }
}

// A pass of the model of random weights seldom ends a segment, so it decodes to the token limit at every
// fallback temperature: on a busy two-core machine under the address sanitizer the first text can take
// longer than the road's other waits. Every wait that takes a whole pass has this bound.
constexpr int kDictationPassWaitMs = 120000;

// The host's model store on `documents`, where the smallest model of random weights stands in for the
// dictation's model.
SpeechModelStore documentsWithSpeechModel(const QString& documents) {
    SpeechModelStore models(documents, QUrl());
    const QString folder = models.variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
    QDir().mkpath(folder);
    WhisperTestModel::write(folder + QStringLiteral("/ggml-base.bin"), WhisperTestModel::tiny());
    return models;
}

// The road with the host's dictation on the voice channels, as its main function wires it: the grabbed
// CapsLock and the App's whisperFlow hot key, the test desktop's pipe microphone, whisper.cpp on a model
// of random weights (the real model cannot be fetched here) and the X clipboard.
class DictationRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        if (qEnvironmentVariableIsEmpty("TEST_MICROPHONE_PIPE")) {
            GTEST_SKIP() << "no test microphone: run under scripts/with-test-desktop";
        }
        m_voice.setup(m_engine.hostMessenger());
        m_road.delegate().setVoiceManager(&m_voice);
    }

    // The road's last events run after this fixture's members are gone: the delegate must not reach the
    // voice manager then.
    ~DictationRoadTest() override { m_road.delegate().setVoiceManager(nullptr); }

    /// Waits until the host has loaded the model of random weights in the test's Documents folder.
    bool speechModelLoaded() {
        return QTest::qWaitFor([this] { return m_voice.modelState() == VoiceManager::ModelState::loaded; },
                               kHomeRoadWaitMs);
    }

    /// Speaks the test sentence into the test desktop's microphone, on a thread of its own: the pipe
    /// takes the samples as PulseAudio reads them.
    static std::thread speak() {
        return std::thread([] {
            QFile microphone(qEnvironmentVariable("TEST_MICROPHONE_PIPE"));
            if (microphone.open(QIODevice::WriteOnly)) {
                for (const float sample : spokenSentence()) {
                    const auto value = qint16(std::lround(sample * 32767));
                    microphone.write(reinterpret_cast<const char*>(&value), 2);
                }
            }
        });
    }

    QTemporaryDir m_documents;
    VoiceManager m_voice{{&Clock::system(), [] { return std::make_unique<WhisperEngine>(); },
                          std::make_unique<QtAudioInput>(), std::make_unique<X11TextPaster>(Clock::system()),
                          documentsWithSpeechModel(m_documents.path()), nullptr}};
};

// Holding CapsLock dictates into the chat input: the engine's text reaches the input bar the user sees,
// and the release shows the overlay panel with the dictated prompt.
TEST_F(DictationRoadTest, CapsLockHoldDictatesIntoTheChatInput) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    QPointer<AIInput> input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(speechModelLoaded());
    NativeVoiceService& voice = NativeVoiceService::instance();
    QStringList texts;
    const QObject listening;
    QObject::connect(&voice, &NativeVoiceService::textReceived, &listening,
                     [&texts](const QString& text) { texts.append(text); });
    m_road.delegate().startCapsLockMonitor();
    ASSERT_TRUE(m_road.capsLock().isStarted());

    m_typist.key(Keysym::kCapsLock, true);
    m_typist.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.lastStatus() == u"listening"; }, kHomeRoadWaitMs))
        << voice.lastStatus().toStdString();
    std::thread speaker = speak();
    // Held until the engine has heard something, however busy the machine is.
    const bool heard = QTest::qWaitFor([&] { return !texts.isEmpty(); }, kDictationPassWaitMs);
    m_typist.key(Keysym::kCapsLock, false);
    m_typist.sync();
    const bool stopped = QTest::qWaitFor([&] { return voice.lastStatus() == u"stopped"; }, kHomeRoadWaitMs);
    speaker.join();
    m_road.capsLock().stop();
    ASSERT_TRUE(heard) << "the engine sent no text";
    ASSERT_TRUE(stopped) << voice.lastStatus().toStdString();

    EXPECT_FALSE(texts.constLast().contains(QLatin1String("[_"))) << texts.constLast().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input && input->text() == texts.constLast(); }, kHomeRoadWaitMs))
        << (input ? input->text().toStdString() : "the input bar went");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return input->isVisible() && input->window() != &m_window; }, kHomeRoadWaitMs))
        << "the overlay panel does not show the dictated prompt";
    settleEvents();
    TestScreenshots::save(input->window(), QStringLiteral("home_road_dictated_prompt"));
}

// Super+Shift+W dictates into the application in front: at the stop the host pastes the text into the
// other application's field and then gives the clipboard back.
TEST_F(DictationRoadTest, WhisperFlowPastesIntoTheApplicationInFront) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(speechModelLoaded());
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own words"));
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<AxElement> field = peer.textField();
    ASSERT_TRUE(field);
    NativeVoiceService& voice = NativeVoiceService::instance();
    QStringList texts;
    const QObject listening;
    QObject::connect(&voice, &NativeVoiceService::textReceived, &listening,
                     [&texts](const QString& text) { texts.append(text); });

    m_typist.typeSuperShift('w');
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.lastStatus() == u"listening"; }, kHomeRoadWaitMs))
        << voice.lastStatus().toStdString();
    EXPECT_EQ(m_voice.currentMode(), VoiceManager::VoiceMode::whisperFlow);
    std::thread speaker = speak();
    const bool heard = QTest::qWaitFor([&] { return !texts.isEmpty(); }, kDictationPassWaitMs);
    awaitTask(voice.stopListening());
    speaker.join();
    ASSERT_TRUE(heard) << "the engine sent no text";
    // The peer fetches the clipboard from this process as it pastes, and asking the peer over AT-SPI
    // meanwhile would block both; the clipboard comes back only once the paste was taken, so the event
    // loop serves the clipboard until then. The paste follows the closing pass over the whole recording.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == u"the user's own words"; }, kDictationPassWaitMs))
        << QGuiApplication::clipboard()->text().toStdString();

    const QString pasted = QStringLiteral("Field text") + texts.constLast();
    const auto value = [&field] {
        return field->attribute(QString::fromLatin1(AxAttribute::kValue)).toString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return value() == pasted; }, kHomeRoadWaitMs)) << value().toStdString();
    EXPECT_TRUE(m_voice.currentText().isEmpty()) << "a second stop would paste the text again";
}

}  // namespace
