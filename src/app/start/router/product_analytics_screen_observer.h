#pragma once

#include "start/router/route_definitions.h"

class ProductAnalyticsClient;

/// Records a screen view in product analytics, under the page's name, for every page a navigation
/// brings to the top; a page without a name records nothing.
class ProductAnalyticsScreenObserver final : public NavigatorObserver {
public:
    explicit ProductAnalyticsScreenObserver(ProductAnalyticsClient& client) : m_client(client) {}

    void pageShown(const QString& pageName) override;

private:
    ProductAnalyticsClient& m_client;
};
