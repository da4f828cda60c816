#pragma once

#include "shared/widgets/zuno_widget.h"

#include <memory>

class Clock;
class HomeCubit;
class PromptsBrowser;

/// The prompt library as a page of its own, with a back arrow.
class PromptsPage : public ZunoWidget {
    Q_OBJECT

public:
    PromptsPage(std::shared_ptr<HomeCubit> home, Clock& clock, QWidget* parent = nullptr);

    PromptsBrowser* browser() const { return m_browser; }

private:
    PromptsBrowser* m_browser = nullptr;
};
