/*
 * Turns a location into stacks of page widgets and keeps the Qt widgets in step with them. The
 * constructor flattens the route tree into m_routes; go and push then run through resolve, which
 * matches and follows redirects, and applyGo or applyPush, which build entries for
 * replaceRootStack and replaceBranchStack. Pages inside a shell branch sit in m_branchStacks, the
 * others and the shell itself in m_rootStack, whose last entry is shown. publish comes last in a
 * change, since it derives the current state from both stacks and the shell's current branch.
 */
#include "start/router/zuno_router.h"

#include "start/router/navigation_shell.h"
#include "start/theme/theme_scope.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <algorithm>

namespace {

constexpr char kShellKey[] = "shell";

// A page is built before it joins the window, so widgets that were laid out (and so polished) on the way
// found no theme or texts yet: once in the window they read both again.
void addPage(QStackedWidget* navigator, QWidget* page) {
    navigator->addWidget(page);
    ThemeScope::notifyTree(page);
}

// Puts percent-encoded values in place of the ":name" parts: "/chat-:chatId" with chatId "a b"
// becomes "/chat-a%20b". A parameter without a value keeps its ":name" text.
QString fillPattern(const QString& pattern, const QMap<QString, QString>& parameters) {
    QString location = pattern;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        location.replace(u':' + it.key(), QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    }
    return location;
}

void dropWidget(QWidget* widget) {
    if (!widget) {
        return;
    }
    widget->hide();
    // The widget may be running the handler that started this navigation.
    widget->deleteLater();
}

}  // namespace

ZunoRouter::ZunoRouter(RouterConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_navigator(new RouterNavigator(this)) {
    // Ordinary routes go in first, with branch -1, so they win over a shell route that matches the
    // same path.
    addRoutes(m_config.routes, {}, -1, -1);
    if (m_config.shell) {
        m_branchStacks.resize(std::size_t(m_config.shell->branches.size()));
        for (int branch = 0; branch < m_config.shell->branches.size(); ++branch) {
            addRoutes(m_config.shell->branches[branch].routes, {}, -1, branch);
        }
    }
}

ZunoRouter::~ZunoRouter() {
    // Widgets cannot outlive the application object: a router destroyed after it leaves its pages be.
    if (m_navigator && !m_navigator->parentWidget() && QCoreApplication::instance()) {
        delete m_navigator;
    }
}

// Stores a parent before its children, depth first, so matching tries it before them. Children
// inherit the branch and keep the parent's index in m_routes: for "/a" with child "b" in an empty
// table, "/a" lands at 0 and "/a/b" at 1 with parent 0.
void ZunoRouter::addRoutes(const QList<GoRoute>& routes, const QString& parentPath, int parent, int branch) {
    for (const GoRoute& route : routes) {
        const QString fullPath = RoutePattern::join(parentPath, route.path);
        m_routes.push_back(FlatRoute{RoutePattern(fullPath), route.name, route.pageBuilder, branch,
                                     route.rootNavigator, parent});
        addRoutes(route.routes, fullPath, int(m_routes.size()) - 1, branch);
    }
}

ZunoRouter* ZunoRouter::of(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto* navigator = qobject_cast<const RouterNavigator*>(at)) {
            return navigator->router();
        }
    }
    return nullptr;
}

// Climbs upwards, so a branch page is found before the shell's frame around it. A widget in the
// frame but outside the branches yields the frame itself.
QWidget* ZunoRouter::pageOf(QWidget* widget) {
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        QWidget* navigator = at->parentWidget();
        if (qobject_cast<RouterNavigator*>(navigator) != nullptr) {
            return at;
        }
        // A branch's page stack sits in the shell's stack of branches.
        QWidget* branches = navigator ? navigator->parentWidget() : nullptr;
        if (qobject_cast<QStackedWidget*>(navigator) != nullptr && branches != nullptr &&
            qobject_cast<NavigationShell*>(branches->parentWidget()) != nullptr) {
            return at;
        }
    }
    return nullptr;
}

void ZunoRouter::start() {
    if (!m_started) {
        go(m_config.initialLocation);
    }
}

void ZunoRouter::go(const QString& location, const QVariant& extra) {
    m_started = true;
    applyGo(resolve(location, extra));
}

void ZunoRouter::goNamed(const QString& name, const QMap<QString, QString>& pathParameters,
                         const QMap<QString, QString>& queryParameters, const QVariant& extra) {
    go(namedLocation(name, pathParameters, queryParameters), extra);
}

void ZunoRouter::push(const QString& location, const QVariant& extra) {
    // Without an earlier navigation the initial location is shown first, so the pushed page has
    // something beneath it.
    start();
    applyPush(resolve(location, extra));
}

void ZunoRouter::pushNamed(const QString& name, const QMap<QString, QString>& pathParameters,
                           const QMap<QString, QString>& queryParameters, const QVariant& extra) {
    push(namedLocation(name, pathParameters, queryParameters), extra);
}

// With a plain page on top the root stack counts; with the shell on top only its current branch
// does, whatever the other branches hold.
bool ZunoRouter::canPop() const {
    if (m_rootStack.empty()) {
        return false;
    }
    if (!m_rootStack.back().isShell) {
        return m_rootStack.size() > 1;
    }
    const int branch = m_shell ? m_shell->currentIndex() : -1;
    return branch >= 0 && m_branchStacks[std::size_t(branch)].size() > 1;
}

void ZunoRouter::pop() {
    if (!canPop()) {
        return;
    }
    if (!m_rootStack.back().isShell) {
        std::vector<Entry> next(m_rootStack.begin(), m_rootStack.end() - 1);
        replaceRootStack(std::move(next));
    } else {
        const int branch = m_shell->currentIndex();
        const std::vector<Entry>& stack = m_branchStacks[std::size_t(branch)];
        replaceBranchStack(branch, std::vector<Entry>(stack.begin(), stack.end() - 1));
    }
    publish();
}

// Leaves the stacks alone when the redirect ends at the same location, so pushed pages survive.
// Another location or an error goes through applyGo, which rebuilds the stacks from the route
// chain. A shown error page is not retried.
void ZunoRouter::refresh() {
    if (!m_started || !m_current.error.isEmpty()) {
        return;
    }
    const Resolution resolution = resolve(m_current.location(), m_current.extra);
    if (resolution.isError() || resolution.state.location() != m_current.location()) {
        applyGo(resolution);
    }
}

// Looks the route up in table order, so the first of two equal names wins, then fills its full
// pattern: "/chat-:chatId" with chatId "42" and query tab "info" gives "/chat-42?tab=info".
QString ZunoRouter::namedLocation(const QString& name, const QMap<QString, QString>& pathParameters,
                                  const QMap<QString, QString>& queryParameters) const {
    const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                 [&name](const FlatRoute& route) { return route.name == name; });
    if (it == m_routes.end()) {
        return {};
    }
    QUrl url(fillPattern(it->pattern.pattern(), pathParameters));
    if (!queryParameters.isEmpty()) {
        QUrlQuery query;
        for (auto parameter = queryParameters.begin(); parameter != queryParameters.end(); ++parameter) {
            query.addQueryItem(parameter.key(), parameter.value());
        }
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

bool ZunoRouter::hasRoute(const QString& name) const {
    return std::any_of(m_routes.begin(), m_routes.end(),
                       [&name](const FlatRoute& route) { return route.name == name; });
}

QWidget* ZunoRouter::currentPage() const {
    if (m_rootStack.empty()) {
        return nullptr;
    }
    if (!m_rootStack.back().isShell || !m_shell) {
        return m_rootStack.back().widget;
    }
    const std::vector<Entry>& stack = m_branchStacks[std::size_t(m_shell->currentIndex())];
    return stack.empty() ? nullptr : stack.back().widget.data();
}

// Takes the first matching route in table order. `chain` receives the route indices from the
// outermost ancestor to the match, the order in which applyGo stacks pages; left empty, it marks
// the resolution as an error.
RouterState ZunoRouter::stateFor(const QString& location, const QVariant& extra,
                                 std::vector<int>& chain) const {
    RouterState state;
    state.uri = QUrl(location);
    state.path = RoutePattern::normalise(state.uri.path());
    state.extra = extra;
    const QUrlQuery query(state.uri);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        state.queryParameters.insert(key, value);
    }
    chain.clear();
    for (int index = 0; index < int(m_routes.size()); ++index) {
        const FlatRoute& route = m_routes[std::size_t(index)];
        if (auto parameters = route.pattern.match(state.path)) {
            state.name = route.name;
            state.fullPath = route.pattern.pattern();
            state.pathParameters = *parameters;
            state.pageKey = state.path;
            for (int at = index; at >= 0; at = m_routes[std::size_t(at)].parent) {
                chain.insert(chain.begin(), at);
            }
            return state;
        }
    }
    state.pageKey = state.path;
    return state;
}

// Gives a page below the leaf the state of its own location: own path and parameters, no query, no
// extra. With a parent "/discovery" under "/discovery/detail/:id", ids 7 and 8 both give the
// parent the page key "/discovery", so its widget can be kept when the detail changes.
RouterState ZunoRouter::stateOfAncestor(const RouterState& leaf, int route) const {
    const FlatRoute& flat = m_routes[std::size_t(route)];
    if (flat.pattern.pattern() == leaf.fullPath) {
        return leaf;
    }
    RouterState state = leaf;
    state.name = flat.name;
    state.fullPath = flat.pattern.pattern();
    state.pathParameters.clear();
    for (const QString& parameter : flat.pattern.parameterNames()) {
        state.pathParameters.insert(parameter, leaf.pathParameters.value(parameter));
    }
    state.path = fillPattern(flat.pattern.pattern(), state.pathParameters);
    state.uri = QUrl(state.path);
    state.queryParameters.clear();
    state.extra = {};
    state.pageKey = state.path;
    return state;
}

// Matches and redirects in a loop until the callback has no new target. The callback runs only for
// locations that match a route, and `extra` travels unchanged to the final target.
ZunoRouter::Resolution ZunoRouter::resolve(const QString& location, const QVariant& extra) const {
    QString current = location;
    // Holds the starting location too, so a redirect from A to B and back to A is caught at the
    // second step.
    QStringList visited{QUrl(current).toString(QUrl::FullyEncoded)};
    int redirects = 0;
    for (;;) {
        Resolution resolution;
        resolution.state = stateFor(current, extra, resolution.chain);
        if (resolution.isError()) {
            resolution.state.error = QStringLiteral("no routes for location: %1").arg(current);
            return resolution;
        }
        const std::optional<QString> target =
            m_config.redirect ? m_config.redirect(m_navigator, resolution.state) : std::nullopt;
        if (!target || QUrl(*target) == QUrl(current)) {
            return resolution;
        }
        ++redirects;
        const QString targetLocation = QUrl(*target).toString(QUrl::FullyEncoded);
        // With a limit of 5, five redirects are followed and the sixth fails. `failed` keeps an
        // empty chain, which makes isError() true.
        if (redirects > m_config.redirectLimit || visited.contains(targetLocation)) {
            Resolution failed;
            failed.state.uri = QUrl(current);
            failed.state.path = RoutePattern::normalise(failed.state.uri.path());
            failed.state.pageKey = failed.state.path;
            failed.state.error =
                redirects > m_config.redirectLimit
                    ? QStringLiteral("too many redirects (more than %1) from %2")
                          .arg(m_config.redirectLimit)
                          .arg(location)
                    : QStringLiteral("redirect loop from %1 back to %2").arg(location, targetLocation);
            return failed;
        }
        visited.append(targetLocation);
        current = *target;
    }
}

// Takes over a live widget with the same key from `reusable`, or makes a new one. For a kept
// widget the child routine is not run; only the entry's state and name change. The default key is
// the path alone, so "/a?x=1" and "/a?x=2" share a widget unless the page gives its own key.
ZunoRouter::Entry ZunoRouter::makeEntry(const RouterState& state, const RoutePage& page,
                                        std::vector<Entry>& reusable) {
    const QString key = page.key.isEmpty() ? state.pageKey : page.key;
    const auto it = std::find_if(reusable.begin(), reusable.end(),
                                 [&key](const Entry& entry) { return entry.key == key && entry.widget; });
    if (it != reusable.end()) {
        Entry kept = *it;
        // Removed so that no second entry of this navigation can claim the same widget.
        reusable.erase(it);
        kept.state = state;
        kept.name = page.name;
        return kept;
    }
    return Entry{state, key, page.child ? page.child() : new QWidget, false, page.name};
}

// Keeps the shell found in the root stack, and with it the pages of its branches, or builds a new
// one with empty branches. It is called only for routes with a branch, and those exist only when
// m_config.shell is set.
ZunoRouter::Entry ZunoRouter::shellEntry(const RouterState& state) {
    const auto it = std::find_if(m_rootStack.begin(), m_rootStack.end(),
                                 [](const Entry& entry) { return entry.isShell && entry.widget; });
    if (it != m_rootStack.end()) {
        Entry kept = *it;
        kept.state = state;
        return kept;
    }
    m_branchStacks.assign(m_branchStacks.size(), {});
    auto* shell = new NavigationShell(int(m_branchStacks.size()));
    m_shell = shell;
    QWidget* frame = m_config.shell->builder ? m_config.shell->builder(m_navigator, state, shell) : shell;
    if (!frame) {
        frame = shell;
    }
    return Entry{state, QString::fromLatin1(kShellKey), frame, true, {}};
}

// Rebuilds the stacks from the chain, reusing widgets whose keys match. Inside the shell only the
// target's branch stack is replaced. A location outside it leaves the shell out of the new root
// stack, which drops it and its branches.
void ZunoRouter::applyGo(const Resolution& resolution) {
    m_started = true;
    if (resolution.isError()) {
        showError(resolution.state);
        return;
    }
    int branch = -1;
    for (int route : resolution.chain) {
        branch = qMax(branch, m_routes[std::size_t(route)].branch);
    }
    // Copies, because makeEntry erases what it reuses while the replace calls still need the old
    // stacks to see what to drop.
    std::vector<Entry> reusableRoot = m_rootStack;
    std::vector<Entry> root;
    std::vector<Entry> branchPages;
    std::vector<Entry> reusableBranch =
        branch >= 0 ? m_branchStacks[std::size_t(branch)] : std::vector<Entry>{};
    for (int route : resolution.chain) {
        const FlatRoute& flat = m_routes[std::size_t(route)];
        const RouterState state = stateOfAncestor(resolution.state, route);
        const RoutePage page = flat.pageBuilder ? flat.pageBuilder(m_navigator, state) : RoutePage{};
        if (flat.branch >= 0 && !flat.rootNavigator) {
            if (root.empty()) {
                root.push_back(shellEntry(state));
            }
            branchPages.push_back(makeEntry(state, page, reusableBranch));
        } else {
            root.push_back(makeEntry(state, page, reusableRoot));
        }
    }
    if (branch >= 0) {
        // Runs after the loop, where shellEntry has set m_shell, and before the root swap, so a
        // new shell's frame joins the navigator with its pages already inside.
        replaceBranchStack(branch, std::move(branchPages));
    }
    replaceRootStack(std::move(root));
    if (branch >= 0 && m_shell) {
        m_shell->showBranch(branch);
    }
    publish();
}

// Adds only the leaf's page, without its ancestors. A branch route needs the shell in place to be
// pushed into; without it the push becomes a go.
void ZunoRouter::applyPush(const Resolution& resolution) {
    if (resolution.isError()) {
        showError(resolution.state);
        return;
    }
    const int leaf = resolution.chain.back();
    const FlatRoute& flat = m_routes[std::size_t(leaf)];
    const bool shellShown =
        std::any_of(m_rootStack.begin(), m_rootStack.end(), [](const Entry& entry) { return entry.isShell; });
    if (flat.branch >= 0 && !flat.rootNavigator && !shellShown) {
        applyGo(resolution);
        return;
    }
    RouterState state = resolution.state;
    state.pageKey = uniqueKey(state.pageKey);
    const RoutePage page = flat.pageBuilder ? flat.pageBuilder(m_navigator, state) : RoutePage{};
    RoutePage pushed = page;
    // Keeps keys distinct when the same location is pushed twice. With m_pushCount at 0 and a page
    // without a key, "/a" gets the state key "/a#1" and the entry key "/a#1#2".
    pushed.key = uniqueKey(page.key.isEmpty() ? state.pageKey : page.key);
    std::vector<Entry> none;
    Entry entry = makeEntry(state, pushed, none);
    if (flat.branch >= 0 && !flat.rootNavigator) {
        std::vector<Entry> stack = m_branchStacks[std::size_t(flat.branch)];
        stack.push_back(entry);
        replaceBranchStack(flat.branch, std::move(stack));
        m_shell->showBranch(flat.branch);
    } else {
        std::vector<Entry> stack = m_rootStack;
        stack.push_back(entry);
        replaceRootStack(std::move(stack));
    }
    publish();
}

// Replaces the whole root stack with one new error page, so a shown shell goes too, and canPop()
// is false afterwards.
void ZunoRouter::showError(const RouterState& state) {
    m_started = true;
    const RoutePage page =
        m_config.errorPageBuilder ? m_config.errorPageBuilder(m_navigator, state) : RoutePage{};
    std::vector<Entry> none;
    Entry entry = makeEntry(state, page, none);
    entry.key = uniqueKey(QStringLiteral("error"));
    replaceRootStack({entry});
    publish();
}

// Goes by the widget, not by name or location: a kept page with a new query is not reported again.
void ZunoRouter::notifyPageShown(const Entry& top) {
    if (top.widget == m_shownPage) {
        return;
    }
    m_shownPage = top.widget;
    for (const std::shared_ptr<NavigatorObserver>& observer : m_config.observers) {
        observer->pageShown(top.name);
    }
}

QString ZunoRouter::uniqueKey(const QString& key) {
    return QStringLiteral("%1#%2").arg(key).arg(++m_pushCount);
}

// Compares old and new entries by widget: drops what `next` lacks, adds what the navigator does
// not hold yet, then shows the last entry.
void ZunoRouter::replaceRootStack(std::vector<Entry> next) {
    for (const Entry& old : m_rootStack) {
        const bool kept = std::any_of(next.begin(), next.end(),
                                      [&old](const Entry& entry) { return entry.widget == old.widget; });
        if (!kept) {
            if (old.isShell) {
                // The branch pages live inside the shell and go with it, so their entries must go
                // as well.
                m_branchStacks.assign(m_branchStacks.size(), {});
            }
            if (old.widget) {
                // removeWidget leaves the page a child of the navigator, hence the separate
                // dropWidget.
                m_navigator->removeWidget(old.widget);
            }
            dropWidget(old.widget);
        }
    }
    for (const Entry& entry : next) {
        if (entry.widget && m_navigator->indexOf(entry.widget) < 0) {
            addPage(m_navigator, entry.widget);
        }
    }
    m_rootStack = std::move(next);
    if (!m_rootStack.empty() && m_rootStack.back().widget) {
        m_navigator->setCurrentWidget(m_rootStack.back().widget);
    }
}

// Does the same exchange for one branch, whose navigator ensureBranch supplies. Without a shell
// there is no navigator, and only the entries change and old widgets are dropped.
void ZunoRouter::replaceBranchStack(int branch, std::vector<Entry> next) {
    std::vector<Entry>& stack = m_branchStacks[std::size_t(branch)];
    QStackedWidget* navigator = m_shell ? m_shell->ensureBranch(branch) : nullptr;
    for (const Entry& old : stack) {
        const bool kept = std::any_of(next.begin(), next.end(),
                                      [&old](const Entry& entry) { return entry.widget == old.widget; });
        if (!kept) {
            if (navigator && old.widget) {
                navigator->removeWidget(old.widget);
            }
            dropWidget(old.widget);
        }
    }
    if (navigator) {
        for (const Entry& entry : next) {
            if (entry.widget && navigator->indexOf(entry.widget) < 0) {
                addPage(navigator, entry.widget);
            }
        }
        if (!next.empty() && next.back().widget) {
            navigator->setCurrentWidget(next.back().widget);
        }
    }
    stack = std::move(next);
}

// Takes the state of the top page, or the shell entry's own state when the current branch is
// empty. m_current is set before the observers are told, and the shell receives it before
// locationChanged, so listeners find the new location in both.
void ZunoRouter::publish() {
    if (m_rootStack.empty()) {
        return;
    }
    const Entry& top = m_rootStack.back();
    if (top.isShell && m_shell) {
        const std::vector<Entry>& stack = m_branchStacks[std::size_t(m_shell->currentIndex())];
        m_current = stack.empty() ? top.state : stack.back().state;
        if (!stack.empty()) {
            notifyPageShown(stack.back());
        }
    } else {
        m_current = top.state;
        notifyPageShown(top);
    }
    if (m_shell) {
        m_shell->setState(m_current);
    }
    Q_EMIT locationChanged(m_current.location());
}
