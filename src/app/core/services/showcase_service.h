#pragma once

#include <QCoroTask>

#include <memory>

class Box;
class BoxStore;

/// Remembers whether the chat input's guided tutorial was started, in the plain box "showcase_preferences".
class ShowcaseService {
public:
    static constexpr char kBoxName[] = "showcase_preferences";
    static constexpr char kCompletedKey[] = "ai_input_showcase_completed";

    /// `store` defaults to the process-wide box store.
    explicit ShowcaseService(BoxStore* store = nullptr);

    /// Opens the box; a failure is logged and leaves the service without a box. Never throws.
    QCoro::Task<> init();
    /// Whether the tutorial was started; false without a box, for a stored value that is no boolean and
    /// when the read fails. Never throws.
    bool hasCompletedAIInputShowcase() const;
    /// Stores that the tutorial was started, when there is a box. Never throws.
    QCoro::Task<> markAIInputShowcaseCompleted();

    bool hasBox() const { return m_box != nullptr; }

private:
    BoxStore* m_store;
    std::shared_ptr<Box> m_box;
};
