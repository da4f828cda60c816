#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>

#include <functional>

class ColorsExtension;
class PreviewBusyVeil;
class QLabel;

/// A pending document or other file: name and size, a remove glyph while not busy, and a type label
/// in the colour of its kind.
class FilePreviewCard : public ZunoWidget {
    Q_OBJECT

public:
    FilePreviewCard(AttachmentModel attachment, std::function<void()> onRemove, bool isBusy, double height,
                    double width, QWidget* parent = nullptr);

    const AttachmentModel& attachment() const { return m_attachment; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    /// The upper-cased extension; without one "DOC" for a document and "FILE" for anything else.
    static QString fileTypeLabel(const AttachmentModel& attachment);
    /// The colour of the kind: pdf, Word, Excel and PowerPoint documents in their extra colours (the
    /// fallback colours without extras), everything else the on-surface colour at 70 %.
    static QColor fileTypeColor(const AttachmentModel& attachment, const ColorsExtension* extras,
                                const QColor& onSurface);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeParts();

    AttachmentModel m_attachment;
    bool m_busy = false;
    QColor m_typeColor;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_type = nullptr;
    QWidget* m_remove = nullptr;
    PreviewBusyVeil* m_veil = nullptr;
};
