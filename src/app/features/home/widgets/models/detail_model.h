#pragma once

#include "data/models/open_router_model_model.h"

#include "shared/widgets/zuno_widget.h"

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

/// The card that tells everything the catalogue knows of one model: the header with logo, name and a
/// close button, then a scrolling body of metric tiles, prices, output capabilities, parameters and
/// per-request limits. Sections without data are left out; the header always shows.
class DetailModel : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 28;

    /// Makes the header's logo cell for a model.
    using LogoBuilder = std::function<QWidget*(const OpenRouterModelModel& model, QWidget* parent)>;

    /// `parent` must lie in a localization scope: the texts are read at construction.
    DetailModel(OpenRouterModelModel model, std::function<void()> onClose, LogoBuilder logoBuilder,
                QWidget* parent);

    const OpenRouterModelModel& model() const { return m_model; }
    /// The provider part of the id, before its first "/": none without an id.
    std::optional<QString> provider() const;
    /// The labels of the metric tiles in the order shown.
    QStringList metricLabels() const;
    /// The value text of the metric tile labelled `label`; empty when there is none.
    QString metricValue(const QString& label) const;

    /// The header and the whole body, however tall; the caller caps the card's height.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column, const LogoBuilder& logoBuilder);
    void buildBody(QVBoxLayout* body);
    QLabel* addTitle(QVBoxLayout* body, const QString& text);
    void elideTitle();

    OpenRouterModelModel m_model;
    std::function<void()> m_onClose;
    QLabel* m_title = nullptr;
    QString m_fullTitle;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_bodyColumn = nullptr;
};
