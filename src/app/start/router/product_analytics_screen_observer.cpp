/*
 * Forwards each non-empty page name to the analytics client as a screen.
 */
#include "start/router/product_analytics_screen_observer.h"

#include "platform/analytics/product_analytics_client.h"

void ProductAnalyticsScreenObserver::pageShown(const QString& pageName) {
    if (!pageName.isEmpty()) {
        m_client.screen(pageName);
    }
}
