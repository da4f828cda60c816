#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class QWidget;
class ScaleFadeEffect;
class TransitionController;

/// A floating card tied to an anchor widget, shown in a layer over the whole top-level window and above
/// every other child of it, also those added while the card is open. A press anywhere on the layer
/// outside the card dismisses it (the anchor included, as the layer covers it).
/// The card follows the anchor when it or the window moves or resizes, and grows and fades in over
/// 200 ms. Only a change of the visibility flag opens or closes it: a portal made with the flag set
/// stays closed until the flag has gone false and true again.
class AnchoredPortal : public QObject {
    Q_OBJECT

public:
    enum class Placement {
        /// The card's bottom centre sits `gap` above the anchor's top centre.
        above,
        /// The card's top centre sits `gap` below the anchor's bottom centre.
        below,
    };

    struct Options {
        /// The side the card opens on when it fits there; it opens on the other side when only that one
        /// has room for its whole height, as menus do.
        Placement placement = Placement::above;
        int gap = 8;
        /// Called for a press outside the card.
        std::function<void()> onDismiss;
        /// Builds the card's content inside `layer` each time the layer is created; the content lives as
        /// long as the layer.
        std::function<QWidget*(QWidget* layer)> buildCard;
        /// Corner radius of the card, for its shadow.
        double cardRadius = 16;
    };

    static constexpr std::chrono::milliseconds kDuration{200};
    static constexpr double kStartScale = 0.8;
    /// Distance kept from the window's edges.
    static constexpr int kWindowMargin = 8;

    AnchoredPortal(QWidget* anchor, Options options, bool initiallyVisible, Clock& clock);
    ~AnchoredPortal() override;

    /// Paints `card`'s face as the floating cards wear it: the surface with a faint outline, rounded by
    /// `radius`.
    static void paintCard(QWidget* card, double radius);

    /// Opens on a change to true (after the current event), closes on a change to false.
    void setVisibleFlag(bool visible);
    bool visibleFlag() const { return m_flag; }

    /// The layer while the card is on screen (opening, open or closing); null otherwise.
    QWidget* layer() const;
    /// The card's content while the layer exists.
    QWidget* card() const { return m_card; }
    /// The transition's progress, 0 closed to 1 open.
    double progress() const;
    double cardScale() const;
    double cardOpacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Layer;

    void showLayer();
    void hideLayer();
    void watchAnchorChain(bool watch);
    void place();
    void applyProgress(double value);
    Placement placementFor(const QRect& anchor, int cardHeight, int windowHeight) const;

    QPointer<QWidget> m_anchor;
    Options m_options;
    Clock& m_clock;
    bool m_flag;
    Placement m_shownPlacement;
    QPointer<Layer> m_layer;
    QPointer<QWidget> m_card;
    QPointer<ScaleFadeEffect> m_effect;
    QList<QPointer<QObject>> m_watched;
    std::unique_ptr<TransitionController> m_transition;
};
