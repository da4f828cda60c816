#pragma once

#include "start/router/navigation_shell.h"
#include "start/router/route_definitions.h"
#include "start/router/route_pattern.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <vector>

class NavigationShell;
class ZunoRouter;

/// The root navigator: shows the top page of the router's root stack. Widgets below it find their
/// router through ZunoRouter::of.
class RouterNavigator : public QStackedWidget {
    Q_OBJECT

public:
    explicit RouterNavigator(ZunoRouter* router) : m_router(router) {
        setObjectName(QStringLiteral("rootNavigator"));
    }
    ZunoRouter* router() const { return m_router; }

private:
    QPointer<ZunoRouter> m_router;
};

/// Maps locations to pages: a route table with path parameters, a shell whose branches stay alive, a
/// redirect run for every navigation and again on refresh(), at most `redirectLimit` redirects per
/// navigation, and an error page for what matches nothing. Pages appear without animation. UI thread only.
class ZunoRouter : public QObject {
    Q_OBJECT

public:
    explicit ZunoRouter(RouterConfig config, QObject* parent = nullptr);
    ~ZunoRouter() override;

    /// The root navigator widget; the router's pages live in it. It belongs to whoever places it in a
    /// window, else to the router.
    RouterNavigator* navigator() const { return m_navigator; }
    /// The router whose navigator holds `widget`; null outside every navigator.
    static ZunoRouter* of(const QWidget* widget);
    /// The page of a navigator, the root one or a shell branch's, that holds `widget` (the innermost one);
    /// null when no page holds it, as for what lies over the whole window.
    static QWidget* pageOf(QWidget* widget);

    /// Goes to the initial location unless some navigation happened already.
    void start();
    bool isStarted() const { return m_started; }

    /// Replaces the shown pages with those of `location`.
    void go(const QString& location, const QVariant& extra = {});
    void goNamed(const QString& name, const QMap<QString, QString>& pathParameters = {},
                 const QMap<QString, QString>& queryParameters = {}, const QVariant& extra = {});
    /// Puts the page of `location` above the shown one; the pushed location becomes the current one.
    void push(const QString& location, const QVariant& extra = {});
    void pushNamed(const QString& name, const QMap<QString, QString>& pathParameters = {},
                   const QMap<QString, QString>& queryParameters = {}, const QVariant& extra = {});
    bool canPop() const;
    /// Removes the top page; does nothing when only one is left.
    void pop();
    /// Runs the redirect again for the current location and follows it.
    void refresh();

    /// The location of the named route with its parameters filled in; empty for an unknown name.
    QString namedLocation(const QString& name, const QMap<QString, QString>& pathParameters = {},
                          const QMap<QString, QString>& queryParameters = {}) const;
    bool hasRoute(const QString& name) const;

    const RouterState& currentState() const { return m_current; }
    QString currentLocation() const { return m_current.location(); }
    /// The shell's view while the shell is shown; null otherwise.
    NavigationShell* shell() const { return m_shell; }
    /// The widget of the page on top of everything.
    QWidget* currentPage() const;

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    struct FlatRoute {
        RoutePattern pattern;
        QString name;
        PageBuilder pageBuilder;
        int branch = -1;
        bool rootNavigator = false;
        int parent = -1;
    };
    struct Entry {
        RouterState state;
        QString key;
        QPointer<QWidget> widget;
        bool isShell = false;
        QString name;
    };
    struct Resolution {
        RouterState state;
        std::vector<int> chain;
        bool isError() const { return chain.empty(); }
    };

    void addRoutes(const QList<GoRoute>& routes, const QString& parentPath, int parent, int branch);
    RouterState stateFor(const QString& location, const QVariant& extra, std::vector<int>& chain) const;
    RouterState stateOfAncestor(const RouterState& leaf, int route) const;
    Resolution resolve(const QString& location, const QVariant& extra) const;
    void applyGo(const Resolution& resolution);
    void applyPush(const Resolution& resolution);
    void showError(const RouterState& state);
    Entry makeEntry(const RouterState& state, const RoutePage& page, std::vector<Entry>& reusable);
    Entry shellEntry(const RouterState& state);
    void replaceRootStack(std::vector<Entry> next);
    void replaceBranchStack(int branch, std::vector<Entry> next);
    void publish();
    void notifyPageShown(const Entry& top);
    QString uniqueKey(const QString& key);

    RouterConfig m_config;
    std::vector<FlatRoute> m_routes;
    QPointer<RouterNavigator> m_navigator;
    QPointer<NavigationShell> m_shell;
    std::vector<Entry> m_rootStack;
    std::vector<std::vector<Entry>> m_branchStacks;
    RouterState m_current;
    bool m_started = false;
    int m_pushCount = 0;
    // The page the observers were last told of.
    QPointer<QWidget> m_shownPage;
};
