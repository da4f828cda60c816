#pragma once

#include "shared/widgets/zuno_widget.h"

#include "platform/securestore/secure_store_error.h"

class QLabel;
class QVBoxLayout;
class ZunoButton;
class ZunoSVGIcon;

/// The page start-up shows while the keyring keeps the common box closed: what the keyring did (could
/// not be reached, is locked, refused, or failed), what the user can do about it, the keyring's own
/// words, and a "Try Again" button. A press shows the button busy and asks for the next attempt; the
/// next render() makes it pressable again.
class KeyringPage : public ZunoWidget {
    Q_OBJECT

public:
    explicit KeyringPage(QWidget* parent = nullptr);

    /// Shows the texts for `error` and ends a busy "Try Again".
    void render(const SecureStoreError& error);

    ZunoButton* tryAgainButton() const { return m_tryAgain; }

Q_SIGNALS:
    void retryRequested();

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestRetry();

    SecureStoreError m_error;
    QVBoxLayout* m_centring = nullptr;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_advice = nullptr;
    QLabel* m_detail = nullptr;
    ZunoButton* m_tryAgain = nullptr;
};
