#pragma once

#include <QString>

/// Holds one debug text and writes it to the host log.
class DebugManager {
public:
    /// The one manager of the process, created on first use.
    static DebugManager& shared();

    void setDebugText(const QString& text) { m_debugText = text; }
    const QString& debugText() const { return m_debugText; }
    /// Writes "📊 Debug: <text>"; nothing for an empty text.
    void printDebugText() const;

private:
    QString m_debugText;
};
