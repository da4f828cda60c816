#pragma once

// An offline queue on a real box file in a temporary folder, sealed under a fresh key, with a fake clock
// and connectivity the test sets.

#include "core/services/cloud/supabase_offline_queue_service.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_json.h"
#include "platform/boxstore/box_store.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_connectivity_source.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class OfflineQueueFixture : public ::testing::Test {
protected:
    OfflineQueueFixture() { store.init(folder.path()); }
    ~OfflineQueueFixture() override {
        queue.reset();
        store.closeAll();
    }

    /// A queue that starts online or offline; the caller registers its executors.
    std::shared_ptr<SupabaseOfflineQueueService> makeQueue(bool online) {
        connectivity = std::make_shared<TestConnectivitySource>(
            QList<ConnectionKind>{online ? ConnectionKind::wifi : ConnectionKind::none});
        return std::make_shared<SupabaseOfflineQueueService>(OfflineQueueOptions{
            .connectivity = connectivity, .store = &store, .cipher = cipher, .clock = &clock});
    }

    /// Writes `entries` as the stored list, as an earlier run of the app left it.
    void seed(const QJsonArray& entries) {
        const QString name = QString::fromLatin1(OfflineQueueService::kBoxName);
        const bool wasOpen = store.isBoxOpen(name);
        store.openBox(name, cipher)
            ->put(QString::fromLatin1(OfflineQueueService::kOperationsKey), boxValueFromJson(entries));
        if (!wasOpen) {
            store.closeBox(name);
        }
    }

    /// The stored list; null when nothing is stored.
    QJsonValue stored() {
        const QString name = QString::fromLatin1(OfflineQueueService::kBoxName);
        const bool wasOpen = store.isBoxOpen(name);
        const std::shared_ptr<Box> box = store.openBox(name, cipher);
        const BoxValue value = box->get(QString::fromLatin1(OfflineQueueService::kOperationsKey));
        if (!wasOpen) {
            store.closeBox(name);
        }
        return boxValueToJson(value);
    }

    /// An entry in its stored form, queued `age` before now.
    QJsonObject entry(const QString& id, const QString& type, const QJsonObject& data,
                      std::chrono::minutes age = std::chrono::minutes(1)) const {
        return QJsonObject{{"id", id},
                           {"type", type},
                           {"data", data},
                           {"timestamp", (clock.now() + -std::chrono::microseconds(age)).toIso8601()}};
    }

    int linesContaining(const QString& text) const {
        int count = 0;
        for (const QString& line : logs.lines()) {
            count += line.contains(text) ? 1 : 0;
        }
        return count;
    }

    /// Waits until `count` replay runs that found operations have ended. (A run of an empty box ends
    /// before it returns and writes only a debug line, which this build does not print.)
    bool waitForRuns(int count) {
        return QTest::qWaitFor(
            [&] { return linesContaining(QStringLiteral("Queue processing completed")) >= count; }, 10000);
    }

    QTemporaryDir folder;
    BoxStore store;
    BoxCipher cipher{BoxCipher::generateKey()};
    FakeClock clock;
    LogCapture logs;
    std::shared_ptr<TestConnectivitySource> connectivity;
    std::shared_ptr<SupabaseOfflineQueueService> queue;
};
