#include "features/onboarding/page/sketch_illustration_section.h"

SketchIllustrationSection::SketchIllustrationSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sketchIllustrationSection"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
