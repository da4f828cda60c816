#pragma once

#include "data/models/input_modality.h"
#include "data/models/output_modality.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <variant>

class QPainter;

/// A model's input badges ("IN") and then its output badges ("OUT"), wrapped into rows. The layout and
/// painting are static so a list delegate can draw the same badges without widgets.
class CombinedModalityIcons : public QWidget {
    Q_OBJECT

public:
    struct Badge {
        std::variant<InputModality, OutputModality> kind;
        QRect rect;

        bool isInput() const { return std::holds_alternative<InputModality>(kind); }
        /// "Input: Image - Upload and analyze images" or "Output: …".
        QString toolTip() const;
    };

    CombinedModalityIcons(QList<InputModality> inputs, QList<OutputModality> outputs,
                          QWidget* parent = nullptr, int iconSize = 14, int spacing = 4);

    /// The badges placed from (0, 0) within `width`, a new row whenever one would not fit.
    static QList<Badge> layoutBadges(const QList<InputModality>& inputs, const QList<OutputModality>& outputs,
                                     int width, int iconSize = 14, int spacing = 4);
    /// The height `badges` take, 0 for none.
    static int heightOf(const QList<Badge>& badges);
    /// Paints `badges` moved by `origin`, in the kind colours of `context`'s theme.
    static void paintBadges(QPainter& painter, const QList<Badge>& badges, QPoint origin,
                            const QWidget* context, int iconSize = 14);

    QList<Badge> badges() const { return layoutBadges(m_inputs, m_outputs, width(), m_iconSize, m_spacing); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<InputModality> m_inputs;
    QList<OutputModality> m_outputs;
    int m_iconSize;
    int m_spacing;
};
