#pragma once

#include <QTextDocument>

/// A text document that fetches nothing a text names, neither from a file nor from the network: it shows
/// only the pictures put into it with addResource. Rich text from others may name any file, /dev/zero
/// among them.
class UnloadingTextDocument : public QTextDocument {
    Q_OBJECT

public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
