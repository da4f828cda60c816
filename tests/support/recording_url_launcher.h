#pragma once

#include "platform/desktop/url_launcher.h"

#include <QList>
#include <QUrl>

/// Plays the browser: opens every address at once and remembers the addresses it was asked to open.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    QList<QUrl> opened;

    QCoro::Task<bool> canLaunch(const QUrl&) override { co_return true; }
    bool launch(const QUrl& url) override {
        opened.append(url);
        return true;
    }
};
