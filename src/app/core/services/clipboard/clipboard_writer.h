#pragma once

#include <QString>

/// Puts text on the system clipboard.
class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;

    /// Replaces the clipboard's content with `text` as plain text. Throws PlatformException with the code
    /// "clipboard_access_denied" or "clipboard_unavailable" (or another code) when the clipboard refuses.
    virtual void setText(const QString& text) = 0;
};

/// The application's clipboard. Qt reports no failure of its own, so the text is read back: a clipboard
/// that does not hold it afterwards counts as unavailable.
class QtClipboardWriter final : public ClipboardWriter {
public:
    void setText(const QString& text) override;
};
