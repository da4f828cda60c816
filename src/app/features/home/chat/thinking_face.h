#pragma once

#include <QWidget>

/// The 40-high thinking face in front of an answer that is still being written: the configured picture
/// once it has loaded, the colour emoji before that and when there is none.
class ThinkingFace final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 40;

    explicit ThinkingFace(QWidget* parent = nullptr);
    ~ThinkingFace() override;

    /// Whether the configured picture is drawn rather than the emoji.
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
