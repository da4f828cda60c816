#pragma once

#include <QString>
#include <QWidget>

/// A square emoji picture: the animated picture at the address configured under `configKey` once it has
/// loaded, and the colour emoji `emoji` before that, when none is configured or when it fails. Pictures
/// are fetched once per address for the whole process.
class EmojiPicture final : public QWidget {
    Q_OBJECT

public:
    EmojiPicture(const char* configKey, QString emoji, int side, QWidget* parent = nullptr);
    ~EmojiPicture() override;

    const QString& emoji() const { return m_emoji; }
    /// Whether the configured picture is drawn rather than the emoji.
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_address;
    QString m_emoji;
};
