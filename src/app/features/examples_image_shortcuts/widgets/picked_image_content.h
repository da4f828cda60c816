#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

/// A picked picture filling its box, cropped: the file when it decodes, else the record's base64 data,
/// else a broken-image icon; a record with neither shows a plain image icon. Read from the file only, a
/// record whose file does not decode shows nothing. Decoding runs off the UI thread at the box's size and
/// is kept per record, so showing the record again costs nothing. The object name is the picture's
/// identity: "file_" and the path, "file_fallback_" or "memory_fallback_" and the id.
class PickedImageContent : public ZunoWidget {
    Q_OBJECT

public:
    enum class Shown { decoding, picture, brokenImage, noImage, nothing };
    enum class Source { fileOrBase64, fileOnly };

    /// `logLine`, when given, is written at debug level as the content is made; the corners are rounded
    /// by `radius`.
    PickedImageContent(AttachmentModel record, std::optional<QString> logLine, double radius,
                       QWidget* parent = nullptr, Source source = Source::fileOrBase64);

    const AttachmentModel& record() const { return m_record; }
    Shown shown() const { return m_shown; }

    /// Forgets every kept picture.
    static void clearCache();

Q_SIGNALS:
    /// What the content shows is settled.
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> decode(QSize box);
    void adopt(const QImage& picture, const QString& identity, Shown shown);

    QString cacheKey() const;

    AttachmentModel m_record;
    double m_radius;
    Source m_source;
    QImage m_picture;
    QSize m_decodedFor;
    Shown m_shown = Shown::decoding;
    bool m_decoding = false;
};
