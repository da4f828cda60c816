#pragma once

#include <QObject>
#include <QString>

/// A named guided tutorial: a sequence of steps that can be started, moved through and dismissed. The
/// screen that owns the highlighted controls registers the scope; controls address it by name.
class ShowcaseScope : public QObject {
    Q_OBJECT

public:
    /// Registers the scope under `name` while it lives; a later scope of the same name takes over.
    explicit ShowcaseScope(QString name, QObject* parent = nullptr);
    ~ShowcaseScope() override;

    /// The live scope registered under `name`, or null.
    static ShowcaseScope* named(const QString& name);

    const QString& name() const { return m_name; }
    bool isActive() const { return m_current >= 0; }
    /// The step shown now; -1 while no tutorial runs.
    int currentStep() const { return m_current; }
    int stepCount() const { return m_count; }

    void start(int stepCount);
    /// The next step; past the last one the tutorial ends.
    void next();
    /// The step before; nothing at the first.
    void previous();
    void dismiss();

Q_SIGNALS:
    void stepChanged(int step);
    void dismissed();

private:
    QString m_name;
    int m_count = 0;
    int m_current = -1;
};
