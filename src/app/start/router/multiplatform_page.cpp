/*
 * Bundles key, name and the still uncalled widget factory into one RoutePage.
 */
#include "start/router/multiplatform_page.h"

RoutePage MultiplatformPage::create(std::function<QWidget*()> child, const QString& key,
                                    const QString& name) {
    return RoutePage{key, name, std::move(child)};
}
